// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/SqliteSupport.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class ResultSet;

// A statement with `?` placeholders and the values bound to them, in order.
// Values never go into the statement text.
struct Statement
{
    QString sql;
    QVariantList values;
};

// An open catalogue: SQLite with the Chinese collation and the `like` of the
// catalogue's dialect (`*`, `?`, `#`, `[list]`, `[!list]`, ranges) registered.
class Database final
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    enum class OpenMode
    {
        // Read and write, shared with the other running copies of the program: a
        // write waits (up to the busy timeout) while another copy writes.
        ReadWrite,
        // Lookups only, shared in the same way; every write fails.
        ReadOnly,
        // Read and write, held by this connection alone until it closes: for a file no
        // other program opens (an empty path: a temporary database; a private copy).
        Private
    };
    // Opens an existing database file (it is never created here). Fails with a
    // readable error when the file is missing, is no database or is damaged.
    bool open(const QString& path, OpenMode mode, QString* error = nullptr);
    bool isOpen() const { return m_connection != nullptr; }
    // True when the file could only be opened for reading (SQLite falls back to that
    // silently when the file is not writable), or when it opened for writing but
    // refuses every write: lookups work, writes fail. The files a read-only run leaves
    // beside the catalogue (`-shm`, `-wal`, with the catalogue's mode of then) are made
    // writable again at open when they are this user's.
    bool isReadOnly() const;
    // Files beside the catalogue that keep it from being written and that this user
    // cannot make writable (another user's): to write again, they must be removed once
    // no program uses the catalogue. Empty otherwise.
    const QStringList& blockingLeftovers() const { return m_blockingLeftovers; }
    QString path() const { return m_path; }

    // The rows of a statement, on the first one (or at the end when there is none).
    // Null with an error when the engine rejects the statement or its first step.
    std::unique_ptr<ResultSet> query(const Statement& statement, QString* error = nullptr);

    // Runs a statement that returns no rows (a transaction of its own unless one is open).
    bool execute(const Statement& statement, QString* error = nullptr);

    // Runs `work` in one transaction that holds the write lock from its start: it
    // waits (up to the busy timeout) while another copy of the program writes, so
    // what `work` reads stays true until it commits. Committed when `work` returns
    // true; rolled back, with `work`'s error, when it returns false or the commit fails.
    bool writeTransaction(const std::function<bool(QString* error)>& work, QString* error = nullptr);

    enum class Check
    {
        // What opening needs, whatever the file's size: the header, the schema, the
        // tables and their columns, and the file's length against its header.
        Quick,
        // Also reads every page of the file (PRAGMA quick_check).
        Full
    };
    // Checks that the file is a sound catalogue: a database, not damaged, holding
    // the tables `list` and `搜索历史` with their columns at their positions. A quick
    // check that finds damage goes on with the full one, to say what it is.
    bool checkCatalogue(Check check, QString* error = nullptr);

    // Whether the catalogue has the table `name`. Asked of the file once per name while
    // its schema stays as it is: a catalogue written by an older version lacks the
    // newer tables, and another program may add them while this one runs.
    bool hasTable(const QString& name);
    // Whether table `table` has column `column`, asked of the file once per pair in the
    // same way: an older catalogue's table may lack a newer column.
    bool hasColumn(const QString& table, const QString& column);

    // Opens the database image `bytes` (a whole catalogue file, kept in memory by the
    // caller for as long as it is attached) under the schema name `schema`, so that
    // statements can read its tables as `schema.table`. The engine holds the bytes as
    // its own: a transaction takes its locks on them too.
    bool attachImage(const QString& schema, QByteArray* bytes, QString* error = nullptr);
    void detach(const QString& schema);

    void close();

private:
    bool openConnection(const QString& path, OpenMode mode, QString* error);
    bool refusesWrites();
    bool makeLeftoversWritable(QStringList* blocking);
    bool firstValue(const QString& sql, QString* value, int* code, QString* message);
    void forgetSchemaIfChanged();
    void rollback();

    sqlite::ConnectionPtr m_connection;
    // Declared after the connection, so that its statements go first.
    std::shared_ptr<sqlite::StatementCache> m_cache;
    QString m_path;
    QHash<QString, bool> m_tables;
    QHash<QString, bool> m_columns; // by "table\ncolumn"
    // The schema's version the answers above were read under.
    qint64 m_schemaVersion = -1;
    bool m_writesRefused = false;
    QStringList m_blockingLeftovers;
};
