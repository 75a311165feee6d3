// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "SqliteSupport.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/support/Errors.h"

#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace sqlite {

QByteArray toUtf8(const QString& text)
{
    // Qt writes an unpaired surrogate as "?", which a pattern takes for a wildcard.
    QString valid = text;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QChar c = valid.at(i);
        if (c.isHighSurrogate() && i + 1 < valid.size() && valid.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            valid[i] = QChar::ReplacementCharacter;
    }
    return valid.toUtf8();
}

// `position` counts from 1, as SQLite's placeholders do. A null variant binds NULL whatever its
// type, so a null integer is not stored as 0.
bool bind(sqlite3_stmt* stmt, int position, const QVariant& value)
{
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, position);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, position, value.toDouble());
            break;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `bytes` is
        // destroyed when this block ends.
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, position, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        // Times are stored as text in CatalogueSchema::timeFormat, so they are written the same
        // way by every caller.
        case QMetaType::QDateTime: {
            const QByteArray text =
                value.toDateTime().toString(QStringView(CatalogueSchema::timeFormat)).toUtf8();
            rc = sqlite3_bind_text(stmt, position, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        // Any other type goes through its string form and through toUtf8(), so that lone
        // surrogates cannot turn into "?" inside a pattern.
        default: {
            const QByteArray text = toUtf8(value.toString());
            rc = sqlite3_bind_text(stmt, position, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

void CloseConnection::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void FinalizeStatement::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

// The statement is taken out of the map, so two users never share it. The caller owns it until it
// is given back.
StatementPtr StatementCache::take(const QByteArray& sql)
{
    const auto found = m_free.find(sql);
    if (found == m_free.end())
        return nullptr;
    StatementPtr stmt = std::move(found->second);
    m_free.erase(found);
    return stmt;
}

void StatementCache::give(StatementPtr stmt)
{
    // Enough for every statement the program runs; anything beyond is a one-off.
    constexpr std::size_t most = 64;
    QByteArray sql(sqlite3_sql(stmt.get()));
    // A statement that is not kept (another connection's, a second copy of the same SQL, or one
    // past the limit) is finalized when `stmt` goes out of scope here.
    if (sqlite3_db_handle(stmt.get()) != m_db || m_free.contains(sql) || m_free.size() >= most)
        return;
    // It is reset and unbound so that the next take() starts from the first row with no old values
    // left.
    sqlite3_reset(stmt.get());
    sqlite3_clear_bindings(stmt.get());
    m_free.emplace(std::move(sql), std::move(stmt));
}

void release(StatementPtr stmt, StatementCache* cache)
{
    if (stmt && cache)
        cache->give(std::move(stmt));
}

bool prepare(sqlite3* db, const QString& sql, const QVariantList& values, StatementPtr* stmt, QString* error,
             StatementCache* cache)
{
    // Cleared first, so that every failing return leaves `*stmt` null.
    stmt->reset();
    const QByteArray text = toUtf8(sql);
    // The cache is keyed by the UTF-8 text, the same bytes the statement is prepared from.
    StatementPtr prepared = cache ? cache->take(text) : nullptr;
    if (!prepared) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const unsigned flags = cache ? SQLITE_PREPARE_PERSISTENT : 0;
        const int rc =
            sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()), flags, &raw, &tail);
        // The statement is owned before `rc` is checked, so whatever SQLite made is finalized on
        // every return below.
        prepared.reset(raw);
        if (rc != SQLITE_OK)
            return fail(error, lastError(db));
        // SQLite reports success with no statement when the text holds only blanks or comments.
        if (!prepared)
            return fail(error, u"empty statement"_s);
        // One statement at a time: anything after it would silently be dropped.
        if (tail && !QByteArrayView(tail).trimmed().isEmpty() && QByteArrayView(tail).trimmed() != ";")
            return fail(error, u"more than one statement"_s);
    }
    // SQLite counts placeholders by their highest index, so "instr(a, ?1) or instr(b, ?1)" takes
    // one value. With "a = ? and b = ?" and one value, the error reads "takes 2 values, 1 were
    // given". On any failure from here on, the statement is finalized rather than cached.
    if (sqlite3_bind_parameter_count(prepared.get()) != values.size()) {
        return fail(error, u"the statement takes %1 values, %2 were given"_s
                               .arg(sqlite3_bind_parameter_count(prepared.get()))
                               .arg(values.size()));
    }
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(prepared.get(), i + 1, values.at(i)))
            return fail(error, lastError(db));
    }
    *stmt = std::move(prepared);
    return true;
}

bool execute(sqlite3* db, const QString& sql, const QVariantList& values, QString* error,
             StatementCache* cache)
{
    StatementPtr stmt;
    if (!prepare(db, sql, values, &stmt, error, cache))
        return false;
    int rc;
    // Any rows the statement yields are stepped past and dropped.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    const bool done = rc == SQLITE_DONE;
    // Even after an error, the statement goes back to the cache, because give() resets it.
    if (!done)
        fail(error, lastError(db));
    release(std::move(stmt), cache);
    return done;
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    // The text is read before its byte count, as SQLite requires for the count to be the UTF-8
    // length. A NULL column gives no text and 0 bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

QString lastError(sqlite3* db)
{
    // A null connection is reported as out of memory, which is when SQLite leaves one unset.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
}

// Each double quote is doubled and the whole name is wrapped in quotes, so my"tab becomes
// "my""tab".
QString quoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace sqlite
