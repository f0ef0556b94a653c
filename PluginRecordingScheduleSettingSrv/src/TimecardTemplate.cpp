/*
 * Fills time card templates by replacing the markers %1 to %9 with argument texts, and escapes
 * texts for XML. The free appendFilled scans its pattern on every call. Pattern cuts a pattern at
 * its markers once, so that each later fill only copies pieces. filled and escaped wrap the append
 * forms with one reservation each. around splits a pattern at a marker so that a large body can be
 * written in place, and appendCamera escapes name and group straight into a cut pattern.
 */
#include "TimecardTemplate.h"

#include "RecordingScheduleSettingConstants.h"

#include <algorithm>

namespace TimecardTemplate {

void appendFilled(QString &out, QStringView pattern, std::initializer_list<QStringView> args)
{
    const auto count = static_cast<int>(args.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != u'%')
            continue;
        // digitValue gives -1 for a non-digit, so "%x", "%0" and a marker past the argument count
        // stay literal: "a%1b%3" with one argument X gives "aXb%3".
        const int marker = pattern[i + 1].digitValue();
        if (marker < 1 || marker > count)
            continue;
        out.append(pattern.mid(copied, i - copied));
        out.append(args.begin()[marker - 1]);
        copied = i + 2;
        // Skips the marker's digit; inserted texts go to out, never back into the scan, so a "%1"
        // inside an argument stays as it is.
        ++i;
    }
    out.append(pattern.mid(copied));
}

QString filled(QStringView pattern, std::initializer_list<QStringView> args)
{
    // One allocation: a body may carry megabytes of mapping content.
    qsizetype size = pattern.size();
    for (const QStringView arg : args)
        size += arg.size();
    QString out;
    out.reserve(size);
    appendFilled(out, pattern, args);
    return out;
}

std::pair<QStringView, QStringView> around(QStringView pattern, int marker)
{
    const QString text = QLatin1Char('%') + QString::number(marker);
    const qsizetype at = pattern.indexOf(text);
    // Without the marker, the whole pattern is the first half and the second half is empty.
    if (at < 0)
        return {pattern, {}};
    return {pattern.left(at), pattern.mid(at + text.size())};
}

Pattern::Pattern(QStringView pattern)
{
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        const int marker = pattern[i + 1].digitValue();
        // Unlike the one-pass fill, a marker above any argument count is still cut here;
        // appendFilled then writes it back as "%n".
        if (pattern[i] != u'%' || marker < 1)
            continue;
        m_pieces.push_back({pattern.mid(copied, i - copied).toString(), marker});
        copied = i + 2;
        ++i;
    }
    m_pieces.push_back({pattern.mid(copied).toString(), 0});
}

void Pattern::appendFilled(QString &out, std::initializer_list<QStringView> args) const
{
    // Sized once, then copied into: filled for every rectangle of a schedule,
    // appended piece by piece it costs more than its characters. A marker
    // without its argument stays as it stands, as in the one-pass fill.
    const auto count = static_cast<int>(args.size());
    qsizetype size = out.size();
    for (const Piece &piece : m_pieces) {
        size += piece.text.size();
        if (piece.marker != 0)
            size += piece.marker <= count ? args.begin()[piece.marker - 1].size() : 2;
    }
    qsizetype at = out.size();
    // The pointer is taken after the resize, and writing starts at the old end, so text already in
    // out is kept.
    out.resize(size);
    QChar *to = out.data();
    const auto copy = [&](QStringView text) {
        std::copy_n(text.data(), text.size(), to + at);
        at += text.size();
    };
    for (const Piece &piece : m_pieces) {
        copy(piece.text);
        if (piece.marker == 0)
            continue;
        if (piece.marker <= count) {
            copy(args.begin()[piece.marker - 1]);
        } else {
            to[at++] = QLatin1Char('%');
            to[at++] = QChar(u'0' + piece.marker);
        }
    }
}

namespace {

// Characters XML 1.0 cannot carry at all, not even as a reference.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

void appendEscaped(QString &out, QStringView text)
{
    qsizetype copied = 0;
    const auto flush = [&](qsizetype upTo) { out.append(text.mid(copied, upTo - copied)); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        QStringView replacement;
        // A valid surrogate pair is copied unchanged as two units. A lone surrogate, or a
        // character XML cannot carry, becomes U+FFFD.
        qsizetype width = 1;
        switch (u) {
        case u'&':
            replacement = u"&amp;";
            break;
        case u'<':
            replacement = u"&lt;";
            break;
        case u'>':
            replacement = u"&gt;";
            break;
        case u'"':
            replacement = u"&quot;";
            break;
        case u'\'':
            replacement = u"&apos;";
            break;
        // A reader would turn a bare carriage return into a line feed.
        case u'\r':
            replacement = u"&#13;";
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                width = 2;
            else if (c.isSurrogate() || !isXmlChar(u))
                replacement = u"\uFFFD";
        }
        if (!replacement.isNull()) {
            flush(i);
            out.append(replacement);
            // Text up to i was flushed before the replacement, so copying resumes after the
            // replaced unit.
            copied = i + 1;
        }
        // Moves past the low surrogate of a pair, so it is not checked on its own.
        i += width - 1;
    }
    flush(text.size());
}

void appendCamera(QString &out, QStringView name, QStringView group)
{
    static const Pattern pattern(PluginRecordingScheduleSettingCommon::Template::Camera);
    // Escaped straight into out, not into texts of their own: a list holds
    // thousands of cameras.
    pattern.appendWith(
        out, [&](QString &text, int marker) { appendEscaped(text, marker == 1 ? name : group); });
}

QString escaped(QStringView text)
{
    QString out;
    // Escapes only lengthen the text, so this reservation is a lower bound and out may still grow.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

} // namespace TimecardTemplate
