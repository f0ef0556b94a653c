/*
 * Reads exactly one JSON value of any kind by wrapping the text in an array, and writes reply data
 * as compact JSON. appendReplyData walks the variant itself: maps, lists and strings that are all
 * printable ASCII are written by hand, and so are booleans. Every other value, and any map or
 * string that fails the ASCII test, goes to compact(), which converts it through QJsonValue and
 * QJsonDocument. Nested values go through the same test one by one, so a list can mix hand-written
 * and Qt-written elements.
 */
#include "JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace JsonValues {

HostResult<QJsonValue> parse(const QByteArray &text)
{
    // QJsonDocument takes only objects and arrays; a scalar is read inside
    // an array of one.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArrayLiteral("[") + text + QByteArrayLiteral("]"), &parseError);
    // The reported offset counts the added '[' so one is taken off, and qMax keeps it from going
    // below zero.
    if (parseError.error != QJsonParseError::NoError)
        return Failure{QStringLiteral("%1 at character %2")
                           .arg(parseError.errorString())
                           .arg(qMax(0, parseError.offset - 1))};
    const QJsonArray values = document.array();
    // Empty text becomes "[]", which parses to an empty array. Text such as 1,2 becomes [1,2] and
    // is caught by the next check.
    if (values.isEmpty())
        return Failure{QStringLiteral("no JSON value")};
    if (values.size() > 1)
        return Failure{QStringLiteral("more than one JSON value")};
    return values.first();
}

namespace {

// Printable ASCII: Qt's JSON writer leaves such text as it is but for '"'
// and '\'. Any other text is left to Qt.
bool plainAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
}

bool plainKeys(const QVariantMap &map)
{
    return std::all_of(map.keyBegin(), map.keyEnd(),
                       [](const QString &key) { return plainAscii(key); });
}

void appendPlainString(QByteArray &out, QStringView text)
{
    const auto escaped = [](QChar c) { return c == u'"' || c == u'\\'; };
    const qsizetype at = out.size();
    // The buffer is sized exactly: one byte per character, one backslash per quote or backslash,
    // and the two quotes. For a"b that is 3 + 1 + 2 = 6 bytes. The caller has checked that the
    // text is ASCII, so narrowing each character to char keeps it.
    out.resize(at + text.size() + std::count_if(text.begin(), text.end(), escaped) + 2);
    char *to = out.data() + at;
    *to++ = '"';
    for (const QChar c : text) {
        if (escaped(c))
            *to++ = '\\';
        *to++ = static_cast<char>(c.unicode());
    }
    *to = '"';
}

void appendValue(QByteArray &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // Keys that are not plain ASCII might sort otherwise in a JSON object.
        if (!plainKeys(map))
            break;
        out += '{';
        // QVariantMap iterates in key order, so members come out sorted by key.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it != map.cbegin())
                out += ',';
            appendPlainString(out, it.key());
            out += ':';
            appendValue(out, it.value());
        }
        out += '}';
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        out += '[';
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            appendValue(out, list.at(i));
        }
        out += ']';
        return;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        if (!plainAscii(text))
            break;
        appendPlainString(out, text);
        return;
    }
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    default:
        break;
    }
    // Numbers, null and anything that broke out of the switch are written by Qt, at any depth that
    // the recursion reaches.
    out += compact(QJsonValue::fromVariant(value));
}

} // namespace

void appendReplyData(QByteArray &out, const QVariant &data)
{
    // An invalid variant has no type for the switch to match, so it is written as null here.
    if (!data.isValid())
        out += "null";
    else
        appendValue(out, data);
}

QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is written as the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Strips the brackets: [true] gives true and ["x"] gives "x".
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace JsonValues
