/*
 * A levelled trace logger that writes each record as one text line to a stream chosen from the
 * environment. A caller first asks wants() with a selector, whose low byte is the level and whose
 * upper 24 bits are a module id, plus a source location. When the record is accepted, these are
 * kept in thread-local state. The write() that follows on the same thread uses them and formats
 * the line. Lines are built without the lock; the mutex guards the module table and each write and
 * flush.
 */
#include "TraceLogger.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Largest module id: it must fit in the 24 bits a selector keeps above its level byte.
constexpr std::uint32_t MaxModules = 0xffffff;
constexpr std::size_t MaxSourceName = 128;

// What wants() accepted, waiting for the write() that follows on this thread.
struct Pending
{
    const TraceLogger *logger = nullptr;
    std::uint32_t selector = 0;
    int sourceLine = 0;
    // Copied rather than pointed to: it holds the base name, cut to 127 characters plus the
    // terminator.
    char sourceFile[MaxSourceName] = {};
};
// One per thread, so wants/write pairs on different threads do not mix; a second wants() before
// write() replaces the first.
thread_local Pending t_pending;

const char *baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string timestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Only the sub-second part, e.g. 1234 ms since the epoch gives 234.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime fills 19 characters; ".234Z" brings the text to 24, inside the 32-byte buffer.
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

std::string format(const char *format, std::va_list args)
{
    // The first pass measures on a copy; the second, if one is needed, uses
    // the caller's list, once. The analyzer loses va_copy's initialisation of
    // a list copied from a parameter when it analyses this file beside
    // another, hence the one exception below.
    char small[512];
    std::va_list first;
    va_copy(first, args);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int needed = std::vsnprintf(small, sizeof small, format, first);
    va_end(first);
    if (needed < 0)
        return "(record could not be formatted)";
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    const std::size_t kept = std::min(static_cast<std::size_t>(needed), TraceLogger::MaxText);
    // One byte more for the terminator vsnprintf writes, removed again by the resize.
    std::string text(kept + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(kept);
    // Text longer than MaxText is kept only up to MaxText and marked as cut.
    if (static_cast<std::size_t>(needed) > kept)
        text += "...(cut)";
    return text;
}

// A record is one line: control characters in its text are written escaped,
// so an answer's text cannot forge or split records.
void appendEscaped(std::string &line, const std::string &text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII and every byte from 0x80 up pass unchanged, so UTF-8 text survives. A
        // backslash is doubled so each escape reads back one way.
        if (byte >= 0x20 && byte != 0x7f && byte != '\\') {
            line += c;
        } else if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            char escaped[5];
            // E.g. ESC (0x1b) becomes \x1b: four characters plus the terminator fill the five
            // bytes.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        }
    }
}

int parseLevel(const char *text)
{
    if (!text || !*text)
        return TraceLogger::DefaultThreshold;
    char *end = nullptr;
    const long level = std::strtol(text, &end, 10);
    // Trailing text such as "3x", or a value outside 0–255, falls back to the default, since
    // levels are one selector byte.
    if (*end != '\0' || level < 0 || level > 255)
        return TraceLogger::DefaultThreshold;
    return static_cast<int>(level);
}

} // namespace

TraceLogger::TraceLogger(Destination destination, int threshold)
    : m_destination(destination), m_threshold(threshold)
{}

TraceLogger::~TraceLogger()
{
    if (m_destination.owned && m_destination.stream)
        std::fclose(m_destination.stream);
}

// "stderr" selects standard error. Any other non-empty value is a file opened for append with
// close-on-exec. Unset or empty leaves no stream, and then wants() refuses every record.
std::unique_ptr<TraceLogger> TraceLogger::fromEnvironment()
{
    Destination destination;
    const char *file = std::getenv("QIRNLOG_FILE");
    if (file && std::strcmp(file, "stderr") == 0) {
        destination.stream = stderr;
    } else if (file && *file) {
        // An unwritable path turns logging off rather than failing the host.
        destination.stream = std::fopen(file, "ae");
        // Only a stream this logger opened is closed by the destructor.
        destination.owned = destination.stream != nullptr;
    }
    return std::make_unique<TraceLogger>(destination, parseLevel(std::getenv("QIRNLOG_LEVEL")));
}

// Ids are 1-based positions in the table. A name already registered gets its old id back. Null, or
// a full table, gives 0.
std::int32_t TraceLogger::registerModule(const char *name)
{
    if (!name)
        return 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        if (m_modules[i] == name)
            return static_cast<std::int32_t>(i + 1);
    }
    if (m_modules.size() >= MaxModules)
        return 0;
    m_modules.emplace_back(name);
    return static_cast<std::int32_t>(m_modules.size());
}

bool TraceLogger::wants(std::uint32_t selector, const char *sourceFile, int sourceLine)
{
    const auto level = static_cast<int>(selector & 0xff);
    // Levels above the threshold are dropped, e.g. threshold 2 keeps levels 0, 1 and 2.
    if (!m_destination.stream || level > m_threshold)
        return false;
    t_pending.logger = this;
    t_pending.selector = selector;
    t_pending.sourceLine = sourceLine;
    std::snprintf(t_pending.sourceFile, sizeof t_pending.sourceFile, "%s",
                  sourceFile ? baseName(sourceFile) : "-");
    return true;
}

void TraceLogger::write(const char *recordFormat, std::va_list args)
{
    // Without a matching wants() on this thread for this logger, nothing is written. Clearing the
    // pending entry makes a second write() a no-op.
    if (t_pending.logger != this || !recordFormat)
        return;
    const Pending pending = t_pending;
    t_pending.logger = nullptr;

    // Line layout: timestamp, module, level, file:line, then the escaped text.
    std::string line = timestamp();
    line += ' ';
    line += moduleName(pending.selector >> 8);
    line += ' ';
    line += std::to_string(pending.selector & 0xff);
    line += ' ';
    line += pending.sourceFile;
    line += ':';
    line += std::to_string(pending.sourceLine);
    line += ' ';
    appendEscaped(line, format(recordFormat, args));
    line += '\n';

    // Held only for the write and flush, so lines from different threads do not interleave; each
    // record is flushed at once.
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_destination.stream);
    std::fflush(m_destination.stream);
}

std::string TraceLogger::moduleName(std::uint32_t moduleId) const
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (moduleId >= 1 && moduleId <= m_modules.size())
            return m_modules[moduleId - 1];
    }
    // An id with no registered name shows as e.g. "#7".
    return "#" + std::to_string(moduleId);
}
