/*
 * Turns request bodies into a ReadRequest, a Timecard, a DeleteRequest or a list of time cards by
 * walking them with XmlCursor, which keeps the first refusal. Each parser enters the expected root
 * and reads the children through readers, one for each element kind, that refuse unknown, repeated
 * or missing elements. It then calls resultOf, where the cursor's refusal wins over any value
 * read. Readers report failure by returning false or nullopt after refusing on the cursor, so
 * callers check only the return and leave the reason to the cursor.
 */
#include "RequestParser.h"

#include "XmlCursor.h"

#include <QLatin1String>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <unordered_set>

namespace {

const QLatin1String kRevision("Revision");
const QLatin1String kTmcardId("TmcardID");
const QLatin1String kName("Name");
const QLatin1String kMapping("Mapping");
const QLatin1String kCamList("CamList");
const QLatin1String kCam("Cam");
const QLatin1String kRecGrpId("RecGrpID");
const QLatin1String kGrpId("GrpID");
const QLatin1String kTmcard("Tmcard");

// False when no root could be entered, or when the root has another name; e.g. <DelTmcard> given
// to the insert parser is refused as WrongRoot.
bool enterRoot(XmlCursor &cursor, QLatin1String expected)
{
    if (!cursor.enterRoot())
        return false;
    if (cursor.name() != expected)
        return cursor.refuse(
            ServerCode::WrongRoot,
            QStringLiteral("root <%1> where <%2> belongs").arg(cursor.name(), expected));
    return true;
}

// Returns nullopt_t, so readers of any optional type can return it directly.
std::nullopt_t unexpected(XmlCursor &cursor, const QString &parent)
{
    cursor.refuse(ServerCode::BadStructure,
                  QStringLiteral("unexpected <%1> in <%2>").arg(cursor.name(), parent));
    return std::nullopt;
}

std::nullopt_t missing(XmlCursor &cursor, QLatin1String element, QLatin1String parent)
{
    cursor.refuse(ServerCode::BadStructure,
                  QStringLiteral("<%1> missing in <%2>").arg(element, parent));
    return std::nullopt;
}

std::nullopt_t badValue(XmlCursor &cursor, const QString &reason)
{
    cursor.refuse(ServerCode::BadValue, reason);
    return std::nullopt;
}

// The kinds of child element met so far in one element: each may come once.
class Seen
{
public:
    // False, with the refusal recorded, when an element of this kind came before.
    bool first(XmlCursor &cursor, QLatin1String kind)
    {
        // Linear search, as an element has only a handful of kinds.
        if (has(kind))
            return cursor.refuse(ServerCode::BadStructure,
                                 QStringLiteral("<%1> given twice").arg(cursor.name()));
        m_kinds.push_back(kind);
        return true;
    }
    bool has(QLatin1String kind) const
    {
        return std::find(m_kinds.begin(), m_kinds.end(), kind) != m_kinds.end();
    }

private:
    std::vector<QLatin1String> m_kinds;
};

// Moves a value that was read into its field; false when the read was refused.
template <typename T> bool take(std::optional<T> value, T &field)
{
    if (!value)
        return false;
    field = std::move(*value);
    return true;
}

using FieldReader = std::function<bool(XmlCursor &)>;

// Reads the children of the element the cursor stands on, each of one of the
// given kinds and at most once, through its reader. The kinds that came, or
// none at the first refusal.
std::optional<Seen> readFields(XmlCursor &cursor, QLatin1String parent,
                               std::initializer_list<std::pair<QLatin1String, FieldReader>> fields)
{
    Seen seen;
    // nextChild is false both at the end and after a refusal; the refused() check after the loop
    // tells the two apart.
    while (cursor.nextChild()) {
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const auto &f) { return cursor.name() == f.first; });
        if (field == fields.end())
            return unexpected(cursor, parent);
        // A repeated kind is refused before its reader runs; a reader returning false has already
        // refused.
        if (!seen.first(cursor, field->first) || !field->second(cursor))
            return std::nullopt;
    }
    if (cursor.refused())
        return std::nullopt;
    return seen;
}

// readFields for the body's root, which must be the expected one.
std::optional<Seen> readRoot(XmlCursor &cursor, QLatin1String root,
                             std::initializer_list<std::pair<QLatin1String, FieldReader>> fields)
{
    if (!enterRoot(cursor, root))
        return std::nullopt;
    return readFields(cursor, root, fields);
}

// The request the body makes, or the first reason to refuse the body.
template <typename T> Result<T> resultOf(XmlCursor &cursor, std::optional<T> value)
{
    // A refusal from any reader, or from finish(), is returned instead of the value; the value is
    // dereferenced only when none came.
    Refusal refusal = cursor.finish();
    if (refusal.refused())
        return refusal;
    return std::move(*value);
}

std::optional<Camera> readCamera(XmlCursor &cursor)
{
    Camera camera;
    Seen seen;
    while (cursor.nextChild()) {
        const QStringView element = cursor.name();
        if (element == kName) {
            if (!seen.first(cursor, kName) || !take(cursor.readText(), camera.name))
                return std::nullopt;
            // A name of spaces alone, e.g. "  ", is refused too.
            if (camera.name.trimmed().isEmpty())
                return badValue(cursor, QStringLiteral("empty camera name"));
        } else if (element == kRecGrpId || element == kGrpId) {
            if (!seen.first(cursor, kRecGrpId) || !take(cursor.readInteger(), camera.group))
                return std::nullopt;
            // A recording group must be zero or more.
            if (camera.group < 0)
                return badValue(cursor, QStringLiteral("negative recording group"));
        } else {
            return unexpected(cursor, kCam);
        }
    }
    if (cursor.refused())
        return std::nullopt;
    // Missing fields are checked only after every child is read, so an unexpected element is
    // reported before a missing one.
    if (!seen.has(kName))
        return missing(cursor, kName, kCam);
    if (!seen.has(kRecGrpId))
        return missing(cursor, kRecGrpId, kCam);
    return camera;
}

std::optional<std::vector<Camera>> readCameraList(XmlCursor &cursor)
{
    std::vector<Camera> cameras;
    while (cursor.nextChild()) {
        // Only <Cam> children are allowed; an empty <CamList> gives no cameras.
        if (cursor.name() != kCam)
            return unexpected(cursor, kCamList);
        std::optional<Camera> camera = readCamera(cursor);
        if (!camera)
            return std::nullopt;
        cameras.push_back(std::move(*camera));
    }
    if (cursor.refused())
        return std::nullopt;
    return cameras;
}

// Whether <Revision> and <TmcardID> must be present: an insert gets both from the store, while an
// update and a seed must name them.
enum class IdFields { Required, Optional };

// Reads the children of a <Tmcard> element, the cursor standing on it.
std::optional<Timecard> readTimecard(XmlCursor &cursor, IdFields idFields)
{
    Timecard card;
    // Each reader writes straight into card; a field that is not given keeps Timecard's default.
    const std::optional<Seen> seen = readFields(
        cursor, kTmcard,
        {{kRevision, [&](XmlCursor &c) { return take(c.readInteger(), card.revision); }},
         {kTmcardId, [&](XmlCursor &c) { return take(c.readInteger(), card.id); }},
         {kName, [&](XmlCursor &c) { return take(c.readText(), card.name); }},
         {kMapping, [&](XmlCursor &c) { return take(c.copyContent(), card.mapping); }},
         {kCamList, [&](XmlCursor &c) { return take(readCameraList(c), card.cameras); }}});
    if (!seen)
        return std::nullopt;
    // The camera list is optional in every case; name and mapping are always required.
    if (idFields == IdFields::Required && !seen->has(kRevision))
        return missing(cursor, kRevision, kTmcard);
    if (idFields == IdFields::Required && !seen->has(kTmcardId))
        return missing(cursor, kTmcardId, kTmcard);
    if (!seen->has(kName))
        return missing(cursor, kName, kTmcard);
    if (!seen->has(kMapping))
        return missing(cursor, kMapping, kTmcard);
    return card;
}

// A body whose root holds exactly one <Tmcard>.
Result<Timecard> parseTimecardBody(const QString &body, QLatin1String root, IdFields idFields)
{
    XmlCursor cursor(body);
    std::optional<Timecard> card;
    if (enterRoot(cursor, root)) {
        Seen seen;
        // A second <Tmcard> is refused as a repeat through seen.
        while (cursor.nextChild()) {
            if (cursor.name() != kTmcard) {
                unexpected(cursor, root);
                break;
            }
            // card takes the value read, or nullopt when the read was refused, which ends the
            // loop.
            if (!seen.first(cursor, kTmcard) || !(card = readTimecard(cursor, idFields)))
                break;
        }
        // A root without any <Tmcard> is refused as missing, unless something was refused already.
        if (!cursor.refused() && !card)
            missing(cursor, kTmcard, root);
    }
    return resultOf(cursor, std::move(card));
}

// "true" (any letter case) or "1"; anything else is refused.
bool readAllFlag(XmlCursor &cursor)
{
    const std::optional<QString> text = cursor.readText();
    if (!text)
        return false;
    const QString word = text->trimmed();
    // Surrounding spaces are trimmed, so " TRUE " passes; "false" and "0" are refused rather than
    // read as false.
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 && word != QLatin1String("1"))
        return cursor.refuse(ServerCode::BadValue, QStringLiteral("<TmcardAll> other than true"));
    return true;
}

} // namespace

Result<ReadRequest> parseReadRequest(const QString &body)
{
    static const QLatin1String all("TmcardAll");
    XmlCursor cursor(body);
    ReadRequest request;
    const std::optional<Seen> seen =
        readRoot(cursor, QLatin1String("GetRecTmcard"),
                 {{all, [&](XmlCursor &c) { return request.all = readAllFlag(c); }},
                  {kTmcardId, [&](XmlCursor &c) { return take(c.readInteger(), request.id); }}});
    // The two sides are equal when both or neither came; e.g. <TmcardID>5</TmcardID> alone gives
    // false == true and passes.
    if (seen && seen->has(all) == seen->has(kTmcardId))
        cursor.refuse(ServerCode::BadStructure,
                      QStringLiteral("either <TmcardAll> or <TmcardID> is needed"));
    // The request goes in as a value even after a refusal; resultOf then returns the refusal.
    return resultOf(cursor, std::optional<ReadRequest>(request));
}

Result<Timecard> parseInsertRequest(const QString &body)
{
    return parseTimecardBody(body, QLatin1String("InsRecTmcard"), IdFields::Optional);
}

Result<Timecard> parseUpdateRequest(const QString &body)
{
    return parseTimecardBody(body, QLatin1String("UpdRecTmcard"), IdFields::Required);
}

Result<DeleteRequest> parseDeleteRequest(const QString &body)
{
    static const QLatin1String root("DelTmcard");
    XmlCursor cursor(body);
    DeleteRequest request;
    // Builds a reader bound to one field of request, so both integers are read by the same code.
    const auto integer = [](qint64 &field) {
        return [&field](XmlCursor &c) { return take(c.readInteger(), field); };
    };
    const std::optional<Seen> seen = readRoot(
        cursor, root, {{kRevision, integer(request.revision)}, {kTmcardId, integer(request.id)}});
    for (const QLatin1String required : {kRevision, kTmcardId}) {
        // Only the first missing field is reported, because the cursor keeps its first refusal.
        if (seen && !seen->has(required) && !cursor.refused())
            missing(cursor, required, root);
    }
    return resultOf(cursor, std::optional<DeleteRequest>(request));
}

Result<std::vector<Timecard>> parseTimecardList(const QString &document)
{
    static const QLatin1String root("GetRecTmcardRes");
    XmlCursor cursor(document);
    std::vector<Timecard> cards;
    // Identifiers met so far, so a card given twice is refused.
    std::unordered_set<qint64> ids;
    if (enterRoot(cursor, root)) {
        while (cursor.nextChild()) {
            if (cursor.name() != kTmcard) {
                unexpected(cursor, root);
                break;
            }
            std::optional<Timecard> card = readTimecard(cursor, IdFields::Required);
            if (!card)
                break;
            // Seeded identifiers are stored as given, so they must lie between 1 and
            // kMaxTimecardId, the bound inserts are held to.
            if (card->id <= 0) {
                badValue(cursor,
                         QStringLiteral("time card identifier %1 is not positive").arg(card->id));
                break;
            }
            if (card->id > kMaxTimecardId) {
                badValue(cursor, QStringLiteral("time card identifier %1 is beyond %2")
                                     .arg(card->id)
                                     .arg(kMaxTimecardId));
                break;
            }
            if (!ids.insert(card->id).second) {
                badValue(cursor, QStringLiteral("time card %1 given twice").arg(card->id));
                break;
            }
            // Cards keep document order; the store inserts each under its own identifier.
            cards.push_back(std::move(*card));
        }
    }
    // A root without cards gives an empty list, which replaceAll turns into an empty store.
    return resultOf(cursor, std::optional<std::vector<Timecard>>(std::move(cards)));
}
