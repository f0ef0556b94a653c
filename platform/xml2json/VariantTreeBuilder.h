#pragma once

#include "TextPool.h"

#include <QVariant>

#include <string>
#include <string_view>
#include <vector>

// Builds the variant tree of one document from the parser's events, which
// carry UTF-8. Open elements live on an explicit stack, so nothing recurses
// on the document's depth while it is read; depth is capped because the
// finished tree is freed by Qt's own recursive destructors.
class VariantTreeBuilder
{
public:
    // Deeper documents are refused: a real answer is about ten levels deep.
    static constexpr int MaxDepth = 1000;

    VariantTreeBuilder();
    ~VariantTreeBuilder();
    VariantTreeBuilder(const VariantTreeBuilder &) = delete;
    VariantTreeBuilder &operator=(const VariantTreeBuilder &) = delete;

    // attributes: names and values in turn, ended by a null pointer. False
    // when the element would lie deeper than MaxDepth.
    bool startElement(std::string_view name, const char *const *attributes);
    void endElement();
    // layout: white space that only lays the document out.
    void characters(std::string_view text, bool layout);

    // The root element as the single key of a map; invalid before it closed.
    QVariant takeResult();

private:
    struct Frame;
    // Index 0 stands for the document; frames above the depth are kept for
    // reuse by later siblings.
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    // Tags, attribute keys, short texts and repeated maps and lists of this
    // document, each held once.
    TextPool m_pool;
    // Where the key of a map that may be shared is put together.
    std::string m_sharedKey;
};
