// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/Database.h"
#include "core/catalogue/SqliteSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A forward cursor over the rows of one statement, read from the engine as it moves.
// Text comes back as QString, date and time columns as QDateTime, a missing value
// (or a column past the last) as a null QVariant.
class ResultSet final
{
public:
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    // True past the last row, and at once for a statement without rows.
    bool atEnd() const { return m_atEnd; }
    // Moves to the next row. Fails past the end (the walk never wraps around) and
    // when the engine fails; either way the result set is then at its end. A failure
    // must not pass for the end of the rows (a damaged page met halfway would cut a
    // table short), hence nodiscard: walk with
    //     while (!rows->atEnd()) { ...; if (!rows->next(error)) return false; }
    [[nodiscard]] bool next(QString* error = nullptr);

    QVariant value(int column) const;
    // Column `column` of the current row as text, without going through QVariant.
    QString text(int column) const;
    int columnCount() const { return static_cast<int>(m_columnNames.size()); }
    QStringList columnNames() const { return m_columnNames; }

private:
    friend class Database;
    ResultSet(sqlite3* db, std::weak_ptr<sqlite::StatementCache> cache, sqlite::StatementPtr stmt);
    bool step(QString* error);
    bool hasColumn(int column) const { return !m_atEnd && column >= 0 && column < m_columnNames.size(); }

    sqlite3* const m_db;
    const std::weak_ptr<sqlite::StatementCache> m_cache; // gone once the database is closed
    sqlite::StatementPtr m_stmt;
    QStringList m_columnNames;
    QList<bool> m_dateColumn;
    bool m_atEnd = true;
};
