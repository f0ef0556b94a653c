#pragma once

#include "LogTraceObject.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <cstdint>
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

    TestLog();
    ~TestLog();
    TestLog(const TestLog &) = delete;
    TestLog &operator=(const TestLog &) = delete;

    QList<Record> records() const;
    // The texts of the error records (level 2).
    QStringList errors() const;

    // Set: the filter wants no record.
    std::atomic<bool> refuseAll = false;

private:
    static void write(void *context, const char *format, ...);

    LogTraceObject m_object{};
    mutable std::mutex m_mutex;
    QList<Record> m_records;
};
