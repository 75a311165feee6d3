// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/catalogue/CatalogueUpgrade.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photos/PhotoStore.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A 15-field checklist row for BuiltCatalogue::build. Id, name, Latin name and family vary; the
// other fields are fixed fillers shared by every plant.
QStringList plant(const QString& id, const QString& name, const QString& latin, const QString& family)
{
    return {id,        name,      QString(), latin,    family,          u"Familia"_s, u"属"_s, u"Genus"_s,
            u"ming"_s, QString(), u"ke"_s,   u"shu"_s, u"维管植物门"_s, QString(),    u"L."_s};
}

// An 8-field photo row for BuiltCatalogue::build. path is the relative photo path that later shows
// up as list.URL, such as "g/1.jpg".
QStringList commonsPhoto(const QString& name, const QString& family, const QString& path)
{
    return {name, family, QString(), path, u"https://c.example/"_s, u"CC BY 3.0"_s, QString(), QString()};
}

} // namespace

// m_newer is built once in initTestCase. Each test makes its own live file in m_dir with makeLive,
// named so that files do not collide.
class CatalogueUpgradeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The newer catalogue as raw file bytes, the form bringUpToDate and editionOfImage take.
    QByteArray m_newer;

    // Gives a file the program's mark as its application_id, so bringUpToDate treats it as the
    // program's own rather than a user-built catalogue.
    static bool markAsBundled(Database& db)
    {
        return db.execute(
            {u"PRAGMA application_id = "_s + QString::number(CatalogueUpgrade::bundledMark), {}});
    }

    // The user's live file: an older edition with two plants, a history row, a photo
    // the user brought in and one the user took out.
    void makeLive(const QString& path, Database* live)
    {
        QString error;
        // Two plants and no photos, so list starts empty and every list row comes from the store
        // below.
        QVERIFY2(BuiltCatalogue::build(path,
                                       {plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                                        plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s)},
                                       {}, &error),
                 qPrintable(error));
        QVERIFY(live->open(path, Database::OpenMode::ReadWrite, &error));
        QVERIFY(markAsBundled(*live));
        QVERIFY(
            live->execute({u"insert into 搜索历史 values ('银杏', '2025-01-01 10:00:00')"_s, {}}, &error));
        // The PhotoStore writes through the live connection: a user photo of 月季花 with its own
        // content text and file URL.
        PhotoStore store(*live);
        QVERIFY(store.open(PhotoStore::Use::Write, &error));
        QVERIFY2(
            store.add({{{u"月季花"_s}, u"file:///home/u/1.jpg"_s, u"我的"_s, {}, {}, u"自己的照片"_s, {}}},
                      nullptr, &error),
            qPrintable(error));
        // One the program's catalogue brings, taken out by the user before (as after an
        // earlier upgrade).
        QVERIFY(store.remove({u"g/2.jpg"_s}, nullptr, nullptr, &error));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's newer catalogue: a third plant, and photos of 银杏 and 桃.
        const QString path = m_dir.filePath(u"bundled.dat"_s);
        QString error;
        // Three plants and photos g/1.jpg, g/2.jpg and t/1.jpg; compared with makeLive this adds 桃
        // and three photos.
        QVERIFY2(BuiltCatalogue::build(path,
                                       {plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                                        plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s),
                                        plant(u"3"_s, u"桃"_s, u"Prunus persica"_s, u"蔷薇科"_s)},
                                       {commonsPhoto(u"银杏"_s, u"银杏科"_s, u"g/1.jpg"_s),
                                        commonsPhoto(u"银杏"_s, u"银杏科"_s, u"g/2.jpg"_s),
                                        commonsPhoto(u"桃"_s, u"蔷薇科"_s, u"t/1.jpg"_s)},
                                       &error),
                 qPrintable(error));
        Database bundled;
        QVERIFY(bundled.open(path, Database::OpenMode::ReadWrite, &error));
        // The edition lives in user_version; 7 is above the live file's default, so an upgrade is
        // due.
        QVERIFY(bundled.execute({u"PRAGMA user_version = 7"_s, {}}, &error));
        QVERIFY(markAsBundled(bundled));
        // Closed before the file is read, so m_newer holds the finished bytes.
        bundled.close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_newer = file.readAll();
        // editionOfImage reads the edition straight from the bytes, without a connection.
        QCOMPARE(CatalogueUpgrade::editionOfImage(m_newer), 7);
    }

    void newsComeInAndTheUsersDataStays()
    {
        Database live;
        makeLive(m_dir.filePath(u"live.dat"_s), &live);
        // Snapshot of the user's history, which the upgrade must leave exactly as it is.
        const QStringList history = rowsOf(live, u"select * from 搜索历史"_s);

        CatalogueUpgrade::Report report;
        QString error;
        QVERIFY2(CatalogueUpgrade::bringUpToDate(live, m_newer, &report, &error), qPrintable(error));
        QVERIFY(report.upgraded);
        // 桃 is the only plant the live file lacks.
        QCOMPARE(report.plantsAdded, 1);
        // 2 and not 3: g/2.jpg was removed by the user in makeLive and is not brought back;
        // g/1.jpg and t/1.jpg come in.
        QCOMPARE(report.photosAdded, 2);
        // Rows read as name|family|content|URL. The user's row keeps its content and URL and stays
        // first; the new photos follow in rowid order, 银杏 before 桃.
        QCOMPARE(rowsOf(live, u"select * from list order by rowid"_s),
                 (QStringList{u"月季花|蔷薇科|我的|file:///home/u/1.jpg"_s, u"银杏|银杏科||g/1.jpg"_s,
                              u"桃|蔷薇科||t/1.jpg"_s}));
        QCOMPARE(rowsOf(live, u"select * from 搜索历史"_s), history);
        // plant_names and search_forms now include 桃, so the new plant can be searched.
        QCOMPARE(rowsOf(live, u"select count(*) from plant_names"_s), QStringList{u"3"_s});
        QCOMPARE(rowsOf(live, u"select count(*) from search_forms where 中文名 = '桃'"_s),
                 QStringList{u"1"_s});
        QCOMPARE(rowsOf(live, u"select count(*) from photo_sources"_s), QStringList{u"3"_s});
        // The live file takes the newer edition, which is what makes the second call below a
        // no-op.
        QCOMPARE(CatalogueUpgrade::editionOf(live), 7);

        // Once in, the same edition brings nothing more.
        QVERIFY(CatalogueUpgrade::bringUpToDate(live, m_newer, &report, &error));
        QVERIFY(!report.upgraded);
        QCOMPARE(rowsOf(live, u"select count(*) from list"_s), QStringList{u"3"_s});
    }

    // A live file of the same or a newer edition, or a failure on the way: the file
    // stays as it was.
    void nothingChangesOtherwise_data()
    {
        QTest::addColumn<int>("liveEdition");
        QTest::addColumn<bool>("failing");
        // Edition 7 equals m_newer's, edition 9 is above it; both are skipped. The failing row
        // keeps edition 0 so that an upgrade is attempted.
        QTest::newRow("same edition") << 7 << false;
        QTest::newRow("newer live file") << 9 << false;
        QTest::newRow("failure on the way") << 0 << true;
    }
    void nothingChangesOtherwise()
    {
        QFETCH(int, liveEdition);
        QFETCH(bool, failing);
        // The data tag names the file, so each row builds a separate file in the shared m_dir.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".dat"_s);
        Database live;
        makeLive(path, &live);
        QString error;
        // Overrides the edition makeLive left on the file.
        QVERIFY(live.execute({u"PRAGMA user_version = "_s + QString::number(liveEdition), {}}, &error));
        if (failing) {
            // The trigger aborts only the insert of 桃. That insert comes after the 银杏 photo, as
            // the rowid order in newsComeInAndTheUsersDataStays shows, so the failure strikes
            // mid-upgrade and earlier inserts must be rolled back.
            QVERIFY(live.execute({u"create trigger refuse before insert on list when new.中文名 = '桃' "
                                  u"begin select raise(abort, 'refused'); end"_s,
                                  {}},
                                 &error));
        }
        // list rows plus the plant_names count, compared after the call.
        const QStringList before = rowsOf(live, u"select * from list order by rowid"_s) +
                                   rowsOf(live, u"select count(*) from plant_names"_s);
        CatalogueUpgrade::Report report;
        // Skipped upgrades still return true; only the aborted one returns false.
        QCOMPARE(CatalogueUpgrade::bringUpToDate(live, m_newer, &report, &error), !failing);
        QVERIFY(!report.upgraded);
        QCOMPARE(rowsOf(live, u"select * from list order by rowid"_s) +
                     rowsOf(live, u"select count(*) from plant_names"_s),
                 before);
        // The edition is unchanged in all rows, including 0 after the failure.
        QCOMPARE(CatalogueUpgrade::editionOf(live), liveEdition);
    }

    // A damaged page met halfway through the live list: the upgrade stops with the
    // damage named and leaves the file as it was; the rows read so far are never taken
    // for all of them.
    void damagedPageStopsTheUpgrade()
    {
        const QString path = m_dir.filePath(u"damaged.dat"_s);
        QList<QStringList> checklist;
        // 3000 filler plants make list span many pages, so a damaged leaf lies well before the
        // last two rows.
        for (int i = 0; i < 3000; ++i)
            checklist.append(plant(QString::number(i), u"植物"_s + QString::number(i),
                                   u"Planta nr"_s + QString::number(i), u"某科"_s));
        // After the damage: the plants the newer catalogue brings photos of.
        checklist.append(plant(u"a"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s));
        checklist.append(plant(u"b"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s));
        QString error;
        QVERIFY2(BuiltCatalogue::build(path, checklist, {}, &error), qPrintable(error));
        {
            // The mark is written in its own scope and the connection closed before the file is
            // damaged on disk.
            Database live;
            QVERIFY(live.open(path, Database::OpenMode::ReadWrite, &error));
            QVERIFY(markAsBundled(live));
        }
        // The helper's name and the "malformed" check below show that it damages one of list's
        // pages partway through.
        QVERIFY2(damageLeafHalfwayThrough(path, u"list"_s, &error), qPrintable(error));

        Database live;
        QVERIFY(live.open(path, Database::OpenMode::ReadWrite, &error));
        // Taken on the already damaged file, so the later comparison holds whatever these counts
        // read.
        const QStringList before = rowsOf(live, u"select count(*) from plant_names"_s) +
                                   rowsOf(live, u"select count(*) from list where rowid > 3000"_s);
        CatalogueUpgrade::Report report;
        QVERIFY(!CatalogueUpgrade::bringUpToDate(live, m_newer, &report, &error));
        // The error carries SQLite's malformed-database text instead of the upgrade treating the
        // rows read so far as the whole list.
        QVERIFY2(error.contains(u"malformed"_s), qPrintable(error));
        QVERIFY(!report.upgraded);
        QCOMPARE(rowsOf(live, u"select count(*) from plant_names"_s) +
                     rowsOf(live, u"select count(*) from list where rowid > 3000"_s),
                 before);
        // The edition left by build stays 0.
        QCOMPARE(CatalogueUpgrade::editionOf(live), 0);
    }
};

QTEST_GUILESS_MAIN(CatalogueUpgradeTest)
#include "tst_catalogueupgrade.moc"
