#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// Small helpers over the SQLite C API, for the adapter's own use.
namespace sqlite {

// Prepares `sql` and binds `values` to its placeholders, in order.
bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, sqlite3_stmt** stmt,
             QString* error);
bool bind(sqlite3_stmt* stmt, int position, const QVariant& value);
// Runs a statement that returns no rows.
bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error);
QString columnText(sqlite3_stmt* stmt, int column);
QString quoteName(const QString& name);

} // namespace sqlite
