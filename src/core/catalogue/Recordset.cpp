/*
 * Wraps one SQLite statement as an editable cursor over a table's rows. The constructor learns the
 * column layout, hiding a leading rowid column when there is one. `step` moves the statement and
 * notes the current rowid. `FindFirst` swaps in a second statement that continues from the found
 * row, and `MoveFirst` and `Close` give that statement back. Edits go through a buffer: `AddNew`
 * or `Edit` opens it, `Field::setValue` fills it, and `Update` writes only the fields that were
 * set. Statements are returned through the weak cache pointer, which yields null once the
 * database's cache is gone.
 */
#include "catalogue/Recordset.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/SqliteSupport.h"

#include <QDateTime>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

QVariant Field::Value() const
{
    return m_owner->columnValue(m_index);
}

// Nothing reaches the table here. The value waits in the owner's buffer, and its flag in
// `m_bufferSet` makes `Update` write this column. The index is checked before the edit mode.
bool Field::setValue(const QVariant& value, QString* error)
{
    if (!m_owner->checkIndex(m_index, error))
        return false;
    if (m_owner->m_editMode == Recordset::EditMode::None)
        return Recordset::fail(error, u"no row is being added or edited"_s);
    m_owner->m_buffer[m_index] = value;
    m_owner->m_bufferSet[m_index] = true;
    return true;
}

// With `hasRowId`, statement column 0 is the rowid and stays hidden. For example, "select _rowid_,
// *" over a three-column table gives a count of 4, names from columns 1 to 3, and field 0 reads
// statement column 1. A column counts as a date only when its declared type is DATETIME in any
// case; an expression has no declared type.
Recordset::Recordset(sqlite3* db, std::weak_ptr<sqlite::StatementCache> cache, sqlite3_stmt* stmt,
                     QString table, bool hasRowId)
    : m_db(db), m_cache(std::move(cache)), m_stmt(stmt), m_baseStmt(stmt), m_table(std::move(table)),
      m_firstColumn(hasRowId ? 1 : 0)
{
    const int count = sqlite3_column_count(stmt);
    for (int i = m_firstColumn; i < count; ++i) {
        m_columnNames << QString::fromUtf8(sqlite3_column_name(stmt, i));
        const char* declared = sqlite3_column_decltype(stmt, i);
        m_dateColumn << (declared && QByteArrayView(declared).compare("DATETIME", Qt::CaseInsensitive) == 0);
    }
}

Recordset::~Recordset()
{
    Close();
}

void Recordset::Close()
{
    const auto cache = m_cache.lock();
    // The continuation statement from `FindFirst` is released on its own only when it differs from
    // the base, so the base is never released twice.
    if (m_stmt != m_baseStmt)
        sqlite::release(m_stmt, cache.get());
    sqlite::release(m_baseStmt, cache.get());
    m_stmt = m_baseStmt = nullptr;
    m_eof = true;
    m_rowId.reset();
    m_overlay.reset();
    m_editMode = EditMode::None;
}

bool Recordset::fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool Recordset::checkIndex(short index, QString* error) const
{
    if (index < 0 || index >= m_columnNames.size())
        return fail(error, u"no field %1"_s.arg(index));
    return true;
}

// Per-row state is cleared before stepping, so an overlay, a deleted flag or a rowid never carries
// over to the next row.
bool Recordset::step(QString* error)
{
    m_overlay.reset();
    m_currentDeleted = false;
    m_rowId.reset();
    if (!m_stmt) {
        m_eof = true;
        return fail(error, u"the result set is closed"_s);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        // `Edit` and `Delete` need the rowid, and they find it here only when column 0 is the
        // hidden rowid.
        if (m_firstColumn == 1)
            m_rowId = sqlite3_column_int64(m_stmt, 0);
        return true;
    }
    // An error ends the walk too: a loop waiting for the end must not run forever.
    m_eof = true;
    if (rc == SQLITE_DONE)
        return true;
    return fail(error, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

bool Recordset::MoveNext(QString* error)
{
    if (m_eof)
        return fail(error, u"no current row"_s);
    // Leaving the row drops any `AddNew` or `Edit` that has not been passed to `Update`.
    m_editMode = EditMode::None;
    return step(error);
}

bool Recordset::MoveFirst(QString* error)
{
    if (!m_baseStmt)
        return fail(error, u"the result set is closed"_s);
    // This drops the find's continuation and goes back to the base statement, which
    // `sqlite3_reset` restarts from its first row.
    if (m_stmt != m_baseStmt) {
        sqlite::release(m_stmt, m_cache.lock().get());
        m_stmt = m_baseStmt;
    }
    sqlite3_reset(m_stmt);
    m_editMode = EditMode::None;
    return step(error);
}

QVariant Recordset::columnValue(short index) const
{
    if (m_eof || m_currentDeleted || index < 0 || index >= m_columnNames.size())
        return {};
    // After `Edit` and `Update`, the statement still holds the old values, so the updated buffer
    // is read instead.
    if (m_overlay)
        return m_overlay->at(index);
    const int column = index + m_firstColumn;
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }
    default: {
        const QString text = sqlite::columnText(m_stmt, column);
        // Text is tried against `timeFormat` first, then `secondsTimeFormat`. Text that fits
        // neither comes back as plain text.
        if (m_dateColumn.at(index)) {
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

QString Recordset::text(short index) const
{
    // In these cases the statement's own text is not what the row shows, so `columnValue` decides.
    // With no row or a bad index, that yields a null value, which becomes an empty string.
    if (m_overlay || m_eof || m_currentDeleted || index < 0 || index >= m_columnNames.size())
        return columnValue(index).toString();
    return sqlite::columnText(m_stmt, index + m_firstColumn);
}

bool Recordset::replaceStatement(sqlite3_stmt* stmt, QString* error)
{
    // Only a previous continuation is released. The base stays alive so that `MoveFirst` can
    // restart it. Stepping at once makes the found row current.
    if (m_stmt != m_baseStmt)
        sqlite::release(m_stmt, m_cache.lock().get());
    m_stmt = stmt;
    return step(error);
}

bool Recordset::FindFirst(const Statement& criterion, QString* error)
{
    if (!m_baseStmt)
        return fail(error, u"the result set is closed"_s);
    if (!updatable() || m_firstColumn != 1)
        return fail(error, u"FindFirst needs a result set on a whole table"_s);
    const QString table = sqlite::quoteName(m_table);
    const auto cache = m_cache.lock();
    sqlite3_stmt* find = nullptr;
    // The first query finds the lowest rowid that meets the criterion. Its result is read before
    // the statement is released, since a later call on the connection can replace
    // `sqlite3_errmsg`.
    if (!sqlite::prepare(m_db,
                         u"select _rowid_ from "_s + table + u" where ("_s + criterion.sql +
                             u") order by _rowid_ limit 1"_s,
                         criterion.values, &find, error, cache.get()))
        return false;
    const int rc = sqlite3_step(find);
    const QString message =
        rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    const qint64 rowId = rc == SQLITE_ROW ? sqlite3_column_int64(find, 0) : 0;
    sqlite::release(find, cache.get());
    if (!message.isEmpty())
        return fail(error, message);
    // With no match, the cursor stays where it was. Otherwise, if rows 7 and 12 match, rowid 7 is
    // found and the continuation selects rowid >= 7 without the criterion, so `MoveNext` reaches
    // row 8 if it exists.
    m_noMatch = rc == SQLITE_DONE;
    if (m_noMatch)
        return true;
    // Go on from the found row in stored order, so MoveNext reaches the row after it.
    sqlite3_stmt* from = nullptr;
    if (!sqlite::prepare(m_db,
                         u"select _rowid_, * from "_s + table + u" where _rowid_ >= ? order by _rowid_"_s,
                         {rowId}, &from, error, cache.get()))
        return false;
    m_editMode = EditMode::None;
    return replaceStatement(from, error);
}

bool Recordset::AddNew(QString* error)
{
    if (!updatable())
        return fail(error, u"the result set cannot be changed"_s);
    // `AddNew` needs no current row. The buffer starts all null with no field set, so an `Update`
    // with nothing set inserts default values.
    m_editMode = EditMode::AddNew;
    m_buffer = QVariantList(m_columnNames.size());
    m_bufferSet = QList<bool>(m_columnNames.size(), false);
    return true;
}

bool Recordset::Edit(QString* error)
{
    if (!updatable())
        return fail(error, u"the result set cannot be changed"_s);
    if (m_eof || m_currentDeleted || !m_rowId)
        return fail(error, u"no current row"_s);
    // The buffer starts with the row's current values so that the overlay after `Update` is
    // complete. Only fields given through `setValue` are written.
    m_editMode = EditMode::Edit;
    m_buffer.clear();
    for (short i = 0; i < m_columnNames.size(); ++i)
        m_buffer << columnValue(i);
    m_bufferSet = QList<bool>(m_columnNames.size(), false);
    return true;
}

bool Recordset::Update(QString* error)
{
    if (m_editMode == EditMode::None)
        return fail(error, u"no row is being added or edited"_s);
    const QString table = sqlite::quoteName(m_table);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_columnNames.size(); ++i) {
        if (m_bufferSet.at(i)) {
            names << sqlite::quoteName(m_columnNames.at(i));
            values << m_buffer.at(i);
        }
    }
    // For example, an `Edit` that sets only column "c" yields `update t set "c" = ? where _rowid_
    // = ?` with values {v, rowid}. An `Edit` that sets nothing runs no SQL but still ends the
    // edit.
    QString sql;
    if (m_editMode == EditMode::AddNew) {
        if (names.isEmpty()) {
            sql = u"insert into "_s + table + u" default values"_s;
        } else {
            QStringList marks(names.size(), u"?"_s);
            sql = u"insert into "_s + table + u" ("_s + names.join(u", "_s) + u") values ("_s +
                  marks.join(u", "_s) + u')';
        }
    } else {
        if (!names.isEmpty()) {
            for (QString& name : names)
                name += u" = ?"_s;
            sql = u"update "_s + table + u" set "_s + names.join(u", "_s) + u" where _rowid_ = ?"_s;
            values << *m_rowId;
        }
    }
    // One statement: SQLite makes it one transaction of its own.
    if (!sql.isEmpty() && !sqlite::execute(m_db, sql, values, error, m_cache.lock().get()))
        return false;
    // An added row is not made current, so only `Edit` leaves an overlay.
    if (m_editMode == EditMode::Edit)
        m_overlay = m_buffer; // the current row now reads as stored
    m_editMode = EditMode::None;
    return true;
}

bool Recordset::Delete(QString* error)
{
    if (!updatable())
        return fail(error, u"the result set cannot be changed"_s);
    if (m_eof || m_currentDeleted || !m_rowId)
        return fail(error, u"no current row"_s);
    if (!sqlite::execute(m_db, u"delete from "_s + sqlite::quoteName(m_table) + u" where _rowid_ = ?"_s,
                         {*m_rowId}, error, m_cache.lock().get()))
        return false;
    // The row stays current but reads as null, and a second `Edit` or `Delete` on it fails.
    m_currentDeleted = true;
    m_editMode = EditMode::None;
    return true;
}
