#include "VariantTreeBuilder.h"

#include <QString>

#include <cstring>
#include <unordered_map>

namespace {

// More distinct child tags than this are looked up through a hash.
constexpr std::size_t LinearLookupLimit = 8;
// Maps of more entries than this are not looked for among earlier ones.
constexpr std::size_t MaxSharedEntries = 40;

const QString TextKey = QStringLiteral("#text");

// The keys of shared values are written as a kind byte followed by a number
// of four bytes, or by a text's length and its characters, so that no two
// different contents write the same key.
enum Kind : char {
    MapKind = 'm',
    ListKind = 'l',
    NameKind = 'N',
    ContentTextKind = 'X',
    TextKind = 'T',
    LongTextKind = 'L',
    SharedKind = 'S',
};

void writeNumber(std::string &key, char kind, int number)
{
    char bytes[1 + sizeof number] = {kind};
    std::memcpy(bytes + 1, &number, sizeof number);
    key.append(bytes, sizeof bytes);
}

// What a value is, for the keys of the maps and lists that hold it: the
// number of its text, its text itself when that is not kept, or the number
// of the shared map or list it is. Unknown for a map or list that is not
// shared.
struct Identity
{
    char kind = 0;
    int number = -1;
    QString text;

    static Identity ofText(const TextPool::Text &text)
    {
        if (text.number >= 0)
            return {TextKind, text.number, QString()};
        return {LongTextKind, -1, text.text};
    }
    static Identity ofShared(int number)
    {
        return number >= 0 ? Identity{SharedKind, number, QString()} : Identity();
    }

    bool known() const { return kind != 0; }

    void writeTo(std::string &key) const
    {
        if (kind != LongTextKind) {
            writeNumber(key, kind, number);
            return;
        }
        writeNumber(key, kind, int(text.size()));
        key.append(reinterpret_cast<const char *>(text.utf16()),
                   std::size_t(text.size()) * sizeof(char16_t));
    }
};

struct Value
{
    QVariant variant;
    Identity identity;
};

// The variant that stands for key among those made before, or value, kept
// for those to come.
Value sharedValue(TextPool &pool, std::string_view key, QVariant value)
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
    const TextPool::Text *name = nullptr;
    // The text the last element of this tag had, here or at this place
    // under an earlier parent: siblings and cousins repeat their texts.
    std::string lastBytes;
    TextPool::Text lastText;
    Value first;
    QVariantList values;
    // The list's key while every value in it has an identity.
    std::string listKey;
    bool listKnown = true;
    qsizetype count = 0;

    void add(Value value)
    {
        if (++count == 1) {
            first = std::move(value);
            return;
        }
        if (count == 2) {
            listKey.assign(1, ListKind);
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
        listKnown = listKnown && identity.known() && listKey.size() <= TextPool::MaxSharedKey;
        if (listKnown)
            identity.writeTo(listKey);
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
    // An attribute as the element before at this depth had it, by position:
    // "<Ele B=...>" repeats its key and often its value.
    struct Attribute
    {
        std::string nameBytes;
        const TextPool::Text *name = nullptr;
        std::string valueBytes;
        TextPool::Text value;
    };

    // The element's attributes are the first attributeCount entries of
    // attributes.
    std::size_t attributeCount = 0;
    std::vector<Attribute> attributes;
    // The element's own text, gathered here; kept between elements so that
    // its buffer is not made again for each of them.
    std::string text;
    bool hasContentText = false;
    // The first `used` groups belong to the open element; those after it
    // are left from earlier elements, for reuse.
    std::vector<Group> children;
    std::size_t used = 0;
    // Group by the number of its tag.
    std::unordered_map<int, std::size_t> childIndex;
    // Where this element's value goes in its parent.
    std::size_t groupInParent = 0;
    // The children's values while the element's map is made.
    std::vector<Value> taken;

    std::size_t groupFor(const TextPool::Text &name)
    {
        if (used > 0 && children[used - 1].name == &name)
            return used - 1;
        if (used <= LinearLookupLimit) {
            for (std::size_t i = 0; i < used; ++i) {
                if (children[i].name == &name)
                    return i;
            }
        } else {
            const auto found = childIndex.find(name.number);
            if (found != childIndex.end())
                return found->second;
        }
        if (children.size() == used)
            children.emplace_back();
        const std::size_t index = used++;
        children[index].name = &name;
        if (used > LinearLookupLimit) {
            if (childIndex.empty()) {
                for (std::size_t i = 0; i < used; ++i)
                    childIndex.emplace(children[i].name->number, i);
            } else {
                childIndex.emplace(name.number, index);
            }
        }
        return index;
    }

    // The element's map, and the key it is shared by when every entry has
    // an identity and there are not too many: time frames, their day
    // entries, intervals and periods repeat through an answer, each map then
    // made once. Written in document order.
    Value takeMap(TextPool &pool, std::string &key)
    {
        std::vector<Value> &entries = taken;
        entries.resize(used);
        bool known = attributeCount + used <= MaxSharedEntries;
        for (std::size_t i = 0; i < used; ++i) {
            entries[i] = children[i].take(pool);
            known = known && entries[i].identity.known();
        }
        // White space between child elements is layout, not content.
        const QString content = hasContentText ? TextPool::decoded(text) : QString();
        if (known) {
            key.assign(1, MapKind);
            const auto add = [&key](char kind, int name, const Identity &identity) {
                if (key.size() > TextPool::MaxSharedKey)
                    return;
                writeNumber(key, kind, name);
                identity.writeTo(key);
            };
            for (std::size_t i = 0; i < attributeCount; ++i)
                add(NameKind, attributes[i].name->number, Identity::ofText(attributes[i].value));
            for (std::size_t i = 0; i < used; ++i)
                add(NameKind, children[i].name->number, entries[i].identity);
            if (hasContentText)
                add(ContentTextKind, 0, Identity::ofText({content, -1}));
            if (const std::pair<QVariant, int> *shared = pool.shared(key)) {
                entries.clear();
                return {shared->first, Identity::ofShared(shared->second)};
            }
        }
        QVariantMap map;
        for (std::size_t i = 0; i < attributeCount; ++i)
            map.insert(attributes[i].name->text, attributes[i].value.text);
        for (std::size_t i = 0; i < used; ++i)
            map.insert(children[i].name->text, entries[i].variant);
        if (hasContentText)
            map.insert(TextKey, content);
        entries.clear();
        if (!known)
            return {QVariant(map), Identity()};
        const QVariant value(map);
        return {value, Identity::ofShared(pool.keep(key, value))};
    }

    // Leaves the frame empty for reuse. last is the group this element
    // belongs to, whose last text it may repeat; key room to write a shared
    // map's key.
    Value takeValue(TextPool &pool, Group &last, std::string &key)
    {
        Value value;
        if (used == 0 && attributeCount == 0) {
            if (text.empty()) {
                // Empty element: an empty, non-null string.
                const QString empty = QStringLiteral("");
                value = {empty, Identity::ofText({empty, -1})};
            } else {
                if (last.lastBytes != text) {
                    last.lastBytes = text;
                    last.lastText = pool.value(text);
                }
                value = {last.lastText.text, Identity::ofText(last.lastText)};
            }
        } else {
            value = takeMap(pool, key);
        }
        attributeCount = 0;
        text.clear();
        hasContentText = false;
        used = 0;
        childIndex.clear();
        return value;
    }
};

VariantTreeBuilder::VariantTreeBuilder() : m_frames(1)
{}

VariantTreeBuilder::~VariantTreeBuilder() = default;

bool VariantTreeBuilder::startElement(std::string_view name, const char *const *attributes)
{
    if (m_depth >= static_cast<std::size_t>(MaxDepth))
        return false;
    const std::size_t group = m_frames[m_depth].groupFor(m_pool.name(name));
    ++m_depth;
    if (m_frames.size() <= m_depth)
        m_frames.emplace_back();
    Frame &frame = m_frames[m_depth];
    frame.groupInParent = group;
    std::size_t count = 0;
    for (; attributes[2 * count]; ++count) {
        if (count == frame.attributes.size())
            frame.attributes.emplace_back();
        Frame::Attribute &attribute = frame.attributes[count];
        const std::string_view attributeName = attributes[2 * count];
        const bool first = !attribute.name;
        if (first || attribute.nameBytes != attributeName) {
            attribute.nameBytes = attributeName;
            attribute.name = &m_pool.attributeName(attributeName);
        }
        const std::string_view value = attributes[2 * count + 1];
        if (first || attribute.valueBytes != value) {
            attribute.valueBytes = value;
            attribute.value = m_pool.value(value);
        }
    }
    frame.attributeCount = count;
    return true;
}

void VariantTreeBuilder::endElement()
{
    if (m_depth == 0)
        return;
    Frame &frame = m_frames[m_depth];
    Group &group = m_frames[m_depth - 1].children[frame.groupInParent];
    group.add(frame.takeValue(m_pool, group, m_sharedKey));
    --m_depth;
}

void VariantTreeBuilder::characters(std::string_view text, bool layout)
{
    if (m_depth == 0)
        return;
    Frame &frame = m_frames[m_depth];
    frame.text.append(text);
    if (!layout)
        frame.hasContentText = true;
}

QVariant VariantTreeBuilder::takeResult()
{
    Frame &document = m_frames.front();
    if (m_depth != 0 || document.used != 1 || document.children.front().count != 1)
        return {};
    QVariantMap root;
    root.insert(document.children.front().name->text,
                document.children.front().take(m_pool).variant);
    document.used = 0;
    return root;
}
