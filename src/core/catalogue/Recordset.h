#pragma once

#include "catalogue/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class Recordset;

// Column i of the current row: read its value, or write the value that the row
// being added or edited will get at `Update`.
class Field final
{
public:
    QVariant Value() const;
    bool setValue(const QVariant& value, QString* error = nullptr);

private:
    friend class Recordset;
    Field(Recordset* owner, short index) : m_owner(owner), m_index(index) {}
    Recordset* m_owner;
    short m_index;
};

// A cursor over the rows of one statement or table. Rows are read from the engine
// as the cursor moves; text comes back as QString, date and time columns as
// QDateTime, a missing value as a null QVariant.
//
// The end test is `Eof()`: `EOF` itself is a macro of the C library.
class Recordset final
{
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool Eof() const { return m_eof; }
    bool MoveNext(QString* error = nullptr);
    bool MoveFirst(QString* error = nullptr);

    int fieldCount() const { return m_columnNames.size(); }
    QStringList fieldNames() const { return m_columnNames; }
    Field Fields(short index) { return Field(this, index); }
    // Column i of the current row as text, without going through QVariant.
    QString text(short index) const;

    // Makes the first row that meets `criterion` (an expression over the columns,
    // with `?` placeholders) current; `NoMatch()` tells whether there was none.
    bool FindFirst(const Statement& criterion, QString* error = nullptr);
    bool NoMatch() const { return m_noMatch; }

    bool AddNew(QString* error = nullptr);
    bool Edit(QString* error = nullptr);
    // Stores the row being added or edited, as one transaction.
    bool Update(QString* error = nullptr);
    // Removes the current row; `MoveNext` then reaches the next one.
    bool Delete(QString* error = nullptr);
    void Close();

    bool updatable() const { return !m_table.isEmpty(); }

private:
    friend class Database;
    friend class Field;
    enum class EditMode
    {
        None,
        AddNew,
        Edit
    };

    Recordset(sqlite3* db, std::weak_ptr<sqlite::StatementCache> cache, sqlite3_stmt* stmt, QString table,
              bool hasRowId);
    bool replaceStatement(sqlite3_stmt* stmt, QString* error);
    bool step(QString* error);
    QVariant columnValue(short index) const;
    static bool fail(QString* error, const QString& message);
    bool checkIndex(short index, QString* error) const;

    sqlite3* m_db = nullptr;
    std::weak_ptr<sqlite::StatementCache> m_cache; // gone once the database is closed
    sqlite3_stmt* m_stmt = nullptr;                // the base statement, or the one a find continues from
    sqlite3_stmt* m_baseStmt = nullptr;            // what MoveFirst starts again
    QString m_table;                               // empty: rows cannot be changed
    QStringList m_columnNames;
    QList<bool> m_dateColumn;
    int m_firstColumn = 0; // 1 when column 0 of the statement is the hidden rowid
    bool m_eof = true;
    bool m_noMatch = false;
    bool m_currentDeleted = false;
    std::optional<qint64> m_rowId;
    std::optional<QVariantList> m_overlay; // current row's values after an Update
    EditMode m_editMode = EditMode::None;
    QVariantList m_buffer;
    QList<bool> m_bufferSet;
};
