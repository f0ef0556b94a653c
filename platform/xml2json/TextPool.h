#pragma once

#include <QString>
#include <QVariant>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// Texts that repeat through one document, and maps and lists that repeat
// whole, held once and shared by every node of the tree that has them. An
// answer of a thousand time cards repeats a few dozen tags and a few hundred
// short values ("1", "false", "Weekly") hundreds of thousands of times; each
// would otherwise be an allocation of its own, made while reading and freed
// with the tree. Texts are looked up by their UTF-8 bytes as the parser gives
// them, so that one already held is not decoded again.
class TextPool
{
public:
    // Keys of maps and lists longer than this are not kept: a time frame's
    // is about 60 bytes, one of 32 trigger elements about 300.
    static constexpr std::size_t MaxSharedKey = 640;

    // A text and the number that stands for it in the keys of shared maps
    // and lists; -1 for a text that is not kept.
    struct Text
    {
        QString text;
        int number = -1;
    };

    // An empty text is an empty string, never a null one.
    static QString decoded(std::string_view utf8);

    // A tag, or an attribute's key ('@' and its name): these are few, every
    // one is kept.
    const Text &name(std::string_view utf8);
    const Text &attributeName(std::string_view utf8);
    // An element's text or an attribute's value: kept while it is short and
    // the pool has room, so that values met once each (camera names) cannot
    // grow the pool with the document.
    Text value(std::string_view utf8);

    // A map or list made before whose content is written as key, shared,
    // with the number that stands for it in the keys of its parents; null
    // when there is none.
    const std::pair<QVariant, int> *shared(std::string_view key) const;
    // Kept while the key is short and the pool has room: its number, or -1.
    int keep(std::string_view key, const QVariant &value);

private:
    // Not noexcept on purpose: the tables then keep each key's hash beside
    // it and compare a key's bytes only where the hashes agree.
    struct Hash
    {
        std::size_t operator()(std::string_view bytes) const
        {
            return std::hash<std::string_view>()(bytes);
        }
    };
    template <typename T> using Table = std::unordered_map<std::string_view, T, Hash>;

    // The bytes every key views; a deque never moves what it holds.
    std::string_view stored(std::string_view bytes);

    std::deque<std::string> m_bytes;
    Table<Text> m_names;
    Table<Text> m_texts;
    Table<std::pair<QVariant, int>> m_shared;
    std::string m_attributeKey;
    int m_nextText = 0;
};
