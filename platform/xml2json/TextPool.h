#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <unordered_map>
#include <utility>

// Texts that repeat through one document, and maps and lists that repeat
// whole, held once and shared by every node of the tree that has them. An answer of a thousand time cards repeats
// a few dozen tags and a few hundred short values ("1", "false", "Weekly")
// hundreds of thousands of times; each would otherwise be an allocation of
// its own, made while reading and freed with the tree.
class TextPool
{
public:
    // Keys of maps and lists longer than this are not kept: a day entry's
    // is 7 characters, a time frame's about 100, one of 32 trigger elements
    // about 500.
    static constexpr qsizetype MaxSharedKey = 640;

    // A tag or an attribute key: these are few, every one is kept.
    QString name(QStringView text);
    // An element's text or an attribute's value: kept while it is short and
    // the pool has room, so that values met once each (camera names) cannot
    // grow the pool with the document.
    QString value(QStringView text);

    // A map or list made before whose content is written as key, shared,
    // with the number that stands for it in the keys of its parents; null
    // when there is none.
    const std::pair<QVariant, int> *shared(const QString &key) const;
    // Kept while the key is short and the pool has room: its number, or -1.
    int keep(const QString &key, const QVariant &value);

private:
    struct Hash
    {
        std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    QString pooled(QStringView text, bool keep);

    // Each key views the characters of its own value, which never change.
    std::unordered_map<QStringView, QString, Hash> m_texts;
    QHash<QString, std::pair<QVariant, int>> m_shared;
};
