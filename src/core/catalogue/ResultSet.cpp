// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ResultSet.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/support/Errors.h"

#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

// There is no hidden rowid column, so a column index here is the statement's own column. A column
// counts as a date only when its declared type is DATETIME in any case.
ResultSet::ResultSet(sqlite3* db, std::weak_ptr<sqlite::StatementCache> cache, sqlite::StatementPtr stmt)
    : m_db(db), m_cache(std::move(cache)), m_stmt(std::move(stmt))
{
    const int count = sqlite3_column_count(m_stmt.get());
    for (int i = 0; i < count; ++i) {
        m_columnNames << QString::fromUtf8(sqlite3_column_name(m_stmt.get(), i));
        const char* declared = sqlite3_column_decltype(m_stmt.get(), i);
        m_dateColumn << (declared && QByteArrayView(declared).compare("DATETIME", Qt::CaseInsensitive) == 0);
    }
}

ResultSet::~ResultSet()
{
    // The statement goes back through the cache pointer, which is null once the database's cache
    // is gone.
    sqlite::release(std::move(m_stmt), m_cache.lock().get());
}

bool ResultSet::step(QString* error)
{
    // Both `SQLITE_DONE` and an error leave the set at its end. Only an error returns false, with
    // the engine's message.
    const int rc = sqlite3_step(m_stmt.get());
    // An error ends the walk too: a loop waiting for the end must not run forever.
    m_atEnd = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return true;
    return fail(error, sqlite::lastError(m_db));
}

bool ResultSet::next(QString* error)
{
    // This refuses to step a statement that has already finished or failed.
    if (m_atEnd)
        return fail(error, u"no current row"_s);
    return step(error);
}

QVariant ResultSet::value(int column) const
{
    // At the end, `hasColumn` is false, so every value there comes back null.
    if (!hasColumn(column))
        return {};
    sqlite3_stmt* stmt = m_stmt.get();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    default: {
        const QString text = sqlite::columnText(stmt, column);
        // Text is tried against `timeFormat`, then `secondsTimeFormat`. If neither parses, the
        // text comes back as it is.
        if (m_dateColumn.at(column)) {
            QDateTime time = QDateTime::fromString(text, QStringView(CatalogueSchema::timeFormat));
            if (!time.isValid())
                time = QDateTime::fromString(text, QStringView(CatalogueSchema::secondsTimeFormat));
            if (time.isValid())
                return time;
        }
        return text;
    }
    }
}

QString ResultSet::text(int column) const
{
    // With no row, or a column out of range, the result is an empty string.
    return hasColumn(column) ? sqlite::columnText(m_stmt.get(), column) : QString();
}
