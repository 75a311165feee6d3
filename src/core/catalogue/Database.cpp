// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Database.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Collation.h"
#include "core/catalogue/ResultSet.h"
#include "core/support/Errors.h"
#include "core/support/Logging.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int busyTimeoutMs = 5000;

} // namespace

Database::Database() = default;

Database::~Database()
{
    close();
}

void Database::close()
{
    m_cache.reset();
    m_tables.clear();
    m_columns.clear();
    m_schemaVersion = -1;
    m_writesRefused = false;
    m_blockingLeftovers.clear();
    // Deferred until the last result set on it is released.
    m_connection.reset();
}

bool Database::open(const QString& path, OpenMode mode, QString* error)
{
    if (!openConnection(path, mode, error))
        return false;
    if (mode == OpenMode::ReadOnly || isReadOnly() || !refusesWrites())
        return true;
    // The file is writable, its write-ahead files are not: a read-only run left them
    // with the catalogue's mode of then, and SQLite silently reads through them.
    QStringList blocking;
    if (makeLeftoversWritable(&blocking)) {
        if (!openConnection(path, mode, error))
            return false;
        if (!refusesWrites()) {
            qCInfo(lcCatalogue).noquote()
                << path << "is writable again: what a read-only run left is writable";
            return true;
        }
    }
    m_writesRefused = true;
    m_blockingLeftovers = blocking;
    qCWarning(lcCatalogue).noquote() << path << "refuses every write; files in the way:" << blocking;
    return true;
}

// Whether a write is refused as read-only. Another copy's write lock is not waited
// for: a file busy now is taken for writable.
bool Database::refusesWrites()
{
    sqlite3* db = m_connection.get();
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return (rc & 0xFF) == SQLITE_READONLY;
}

// Gives the catalogue's `-shm` and `-wal` files that this user owns but cannot write
// the catalogue's mode, writable for the user; those of another user go into
// `blocking`. True when one was made writable. Links are never followed.
bool Database::makeLeftoversWritable(QStringList* blocking)
{
    struct stat catalogue
    {};
    if (::stat(QFile::encodeName(m_path).constData(), &catalogue) != 0)
        return false;
    bool changed = false;
    for (const char* suffix : {"-shm", "-wal"}) {
        const QString leftover = m_path + QLatin1StringView(suffix);
        const QByteArray name = QFile::encodeName(leftover);
        const int file = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat info
        {};
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
            ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            if (info.st_uid == ::geteuid() &&
                ::fchmod(file, (catalogue.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0)
                changed = true;
            else
                blocking->append(leftover);
        }
        ::close(file);
    }
    return changed;
}

bool Database::openConnection(const QString& path, OpenMode mode, QString* error)
{
    close();
    sqlite3* opened = nullptr;
    const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &opened, flags, nullptr);
    sqlite::ConnectionPtr connection(opened);
    if (rc != SQLITE_OK)
        return fail(error, sqlite::lastError(connection.get()));
    sqlite3_extended_result_codes(connection.get(), 1);
    sqlite3_busy_timeout(connection.get(), busyTimeoutMs);
    if (!registerCatalogueFunctions(connection.get(), error))
        return false;
    m_cache = std::make_shared<sqlite::StatementCache>(connection.get());
    m_connection = std::move(connection);
    m_path = path;
    // With the write-ahead log a commit then needs no wait for the disk; a crash can
    // lose the latest history row at worst, never the catalogue's consistency. (A
    // file that is no database refuses it; checkCatalogue says what is wrong.)
    execute({u"PRAGMA synchronous = NORMAL"_s, {}});
    if (mode == OpenMode::Private && !execute({u"PRAGMA locking_mode = EXCLUSIVE"_s, {}}, error)) {
        close();
        return false;
    }
    return true;
}

std::unique_ptr<ResultSet> Database::query(const Statement& statement, QString* error)
{
    if (!m_connection) {
        fail(error, u"the database is not open"_s);
        return nullptr;
    }
    sqlite::StatementPtr stmt;
    if (!sqlite::prepare(m_connection.get(), statement.sql, statement.values, &stmt, error, m_cache.get()))
        return nullptr;
    std::unique_ptr<ResultSet> rows(new ResultSet(m_connection.get(), m_cache, std::move(stmt)));
    // On the first row: the engine reports most errors of a statement (such as a
    // malformed pattern) only then.
    if (!rows->step(error))
        return nullptr;
    return rows;
}

bool Database::execute(const Statement& statement, QString* error)
{
    if (!m_connection)
        return fail(error, u"the database is not open"_s);
    return sqlite::execute(m_connection.get(), statement.sql, statement.values, error, m_cache.get());
}

bool Database::attachImage(const QString& schema, QByteArray* bytes, QString* error)
{
    if (!m_connection)
        return fail(error, u"the database is not open"_s);
    if (!execute({u"ATTACH ':memory:' AS "_s + schema, {}}, error))
        return false;
    // Not freed by the engine: the bytes stay the caller's. Writable, as a read-only
    // image refuses the write lock every transaction of the connection takes on it.
    auto* data = reinterpret_cast<unsigned char*>(bytes->data());
    const int rc = sqlite3_deserialize(m_connection.get(), schema.toUtf8().constData(), data, bytes->size(),
                                       bytes->size(), 0);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_connection.get()));
        detach(schema);
        return fail(error, why);
    }
    return true;
}

void Database::detach(const QString& schema)
{
    // Statements kept for reuse may still hold the schema, and what was attached may
    // have changed the file's tables.
    if (m_cache)
        m_cache->clear();
    m_tables.clear();
    m_columns.clear();
    QString error;
    if (!execute({u"DETACH "_s + schema, {}}, &error))
        qCWarning(lcCatalogue) << "cannot detach" << schema << error;
}

bool Database::isReadOnly() const
{
    return m_connection && (m_writesRefused || sqlite3_db_readonly(m_connection.get(), "main") == 1);
}

void Database::forgetSchemaIfChanged()
{
    // Another connection (verdalis-photos, a newer program) may have added a table or
    // a column since the answers were kept; the schema's version says so.
    QString error;
    const std::unique_ptr<ResultSet> version = query({u"PRAGMA schema_version"_s, {}}, &error);
    const qint64 now = version && !version->atEnd() ? version->value(0).toLongLong() : -1;
    if (now != m_schemaVersion) {
        m_tables.clear();
        m_columns.clear();
        m_schemaVersion = now;
    }
}

bool Database::hasTable(const QString& name)
{
    if (!m_connection)
        return false;
    forgetSchemaIfChanged();
    const auto known = m_tables.constFind(name);
    if (known != m_tables.cend())
        return *known;
    QString error;
    std::unique_ptr<ResultSet> rows =
        query({u"select 1 from sqlite_schema where type = 'table' and name = ?"_s, {name}}, &error);
    if (!rows) {
        // Not remembered: a file busy or damaged now may answer later.
        qCWarning(lcCatalogue) << "cannot read the catalogue's tables:" << error;
        return false;
    }
    const bool found = !rows->atEnd();
    if (!found)
        qCInfo(lcCatalogue).noquote() << u"%1 has no table %2"_s.arg(m_path, name);
    m_tables.insert(name, found);
    return found;
}

bool Database::hasColumn(const QString& table, const QString& column)
{
    if (!m_connection)
        return false;
    forgetSchemaIfChanged();
    const QString key = table % u'\n' % column;
    const auto known = m_columns.constFind(key);
    if (known != m_columns.cend())
        return *known;
    QString error;
    std::unique_ptr<ResultSet> rows =
        query({u"select 1 from pragma_table_info(?) where name = ?"_s, {table, column}}, &error);
    if (!rows) {
        qCWarning(lcCatalogue) << "cannot read the catalogue's columns:" << error;
        return false;
    }
    const bool found = !rows->atEnd();
    if (!found)
        qCInfo(lcCatalogue).noquote() << u"%1 has no column %2 in table %3"_s.arg(m_path, column, table);
    m_columns.insert(key, found);
    return found;
}

bool Database::writeTransaction(const std::function<bool(QString* error)>& work, QString* error)
{
    // IMMEDIATE takes the write lock now, waiting for another copy's. A deferred
    // transaction that reads before it writes would otherwise be refused the upgrade
    // at once, without waiting, had another copy written in between.
    if (!execute({u"BEGIN IMMEDIATE"_s, {}}, error))
        return false;
    if (work(error) && execute({u"COMMIT"_s, {}}, error))
        return true;
    rollback();
    return false;
}

void Database::rollback()
{
    // A failed statement may have ended the transaction already.
    if (!m_connection || sqlite3_get_autocommit(m_connection.get()))
        return;
    QString error;
    if (!execute({u"ROLLBACK"_s, {}}, &error))
        qCWarning(lcCatalogue) << "rollback failed:" << error;
}

// Runs `sql` to its first row and gives that row's first column. On failure, `code`
// is the engine's primary result code.
bool Database::firstValue(const QString& sql, QString* value, int* code, QString* message)
{
    sqlite3* db = m_connection.get();
    sqlite::StatementPtr stmt;
    *code = SQLITE_OK;
    if (!sqlite::prepare(db, sql, {}, &stmt, message)) {
        *code = sqlite3_errcode(db) & 0xFF;
        return false;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW && value)
        *value = sqlite::columnText(stmt.get(), 0);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *code = sqlite3_errcode(db) & 0xFF;
        *message = sqlite::lastError(db);
    }
    return *code == SQLITE_OK;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the checks in order, each its own words
bool Database::checkCatalogue(Check check, QString* error)
{
    if (!m_connection)
        return fail(error, u"数据库没有打开"_s);
    sqlite3* db = m_connection.get();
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
            firstValue(u"PRAGMA quick_check(1)"_s, &verdict, &fullCode, &fullMessage) && verdict != u"ok"_s)
            return fail(error, u"数据库已损坏（"_s + verdict + u"）"_s);
        return fail(error, u"数据库已损坏（"_s + message + u"）"_s);
    };

    QString value;
    int code = SQLITE_OK;
    QString message;
    if (check == Check::Full) {
        if (!firstValue(u"PRAGMA quick_check(1)"_s, &value, &code, &message))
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
        sqlite::StatementPtr stmt;
        if (!sqlite::prepare(db, u"select name from pragma_table_info(?) order by cid"_s, {table}, &stmt,
                             &message))
            return unreadable(sqlite3_errcode(db) & 0xFF, message);
        QStringList found;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            found << sqlite::columnText(stmt.get(), 0);
        code = sqlite3_errcode(db) & 0xFF;
        message = sqlite::lastError(db);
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
        sqlite::StatementPtr stmt;
        if (!sqlite::prepare(
                db,
                u"select type, name, tbl_name from sqlite_schema where type in ('table', 'index') and rootpage > 0"_s,
                {}, &stmt, &message))
            return unreadable(sqlite3_errcode(db) & 0xFF, message);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            const QString table = sqlite::quoteName(sqlite::columnText(stmt.get(), 2));
            if (sqlite::columnText(stmt.get(), 0) == u"index"_s)
                trees << u"select 1 from "_s + table + u" indexed by "_s +
                             sqlite::quoteName(sqlite::columnText(stmt.get(), 1)) + u" limit 1"_s;
            else
                trees << u"select * from "_s + table + u" limit 1"_s;
        }
    }
    for (const QString& tree : std::as_const(trees)) {
        if (!firstValue(tree, nullptr, &code, &message))
            return unreadable(code, message);
    }
    return true;
}
