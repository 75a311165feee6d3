// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The catalogue's connection on a real file: walking result sets, values bound and
// read back, write transactions and a second connection on the same file.
#include "core/catalogue/ResultSet.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace Qt::Literals::StringLiterals;

// Lets Database::OpenMode serve as a QTest data column in openModes_data.
Q_DECLARE_METATYPE(Database::OpenMode)

class TestDatabase final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void walk();
    void emptyResultIsAtEndAtOnce();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void sameStatementTwiceAtOnce();
    void resultSetOutlivesItsDatabase();
    void writeTransaction_data();
    void writeTransaction();
    void writeTransactionWaitsForTheOtherWriter();
    void sharedOpenSeesTheOtherCopysWrites();
    void tablesAndColumnsFollowTheSchema();
    void openFailures_data();
    void openFailures();
    void openModes_data();
    void openModes();

private:
    // How the work of `writeTransaction` ends.
    enum Ending
    {
        WorkSucceeds,
        WorkFails,
        StatementFails,
        CommitFails
    };
    // Search history keywords, newest first. It returns an empty list if the query fails and ends
    // with "<failed>" if a step fails, so failures show up in comparisons.
    QStringList keywords();

    // Held by pointer so cleanup can delete the directory after closing m_db and init can make a
    // new one.
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
};

void TestDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    // Three list rows: 莲 twice, once with empty content, and 油松 once. createTestCatalogue also
    // opens m_db on the file.
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s),
                                 {{u"莲"_s, u"睡莲科"_s, u"花"_s, u"2006/5/10/1.jpg"_s},
                                  {u"油松"_s, u"松科"_s, u"枝叶"_s, u"2006/5/10/2.jpg"_s},
                                  {u"莲"_s, u"睡莲科"_s, u""_s, u"2006/5/10/3.jpg"_s}},
                                 &m_db, &error),
             qPrintable(error));
    const QString time = u"2008-03-28 12:00:%1"_s;
    // Inserts 花, 草 and 树 at :10, :11 and :12, so newest first they read 树, 草, 花.
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_db.execute(
            {u"insert into 搜索历史 values (?, ?)"_s, {QString(u"花草树"_s.at(i)), time.arg(10 + i)}}));
}

void TestDatabase::cleanup()
{
    // The connection is closed before its directory is removed.
    m_db.close();
    m_dir.reset();
}

QStringList TestDatabase::keywords()
{
    QStringList out;
    auto rows = m_db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    while (rows && !rows->atEnd()) {
        out << rows->value(0).toString();
        if (!rows->next())
            return out << u"<failed>"_s;
    }
    return out;
}

void TestDatabase::walk()
{
    auto rows = m_db.query({u"select * from list where 中文名 = ?"_s, {u"莲"_s}});
    QVERIFY(rows);
    // Column names come back in schema order, each name as written in the table.
    QCOMPARE(rows->columnNames(), (QStringList{u"中文名"_s, u"科名"_s, u"照片内容"_s, u"URL"_s}));
    QCOMPARE(rows->columnCount(), 4);
    // A new result set already stands on its first row, so values can be read before any next().
    QCOMPARE(rows->value(2).toString(), u"花"_s);
    // Indexes past either end give an invalid QVariant rather than failing.
    QVERIFY(!rows->value(4).isValid());
    QVERIFY(!rows->value(-1).isValid());
    QStringList paths;
    while (!rows->atEnd()) {
        QCOMPARE(rows->value(1).toString(), u"睡莲科"_s);
        paths << rows->text(3);
        QVERIFY(rows->next());
    }
    // Only the two 莲 rows, in insertion order.
    QCOMPARE(paths, (QStringList{u"2006/5/10/1.jpg"_s, u"2006/5/10/3.jpg"_s}));
    QString error;
    QVERIFY(!rows->next(&error)); // past the end is an error, not a wrap-around
    QVERIFY(!error.isEmpty());
    // A failed step leaves the result set at its end.
    QVERIFY(rows->atEnd());
}

void TestDatabase::emptyResultIsAtEndAtOnce()
{
    // The empty string matches no 中文名, since the empty value is in 照片内容, so the set starts at its
    // end.
    auto rows = m_db.query({u"select * from list where 中文名 = ?"_s, {u""_s}});
    QVERIFY(rows);
    QVERIFY(rows->atEnd());
    QVERIFY(!rows->value(0).isValid());
    // An empty set reads as invalid values and empty text.
    QCOMPARE(rows->text(0), QString());
}

void TestDatabase::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("bound");
    QTest::addColumn<bool>("dateColumn");
    QTest::addColumn<QVariant>("read");

    const QDateTime moment(QDate(2008, 3, 28), QTime(12, 0, 11, 250));
    // Integers come back as qint64 whatever type they were bound as.
    QTest::newRow("integer") << QVariant(42) << false << QVariant::fromValue<qint64>(42);
    // true is stored and read back as the integer 1.
    QTest::newRow("bool") << QVariant(true) << false << QVariant::fromValue<qint64>(1);
    QTest::newRow("double") << QVariant(2.5) << false << QVariant(2.5);
    QTest::newRow("text") << QVariant(u"花"_s) << false << QVariant(u"花"_s);
    QTest::newRow("quote is data") << QVariant(u"花' or '1'='1"_s) << false << QVariant(u"花' or '1'='1"_s);
    // An unpaired surrogate cannot be stored as text and comes back as U+FFFD.
    QTest::newRow("unpaired surrogate")
        << QVariant(u"花"_s + QChar(0xD800)) << false << QVariant(u"花\uFFFD"_s);
    // Bytes including NUL and 0xFF come back as a QByteArray, unchanged.
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\xFF", 3)) << false
                           << QVariant(QByteArray("\0\1\xFF", 3));
    QTest::newRow("null") << QVariant() << false << QVariant();
    // A column declared DATETIME reads back as QDateTime, milliseconds included.
    QTest::newRow("date and time, to the millisecond") << QVariant(moment) << true << QVariant(moment);
    // Text in the seconds form stored in a DATETIME column also reads back as QDateTime.
    QTest::newRow("date and time stored to the second")
        << QVariant(u"2008-03-28 12:00:11"_s) << true
        << QVariant(QDateTime(QDate(2008, 3, 28), QTime(12, 0, 11)));
    // Text that is no date stays text even in a DATETIME column.
    QTest::newRow("other text in a date column") << QVariant(u"昨天"_s) << true << QVariant(u"昨天"_s);
    // A QDateTime in an untyped column comes back as text in the form "yyyy-MM-dd hh:mm:ss.zzz".
    QTest::newRow("date and time in a plain column")
        << QVariant(moment) << false << QVariant(u"2008-03-28 12:00:11.250"_s);
}

void TestDatabase::valuesRoundTrip()
{
    QFETCH(QVariant, bound);
    QFETCH(bool, dateColumn);
    QFETCH(QVariant, read);
    // plain has no declared type and moment is declared DATETIME; how a value reads back depends
    // on that declaration.
    QVERIFY(m_db.execute({u"create temp table kinds (plain, moment DATETIME)"_s, {}}));
    QString error;
    // The bound value goes into the column under test and null into the other.
    QVERIFY2(m_db.execute({u"insert into kinds values (?, ?)"_s,
                           {dateColumn ? QVariant() : bound, dateColumn ? bound : QVariant()}},
                          &error),
             qPrintable(error));
    auto rows = m_db.query({u"select * from kinds"_s, {}}, &error);
    QVERIFY2(rows, qPrintable(error));
    const QVariant value = rows->value(dateColumn ? 1 : 0);
    // Types are compared first because QVariant equality converts between numeric types: 42 as int
    // equals 42 as qint64.
    QCOMPARE(value.metaType(), read.metaType());
    QCOMPARE(value, read);
}

void TestDatabase::sameStatementTwiceAtOnce()
{
    // Two walks of one statement at once: each needs a prepared statement of its own.
    const Statement statement{u"select * from list where 科名 = ?"_s, {u"睡莲科"_s}};
    // The inner walk reuses the outer's statement while the outer is still stepping, so each needs
    // a prepared statement of its own. The four pairs are every combination of the two 睡莲科 rows.
    auto outer = m_db.query(statement);
    QVERIFY(outer);
    QStringList pairs;
    while (!outer->atEnd()) {
        auto inner = m_db.query(statement);
        QVERIFY(inner);
        while (!inner->atEnd()) {
            pairs << outer->text(3) + u'|' + inner->text(3);
            QVERIFY(inner->next());
        }
        QVERIFY(outer->next());
    }
    QCOMPARE(pairs,
             (QStringList{u"2006/5/10/1.jpg|2006/5/10/1.jpg"_s, u"2006/5/10/1.jpg|2006/5/10/3.jpg"_s,
                          u"2006/5/10/3.jpg|2006/5/10/1.jpg"_s, u"2006/5/10/3.jpg|2006/5/10/3.jpg"_s}));
    // And again, from the statement kept once the walks gave theirs back.
    QCOMPARE(m_db.query(statement)->text(3), u"2006/5/10/1.jpg"_s);
}

void TestDatabase::resultSetOutlivesItsDatabase()
{
    auto rows = m_db.query({u"select * from list"_s, {}});
    QVERIFY(rows);
    // Closing the Database while a result set is held: the Database counts as closed, yet the rows
    // can still be read.
    m_db.close();
    QVERIFY(!m_db.isOpen());
    // The connection stays until the last result set on it goes.
    QCOMPARE(rows->text(0), u"莲"_s);
    QVERIFY(rows->next());
    QCOMPARE(rows->text(0), u"油松"_s);
    rows.reset();
    // With the last result set gone the connection is closed, and query returns null.
    QVERIFY(!m_db.query({u"select * from list"_s, {}}));
}

void TestDatabase::writeTransaction_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("committed");
    // A substring the error must contain. It is empty on success, and contains() accepts any text
    // for it.
    QTest::addColumn<QString>("reason");
    QTest::newRow("work succeeds: committed") << int(WorkSucceeds) << true << QString();
    QTest::newRow("work fails: rolled back with its error") << int(WorkFails) << false << u"stopped"_s;
    // Inserting one value into a two-column table fails, and the error mentions values.
    QTest::newRow("a statement fails: rolled back") << int(StatementFails) << false << u"values"_s;
    // The deferred key check fails at COMMIT with a FOREIGN KEY error.
    QTest::newRow("the commit fails: rolled back") << int(CommitFails) << false << u"FOREIGN KEY"_s;
}

void TestDatabase::writeTransaction()
{
    QFETCH(int, ending);
    QFETCH(bool, committed);
    QFETCH(QString, reason);
    // A deferred foreign key is checked only at the commit, which then fails and
    // leaves the transaction open.
    QVERIFY(m_db.execute({u"PRAGMA foreign_keys = ON"_s, {}}));
    // Temp tables live only on this connection; init makes a fresh one for the next test.
    QVERIFY(m_db.execute({u"create temp table parent (id integer primary key)"_s, {}}));
    QVERIFY(m_db.execute(
        {u"create temp table child (parent_id references parent (id) deferrable initially deferred)"_s, {}}));

    QString error;
    // writeTransaction runs the work inside a transaction and hands it the failure text. Work
    // returning false, or a failing commit, rolls back and the text ends up in error.
    const bool written = m_db.writeTransaction(
        [&](QString* failure) {
            // Each case first inserts 林, so there is a change to commit or roll back.
            if (!m_db.execute(
                    {u"insert into 搜索历史 values (?, ?)"_s, {u"林"_s, QDateTime::currentDateTime()}},
                    failure))
                return false;
            switch (ending) {
            case WorkFails:
                // failure may be null, so it is only written when given.
                if (failure)
                    *failure = u"stopped"_s;
                return false;
            case StatementFails:
                return m_db.execute({u"insert into 搜索历史 values (?)"_s, {u"木"_s}}, failure);
            case CommitFails:
                // References parent 1, which does not exist. Being deferred, the insert succeeds
                // and the commit fails.
                return m_db.execute({u"insert into child values (1)"_s, {}}, failure);
            }
            // WorkSucceeds falls through the switch to a successful return.
            return true;
        },
        &error);
    QCOMPARE(written, committed);
    QVERIFY2(error.contains(reason), qPrintable(error));
    // 林 remains only if the transaction committed.
    QCOMPARE(keywords().contains(u"林"_s), committed);
    // No transaction is left open: the next one starts.
    QVERIFY2(m_db.writeTransaction([](QString*) { return true; }, &error), qPrintable(error));
}

void TestDatabase::writeTransactionWaitsForTheOtherWriter()
{
    // Two connections on the file as the program ships it: write-ahead logging.
    QVERIFY(m_db.execute({u"PRAGMA journal_mode = WAL"_s, {}}));
    // A second connection takes the write lock with BEGIN IMMEDIATE and holds an uncommitted
    // insert of 木 at 13:00.
    Database other;
    QString error;
    QVERIFY2(other.open(m_db.path(), Database::OpenMode::ReadWrite, &error), qPrintable(error));
    QVERIFY(other.execute({u"BEGIN IMMEDIATE"_s, {}}));
    QVERIFY(other.execute({u"insert into 搜索历史 values ('木', '2008-03-28 13:00:00')"_s, {}}));
    constexpr int holdMs = 300;
    // Commits from another thread after holdMs, while the main thread is blocked in
    // writeTransaction on m_db.
    std::thread otherWriter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        other.execute({u"COMMIT"_s, {}});
    });
    QElapsedTimer waited;
    waited.start();
    QStringList seen;
    // writeTransaction must wait for the lock rather than fail; the work then runs once and sees
    // 木.
    const bool written = m_db.writeTransaction(
        [&](QString* failure) {
            seen = keywords();
            return m_db.execute({u"insert into 搜索历史 values ('林', '2008-03-28 14:00:00')"_s, {}},
                                failure);
        },
        &error);
    otherWriter.join();
    QVERIFY2(written, qPrintable(error));
    // The 50 ms margin allows for timer granularity.
    QVERIFY(waited.elapsed() >= holdMs - 50);
    // The work ran only once the other writer had committed.
    QCOMPARE(seen.first(), u"木"_s);
    // 林 at 14:00 is newest, then the other writer's 木 at 13:00.
    QCOMPARE(keywords().mid(0, 2), (QStringList{u"林"_s, u"木"_s}));
}

void TestDatabase::sharedOpenSeesTheOtherCopysWrites()
{
    Database second;
    QString error;
    QVERIFY2(second.open(m_dir->filePath(u"db.dat"_s), Database::OpenMode::ReadWrite, &error),
             qPrintable(error));
    // A separate connection on the same file commits 木 with the current time, newer than init's
    // 2008 rows.
    QVERIFY2(second.writeTransaction(
                 [&](QString* failure) {
                     return second.execute(
                         {u"insert into 搜索历史 values (?, ?)"_s, {u"木"_s, QDateTime::currentDateTime()}},
                         failure);
                 },
                 &error),
             qPrintable(error));
    // m_db sees the other connection's commit without reopening.
    QCOMPARE(keywords().first(), u"木"_s);
}

void TestDatabase::tablesAndColumnsFollowTheSchema()
{
    // What an older catalogue lacks, asked of the file once while its schema stays as
    // it is; asked again once another connection (the photo tool) has changed it.
    QVERIFY(m_db.hasTable(u"photo_sources"_s));
    QVERIFY(m_db.hasColumn(u"photo_sources"_s, u"source_page"_s));
    QVERIFY(m_db.hasColumn(u"list"_s, u"中文名"_s));
    QVERIFY(!m_db.hasColumn(u"list"_s, u"source_page"_s));
    QVERIFY(!m_db.hasColumn(u"no_such_table"_s, u"URL"_s));
    QVERIFY(!m_db.hasTable(u"offline_photos"_s));

    Database other;
    QVERIFY(other.open(m_db.path(), Database::OpenMode::ReadWrite));
    // Another connection drops a column and adds a table; m_db's answers must follow without
    // reopening.
    QVERIFY(other.execute({u"alter table photo_sources drop column source_page"_s, {}}));
    QVERIFY(other.execute({u"create table offline_photos (URL TEXT)"_s, {}}));
    QVERIFY(!m_db.hasColumn(u"photo_sources"_s, u"source_page"_s));
    QVERIFY(m_db.hasTable(u"offline_photos"_s));
    QVERIFY(m_db.hasColumn(u"photo_sources"_s, u"URL"_s));

    const QString path = m_db.path();
    m_db.close();
    // A closed Database answers false for every table and column.
    QVERIFY(!m_db.hasColumn(u"photo_sources"_s, u"URL"_s));
    QVERIFY(m_db.open(path, Database::OpenMode::ReadWrite));
    // After reopening, the table another connection created is still found.
    QVERIFY(m_db.hasTable(u"offline_photos"_s));
}

void TestDatabase::openModes_data()
{
    QTest::addColumn<Database::OpenMode>("mode");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("othersRead"); // another connection reads the file meanwhile
    QTest::newRow("read-write") << Database::OpenMode::ReadWrite << true << true;
    QTest::newRow("read-only") << Database::OpenMode::ReadOnly << false << true;
    // Private still writes, but the file cannot be read through another connection while it is
    // open.
    QTest::newRow("private") << Database::OpenMode::Private << true << false;
}

void TestDatabase::openModes()
{
    QFETCH(Database::OpenMode, mode);
    QFETCH(bool, writes);
    QFETCH(bool, othersRead);
    const QString path = m_db.path();
    // m_db is closed so only `mine` and `other` hold the file.
    m_db.close();
    Database mine;
    QString error;
    QVERIFY2(mine.open(path, mode, &error), qPrintable(error));
    QCOMPARE(mine.isReadOnly(), !writes);
    QCOMPARE(mine.execute({u"insert into 搜索历史 values ('林', '2008-03-28 14:00:00')"_s, {}}), writes);
    QVERIFY(mine.query({u"select count(*) from list"_s, {}}));

    Database other;
    QVERIFY2(other.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    // The other connection opens in every mode; only its query tells whether the file can be read
    // meanwhile.
    QCOMPARE(other.query({u"select count(*) from list"_s, {}}) != nullptr, othersRead);
}

void TestDatabase::openFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    // Text that is no database: open still succeeds and only the catalogue check reports it.
    QTest::newRow("not a database") << QByteArray("just some text, not a database at all\n").repeated(200)
                                    << true << u"不是数据库"_s;
    QTest::newRow("no tables") << QByteArray() << true << u"缺少数据表“list”"_s;
}

void TestDatabase::openFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(u"other.dat"_s);
    QVERIFY(writeFile(path, content));
    Database db;
    QString error;
    // Opening alone does not reject either file; both open.
    QCOMPARE(db.open(path, Database::OpenMode::ReadWrite, &error), opens);
    // The quick check fails on both, with the reason in error.
    QVERIFY(!db.checkCatalogue(Database::Check::Quick, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
