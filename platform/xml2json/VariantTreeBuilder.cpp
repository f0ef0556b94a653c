#include "VariantTreeBuilder.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <unordered_map>

namespace {

// More distinct child tags than this are looked up through a hash.
constexpr std::size_t LinearLookupLimit = 8;
// Maps of more entries than this are seldom repeated whole.
constexpr std::size_t MaxLeafEntries = 4;

const QString TextKey = QStringLiteral("#text");

struct ViewHash
{
    std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
};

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
    QVariant first;
    QVariantList values;
    qsizetype count = 0;

    void add(QVariant value)
    {
        if (++count == 1) {
            first = std::move(value);
            return;
        }
        if (count == 2)
            values.append(std::move(first));
        values.append(std::move(value));
    }

    QVariant take()
    {
        QVariant value = count == 1 ? std::move(first) : QVariant(std::move(values));
        first = QVariant();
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

    // Whether the element is a map of a few texts (attributes and children
    // that occur once): the day entries, intervals and periods of every time
    // frame repeat a handful of such maps, and each is made once and shared.
    bool isLeafMap() const
    {
        if (attributeCount + used > MaxLeafEntries)
            return false;
        for (std::size_t i = 0; i < used; ++i) {
            if (children[i].count != 1 || children[i].first.typeId() != QMetaType::QString)
                return false;
        }
        return true;
    }

    // What identifies a leaf map: its keys and texts in document order, each
    // ended by a character that XML text cannot hold.
    void writeLeafKey(QString &key) const
    {
        key.resize(0);
        const auto add = [&key](QStringView name, QStringView value) {
            key += name;
            key += QChar(1);
            key += value;
            key += QChar(2);
        };
        for (std::size_t i = 0; i < attributeCount; ++i)
            add(lastAttributes[i].first, lastAttributes[i].second);
        for (std::size_t i = 0; i < used; ++i)
            add(children[i].name, *static_cast<const QString *>(children[i].first.constData()));
        if (hasContentText)
            add(TextKey, text);
    }

    QVariant takeMap()
    {
        QVariantMap map;
        for (std::size_t i = 0; i < attributeCount; ++i)
            map.insert(lastAttributes[i].first, lastAttributes[i].second);
        for (std::size_t i = 0; i < used; ++i)
            map.insert(children[i].name, children[i].take());
        // White space between child elements is layout, not content.
        if (hasContentText)
            map.insert(TextKey, QStringView(text).toString());
        return map;
    }

    // Leaves the frame empty for reuse. lastText is the text the element
    // before it at its place had; leafKey room to write a leaf map's key.
    QVariant takeValue(TextPool &pool, QString &lastText, QString &leafKey)
    {
        QVariant value;
        if (used == 0 && attributeCount == 0) {
            if (text.isEmpty()) {
                // Empty element: an empty, non-null string.
                value = QStringLiteral("");
            } else {
                if (lastText != text)
                    lastText = pool.value(text);
                value = lastText;
            }
        } else if (isLeafMap()) {
            writeLeafKey(leafKey);
            if (const QVariant *shared = pool.leafMap(leafKey)) {
                value = *shared;
                for (std::size_t i = 0; i < used; ++i)
                    children[i].take();
            } else {
                value = takeMap();
                pool.keepLeafMap(leafKey, value);
            }
        } else {
            value = takeMap();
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
        const QStringView name = attribute.qualifiedName();
        if (key.size() != name.size() + 1 || QStringView(key).sliced(1) != name) {
            m_attributeKey.resize(0);
            m_attributeKey += QLatin1Char('@');
            m_attributeKey += name;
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
    group.add(frame.takeValue(m_pool, group.lastText, m_leafKey));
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
    root.insert(document.children.front().name, document.children.front().take());
    document.used = 0;
    return root;
}
