/*
 * Dispatches each command by name to a handler that parses the body, runs it on the TimecardStore
 * and writes the XML answer, answering with <Error> at the first refusal. Each server owns one Qt
 * SQL connection under a name unique in the process, and builds its store with that name and the
 * statement hook member. open() must succeed first; until then handle, seed, dump and
 * timecardCount refuse with kNotOpen.
 */
#include "RecordingServer.h"

#include "Answers.h"
#include "RequestParser.h"
#include "TimecardStore.h"

#include <QSqlDatabase>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    // Process-wide counter, so each instance gets its own connection name, e.g. "recserver-1",
    // then "recserver-2"; QSqlDatabase looks connections up by that name.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("recserver-%1").arg(++counter);
}

const Refusal kNotOpen{ServerCode::StorageFailure, QStringLiteral("database not open")};

// The answer to a request: the first refusal on the way, or the text that
// write makes of the request and of what the store returned for it.
template <typename Request, typename CarryOut, typename Write>
ServerAnswer answer(const Result<Request> &request, AnswerLayout layout, CarryOut carryOut,
                    Write write)
{
    // A body that does not parse never reaches the store.
    if (request.refused())
        return refusalAnswer(request.refusal(), layout);
    const auto outcome = carryOut(*request);
    if (outcome.refused())
        return refusalAnswer(outcome.refusal(), layout);
    return {serverCodeText(ServerCode::Ok), write(*request, *outcome)};
}

ServerAnswer answerRead(TimecardStore &store, const QString &body, AnswerLayout layout)
{
    return answer(
        parseReadRequest(body), layout,
        // An identifier that is not held is an empty answer, not a refusal.
        [&](const ReadRequest &request) {
            // A read of all cards passes no identifier; otherwise only the one given is read.
            return store.read(request.all ? std::nullopt : std::optional<qint64>(request.id));
        },
        [&](const ReadRequest &, const std::vector<Timecard> &cards) {
            return timecardsAnswer(cards, layout);
        });
}

ServerAnswer answerInsert(TimecardStore &store, const QString &body, AnswerLayout layout)
{
    return answer(
        parseInsertRequest(body), layout, [&](const Timecard &card) { return store.insert(card); },
        [&](const Timecard &, qint64 id) {
            return fieldsAnswer(u"InsRecTmcardRes", {{u"TmcardID", id}}, layout);
        });
}

ServerAnswer answerUpdate(TimecardStore &store, const QString &body, AnswerLayout layout)
{
    return answer(
        parseUpdateRequest(body), layout, [&](const Timecard &card) { return store.update(card); },
        [&](const Timecard &card, qint64 revision) {
            // The answer carries the new revision, one past the one the request gave.
            return fieldsAnswer(u"UpdRecTmcardRes",
                                {{u"TmcardID", card.id}, {u"Revision", revision}}, layout);
        });
}

ServerAnswer answerDelete(TimecardStore &store, const QString &body, AnswerLayout layout)
{
    return answer(
        parseDeleteRequest(body), layout,
        [&](const DeleteRequest &request) { return store.remove(request.id, request.revision); },
        [&](const DeleteRequest &request, qint64) {
            return fieldsAnswer(u"DelTmcardRes", {{u"TmcardID", request.id}}, layout);
        });
}

using CommandHandler = ServerAnswer (*)(TimecardStore &, const QString &body, AnswerLayout);

// Matched by exact, case-sensitive comparison in handle; any other name is answered with
// UnknownCommand.
const std::pair<QLatin1String, CommandHandler> kCommands[] = {
    {QLatin1String("GetRecTmcard"), &answerRead},
    {QLatin1String("InsRecTmcard"), &answerInsert},
    {QLatin1String("UpdRecTmcard"), &answerUpdate},
    {QLatin1String("DelTmcard"), &answerDelete},
};

} // namespace

RecordingServer::RecordingServer(const QString &databasePath, AnswerLayout layout)
    : m_path(databasePath)
    , m_connection(uniqueConnectionName())
    , m_layout(layout)
    , m_store(std::make_unique<TimecardStore>(m_connection, m_statementHook))
{}

RecordingServer::~RecordingServer()
{
    // The store drops its prepared statements and its handle before the named connection is closed
    // and removed.
    m_store->close();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

Refusal RecordingServer::open()
{
    // A second open() on an open server does nothing and returns an empty refusal.
    if (m_open)
        return {};
    Refusal refusal = m_store->open(m_path);
    m_open = !refusal.refused();
    // On failure the connection is removed, so a later open() adds it afresh.
    if (!m_open) {
        m_store->close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    return refusal;
}

bool RecordingServer::isOpen() const
{
    return m_open;
}

ServerAnswer RecordingServer::handle(const QString &command, const QString &body)
{
    try {
        if (!m_open)
            return refusalAnswer(kNotOpen, m_layout);
        for (const auto &[name, answer] : kCommands) {
            if (command == name)
                return answer(*m_store, body, m_layout);
        }
        return refusalAnswer({ServerCode::UnknownCommand,
                              QStringLiteral("unknown command \"%1\"").arg(command.left(60))},
                             m_layout);
    } catch (...) {
        // Out of memory on a huge body: refused, the transaction rolled back.
        return refusalAnswer({ServerCode::StorageFailure, QStringLiteral("internal failure")},
                             m_layout);
    }
}

Refusal RecordingServer::seed(const QString &getRecTmcardResXml)
{
    if (!m_open)
        return kNotOpen;
    // parseTimecardList refuses repeated, non-positive and too large identifiers before the store
    // is touched.
    const Result<std::vector<Timecard>> cards = parseTimecardList(getRecTmcardResXml);
    if (cards.refused())
        return cards.refusal();
    return m_store->replaceAll(*cards);
}

QString RecordingServer::dump()
{
    // Goes through handle, so a closed server gives the <Error> answer instead of the list.
    return handle(QStringLiteral("GetRecTmcard"),
                  QStringLiteral("<GetRecTmcard><TmcardAll>true</TmcardAll></GetRecTmcard>"))
        .content;
}

Result<qint64> RecordingServer::timecardCount()
{
    if (!m_open)
        return kNotOpen;
    return m_store->count();
}

void RecordingServer::setStatementHook(std::function<void(int)> hook)
{
    m_statementHook = std::move(hook);
}
