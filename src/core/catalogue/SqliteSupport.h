#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// Small helpers over the SQLite C API, for the adapter's own use.
namespace sqlite {

// Prepared statements of one connection kept for their next use: the lookups run the
// same few statements again and again, and preparing one costs more than a short
// lookup itself.
class StatementCache final
{
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement for `sql`, ready to bind; null when none is free.
    sqlite3_stmt* take(const QByteArray& sql);
    // Takes back a statement of this connection, reset and unbound.
    void give(sqlite3_stmt* stmt);

private:
    sqlite3* m_db;
    QHash<QByteArray, sqlite3_stmt*> m_free;
};

// UTF-8 of `text`, with every unpaired surrogate turned into U+FFFD.
QByteArray toUtf8(const QString& text);

// Prepares `sql` (or takes it from `cache`) and binds `values` to its placeholders,
// in order.
bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, sqlite3_stmt** stmt, QString* error,
             StatementCache* cache = nullptr);
// Gives a statement back to `cache`, or finalizes it when there is none.
void release(sqlite3_stmt* stmt, StatementCache* cache);
bool bind(sqlite3_stmt* stmt, int position, const QVariant& value);
// Runs a statement that returns no rows.
bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error,
             StatementCache* cache = nullptr);
QString columnText(sqlite3_stmt* stmt, int column);
QString quoteName(const QString& name);

} // namespace sqlite
