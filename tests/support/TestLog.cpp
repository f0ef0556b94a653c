/*
 * Captures trace records in memory. The constructor attaches a log object whose filter stores each
 * record's selector and origin in a thread-local slot. Its write then appends that slot with the
 * formatted text, under the mutex that records() also takes, so concurrent writers each append
 * their own thread's pending record.
 */
#include "TestLog.h"

#include "TraceLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
// As in the real library, a record's selector and origin travel from the
// filter call to the write call that follows it on the same thread.
thread_local TestLog::Record t_pending{};
} // namespace

TestLog::TestLog()
{
    m_object.context = this;
    m_object.registerModule = [](void *, std::int32_t, const char *, std::int32_t *id) { *id = 7; };
    m_object.filter = [](void *context, std::uint32_t selector, std::int32_t, const char *file,
                         std::int32_t line) -> std::int32_t {
        if (static_cast<TestLog *>(context)->refuseAll)
            return 1;
        t_pending = Record{selector, QString::fromUtf8(file), line, QString()};
        return 0;
    };
    m_object.write = &TestLog::write;
    TraceLog::attach(&m_object);
}

TestLog::~TestLog()
{
    TraceLog::attach(nullptr);
}

QList<TestLog::Record> TestLog::records() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

QStringList TestLog::errors() const
{
    QStringList result;
    for (const Record &r : records()) {
        // The low byte of the selector is the level and the module sits above it: 7 << 8 | 2 is
        // module 7, level 2.
        if ((r.selector & 0xff) == TraceLog::Error)
            result << r.text;
    }
    return result;
}

void TestLog::write(void *context, const char *format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts text longer than 4095 bytes to fit the buffer and still terminates it.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    auto *self = static_cast<TestLog *>(context);
    const std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_records.append(t_pending);
    self->m_records.back().text = QString::fromLocal8Bit(buffer);
}
