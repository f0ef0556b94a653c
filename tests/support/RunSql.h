#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

// Runs statements on a database file through a connection of the test's own
// (the file as another program, or an older server, left it), each expected to
// succeed; gives the first value of the last one, empty if none.
inline QString runSql(const QString &path, const QStringList &statements)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << path.toStdString();
        QSqlQuery query(db);
        for (const QString &statement : statements)
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        if (query.next())
            value = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(path);
    return value;
}

inline QString sqlValue(const QString &path, const QString &statement)
{
    return runSql(path, {statement});
}
