#include "TextPool.h"

namespace {

// Values longer than this are seldom repeated (names, dates of a period).
constexpr std::size_t MaxPooledValue = 32;
// A few hundred distinct values repeat in a real answer.
constexpr std::size_t MaxPooledTexts = 4096;
// Distinct maps and lists kept; those met once each (cameras) fill it.
constexpr std::size_t MaxShared = 16384;

} // namespace

QString TextPool::decoded(std::string_view utf8)
{
    return utf8.empty() ? QStringLiteral("")
                        : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string_view TextPool::stored(std::string_view bytes)
{
    return m_bytes.emplace_back(bytes);
}

const TextPool::Text &TextPool::name(std::string_view utf8)
{
    const auto found = m_names.find(utf8);
    if (found != m_names.end())
        return found->second;
    Text text{decoded(utf8), m_nextText++};
    return m_names.emplace(stored(utf8), std::move(text)).first->second;
}

const TextPool::Text &TextPool::attributeName(std::string_view utf8)
{
    // '@' cannot begin a tag, so the two kinds of names never meet.
    m_attributeKey.assign(1, '@');
    m_attributeKey.append(utf8);
    return name(m_attributeKey);
}

TextPool::Text TextPool::value(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > MaxPooledValue)
        return {decoded(utf8), -1};
    const auto found = m_texts.find(utf8);
    if (found != m_texts.end())
        return found->second;
    if (m_texts.size() >= MaxPooledTexts)
        return {decoded(utf8), -1};
    Text text{decoded(utf8), m_nextText++};
    return m_texts.emplace(stored(utf8), std::move(text)).first->second;
}

const std::pair<QVariant, int> *TextPool::shared(std::string_view key) const
{
    const auto found = m_shared.find(key);
    return found == m_shared.end() ? nullptr : &found->second;
}

int TextPool::keep(std::string_view key, const QVariant &value)
{
    if (key.size() > MaxSharedKey || m_shared.size() >= MaxShared)
        return -1;
    const int number = int(m_shared.size());
    m_shared.emplace(stored(key), std::make_pair(value, number));
    return number;
}
