#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct sqlite3;
class Recordset;
namespace sqlite {
class StatementCache;
}

// A statement with `?` placeholders and the values bound to them, in order.
// Values never go into the statement text.
struct Statement
{
    QString sql;
    QVariantList values;
};

// What `OpenRecordset` is asked for when given a table name instead of a statement.
enum class RecordsetType
{
    Dynaset = 2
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

    // Opens an existing database file (it is never created here). `exclusive` false
    // opens it shared, with a busy timeout, so that several running copies can use
    // one file. `connect` is passed along as the catalogue's callers expect; SQLite
    // has no passwords, so it is not enforced. Fails with a readable error when the
    // file is missing, is no database or is damaged.
    bool OpenDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect,
                      QString* error = nullptr);
    bool isOpen() const { return m_db != nullptr; }
    // True when the file could only be opened for reading (SQLite falls back to that
    // silently when the file is not writable): lookups work, writes fail.
    bool isReadOnly() const;
    QString path() const { return m_path; }

    // A result set on a statement, on its first row (or at its end when empty).
    // Rows of a statement of the form "select * from <table> ..." can be edited and
    // deleted. Returns null with an error when the engine rejects the statement.
    std::unique_ptr<Recordset> OpenRecordset(const Statement& statement, QString* error = nullptr);

    // The whole table in stored order, updatable and searchable with FindFirst.
    std::unique_ptr<Recordset> OpenRecordset(const QString& table, RecordsetType type,
                                             QString* error = nullptr);

    // Runs a statement that returns no rows (one transaction).
    bool execute(const Statement& statement, QString* error = nullptr);

    // A transaction that holds the write lock from its start, waiting (up to the busy
    // timeout) while another copy of the program writes. A transaction that reads
    // before it writes must start so: had another copy written in between, SQLite
    // would refuse the upgrade at once, without waiting.
    bool beginWrite(QString* error = nullptr);
    bool commit(QString* error = nullptr);
    void rollback();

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

    void close();

    sqlite3* handle() const { return m_db; }

private:
    bool firstValue(const QString& sql, const QVariantList& values, QString* value, int* code,
                    QString* message);
    static std::unique_ptr<Recordset> onFirstRow(std::unique_ptr<Recordset> recordset, QString* error);

    sqlite3* m_db = nullptr;
    std::shared_ptr<sqlite::StatementCache> m_cache;
    QString m_path;
    QString m_connect;
};
