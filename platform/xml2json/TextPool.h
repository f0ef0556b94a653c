#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <unordered_map>

// Texts that repeat through one document, and small maps of texts, held
// once and shared by every node of the tree that has them. An answer of a thousand time cards repeats
// a few dozen tags and a few hundred short values ("1", "false", "Weekly")
// hundreds of thousands of times; each would otherwise be an allocation of
// its own, made while reading and freed with the tree.
class TextPool
{
public:
    // A tag or an attribute key: these are few, every one is kept.
    QString name(QStringView text);
    // An element's text or an attribute's value: kept while it is short and
    // the pool has room, so that values met once each (camera names) cannot
    // grow the pool with the document.
    QString value(QStringView text);

    // A map of a few texts made before with the same key, shared; null when
    // there is none.
    const QVariant *leafMap(const QString &key) const;
    // Kept while the key is short and the pool has room.
    void keepLeafMap(const QString &key, const QVariant &map);

private:
    struct Hash
    {
        std::size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    QString pooled(QStringView text, bool keep);

    // Each key views the characters of its own value, which never change.
    std::unordered_map<QStringView, QString, Hash> m_texts;
    QHash<QString, QVariant> m_leafMaps;
};
