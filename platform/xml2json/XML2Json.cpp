#include "XML2Json.h"

#include "VariantTreeBuilder.h"

#include <QXmlStreamReader>

namespace {

// Characters handed to the reader at a time. The reader keeps a UTF-8 copy
// of everything it was given and a decoded copy of it: fed whole, a 10 MB
// answer would cost three times its size again while it is read.
constexpr qsizetype ChunkSize = qsizetype(32) * 1024;

// The answer's text, handed to the reader a chunk at a time.
class ChunkedInput
{
public:
    ChunkedInput(const QString &xml, QXmlStreamReader &reader, qsizetype chunkSize)
        : m_xml(xml), m_reader(reader), m_chunkSize(chunkSize)
    {}

    const QString &text() const { return m_xml; }

    // Whether what has not been given yet is white space at most.
    bool restIsBlank() const
    {
        return QStringView(m_xml).sliced(m_offset).trimmed().isEmpty();
    }

    // False when everything has been given.
    bool feed()
    {
        if (m_offset >= m_xml.size())
            return false;
        qsizetype end = qMin(m_offset + m_chunkSize, m_xml.size());
        // A surrogate pair stays whole: each half alone would become U+FFFD.
        if (end < m_xml.size() && m_xml.at(end - 1).isHighSurrogate())
            ++end;
        // Given as text, the answer keeps the encoding it has: a declaration
        // naming another one changes nothing.
        m_reader.addData(m_xml.mid(m_offset, end - m_offset));
        m_offset = end;
        return true;
    }

private:
    const QString &m_xml;
    QXmlStreamReader &m_reader;
    qsizetype m_chunkSize;
    qsizetype m_offset = 0;
};

QVariant readWhole(const QString &xml);

// Answers come from another process: a DTD could declare entities that
// expand without bound or point outside, so any DTD makes the answer invalid.
// Entity references other than the predefined ones and character references
// are undeclared without a DTD, which the reader reports as an error.
QVariant read(QXmlStreamReader &reader, ChunkedInput &input)
{
    VariantTreeBuilder builder;
    input.feed();
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!builder.startElement(reader.qualifiedName(), reader.attributes()))
                return {};
            break;
        case QXmlStreamReader::EndElement:
            builder.endElement();
            break;
        case QXmlStreamReader::Characters:
            builder.characters(reader.text(), reader.isWhitespace());
            break;
        case QXmlStreamReader::Invalid:
            // The end of what was given so far: the reader goes on with more.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && input.feed())
                break;
            return {};
        case QXmlStreamReader::EndDocument:
            // The reader ends the document when its root closes and nothing
            // but white space follows in what it was given; what comes
            // after that in the answer is read as a whole answer is.
            if (!input.restIsBlank())
                return readWhole(input.text());
            return reader.hasError() ? QVariant() : builder.takeResult();
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return {};
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        }
    }
}

QVariant readChunked(const QString &xml, qsizetype chunkSize)
{
    QXmlStreamReader reader;
    // Keys are the tags as written ("ns:Tag"); an xmlns declaration is an
    // ordinary attribute.
    reader.setNamespaceProcessing(false);
    ChunkedInput input(xml, reader, chunkSize);
    return read(reader, input);
}

// All of the answer given at once: the reader then sees what follows the root.
QVariant readWhole(const QString &xml)
{
    return readChunked(xml, xml.size());
}

} // namespace

QVariant XML2Json::parse(const QString &xml) const
{
    return readChunked(xml, ChunkSize);
}
