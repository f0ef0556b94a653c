#include "TextPool.h"

namespace {

// Values longer than this are seldom repeated (names, dates of a period).
constexpr qsizetype MaxPooledValue = 32;
// A few hundred distinct values repeat in a real answer.
constexpr std::size_t MaxPooledTexts = 4096;
// Distinct maps and lists kept; those met once each (cameras) fill it.
constexpr qsizetype MaxShared = 16384;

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

const std::pair<QVariant, int> *TextPool::shared(const QString &key) const
{
    const auto found = m_shared.constFind(key);
    return found == m_shared.constEnd() ? nullptr : &found.value();
}

int TextPool::keep(const QString &key, const QVariant &value)
{
    if (key.size() > MaxSharedKey || m_shared.size() >= MaxShared)
        return -1;
    const int number = int(m_shared.size());
    m_shared.insert(key, {value, number});
    return number;
}
