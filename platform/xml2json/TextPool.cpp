#include "TextPool.h"

namespace {

// Values longer than this are seldom repeated (names, dates of a period).
constexpr qsizetype MaxPooledValue = 32;
// A few hundred distinct values repeat in a real answer.
constexpr std::size_t MaxPooledTexts = 4096;
// Keys of small maps: a day entry's is 8 characters, a period's 60.
constexpr qsizetype MaxLeafKey = 128;
constexpr qsizetype MaxLeafMaps = 4096;

} // namespace

QString TextPool::name(QStringView text)
{
    return pooled(text, true);
}

QString TextPool::value(QStringView text)
{
    if (text.isEmpty() || text.size() > MaxPooledValue)
        return text.toString();
    return pooled(text, m_texts.size() < MaxPooledTexts);
}

QString TextPool::pooled(QStringView text, bool keep)
{
    const auto found = m_texts.find(text);
    if (found != m_texts.end())
        return found->second;
    QString owned = text.toString();
    if (keep) {
        // The key views the characters of the value it is stored with.
        const QStringView key(owned);
        m_texts.emplace(key, owned);
    }
    return owned;
}

const QVariant *TextPool::leafMap(const QString &key) const
{
    const auto found = m_leafMaps.constFind(key);
    return found == m_leafMaps.constEnd() ? nullptr : &found.value();
}

void TextPool::keepLeafMap(const QString &key, const QVariant &map)
{
    if (key.size() <= MaxLeafKey && m_leafMaps.size() < MaxLeafMaps)
        m_leafMaps.insert(key, map);
}
