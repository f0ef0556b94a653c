#pragma once

#include "LogTraceObject.h"
#include "TraceLog.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

// A log object, module 7, that keeps every record the plug-in's trace facility
// writes while it lives: attached when made, logging turned off when destroyed.
class TestLog
{
public:
    struct Record
    {
        std::uint32_t selector;
        QString sourceFile;
        int sourceLine;
        QString text;
    };

    TestLog()
    {
        m_object.context = this;
        m_object.registerModule = [](void *, std::int32_t, const char *, std::int32_t *id) {
            *id = 7;
        };
        m_object.filter = [](void *context, std::uint32_t selector, std::int32_t, const char *file,
                             std::int32_t line) -> std::int32_t {
            if (static_cast<TestLog *>(context)->refuseAll)
                return 1;
            pending() = Record{selector, QString::fromUtf8(file), line, QString()};
            return 0;
        };
        m_object.write = &TestLog::write;
        TraceLog::attach(&m_object);
    }
    ~TestLog() { TraceLog::attach(nullptr); }
    TestLog(const TestLog &) = delete;
    TestLog &operator=(const TestLog &) = delete;

    QList<Record> records() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // The texts of the error records (level 2).
    QStringList errors() const
    {
        QStringList result;
        for (const Record &r : records()) {
            if ((r.selector & 0xff) == TraceLog::Error)
                result << r.text;
        }
        return result;
    }

    // Set: the filter wants no record.
    std::atomic<bool> refuseAll = false;

private:
    // As in the real library, a record's selector and origin travel from the
    // filter call to the write call that follows it on the same thread.
    static Record &pending()
    {
        thread_local Record record{};
        return record;
    }
    static void write(void *context, const char *format, ...)
    {
        char buffer[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        auto *self = static_cast<TestLog *>(context);
        const std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_records.append(pending());
        self->m_records.back().text = QString::fromLocal8Bit(buffer);
    }

    LogTraceObject m_object{};
    mutable std::mutex m_mutex;
    QList<Record> m_records;
};
