#include "catalogue/Database.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/Collation.h"
#include "catalogue/Recordset.h"
#include "catalogue/SqliteSupport.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int busyTimeoutMs = 5000;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A statement "select * from <table> ..." over one table (a join does not fit the
// form), rewritten to select the rowid first: its rows can then be changed through
// the result set. Null when the statement is of another form.
std::optional<std::pair<QString, QString>> withRowId(const QString& sql)
{
    static const QRegularExpression form(
        uR"(^\s*select\s+\*(\s+from\s+([^\s,()'"]+)(?:\s+(?:where|order)\b.*|\s*))$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = form.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{match.captured(2), u"select _rowid_, *"_s + match.captured(1)};
}

} // namespace

// Steps a new result set onto its first row; the engine reports most errors of a
// statement (such as a malformed pattern) only then.
std::unique_ptr<Recordset> Database::onFirstRow(std::unique_ptr<Recordset> recordset, QString* error)
{
    if (!recordset->step(error))
        return nullptr;
    return recordset;
}

Database::Database() = default;

Database::~Database()
{
    close();
}

void Database::close()
{
    if (m_db) {
        m_cache.reset();
        // Deferred until the last result set on it is released.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Database::OpenDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect,
                            QString* error)
{
    close();
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
        sqlite3_close_v2(db);
        return fail(error, message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    QString registerError;
    if (!registerCatalogueFunctions(db, &registerError)) {
        sqlite3_close_v2(db);
        return fail(error, registerError);
    }
    m_db = db;
    m_cache = std::make_shared<sqlite::StatementCache>(db);
    m_path = path;
    m_connect = connect;
    // With the write-ahead log a commit then needs no wait for the disk; a crash can
    // lose the latest history row at worst, never the catalogue's consistency.
    execute({u"PRAGMA synchronous = NORMAL"_s, {}});
    if (exclusive && !execute({u"PRAGMA locking_mode = EXCLUSIVE"_s, {}}, error)) {
        close();
        return false;
    }
    return true;
}

std::unique_ptr<Recordset> Database::OpenRecordset(const Statement& statement, QString* error)
{
    if (!m_db) {
        fail(error, u"the database is not open"_s);
        return nullptr;
    }
    // A statement over one table gets the rowid as a hidden first column, so that
    // its rows can be edited and deleted.
    sqlite3_stmt* stmt = nullptr;
    if (const auto updatable = withRowId(statement.sql)) {
        const auto& [table, sql] = *updatable;
        if (sqlite::prepare(m_db, sql, statement.values, &stmt, nullptr, m_cache.get()))
            return onFirstRow(std::unique_ptr<Recordset>(new Recordset(m_db, m_cache, stmt, table, true)),
                              error);
    }
    if (!sqlite::prepare(m_db, statement.sql, statement.values, &stmt, error, m_cache.get()))
        return nullptr;
    return onFirstRow(std::unique_ptr<Recordset>(new Recordset(m_db, m_cache, stmt, QString(), false)),
                      error);
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& table, RecordsetType type, QString* error)
{
    Q_UNUSED(type); // only dynasets are asked for
    if (!m_db) {
        fail(error, u"the database is not open"_s);
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const QString sql = u"select _rowid_, * from "_s + sqlite::quoteName(table) + u" order by _rowid_"_s;
    if (!sqlite::prepare(m_db, sql, {}, &stmt, error, m_cache.get()))
        return nullptr;
    return onFirstRow(std::unique_ptr<Recordset>(new Recordset(m_db, m_cache, stmt, table, true)), error);
}

bool Database::execute(const Statement& statement, QString* error)
{
    if (!m_db)
        return fail(error, u"the database is not open"_s);
    return sqlite::execute(m_db, statement.sql, statement.values, error, m_cache.get());
}

bool Database::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

bool Database::beginWrite(QString* error)
{
    return execute({u"BEGIN IMMEDIATE"_s, {}}, error);
}

bool Database::commit(QString* error)
{
    return execute({u"COMMIT"_s, {}}, error);
}

void Database::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        execute({u"ROLLBACK"_s, {}});
}

// Runs `sql` to its first row and gives that row's first column. On failure, `code`
// is the engine's primary result code.
bool Database::firstValue(const QString& sql, const QVariantList& values, QString* value, int* code,
                          QString* message)
{
    sqlite3_stmt* stmt = nullptr;
    *code = SQLITE_OK;
    if (!sqlite::prepare(m_db, sql, values, &stmt, message)) {
        *code = sqlite3_errcode(m_db) & 0xFF;
        return false;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && value)
        *value = sqlite::columnText(stmt, 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *code = sqlite3_errcode(m_db) & 0xFF;
        *message = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(stmt);
    return *code == SQLITE_OK;
}

bool Database::checkCatalogue(Check check, QString* error)
{
    if (!m_db)
        return fail(error, u"数据库没有打开"_s);
    const auto unreadable = [&](int code, const QString& message) {
        if (code == SQLITE_NOTADB)
            return fail(error, u"它不是数据库文件"_s);
        if (code != SQLITE_CORRUPT)
            return fail(error, u"无法读取数据库（"_s + message + u"）"_s);
        // Damage is worth the time a full check takes: it says where the damage is.
        QString verdict;
        int fullCode = SQLITE_OK;
        QString fullMessage;
        if (check == Check::Quick &&
            firstValue(u"PRAGMA quick_check(1)"_s, {}, &verdict, &fullCode, &fullMessage) &&
            verdict != u"ok"_s)
            return fail(error, u"数据库已损坏（"_s + verdict + u"）"_s);
        return fail(error, u"数据库已损坏（"_s + message + u"）"_s);
    };

    QString value;
    int code = SQLITE_OK;
    QString message;
    if (check == Check::Full) {
        if (!firstValue(u"PRAGMA quick_check(1)"_s, {}, &value, &code, &message))
            return unreadable(code, message);
        if (value != u"ok"_s)
            return fail(error, u"数据库已损坏（"_s + value + u"）"_s);
    }

    // Reading the schema reads the header; SQLite also finds there a file cut
    // shorter than its header says.
    using namespace CatalogueSchema;
    const struct
    {
        QString table;
        QStringList columns;
    } expected[] = {
        {listTable(), {nameColumn(), familyColumn(), captionColumn(), pathColumn()}},
        {historyTable(), {keywordColumn(), timeColumn()}},
    };
    for (const auto& [table, columns] : expected) {
        sqlite3_stmt* stmt = nullptr;
        if (!sqlite::prepare(m_db, u"select name from pragma_table_info(?) order by cid"_s, {table}, &stmt,
                             &message))
            return unreadable(sqlite3_errcode(m_db) & 0xFF, message);
        QStringList found;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            found << sqlite::columnText(stmt, 0);
        code = sqlite3_errcode(m_db) & 0xFF;
        message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return unreadable(code, message);
        if (found.isEmpty())
            return fail(error, u"缺少数据表“"_s + table + u"”"_s);
        if (found.mid(0, columns.size()) != columns)
            return fail(error, u"数据表“"_s + table + u"”的列应为 "_s + columns.join(u"、"_s) + u"，实为 "_s +
                                   found.join(u"、"_s));
    }
    // The first row of each table and index: their roots are readable, whatever
    // their size.
    QStringList trees;
    {
        sqlite3_stmt* stmt = nullptr;
        if (!sqlite::prepare(
                m_db,
                u"select type, name, tbl_name from sqlite_schema where type in ('table', 'index') and rootpage > 0"_s,
                {}, &stmt, &message))
            return unreadable(sqlite3_errcode(m_db) & 0xFF, message);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString table = sqlite::quoteName(sqlite::columnText(stmt, 2));
            if (sqlite::columnText(stmt, 0) == u"index"_s)
                trees << u"select 1 from "_s + table + u" indexed by "_s +
                             sqlite::quoteName(sqlite::columnText(stmt, 1)) + u" limit 1"_s;
            else
                trees << u"select * from "_s + table + u" limit 1"_s;
        }
        sqlite3_finalize(stmt);
    }
    for (const QString& tree : std::as_const(trees)) {
        if (!firstValue(tree, {}, nullptr, &code, &message))
            return unreadable(code, message);
    }
    return true;
}
