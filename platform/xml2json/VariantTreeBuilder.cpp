#include "VariantTreeBuilder.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <unordered_map>

namespace {

// More distinct child tags than this are looked up through a hash.
constexpr std::size_t LinearLookupLimit = 8;
// Maps of more entries than this are not looked for among earlier ones.
constexpr std::size_t MaxSharedEntries = 40;

const QString TextKey = QStringLiteral("#text");

// The characters that put keys of shared values together. XML text cannot
// hold them, so no name or text can be mistaken for them.
constexpr QChar NameEnd(1);
constexpr QChar EntryEnd(2);
constexpr QChar TextMark(3);
constexpr QChar NumberMark(4);
constexpr QChar ItemEnd(5);

struct ViewHash
{
    std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
};

// What a value is, for the keys of the maps and lists that hold it: its text,
// or the number of the shared map or list it is. Unknown for a map or list
// that is not shared.
struct Identity
{
    QString text;
    int number = -1;
    bool known = false;

    static Identity ofText(QString text) { return {std::move(text), -1, true}; }
    static Identity ofShared(int number) { return {QString(), number, number >= 0}; }

    void writeTo(QString &key) const
    {
        if (number < 0) {
            key += TextMark;
            key += text;
        } else {
            key += NumberMark;
            key += QChar(char16_t(number & 0xffff));
            key += QChar(char16_t(number >> 16));
        }
    }
};

struct Value
{
    QVariant variant;
    Identity identity;
};

// The variant that stands for key among those made before, or value, kept
// for those to come.
Value sharedValue(TextPool &pool, const QString &key, QVariant value)
{
    if (const std::pair<QVariant, int> *shared = pool.shared(key))
        return {shared->first, Identity::ofShared(shared->second)};
    const int number = pool.keep(key, value);
    return {std::move(value), Identity::ofShared(number)};
}

// The values of one tag among an element's children. A lone value stays a
// value; from the second on they gather in a list that no variant holds yet,
// so that appending never copies it, and that becomes the variant (shared,
// not copied) when the parent closes.
struct Group
{
    QString name;
    // The text the last element of this tag had, here or at this place
    // under an earlier parent: siblings and cousins repeat their texts.
    QString lastText;
    Value first;
    QVariantList values;
    // The list's key while every value in it has an identity.
    QString listKey;
    bool listKnown = true;
    qsizetype count = 0;

    void add(Value value)
    {
        if (++count == 1) {
            first = std::move(value);
            return;
        }
        if (count == 2) {
            listKey.resize(0);
            listKnown = true;
            addItem(first.identity);
            values.append(std::move(first.variant));
            first = Value();
        }
        addItem(value.identity);
        values.append(std::move(value.variant));
    }

    void addItem(const Identity &identity)
    {
        // A long list is not looked for: its key would only grow.
        listKnown = listKnown && identity.known && listKey.size() <= TextPool::MaxSharedKey;
        if (listKnown) {
            identity.writeTo(listKey);
            listKey += ItemEnd;
        }
    }

    Value take(TextPool &pool)
    {
        Value value;
        if (count == 1)
            value = std::move(first);
        else if (listKnown)
            value = sharedValue(pool, listKey, QVariant(values));
        else
            value.variant = QVariant(values);
        first = Value();
        values = QVariantList();
        count = 0;
        return value;
    }
};

} // namespace

struct VariantTreeBuilder::Frame
{
    // The element's attributes are the first attributeCount entries of
    // lastAttributes.
    std::size_t attributeCount = 0;
    // The element's own text, gathered here; kept between elements so that
    // its buffer is not made again for each of them.
    QString text;
    bool hasContentText = false;
    // The first `used` groups belong to the open element; those after it
    // are left from earlier elements, for reuse.
    std::vector<Group> children;
    std::size_t used = 0;
    // Keys view the names of the groups.
    std::unordered_map<QStringView, std::size_t, ViewHash> childIndex;
    // Where this element's value goes in its parent.
    std::size_t groupInParent = 0;
    // The keys and values of the attributes of the element before, by
    // position: "<Ele B=...>" repeats its key and often its value.
    std::vector<std::pair<QString, QString>> lastAttributes;
    // The children's values while the element's map is made.
    std::vector<Value> taken;

    std::size_t groupFor(QStringView name, TextPool &pool)
    {
        if (used > 0 && children[used - 1].name == name)
            return used - 1;
        if (used <= LinearLookupLimit) {
            for (std::size_t i = 0; i < used; ++i) {
                if (children[i].name == name)
                    return i;
            }
        } else {
            const auto found = childIndex.find(name);
            if (found != childIndex.end())
                return found->second;
        }
        if (children.size() == used)
            children.emplace_back();
        const std::size_t index = used++;
        // Elements at one depth mostly have the children of the element
        // before them, in the same order.
        if (children[index].name != name)
            children[index].name = pool.name(name);
        if (used > LinearLookupLimit) {
            if (childIndex.empty()) {
                for (std::size_t i = 0; i < used; ++i)
                    childIndex.emplace(QStringView(children[i].name), i);
            } else {
                childIndex.emplace(QStringView(children[index].name), index);
            }
        }
        return index;
    }

    // The element's map, and the key it is shared by when every entry has
    // an identity and there are not too many: time frames, their day
    // entries, intervals and periods repeat through an answer, each map then
    // made once. Written in document order.
    Value takeMap(TextPool &pool, QString &key)
    {
        std::vector<Value> &entries = taken;
        entries.resize(used);
        bool known = attributeCount + used <= MaxSharedEntries;
        for (std::size_t i = 0; i < used; ++i) {
            entries[i] = children[i].take(pool);
            known = known && entries[i].identity.known;
        }
        if (known) {
            key.resize(0);
            const auto add = [&key](QStringView name, const Identity &identity) {
                if (key.size() > TextPool::MaxSharedKey)
                    return;
                key += name;
                key += NameEnd;
                identity.writeTo(key);
                key += EntryEnd;
            };
            for (std::size_t i = 0; i < attributeCount; ++i)
                add(lastAttributes[i].first, Identity::ofText(lastAttributes[i].second));
            for (std::size_t i = 0; i < used; ++i)
                add(children[i].name, entries[i].identity);
            if (hasContentText)
                add(TextKey, Identity::ofText(text));
            if (const std::pair<QVariant, int> *shared = pool.shared(key)) {
                entries.clear();
                return {shared->first, Identity::ofShared(shared->second)};
            }
        }
        QVariantMap map;
        for (std::size_t i = 0; i < attributeCount; ++i)
            map.insert(lastAttributes[i].first, lastAttributes[i].second);
        for (std::size_t i = 0; i < used; ++i)
            map.insert(children[i].name, entries[i].variant);
        // White space between child elements is layout, not content.
        if (hasContentText)
            map.insert(TextKey, QStringView(text).toString());
        entries.clear();
        if (!known)
            return {QVariant(map), Identity()};
        const QVariant value(map);
        return {value, Identity::ofShared(pool.keep(key, value))};
    }

    // Leaves the frame empty for reuse. lastText is the text the element
    // before it at its place had; key room to write a shared map's key.
    Value takeValue(TextPool &pool, QString &lastText, QString &key)
    {
        Value value;
        if (used == 0 && attributeCount == 0) {
            if (text.isEmpty()) {
                // Empty element: an empty, non-null string.
                const QString empty = QStringLiteral("");
                value = {empty, Identity::ofText(empty)};
            } else {
                if (lastText != text)
                    lastText = pool.value(text);
                value = {lastText, Identity::ofText(lastText)};
            }
        } else {
            value = takeMap(pool, key);
        }
        attributeCount = 0;
        text.resize(0);
        hasContentText = false;
        used = 0;
        childIndex.clear();
        return value;
    }
};

VariantTreeBuilder::VariantTreeBuilder() : m_frames(1)
{}

VariantTreeBuilder::~VariantTreeBuilder() = default;

bool VariantTreeBuilder::startElement(QStringView name, const QXmlStreamAttributes &attributes)
{
    if (m_depth >= static_cast<std::size_t>(MaxDepth))
        return false;
    const std::size_t group = m_frames[m_depth].groupFor(name, m_pool);
    ++m_depth;
    if (m_frames.size() <= m_depth)
        m_frames.emplace_back();
    Frame &frame = m_frames[m_depth];
    frame.groupInParent = group;
    frame.attributeCount = std::size_t(attributes.size());
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const QXmlStreamAttribute &attribute = attributes[i];
        if (std::size_t(i) == frame.lastAttributes.size())
            frame.lastAttributes.emplace_back();
        auto &[key, value] = frame.lastAttributes[std::size_t(i)];
        const QStringView attributeName = attribute.qualifiedName();
        if (key.size() != attributeName.size() + 1 ||
            QStringView(key).sliced(1) != attributeName) {
            m_attributeKey.resize(0);
            m_attributeKey += QLatin1Char('@');
            m_attributeKey += attributeName;
            key = m_pool.name(m_attributeKey);
        }
        if (value != attribute.value())
            value = m_pool.value(attribute.value());
    }
    return true;
}

void VariantTreeBuilder::endElement()
{
    if (m_depth == 0)
        return;
    Frame &frame = m_frames[m_depth];
    Group &group = m_frames[m_depth - 1].children[frame.groupInParent];
    group.add(frame.takeValue(m_pool, group.lastText, m_sharedKey));
    --m_depth;
}

void VariantTreeBuilder::characters(QStringView text, bool whitespace)
{
    if (m_depth == 0)
        return;
    Frame &frame = m_frames[m_depth];
    frame.text.append(text);
    if (!whitespace)
        frame.hasContentText = true;
}

QVariant VariantTreeBuilder::takeResult()
{
    Frame &document = m_frames.front();
    if (m_depth != 0 || document.used != 1 || document.children.front().count != 1)
        return {};
    QVariantMap root;
    root.insert(document.children.front().name, document.children.front().take(m_pool).variant);
    document.used = 0;
    return root;
}
