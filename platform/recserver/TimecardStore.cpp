/*
 * Keeps time cards and their cameras in two SQLite tables over a Qt SQL connection named by the
 * caller, and runs each store operation in one Transaction. open() judges the file by reading
 * alone, then sets WAL and foreign keys, then creates the schema and the default card in a write
 * transaction when the version is 0. Statements are prepared once for each SQL text and kept in
 * m_statements until close(); a Transaction lists those it used and finishes them at commit or in
 * its destructor. Writes check revisions, fixed names and identifier room inside their own
 * transaction before changing anything, and any failure rolls the whole write back.
 */
#include "TimecardStore.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// A null QString binds as SQL NULL; an empty text is still a text.
QString text(const QString &value)
{
    // E.g. a default-constructed name is stored as "", so the NOT NULL columns accept it.
    return value.isNull() ? QStringLiteral("") : value;
}

Refusal storageFailure(const QString &what, const QSqlError &error)
{
    return {ServerCode::StorageFailure, QStringLiteral("%1: %2").arg(what, error.text())};
}

// Cameras are keyed by card and position, the position keeping their given order. AUTOINCREMENT
// keeps the identifiers of deleted cards from being handed out again.
const char *const kSchema[] = {
    "CREATE TABLE tmcard ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " revision INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " mapping TEXT NOT NULL)",
    "CREATE TABLE cam ("
    " tmcard_id INTEGER NOT NULL REFERENCES tmcard(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " grp_id INTEGER NOT NULL,"
    " PRIMARY KEY (tmcard_id, position)) WITHOUT ROWID",
};

Refusal openFailure(const QString &path, const QString &what, const QSqlError &error)
{
    return {ServerCode::StorageFailure, QStringLiteral("%1: %2: %3").arg(path, what, error.text())};
}

// Names the plug-in looks time cards up by: there may be one of each, or the
// plug-in would put cameras on whichever it found first.
const QLatin1String kFixedNames[] = {
    QLatin1String("KOLT2 Default Continuous Recording"),
    QLatin1String("KOLT2 Default Event Recording"),
    QLatin1String("KOLT2 Customize Recording"),
};

bool isFixedName(const QString &name)
{
    // Exact, case-sensitive match against the list.
    return std::find(std::begin(kFixedNames), std::end(kFixedNames), name) != std::end(kFixedNames);
}

// Decides from reads alone whether the file is ours, new or neither, so that
// a file that is not ours is left byte for byte as it was.
// A file whose schema version this server does not know; checked before the
// file is touched, and again inside the transaction that sets the schema up.
Refusal unknownVersion(const QString &path, int found, int knownVersion)
{
    return {ServerCode::StorageFailure,
            QStringLiteral("%1: schema version %2, this server knows %3")
                .arg(path)
                .arg(found)
                .arg(knownVersion)};
}

// E.g. a new empty file has no tables and version 0 and is accepted; a version-0 file with tables
// belongs to something else and is refused; a file at kSchemaVersion is accepted whatever it
// holds.
Refusal inspect(const QSqlDatabase &db, const QString &path, int knownVersion)
{
    QSqlQuery query(db);
    // This is the first read of the file, so a file that is not an SQLite database fails here.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
        return openFailure(path, QStringLiteral("not a database"), query.lastError());
    const bool hasTables = query.value(0).toLongLong() != 0;
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return openFailure(path, QStringLiteral("not a database"), query.lastError());
    const int version = query.value(0).toInt();
    if (version != 0 && version != knownVersion)
        return unknownVersion(path, version, knownVersion);
    if (version == 0 && hasTables)
        return {ServerCode::StorageFailure,
                QStringLiteral("%1: not a time card database: it holds tables of another kind")
                    .arg(path)};
    return {};
}

// WAL: readers on other connections never block the writer. NORMAL
// synchronisation keeps every committed write across a process crash.
Refusal configure(const QSqlDatabase &db, const QString &path)
{
    QSqlQuery pragma(db);
    // Runs only after inspect has accepted the file, so a refused file is never switched to WAL.
    if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return openFailure(path, QStringLiteral("not a database"), pragma.lastError());
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !pragma.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        return openFailure(path, QStringLiteral("settings"), pragma.lastError());
    return {};
}

// The time card a fresh database holds: one continuous time frame over the
// whole week.
Timecard defaultTimecard()
{
    Timecard card;
    // Inserted with its identifier kept, which also moves the AUTOINCREMENT sequence past 1.
    card.id = 1;
    card.revision = 1;
    card.name = QStringLiteral("Default Schedule");
    card.mapping = QStringLiteral(
        "<Ele><Frame><Name>Always</Name><Holiday>false</Holiday><RepeatMod>Weekly</RepeatMod>"
        "<DLMod>SingleDay</DLMod><Intervals><Ele B=\"0\" E=\"86400\"/></Intervals><DayList>"
        "<Ele B=\"1.0\"/><Ele B=\"2.0\"/><Ele B=\"3.0\"/><Ele B=\"4.0\"/><Ele B=\"5.0\"/>"
        "<Ele B=\"6.0\"/><Ele B=\"7.0\"/></DayList><Range><Period><TmS>2016-03-29 "
        "00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE></Period><End>false</End></Range>"
        "<RepeatFreq>1</RepeatFreq></Frame><RecMode>Continuous</RecMode><AllEvent>true</AllEvent>"
        "<Motion>true</Motion><ContMotNum>1</ContMotNum><DigiInput>3</DigiInput></Ele>");
    return card;
}

} // namespace

// One transaction on the store's connection; rolled back unless committed.
// Write transactions take the write lock at once (BEGIN IMMEDIATE), so a
// second connection never has to upgrade a read lock halfway. Every
// statement it ran is finished when it ends, so that no kept statement holds
// a read snapshot open past it.
class TimecardStore::Transaction
{
public:
    // Only write transactions get the hook, so reads never call it; m_hook points at the caller's
    // function, which must outlive the transaction.
    Transaction(TimecardStore &store, const std::function<void(int)> &hook, bool write)
        : m_store(store), m_hook(write ? &hook : nullptr)
    {
        // BEGIN is prepared and kept like any other statement; if it fails to prepare or run, the
        // transaction stays inactive with that failure.
        QSqlQuery &begin =
            prepare(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        m_active = !m_failure.refused() && begin.exec();
        if (!m_active && !m_failure.refused())
            m_failure = storageFailure(QStringLiteral("begin"), begin.lastError());
    }

    ~Transaction()
    {
        finishAll();
        // Still active means not committed, so every early return from a store method ends here
        // and rolls its changes back.
        if (m_active)
            prepare(QStringLiteral("ROLLBACK")).exec();
    }

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool active() const { return m_active; }
    const Refusal &failure() const { return m_failure; }

    // The store's statement for this text, prepared on its first use. When it
    // does not prepare, the failure is recorded and exec() of what is
    // returned fails.
    QSqlQuery &prepare(const QString &sql)
    {
        // Keyed by SQL text, so runs that differ only in bound values share one prepared query,
        // while a select with and without an identifier are two texts.
        auto kept = m_store.m_statements.find(sql);
        if (kept == m_store.m_statements.end()) {
            QSqlQuery query(m_store.m_database);
            // Forward-only, since results are read once, in order.
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                m_failure = storageFailure(QStringLiteral("prepare"), query.lastError());
                // A query that failed to prepare is held by the transaction and not kept, so the
                // same SQL is prepared again next time.
                m_unprepared = std::move(query);
                return m_unprepared;
            }
            kept = m_store.m_statements.emplace(sql, std::move(query)).first;
        }
        // A statement used twice in one transaction is listed twice.
        m_used.push_back(&kept->second);
        return kept->second;
    }

    bool exec(QSqlQuery &query)
    {
        // Once a failure is recorded no further statement runs, so the first reason is the one
        // reported.
        if (m_failure.refused())
            return false;
        if (!query.exec()) {
            m_failure = storageFailure(QStringLiteral("statement"), query.lastError());
            return false;
        }
        // BEGIN and COMMIT run outside exec(), so the hook counts only the statements between
        // them; e.g. an update with a name outside the fixed list and one camera calls it with 1
        // (revision check), 2 (UPDATE), 3 (camera delete) and 4 (camera insert).
        if (m_hook && *m_hook)
            (*m_hook)(++m_statements);
        return true;
    }

    // Runs a query whose %1 stands for "WHERE <column> = ?" with the
    // identifier bound, or for nothing when there is none.
    QSqlQuery *select(const QString &sql, QLatin1String column, std::optional<qint64> id)
    {
        // E.g. id 7 on column "id" turns "... FROM tmcard %1 ORDER BY id" into "... FROM tmcard
        // WHERE id = ? ORDER BY id" with 7 bound; no id leaves the filter out.
        QSqlQuery &query =
            prepare(sql.arg(id ? QStringLiteral("WHERE %1 = ?").arg(column) : QString()));
        if (id)
            query.bindValue(0, *id);
        if (!exec(query))
            return nullptr;
        return &query;
    }

    // The value once the transaction has committed, or why it did not.
    template <typename T> Result<T> commit(Result<T> value)
    {
        // A refused value is returned as is, and the destructor rolls back.
        if (value.refused())
            return value;
        const Refusal refusal = commit();
        if (refusal.refused())
            return refusal;
        return value;
    }

    Refusal commit()
    {
        // A failure already recorded is returned without committing.
        if (m_failure.refused())
            return m_failure;
        // Kept statements still holding a result are finished so that none is reading when COMMIT
        // runs.
        finishAll();
        QSqlQuery &end = prepare(QStringLiteral("COMMIT"));
        if (m_failure.refused() || !end.exec())
            return storageFailure(QStringLiteral("commit"), end.lastError());
        // Marked inactive only once COMMIT succeeded; otherwise the destructor rolls back.
        m_active = false;
        return {};
    }

private:
    void finishAll()
    {
        for (QSqlQuery *query : m_used)
            query->finish();
        m_used.clear();
    }

    TimecardStore &m_store;
    // Null for read transactions.
    const std::function<void(int)> *m_hook;
    bool m_active = false;
    int m_statements = 0;
    Refusal m_failure;
    std::vector<QSqlQuery *> m_used;
    // Owns the query handed out when a prepare fails, so that reference stays valid until the
    // transaction ends.
    QSqlQuery m_unprepared;
};

TimecardStore::TimecardStore(const QString &connectionName,
                             const std::function<void(int)> &statementHook)
    : m_connection(connectionName), m_statementHook(statementHook)
{}

void TimecardStore::close()
{
    // Statements are dropped before the connection handle; the named connection stays registered
    // for its owner to remove.
    m_statements.clear();
    m_database = QSqlDatabase();
}

Refusal TimecardStore::open(const QString &path)
{
    // Adding a connection under a name already in use replaces the earlier one of that name.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QSqlDatabase &db = m_database;
    db.setDatabaseName(path);
    // Another connection to the same file (a second server, a seeding tool)
    // may hold the write lock for a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // Said plainly: SQLite would open it for reading and fail at the first write.
    if (const QFileInfo file(path); file.exists() && !file.isWritable())
        return {ServerCode::StorageFailure,
                QStringLiteral("%1: the file is read-only, and the server writes to it").arg(path)};
    // Each step runs only if the one before it passed: open, inspect, configure, then schema; e.g.
    // a foreign SQLite file stops at inspect, before WAL is turned on.
    Refusal refusal = db.open() ? inspect(db, path, kSchemaVersion)
                                : openFailure(path, QStringLiteral("cannot open"), db.lastError());
    if (!refusal.refused())
        refusal = configure(db, path);
    if (!refusal.refused())
        refusal = prepareSchema(db, path);
    // The connection is closed but stays added; RecordingServer::open removes it.
    if (refusal.refused())
        db.close();
    return refusal;
}

Refusal TimecardStore::prepareSchema(const QSqlDatabase &db, const QString &path)
{
    // Schema setup never calls the statement hook; the empty function is static because the
    // transaction keeps only its address.
    static const std::function<void(int)> noHook;
    Transaction transaction(*this, noHook, true);
    if (!transaction.active())
        return openFailure(path, QStringLiteral("begin"), db.lastError());
    // Read again under the write lock, because another connection to the same file may have
    // created the schema since inspect looked, and it must not be created twice.
    QSqlQuery &version = transaction.prepare(QStringLiteral("PRAGMA user_version"));
    if (!transaction.exec(version) || !version.next())
        return openFailure(path, QStringLiteral("schema version"), version.lastError());
    const int found = version.value(0).toInt();
    version.finish();
    if (found != 0 && found != kSchemaVersion)
        return unknownVersion(path, found, kSchemaVersion);
    if (found == 0) {
        const QSqlError error = createSchema(transaction);
        if (error.isValid())
            return openFailure(path, QStringLiteral("create schema"), error);
    }
    if (transaction.commit().refused())
        return openFailure(path,
                           found == 0 ? QStringLiteral("create schema") : QStringLiteral("commit"),
                           db.lastError());
    return {};
}

QSqlError TimecardStore::createSchema(Transaction &transaction)
{
    for (const char *statement : kSchema) {
        QSqlQuery &create = transaction.prepare(QString::fromLatin1(statement));
        if (!transaction.exec(create))
            return create.lastError();
    }
    QSqlQuery &setVersion =
        transaction.prepare(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    // The default card goes in first and the version is set last, both inside the same
    // transaction, so nothing of either stays unless the commit succeeds.
    if (insertCard(transaction, defaultTimecard(), true).refused() || !transaction.exec(setVersion))
        return m_database.lastError();
    return {};
}

Result<std::vector<Timecard>> TimecardStore::read(std::optional<qint64> id)
{
    // Both statements read one snapshot: a writer on another connection
    // cannot slip between the time cards and their cameras.
    Transaction transaction(*this, m_statementHook, false);
    if (!transaction.active())
        return transaction.failure();
    Result<std::vector<Timecard>> cards = readCards(transaction, id);
    // Cameras are read only when some card was found; for a single identifier both queries filter
    // on it.
    if (!cards.refused() && !(*cards).empty()) {
        const Refusal refusal = readCameras(transaction, id, *cards);
        if (refusal.refused())
            return refusal;
    }
    // Committing ends the read snapshot; a commit failure is returned instead of the cards.
    return transaction.commit(std::move(cards));
}

Result<qint64> TimecardStore::count()
{
    Transaction transaction(*this, m_statementHook, false);
    if (!transaction.active())
        return transaction.failure();
    QSqlQuery *query =
        transaction.select(QStringLiteral("SELECT count(*) FROM tmcard %1"), {}, std::nullopt);
    if (!query || !query->next())
        return transaction.failure();
    return transaction.commit(Result<qint64>(query->value(0).toLongLong()));
}

Result<std::vector<Timecard>> TimecardStore::readCards(Transaction &transaction,
                                                       std::optional<qint64> id)
{
    QSqlQuery *query = transaction.select(
        QStringLiteral("SELECT id, revision, name, mapping FROM tmcard %1 ORDER BY id"),
        QLatin1String("id"), id);
    if (!query)
        return transaction.failure();
    std::vector<Timecard> cards;
    while (query->next()) {
        Timecard card;
        card.id = query->value(0).toLongLong();
        card.revision = query->value(1).toLongLong();
        card.name = query->value(2).toString();
        card.mapping = query->value(3).toString();
        cards.push_back(std::move(card));
    }
    return cards;
}

// Puts each camera on its time card; cards are in identifier order.
Refusal TimecardStore::readCameras(Transaction &transaction, std::optional<qint64> id,
                                   std::vector<Timecard> &cards)
{
    QSqlQuery *query = transaction.select(
        QStringLiteral("SELECT tmcard_id, name, grp_id FROM cam %1 ORDER BY tmcard_id, position"),
        QLatin1String("tmcard_id"), id);
    if (!query)
        return transaction.failure();
    // Merges two lists sorted by identifier with a card iterator that only moves forward; e.g.
    // cards 1 and 3 with camera rows for 1, 2 and 3: row 2 stops on card 3 and is skipped, and row
    // 3 lands on card 3.
    auto card = cards.begin();
    while (query->next()) {
        const qint64 owner = query->value(0).toLongLong();
        while (card != cards.end() && card->id < owner)
            ++card;
        // A row beyond the last card ends the merge, since no later row can match.
        if (card == cards.end())
            break;
        if (card->id == owner)
            card->cameras.push_back({query->value(1).toString(), query->value(2).toLongLong()});
    }
    return {};
}

Refusal TimecardStore::insertCameras(Transaction &transaction, qint64 id,
                                     const std::vector<Camera> &cameras)
{
    QSqlQuery &query = transaction.prepare(
        QStringLiteral("INSERT INTO cam (tmcard_id, position, name, grp_id) VALUES (?, ?, ?, ?)"));
    // Positions start at 0 on each call, so after update's delete the cameras are numbered anew in
    // list order.
    qint64 position = 0;
    for (const Camera &camera : cameras) {
        query.bindValue(0, id);
        query.bindValue(1, position++);
        query.bindValue(2, text(camera.name));
        query.bindValue(3, camera.group);
        if (!transaction.exec(query))
            return transaction.failure();
    }
    // Unrefused here, since each insert ran, or there were none.
    return transaction.failure();
}

Result<qint64> TimecardStore::insertCard(Transaction &transaction, const Timecard &card,
                                         bool keepId)
{
    QSqlQuery &query = transaction.prepare(
        keepId
            ? QStringLiteral("INSERT INTO tmcard (id, revision, name, mapping) VALUES (?, ?, ?, ?)")
            : QStringLiteral("INSERT INTO tmcard (revision, name, mapping) VALUES (?, ?, ?)"));
    // With keepId the four values bind at 0 to 3; without it, revision, name and mapping bind at 0
    // to 2.
    int column = 0;
    if (keepId)
        query.bindValue(column++, card.id);
    query.bindValue(column++, card.revision);
    query.bindValue(column++, text(card.name));
    query.bindValue(column, text(card.mapping));
    if (!transaction.exec(query))
        return transaction.failure();
    // lastInsertId gives the identifier that AUTOINCREMENT just assigned.
    const qint64 id = keepId ? card.id : query.lastInsertId().toLongLong();
    const Refusal refusal = insertCameras(transaction, id, card.cameras);
    if (refusal.refused())
        return refusal;
    return id;
}

// Checked in the write's own transaction, so two writers cannot both pass.
Refusal TimecardStore::checkFixedName(Transaction &transaction, const QString &name,
                                      qint64 exceptId)
{
    if (!isFixedName(name))
        return {};
    // exceptId 0 on insert matches no card, as stored identifiers start at 1.
    QSqlQuery &query = transaction.prepare(
        QStringLiteral("SELECT id FROM tmcard WHERE name = ? AND id <> ? ORDER BY id LIMIT 1"));
    query.bindValue(0, name);
    query.bindValue(1, exceptId);
    if (!transaction.exec(query))
        return transaction.failure();
    if (!query.next())
        return {};
    return {ServerCode::FixedNameTaken, QStringLiteral("time card %1 is named \"%2\" already")
                                            .arg(query.value(0).toLongLong())
                                            .arg(name)};
}

// AUTOINCREMENT takes one past the highest identifier ever used.
Refusal TimecardStore::checkIdentifierLeft(Transaction &transaction)
{
    // ifnull gives 0 for a table that is empty or was never inserted into; e.g. cards up to 10
    // deleted down to 5 leave seq 10 and max(id) 5, so the next insert would take 11.
    QSqlQuery &query = transaction.prepare(QStringLiteral(
        "SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'tmcard'), 0),"
        " ifnull((SELECT max(id) FROM tmcard), 0))"));
    if (!transaction.exec(query) || !query.next())
        return transaction.failure();
    // Refused when the next identifier, one past this value, would go beyond kMaxTimecardId.
    if (query.value(0).toLongLong() >= kMaxTimecardId)
        return {ServerCode::NoIdentifierLeft,
                QStringLiteral("no time card identifier left up to %1").arg(kMaxTimecardId)};
    return {};
}

Result<qint64> TimecardStore::insert(const Timecard &card)
{
    Transaction transaction(*this, m_statementHook, true);
    if (!transaction.active())
        return transaction.failure();
    // All checks come before any change; a refusal returns early and the destructor rolls back.
    Refusal refusal = checkFixedName(transaction, card.name, 0);
    if (!refusal.refused())
        refusal = checkIdentifierLeft(transaction);
    if (refusal.refused())
        return refusal;
    Timecard stored = card;
    // A new card always starts at revision 1, whatever the body said.
    stored.revision = 1;
    return transaction.commit(insertCard(transaction, stored, false));
}

Refusal TimecardStore::checkRevision(Transaction &transaction, qint64 id, qint64 revision)
{
    QSqlQuery &query =
        transaction.prepare(QStringLiteral("SELECT revision FROM tmcard WHERE id = ?"));
    query.bindValue(0, id);
    if (!transaction.exec(query))
        return transaction.failure();
    if (!query.next())
        return {ServerCode::UnknownTimecard, QStringLiteral("no time card %1").arg(id)};
    const qint64 stored = query.value(0).toLongLong();
    // Finished here so this SELECT holds no result open while the writes that follow run.
    query.finish();
    // E.g. stored 4 with request 3 is StaleRevision; the caller must read again and send 4.
    if (stored != revision)
        return {ServerCode::StaleRevision, QStringLiteral("time card %1 is at revision %2, not %3")
                                               .arg(id)
                                               .arg(stored)
                                               .arg(revision)};
    return {};
}

Result<qint64> TimecardStore::update(const Timecard &card)
{
    Transaction transaction(*this, m_statementHook, true);
    if (!transaction.active())
        return transaction.failure();
    Refusal refusal = checkRevision(transaction, card.id, card.revision);
    if (refusal.refused())
        return refusal;
    // The revision has matched, so it equals the stored one, and raising it by one would overflow
    // qint64.
    if (card.revision == std::numeric_limits<qint64>::max())
        return Refusal{ServerCode::BadValue, QStringLiteral("revision cannot be raised further")};
    refusal = checkFixedName(transaction, card.name, card.id);
    if (refusal.refused())
        return refusal;

    const qint64 revision = card.revision + 1;
    QSqlQuery &query = transaction.prepare(
        QStringLiteral("UPDATE tmcard SET revision = ?, name = ?, mapping = ? WHERE id = ?"));
    query.bindValue(0, revision);
    query.bindValue(1, text(card.name));
    query.bindValue(2, text(card.mapping));
    query.bindValue(3, card.id);
    // All of the card's cameras are deleted and inserted again from the request, so the given list
    // replaces the old one in full.
    QSqlQuery &clear = transaction.prepare(QStringLiteral("DELETE FROM cam WHERE tmcard_id = ?"));
    clear.bindValue(0, card.id);
    if (!transaction.exec(query) || !transaction.exec(clear))
        return transaction.failure();
    refusal = insertCameras(transaction, card.id, card.cameras);
    if (refusal.refused())
        return refusal;
    return transaction.commit(Result<qint64>(revision));
}

Result<qint64> TimecardStore::remove(qint64 id, qint64 revision)
{
    Transaction transaction(*this, m_statementHook, true);
    if (!transaction.active())
        return transaction.failure();
    const Refusal refusal = checkRevision(transaction, id, revision);
    if (refusal.refused())
        return refusal;
    // Cameras go first, then the card, so no camera row refers to a missing card.
    QSqlQuery &cameras = transaction.prepare(QStringLiteral("DELETE FROM cam WHERE tmcard_id = ?"));
    cameras.bindValue(0, id);
    QSqlQuery &card = transaction.prepare(QStringLiteral("DELETE FROM tmcard WHERE id = ?"));
    card.bindValue(0, id);
    if (!transaction.exec(cameras) || !transaction.exec(card))
        return transaction.failure();
    return transaction.commit(Result<qint64>(id));
}

Refusal TimecardStore::replaceAll(const std::vector<Timecard> &cards)
{
    Transaction transaction(*this, m_statementHook, true);
    if (!transaction.active())
        return transaction.failure();
    // Cameras before cards, so no camera row refers to a deleted card.
    QSqlQuery &cameras = transaction.prepare(QStringLiteral("DELETE FROM cam"));
    QSqlQuery &all = transaction.prepare(QStringLiteral("DELETE FROM tmcard"));
    // New identifiers continue after the seeded ones, not after what was there.
    QSqlQuery &sequence =
        transaction.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'tmcard'"));
    if (!transaction.exec(cameras) || !transaction.exec(all) || !transaction.exec(sequence))
        return transaction.failure();
    // Each card keeps its identifier and revision; a repeated identifier would fail on the primary
    // key and roll back the whole replacement.
    for (const Timecard &card : cards) {
        const Result<qint64> id = insertCard(transaction, card, true);
        if (id.refused())
            return id.refusal();
    }
    // Other connections see the old cards until this commit succeeds.
    return transaction.commit();
}
