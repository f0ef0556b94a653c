#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>
#include <vector>

// Filling the time card message templates. Markers %1 to %9 are replaced in
// one pass, so a marker inside an inserted text is never filled again.
// Inserted texts go in as given: what is not XML already must pass through
// escaped() first.
namespace TimecardTemplate {

void appendFilled(QString &out, QStringView pattern, std::initializer_list<QStringView> args);
QString filled(QStringView pattern, std::initializer_list<QStringView> args);

// The pattern before and after the first marker %<marker>, so that a text of
// megabytes can be written into the output in place instead of being built
// apart and copied in. Both halves are filled with the same arguments, the
// marker's own slot left empty.
std::pair<QStringView, QStringView> around(QStringView pattern, int marker);

// A pattern cut at its markers once, for one filled for every rectangle of a
// schedule: filling it copies its text without looking for markers again.
class Pattern
{
public:
    explicit Pattern(QStringView pattern);
    void appendFilled(QString &out, std::initializer_list<QStringView> args) const;
    // The pieces, with write(out, marker) writing each marker's text in place.
    template <typename Write> void appendWith(QString &out, Write write) const
    {
        for (const Piece &piece : m_pieces) {
            out.append(piece.text);
            if (piece.marker != 0)
                write(out, piece.marker);
        }
    }

private:
    // Literal text, then the marker that follows it (0 after the last piece).
    struct Piece
    {
        QString text;
        int marker;
    };
    std::vector<Piece> m_pieces;
};

// One camera entry of a camera list as an update carries it, name and group
// escaped.
void appendCamera(QString &out, QStringView name, QStringView group);

// Text as it may stand in element content or in an attribute value.
void appendEscaped(QString &out, QStringView text);
QString escaped(QStringView text);

} // namespace TimecardTemplate
