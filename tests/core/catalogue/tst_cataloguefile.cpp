// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The live catalogue in the data directory: written from the program's own
// catalogue on the first start, opened untouched later, refused when unusable.
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueUpgrade.h"
#include "catalogue/ResultSet.h"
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

QByteArray resourceBytes()
{
    QFile file(CatalogueFile::resourcePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCatalogueFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void directoryFollowsXdgDataHome();
    void firstStartWritesTheResource();
    void laterStartLeavesTheFileAlone();
    void olderEditionTakesInTheNews();
    void unusableFiles_data();
    void unusableFiles();
    void folderInPlace();
    void directoryThatCannotBeWritten();
    void writeFailureNamesItsCause();

private:
    QTemporaryDir m_home;
};

void TestCatalogueFile::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
    QVERIFY(resourceBytes().size() > 1'000'000);
}

void TestCatalogueFile::directoryFollowsXdgDataHome()
{
    QString dir;
    QString error;
    QVERIFY2(CatalogueFile::systemDirectory(&dir, &error), qPrintable(error));
    QVERIFY(dir.startsWith(m_home.filePath(u"data/"_s)));
    QVERIFY(!dir.endsWith(u'/'));
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(CatalogueFile::livePath(dir), dir + u"/db.dat"_s);
    QCOMPARE(CatalogueFile::livePath(dir + u'/'), dir + u"/db.dat"_s);
}

void TestCatalogueFile::firstStartWritesTheResource()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    Database db;
    QString error;
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), u";pwd=WB862046158 "_s, &db, &error),
             qPrintable(error));
    QCOMPARE(QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256),
             QCryptographicHash::hash(resourceBytes(), QCryptographicHash::Sha256));

    auto rows = db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    QStringList keywords;
    for (; rows && !rows->atEnd(); rows->next())
        keywords << rows->value(0).toString();
    QCOMPARE(keywords,
             (QStringList{u"花*"_s, u"*花"_s, u"果"_s, u"瓜"_s, u"木"_s, u"树"_s, u"草"_s, u"花"_s}));
    // No temporary file is left behind, and the write-ahead log goes with the last
    // connection.
    rows.reset();
    db.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.dat"_s});
}

void TestCatalogueFile::laterStartLeavesTheFileAlone()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    {
        Database db;
        QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, nullptr));
        QVERIFY(db.execute({u"insert into 搜索历史 values (?, ?)"_s, {u"菊"_s, u"2026-01-01 08:00:00"_s}}));
    }
    const QByteArray before = readAll(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    Database db;
    QString error;
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error), qPrintable(error));
    QCOMPARE(readAll(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    auto rows = db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}});
    QCOMPARE(rows->value(0).toString(), u"菊"_s);
}

// A live file of an earlier edition, lacking the iNaturalist photos and holding a
// search of its own: the next start brings the photos in and keeps the search.
void TestCatalogueFile::olderEditionTakesInTheNews()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    const QString inaturalist = u"(select URL from photo_sources where source = 'iNaturalist')"_s;
    int edition = 0;
    {
        Database db;
        QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, nullptr));
        edition = CatalogueUpgrade::editionOf(db);
        QVERIFY(edition > 0);
        QVERIFY(db.execute({u"delete from list where URL in "_s + inaturalist, {}}));
        QVERIFY(db.execute({u"delete from photo_sources where source = 'iNaturalist'"_s, {}}));
        QVERIFY(db.execute({u"insert into 搜索历史 values (?, ?)"_s, {u"菊"_s, u"2026-01-01 08:00:00"_s}}));
        QVERIFY(db.execute({u"PRAGMA user_version = 0"_s, {}}));
    }
    Database db;
    QString error;
    QVERIFY2(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error), qPrintable(error));
    QCOMPARE(CatalogueUpgrade::editionOf(db), edition);
    auto photos = db.query({u"select count(*) from list where URL in "_s + inaturalist, {}});
    QCOMPARE(photos->value(0).toInt(), 616);
    auto history = db.query({u"select count(*) from 搜索历史 where 关键字 = '菊'"_s, {}});
    QCOMPARE(history->value(0).toInt(), 1);
}

void TestCatalogueFile::unusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray catalogue = resourceBytes();
    QByteArray damaged = catalogue;
    damaged.replace(8192, 8192, QByteArray(8192, '\xff'));

    QTest::newRow("not a database") << QByteArray("PK\x03\x04 an archive, say").repeated(500)
                                    << u"不是数据库"_s;
    QTest::newRow("damaged") << damaged << u"损坏"_s;
    QTest::newRow("cut short") << catalogue.left(catalogue.size() / 2) << u"损坏"_s;
    QTest::newRow("no tables") << QByteArray() << u"缺少数据表“list”"_s;
}

void TestCatalogueFile::unusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    QVERIFY(writeFile(path, content));

    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!db.isOpen());
    QCOMPARE(readAll(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"db.dat"_s});
}

void TestCatalogueFile::folderInPlace()
{
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    QVERIFY(QDir().mkpath(path + u"/inside"_s));
    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error));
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
    const QString path = CatalogueFile::livePath(blocker.fileName());
    Database db;
    QString error;
    QVERIFY(!CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error));
    QVERIFY2(error.contains(u"写入"_s) && error.contains(path), qPrintable(error));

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
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    limit.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Database db;
    QString error;
    const bool prepared = CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &db, &error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!prepared);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

QTEST_MAIN(TestCatalogueFile)
#include "tst_cataloguefile.moc"
