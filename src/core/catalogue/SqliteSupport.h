// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// Small helpers over the SQLite C API, for the adapter's own use.
namespace sqlite {

struct CloseConnection
{
    // sqlite3_close_v2: a connection with statements still out closes once they are finalized.
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement
{
    void operator()(sqlite3_stmt* stmt) const;
};
using ConnectionPtr = std::unique_ptr<sqlite3, CloseConnection>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Prepared statements of one connection kept for their next use: the lookups run the
// same few statements again and again, and preparing one costs more than a short
// lookup itself.
class StatementCache final
{
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement for `sql`, ready to bind; null when none is free.
    StatementPtr take(const QByteArray& sql);
    // Takes back a statement of this connection, reset and unbound.
    void give(StatementPtr stmt);
    void clear() { m_free.clear(); }

private:
    sqlite3* m_db;
    std::unordered_map<QByteArray, StatementPtr> m_free;
};

// UTF-8 of `text`, with every unpaired surrogate turned into U+FFFD.
QByteArray toUtf8(const QString& text);

// Prepares `sql` (or takes it from `cache`) and binds `values` to its placeholders,
// in order. `*stmt` is left null on failure.
bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, StatementPtr* stmt, QString* error,
             StatementCache* cache = nullptr);
// Gives a statement back to `cache`, or finalizes it when there is none.
void release(StatementPtr stmt, StatementCache* cache);
bool bind(sqlite3_stmt* stmt, int position, const QVariant& value);
// Runs a statement that returns no rows.
bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error,
             StatementCache* cache = nullptr);
QString columnText(sqlite3_stmt* stmt, int column);
// The connection's latest error message.
QString lastError(sqlite3* db);
QString quoteName(const QString& name);

} // namespace sqlite
