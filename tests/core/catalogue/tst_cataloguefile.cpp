// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The live catalogue in the data directory: written from the program's own
// catalogue on the first start, opened untouched later, refused when unusable.
#include "core/catalogue/CatalogueFile.h"
#include "core/catalogue/CatalogueUpgrade.h"
#include "core/catalogue/ResultSet.h"
#include "support/BuiltCatalogue.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the whole bundled catalogue resource into memory. If the resource cannot be opened it
// returns an empty array, so the size check in initTestCase fails before any test compares files
// against nothing.
QByteArray resourceBytes()
{
    QFile file(CatalogueFile::resourcePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every test makes its own QTemporaryDir for the live file. Only the XDG data home is shared:
// initTestCase sets it, and directoryThatCannotBeWritten changes it and then points it back.
class TestCatalogueFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void directoryFollowsXdgDataHome();
    void firstStartWritesTheResource();
    void laterStartLeavesTheFileAlone();
    void whichCataloguesTakeInTheNews_data();
    void whichCataloguesTakeInTheNews();
    void unusableFiles_data();
    void unusableFiles();
    void folderInPlace();
    void directoryThatCannotBeWritten();
    void writeFailureNamesItsCause();

private:
    // Root for XDG_DATA_HOME during the whole run; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

void TestCatalogueFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Setting XDG_DATA_HOME before any test makes CatalogueFile::systemDirectory resolve under
    // this temporary home. The "data" folder is not created here, so the isDir check in
    // directoryFollowsXdgDataHome relies on systemDirectory leaving it in place.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
    // A failing check in initTestCase stops the whole run. An unopenable resource gives 0 bytes
    // and is caught here rather than in every later test.
    QVERIFY(resourceBytes().size() > 1'000'000);
}

void TestCatalogueFile::directoryFollowsXdgDataHome()
{
    QString dir;
    QString error;
    // systemDirectory reports through a bool and out-parameters; on failure the error text becomes
    // the test message.
    QVERIFY2(CatalogueFile::systemDirectory(&dir, &error), qPrintable(error));
    QVERIFY(dir.startsWith(m_home.filePath(u"data/"_s)));
    // No trailing slash, so livePath joins directory and file name with a single '/'.
    QVERIFY(!dir.endsWith(u'/'));
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(CatalogueFile::livePath(dir), dir + u"/db.dat"_s);
    // livePath gives the same result with or without a trailing slash: "dir" and "dir/" both give
    // "dir/db.dat".
    QCOMPARE(CatalogueFile::livePath(dir + u'/'), dir + u"/db.dat"_s);
}

void TestCatalogueFile::firstStartWritesTheResource()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    Database db;
    QString error;
    // The directory is empty, so prepare takes the first-start path: it writes the resource to
    // path and opens db on it.
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error), qPrintable(error));
    // Equal SHA-256 digests mean the written file matches the resource byte for byte.
    QCOMPARE(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256),
             QCryptographicHash::hash(resourceBytes(), QCryptographicHash::Sha256));

    // The resource carries a search history of its own; newest first it reads as the eight
    // keywords compared below.
    auto rows = db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    QStringList keywords;
    // rows is null if the query failed, which leaves the list empty. next() must succeed for each
    // row until atEnd.
    while (rows && !rows->atEnd()) {
        keywords << rows->value(0).toString();
        QVERIFY(rows->next());
    }
    QCOMPARE(keywords,
             (QStringList{u"花*"_s, u"*花"_s, u"果"_s, u"瓜"_s, u"木"_s, u"树"_s, u"草"_s, u"花"_s}));
    // No temporary file is left behind, and the write-ahead log goes with the last
    // connection.
    rows.reset();
    // The result set is reset first because a result set keeps its connection alive until it goes,
    // as tst_database shows. Only after both are gone can the directory hold the single file.
    db.close();
    // QDir::Hidden is included so that a hidden leftover, such as a temporary copy, would also
    // show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.dat"_s});
}

void TestCatalogueFile::laterStartLeavesTheFileAlone()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    {
        // First start in its own scope: write the resource, then add a history row so the file no
        // longer equals the resource. The scope closes db before the second start.
        Database db;
        QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, nullptr));
        QVERIFY(db.execute({u"insert into 搜索历史 values (?, ?)"_s, {u"菊"_s, u"2026-01-01 08:00:00"_s}}));
    }
    const QByteArray before = readAll(path);
    // Bytes and modification time are both kept: rewriting the same bytes would still change the
    // time.
    const QDateTime modified = QFileInfo(path).lastModified();
    Database db;
    QString error;
    // The file now exists, so prepare must open it without writing anything.
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error), qPrintable(error));
    QCOMPARE(readAll(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    auto rows = db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    // The newest row is the one inserted above, so the user's data survived rather than the
    // resource being copied over it.
    QCOMPARE(rows->value(0).toString(), u"菊"_s);
}

// Which live files take in a newer bundled catalogue at start: the program's own of
// an earlier edition (marked, or a copy from before the mark), lacking the iNaturalist
// photos and holding a search of its own, gets the photos and keeps the search; a
// catalogue someone built, at any edition, and another program's file stay byte for
// byte as they were.
void TestCatalogueFile::whichCataloguesTakeInTheNews_data()
{
    // bundledCopy chooses between starting from the resource and a file made by BuiltCatalogue.
    // edition goes into user_version, applicationId into application_id, and upgraded is the
    // expected outcome.
    QTest::addColumn<bool>("bundledCopy");
    QTest::addColumn<int>("edition");
    QTest::addColumn<qint64>("applicationId");
    QTest::addColumn<bool>("upgraded");
    // The resource itself carries this mark as its application_id; the test checks this after the
    // first prepare.
    const qint64 mark = CatalogueUpgrade::bundledMark;
    QTest::newRow("bundled, older edition") << true << 0 << mark << true;
    QTest::newRow("bundled before the mark") << true << CatalogueUpgrade::lastUnmarkedEdition << 0LL << true;
    QTest::newRow("bundled before editions") << true << 0 << 0LL << true;
    QTest::newRow("user-built, edition 0") << false << 0 << 0LL << false;
    QTest::newRow("user-built, first unmarked edition")
        << false << CatalogueUpgrade::lastUnmarkedEdition << 0LL << false;
    // A user-built file stays untouched even at a much higher edition.
    QTest::newRow("user-built, high edition") << false << 2099123199 << 0LL << false;
    // Even holding the program's rows: its own id says whose it is.
    QTest::newRow("another program's") << true << 0 << qint64(0x4d594442) << false;
    QTest::newRow("another program's, unmarked edition")
        << true << CatalogueUpgrade::lastUnmarkedEdition << qint64(0x4d594442) << false;
}

void TestCatalogueFile::whichCataloguesTakeInTheNews()
{
    QFETCH(bool, bundledCopy);
    QFETCH(int, edition);
    QFETCH(qint64, applicationId);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    // Subquery for the URLs recorded under that source. It is used both to strip those photos from
    // list and to count them after the upgrade.
    const QString inaturalist = u"(select URL from photo_sources where source = 'iNaturalist')"_s;
    // Stays 0 for user-built files; it is only compared on the upgraded path, which only bundled
    // rows reach.
    int bundledEdition = 0;
    QString error;
    {
        Database db;
        if (bundledCopy) {
            QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, nullptr));
            // The resource's edition, which an upgraded file must reach again.
            bundledEdition = CatalogueUpgrade::editionOf(db);
            QCOMPARE(rowsOf(db, u"PRAGMA application_id"_s),
                     QStringList{QString::number(CatalogueUpgrade::bundledMark)});
            // list is cleared first because its subquery reads photo_sources; deleting the
            // photo_sources rows before it would leave the list rows in place.
            QVERIFY(db.execute({u"delete from list where URL in "_s + inaturalist, {}}));
            QVERIFY(db.execute({u"delete from photo_sources where source = 'iNaturalist'"_s, {}}));
        } else {
            // Two plants of one's own, one of them also in the program's catalogue.
            const auto plant = [](const QString& name, const QString& latin, const QString& family) {
                // A 15-field checklist row in the order BuiltCatalogue::build takes. Only the
                // name, Latin name, family and two fixed fields are filled.
                return QStringList{QString(), name,      QString(), latin,     family,
                                   QString(), QString(), QString(), u"a"_s,    QString(),
                                   u"b"_s,    QString(), QString(), QString(), QString()};
            };
            // One plant shares its name with the program's catalogue and one does not; build
            // writes the file and db then opens it read-write.
            QVERIFY2(BuiltCatalogue::build(path,
                                           {plant(u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                                            plant(u"我的花"_s, u"Flos meus"_s, u"我的科"_s)},
                                           {}, &error),
                     qPrintable(error));
            QVERIFY(db.open(path, Database::OpenMode::ReadWrite, &error));
        }
        // For both kinds of file: a search of the user's own, then the edition and id forced to
        // the row's values. These make up the state recorded in `before`.
        QVERIFY(db.execute({u"insert into 搜索历史 values (?, ?)"_s, {u"菊"_s, u"2026-01-01 08:00:00"_s}}));
        QVERIFY(db.execute({u"PRAGMA user_version = "_s + QString::number(edition), {}}));
        QVERIFY(db.execute({u"PRAGMA application_id = "_s + QString::number(applicationId), {}}));
    }
    // Read after the scope has closed the connection, so the bytes are the ones the second start
    // will find.
    const QByteArray before = readAll(path);

    Database db;
    // Second start: prepare decides here whether to take in the newer catalogue.
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error), qPrintable(error));
    const QStringList history = rowsOf(db, u"select count(*) from 搜索历史 where 关键字 = '菊'"_s);
    // In every row the user's search is still there, exactly once.
    QCOMPARE(history, QStringList{u"1"_s});
    if (!upgraded) {
        // Closing before reading makes sure nothing of this connection is still pending; the file
        // must be byte-identical.
        db.close();
        QCOMPARE(readAll(path), before);
        return;
    }
    // An upgraded file takes the resource's edition and its mark, even when it started with id 0.
    QCOMPARE(CatalogueUpgrade::editionOf(db), bundledEdition);
    QCOMPARE(rowsOf(db, u"PRAGMA application_id"_s),
             QStringList{QString::number(CatalogueUpgrade::bundledMark)});
    // The photos deleted from list at the start are back in list.
    QCOMPARE(rowsOf(db, u"select count(*) from list where URL in "_s + inaturalist), QStringList{u"616"_s});
}

void TestCatalogueFile::unusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray catalogue = resourceBytes();
    QByteArray damaged = catalogue;
    // Overwrites bytes 8192 to 16383 with 0xff. The first 8192 bytes, and with them the database
    // header, stay intact, so the file is refused as damaged rather than as not a database.
    damaged.replace(8192, 8192, QByteArray(8192, '\xff'));

    // 500 copies of an archive-like header: a non-empty file that does not start as a database.
    QTest::newRow("not a database") << QByteArray("PK\x03\x04 an archive, say").repeated(500)
                                    << u"不是数据库"_s;
    QTest::newRow("damaged") << damaged << u"损坏"_s;
    // The first half of the catalogue: a truncated file is reported with the same reason as an
    // overwritten one.
    QTest::newRow("cut short") << catalogue.left(catalogue.size() / 2) << u"损坏"_s;
    // An empty file opens as an empty database, as openFailures in tst_database shows, and is
    // refused only for the missing list table.
    QTest::newRow("no tables") << QByteArray() << u"缺少数据表“list”"_s;
}

void TestCatalogueFile::unusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    // The content is placed as an existing live file, so prepare must check it rather than write
    // the resource over it.
    QVERIFY(writeFile(path, content));

    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // A refused file leaves no open connection behind.
    QVERIFY(!db.isOpen());
    QCOMPARE(readAll(path), content);
    // The refused file stays as it was and nothing is added beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"db.dat"_s});
}

void TestCatalogueFile::folderInPlace()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    // A subfolder inside db.dat; its survival, checked at the end, shows prepare neither removed
    // nor replaced the folder.
    QVERIFY(QDir().mkpath(path + u"/inside"_s));
    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error));
    QVERIFY2(error.contains(u"文件夹"_s) && error.contains(path), qPrintable(error));
    QVERIFY(QFileInfo(path + u"/inside"_s).isDir());
}

void TestCatalogueFile::directoryThatCannotBeWritten()
{
    // A directory below a plain file can never be written, even by root.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // livePath of a plain file's path gives "blocker/db.dat", a directory that can never be
    // created.
    const QString path = CatalogueFile::livePath(blocker.fileName());
    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error));
    QVERIFY2(error.contains(u"写入"_s) && error.contains(path), qPrintable(error));

    // With the data home itself a plain file, systemDirectory must fail and name that path. The
    // variable is set back afterwards for the tests that follow.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    QString sysDir;
    QVERIFY(!CatalogueFile::systemDirectory(&sysDir, &error));
    QVERIFY2(error.contains(blocker.fileName()), qPrintable(error));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
}

void TestCatalogueFile::writeFailureNamesItsCause()
{
    // A file size limit fails the write as a full disk would, also for root.
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writes beyond the RLIMIT_FSIZE soft limit raise SIGXFSZ, which terminates the process by
    // default. Ignored, the failing write returns EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    // 64 KiB, far below the resource, which initTestCase requires to exceed a million bytes; the
    // copy must hit the limit.
    limit.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Database db;
    QString error;
    const bool prepared = CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &db, &error);
    // Limit and handler are restored before any check, because a failing QVERIFY returns at once
    // and would leave them in force.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!prepared);
    QVERIFY2(error.contains(path), qPrintable(error));
    // The error carries the system's own text for EFBIG.
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    // A failed copy leaves nothing: neither the live file nor any hidden partial file.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

QTEST_MAIN(TestCatalogueFile)
#include "tst_cataloguefile.moc"
