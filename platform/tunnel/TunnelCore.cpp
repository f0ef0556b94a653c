#include "TunnelCore.h"

#include "ExchangeLog.h"
#include "FaultPlan.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle delivery thread keeps a timer: a request sent meanwhile
// whose time-out ends later does not have to wake it, which in a steady
// stream of requests would cost a thread switch each.
constexpr std::chrono::seconds kIdleTimer{1};

// One request taken and not yet delivered.
struct Entry
{
    ExchangeRecord record;
    TunnelResponseHandler handler;
    Clock::time_point accepted;
    Clock::time_point deadline;
    FaultDecision faults;
    bool answered = false;
    Clock::time_point readyAt;
    bool held = false; // a reordered answer waiting for a later one to go out
};

qint64 millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

struct TunnelCore::State
{
    FaultPlan faults;
    // Shared, so that a caller can ask about it after the tunnel is gone.
    const std::shared_ptr<ExchangeLog> log = std::make_shared<ExchangeLog>();
    std::size_t queueBound = 0;

    mutable std::mutex mutex;
    std::condition_variable deliveryWake;
    std::condition_variable idleChanged;
    bool connected = false;
    bool stopping = false;
    bool delivering = false;
    // When the delivery thread wakes by itself: min() while it is awake (it
    // looks at the pending requests again before it sleeps), max() while it
    // waits to be woken.
    Clock::time_point wakeAt = Clock::time_point::min();
    QString error;
    quint64 nextSeq = 1;
    std::map<quint64, Entry> pending;
    std::thread deliveryThread;

    void deliveryLoop();
    void deliverAllPending(std::unique_lock<std::mutex> &lock);
    void deliverOutcome(Entry &entry);
    void deliver(Entry &entry, bool ok, const QString &code, const QString &content,
                 const QString &outcome);
    struct Due
    {
        std::map<quint64, Entry>::iterator entry;
        Clock::time_point at;
    };
    // The pending entry to deliver next and when, under the lock.
    std::optional<Due> nextDue();
    bool idle() const { return (pending.empty() && !delivering) || !deliveryThread.joinable(); }
};

TunnelCore::TunnelCore(TunnelOptions options)
    : m_options(std::move(options)), m_state(std::make_unique<State>())
{
    // Qt takes the first thread that asks for its thread data for the
    // application's main thread. Were that a thread of a tunnel's own (the
    // local backend's database connection is a QObject, so is the network
    // thread's manager), Qt would keep that thread's data as the main
    // thread's, and the real main thread's, made later, would never be
    // freed. So the thread that makes the tunnel asks first.
    QThread::currentThread();
    State &state = *m_state;
    state.queueBound = m_options.queueBound;
    if (std::optional<QString> error = state.faults.parse(m_options.faults)) {
        state.error = *error;
        return;
    }
    state.faults.setSeed(m_options.faultSeed);
    if (!m_options.exchangeLogPath.isEmpty()) {
        if (std::optional<QString> error = state.log->open(m_options.exchangeLogPath))
            state.error = *error;
    }
}

TunnelCore::~TunnelCore()
{
    stop();
}

void TunnelCore::open(const QString &transportError)
{
    State &state = *m_state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.error.isEmpty() || state.deliveryThread.joinable() || state.stopping)
        return;
    state.error = transportError;
    state.connected = transportError.isEmpty();
    if (state.connected)
        state.deliveryThread = std::thread([&state] { state.deliveryLoop(); });
}

void TunnelCore::stop()
{
    State &state = *m_state;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.stopping = true;
    }
    state.deliveryWake.notify_all();
    if (state.deliveryThread.joinable())
        state.deliveryThread.join();
    state.idleChanged.notify_all();
}

std::optional<TunnelCore::State::Due> TunnelCore::State::nextDue()
{
    std::optional<Due> next;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const Entry &entry = it->second;
        Clock::time_point at = entry.deadline;
        if (entry.answered && !(entry.held && pending.size() > 1))
            at = std::min(entry.readyAt, entry.deadline);
        if (!next || at < next->at)
            next = Due{it, at};
    }
    return next;
}

void TunnelCore::State::deliver(Entry &entry, bool ok, const QString &code, const QString &content,
                                const QString &outcome)
{
    entry.record.ok = ok;
    entry.record.code = code;
    entry.record.content = content;
    entry.record.outcome = outcome;
    entry.record.elapsedMs = millisecondsSince(entry.accepted);
    log->write(entry.record);
    try {
        entry.handler(ok, QString(), QString(), code, content, entry.record.flag);
    } catch (...) {
        // A throwing handler must not take the delivery thread down.
    }
}

void TunnelCore::State::deliverOutcome(Entry &entry)
{
    const bool inTime = entry.answered && entry.readyAt <= entry.deadline;
    if (!inTime)
        deliver(entry, false, QString(), QString(), QStringLiteral("timeout"));
    else if (entry.faults.fail)
        deliver(entry, false, QString(), QString(), QStringLiteral("failed"));
    else if (entry.faults.code)
        deliver(entry, true, *entry.faults.code, QString(), QStringLiteral("code"));
    else if (!entry.record.ok)
        deliver(entry, false, QString(), QString(),
                entry.faults.drop ? QStringLiteral("dropped") : QStringLiteral("failed"));
    else
        deliver(entry, true, entry.record.code, entry.record.content, QStringLiteral("answered"));
}

void TunnelCore::State::deliverAllPending(std::unique_lock<std::mutex> &lock)
{
    std::map<quint64, Entry> left;
    left.swap(pending);
    delivering = true;
    lock.unlock();
    for (auto &item : left)
        deliver(item.second, false, QString(), QString(), QStringLiteral("shutdown"));
    lock.lock();
    delivering = false;
    idleChanged.notify_all();
}

void TunnelCore::State::deliveryLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    bool timerKept = false;
    const auto sleepUntil = [&](Clock::time_point at) {
        wakeAt = at;
        if (at == Clock::time_point::max())
            deliveryWake.wait(lock);
        else
            deliveryWake.wait_until(lock, at);
        wakeAt = Clock::time_point::min();
    };
    while (!stopping) {
        const std::optional<Due> next = nextDue();
        if (!next) {
            // Nothing pending: keep a timer for a while, then sleep until woken.
            sleepUntil(timerKept ? Clock::time_point::max() : Clock::now() + kIdleTimer);
            timerKept = true;
            continue;
        }
        if (Clock::now() < next->at) {
            sleepUntil(next->at);
            continue;
        }
        timerKept = false;
        Entry entry = std::move(next->entry->second);
        pending.erase(next->entry);
        // A held answer is released once a later request's answer went out.
        for (auto &item : pending) {
            if (item.first < entry.record.seq)
                item.second.held = false;
        }
        delivering = true;
        lock.unlock();
        deliverOutcome(entry);
        entry = Entry();
        lock.lock();
        delivering = false;
        if (pending.empty())
            idleChanged.notify_all();
    }
    deliverAllPending(lock);
}

QString TunnelCore::errorString() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->error;
}

bool TunnelCore::IsConnected() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->connected && !m_state->stopping;
}

std::optional<quint64> TunnelCore::take(const QString &pluginId, void *clientId, int kind,
                                        const QString &command, const TunnelRequest &request)
{
    State &state = *m_state;
    if (!request.onResponse)
        return std::nullopt;
    Entry entry;
    entry.record.pluginId = pluginId;
    entry.record.identity = clientId;
    entry.record.ownIdentity = clientId == static_cast<IKoltTunnelClient *>(this);
    entry.record.kind = kind;
    entry.record.command = command;
    entry.record.body = request.body;
    entry.record.timeoutMs = request.timeoutMs;
    entry.record.flag = request.flag;
    entry.accepted = Clock::now();
    entry.deadline =
        entry.accepted + std::chrono::milliseconds(std::max<qint32>(0, request.timeoutMs));

    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.connected || state.stopping || state.pending.size() >= state.queueBound)
        return std::nullopt;
    entry.faults = state.faults.decide(command);
    entry.record.seq = state.nextSeq++;
    entry.record.faults = entry.faults.describe();
    if (entry.faults.refuse) {
        lock.unlock();
        entry.record.outcome = QStringLiteral("refused");
        state.log->write(entry.record);
        return std::nullopt;
    }
    entry.held = entry.faults.reorder;
    entry.handler = request.onResponse;
    const quint64 seq = entry.record.seq;
    // The delivery thread is woken only when it would otherwise sleep past
    // this request's time-out; its answer wakes it in any case.
    const bool wake = entry.deadline < state.wakeAt;
    state.pending.emplace(seq, std::move(entry));
    lock.unlock();
    if (wake)
        state.deliveryWake.notify_one();
    return seq;
}

std::optional<OutgoingExchange> TunnelCore::claim(quint64 seq)
{
    State &state = *m_state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    const auto it = state.pending.find(seq);
    // Already delivered as timed out: a request the caller gave up on is
    // never carried out.
    if (it == state.pending.end() || Clock::now() >= it->second.deadline)
        return std::nullopt;
    Entry &entry = it->second;
    if (entry.faults.fail || entry.faults.code) {
        entry.answered = true;
        entry.readyAt = Clock::now() + entry.faults.latency;
        state.deliveryWake.notify_one();
        return std::nullopt;
    }
    return OutgoingExchange{seq, entry.record.command, entry.record.body, entry.deadline};
}

void TunnelCore::finish(const OutgoingExchange &exchange, bool exchanged, ServerAnswer answer)
{
    State &state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto it = state.pending.find(exchange.seq);
    if (it == state.pending.end()) {
        // Its time-out was delivered already; the answer is dropped.
        ExchangeRecord late;
        late.seq = exchange.seq;
        late.outcome = QStringLiteral("late");
        late.command = exchange.command;
        late.code = std::move(answer.code);
        late.content = std::move(answer.content);
        lock.unlock();
        state.log->write(late);
        return;
    }
    Entry &entry = it->second;
    entry.answered = true;
    entry.readyAt = Clock::now() + entry.faults.latency;
    entry.record.ok = exchanged && !entry.faults.drop;
    entry.record.code = std::move(answer.code);
    entry.record.content = std::move(answer.content);
    lock.unlock();
    state.deliveryWake.notify_one();
}

void TunnelCore::waitIdle()
{
    State &state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    state.idleChanged.wait(lock, [&] { return state.idle(); });
}

bool TunnelCore::waitIdle(std::chrono::milliseconds timeout)
{
    State &state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.idleChanged.wait_for(lock, timeout, [&] { return state.idle(); });
}

std::shared_ptr<const ExchangeLog> TunnelCore::exchangeLog() const
{
    return m_state->log;
}

void *TunnelCore::GetClientID()
{
    return static_cast<IKoltTunnelClient *>(this);
}

QString TunnelCore::GetServerAddress() const
{
    return m_options.serverAddress;
}

std::optional<QString> TunnelCore::faultTextError(const QString &text)
{
    return FaultPlan().parse(text);
}
