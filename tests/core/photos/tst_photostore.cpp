// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/photos/LatinName.h"
#include "core/photos/Licences.h"
#include "core/photos/PhotoStore.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one checklist row in the order BuiltCatalogue::build is given here: id, Chinese name,
// infraspecific name, Latin name, family, fixed fillers, the first word of the Latin name (for
// "Rosa odorata var. gigantea" that is "Rosa"), more fillers, then the marker ("var." for the
// variety row).
QStringList checklistRow(const QString& id, const QString& species, const QString& infra,
                         const QString& latin, const QString& family, const QString& marker)
{
    return {id,
            species,
            infra,
            latin,
            family,
            u"Familia"_s,
            u"属"_s,
            latin.section(u' ', 0, 0),
            u"yue ji"_s,
            QString(),
            u"ke"_s,
            u"shu"_s,
            u"维管植物门"_s,
            marker,
            u"Auct."_s};
}

// One incoming photo under a single name, with a fixed cc-by licence, author, source iNaturalist
// and page link; placeholderAndIdempotence looks for exactly these credits on the rendered page.
IncomingPhoto photo(const QString& name, const QString& address, const QString& caption = QString())
{
    return {{name}, address, caption, u"cc-by"_s, u"Jane"_s, u"iNaturalist"_s, u"https://inat.example/p/1"_s};
}

} // namespace

// Each test that needs a catalogue calls build itself, so every data row and test starts from a
// fresh file rather than what the test before it stored.
class PhotoStoreTest : public QObject
{
    Q_OBJECT

private:
    // Holds every catalogue file these tests write; it is removed with the test object.
    QTemporaryDir m_dir;
    // One connection shared by all tests; each test that replaces the file closes it first.
    Database m_db;

    void build()
    {
        // Closed first, as the file it may hold open is about to be removed and rebuilt.
        m_db.close();
        const QString path = m_dir.filePath(u"db.dat"_s);
        QFile::remove(path);
        QString error;
        QVERIFY2(
            BuiltCatalogue::build(
                path,
                {checklistRow(u"1"_s, u"月季花"_s, QString(), u"Rosa chinensis"_s, u"蔷薇科"_s, QString()),
                 checklistRow(u"2"_s, u"香水月季"_s, u"大花香水月季"_s, u"Rosa odorata var. gigantea"_s,
                              u"蔷薇科"_s, u"var."_s),
                 checklistRow(u"3"_s, u"银杏"_s, QString(), u"Ginkgo biloba"_s, u"银杏科"_s, QString())},
                {{u"银杏"_s, u"银杏科"_s, u"树"_s, u"a/b.jpg"_s, u"https://c.example/"_s, u"CC BY 3.0"_s,
                  QString(), u"Ginkgo biloba"_s}},
                &error),
            qPrintable(error));
        QVERIFY2(m_db.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    }

private Q_SLOTS:
    // withoutAuthors keeps genus, epithet and any rank marker with its epithet, drops author
    // strings, bracketed or not, writes "ssp." as "subsp." and keeps the hybrid sign; the "unknown
    // thing" row gives a null string.
    void latinNamesWithoutAuthors_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("binomial") << u"Rosa chinensis"_s << u"Rosa chinensis"_s;
        QTest::newRow("author") << u"Ginkgo biloba L."_s << u"Ginkgo biloba"_s;
        QTest::newRow("bracketed authors")
            << u"Koeleria macrantha (Ledeb.) Schult."_s << u"Koeleria macrantha"_s;
        // Authors both before and after the variety are dropped, leaving "Rosa odorata var.
        // gigantea".
        QTest::newRow("variety after authors")
            << u"Rosa odorata (Andrews) Sweet var. gigantea (Crép.) Rehder & E.H.Wilson"_s
            << u"Rosa odorata var. gigantea"_s;
        QTest::newRow("ssp. written subsp.")
            << u"Picea abies ssp. obovata"_s << u"Picea abies subsp. obovata"_s;
        QTest::newRow("trinomial without marker") << u"Rosa odorata gigantea"_s << u"Rosa odorata gigantea"_s;
        QTest::newRow("hybrid") << u"Spiraea × vanhouttei (Briot) Zabel"_s << u"Spiraea × vanhouttei"_s;
        QTest::newRow("genus only") << u"Rosa L."_s << u"Rosa"_s;
        QTest::newRow("no genus") << u"unknown thing"_s << QString();
    }
    void latinNamesWithoutAuthors()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(LatinName::withoutAuthors(given), expected);
    }

    // Licences::code gives one lower-case code for the spellings different sources use, with
    // versions dropped; openByDefault is whether isAllowed accepts the text under openByDefault(),
    // which in these rows refuses every NC or ND code.
    void licenceCodes_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("openByDefault");
        QTest::newRow("inaturalist") << u"cc-by-sa"_s << u"cc-by-sa"_s << true;
        QTest::newRow("commons") << u"CC BY-SA 4.0"_s << u"cc-by-sa"_s << true;
        QTest::newRow("gbif address")
            << u"http://creativecommons.org/licenses/by-nc/4.0/legalcode"_s << u"cc-by-nc"_s << false;
        QTest::newRow("gbif zero") << u"http://creativecommons.org/publicdomain/zero/1.0/legalcode"_s
                                   << u"cc0"_s << true;
        QTest::newRow("gbif api") << u"CC_BY_4_0"_s << u"cc-by"_s << true;
        QTest::newRow("export") << u"CC-BY-NC-ND"_s << u"cc-by-nc-nd"_s << false;
        QTest::newRow("public domain") << u"PD"_s << u"pd"_s << true;
        // No licence gives no code and is not allowed, the same as an unknown word.
        QTest::newRow("all rights reserved") << QString() << QString() << false;
        QTest::newRow("unknown") << u"proprietary"_s << QString() << false;
    }
    void licenceCodes()
    {
        QFETCH(QString, given);
        QFETCH(QString, code);
        QFETCH(bool, openByDefault);
        QCOMPARE(Licences::code(given), code);
        QCOMPARE(Licences::isAllowed(given, Licences::openByDefault()), openByDefault);
    }

    // Each row gives the names tried and the Chinese name of the plant expected, or a null string
    // for no match.
    void matching_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("plant");
        QTest::newRow("chinese") << QStringList{u"月季花"_s} << u"月季花"_s;
        // The traditional form 銀杏 finds the simplified entry 银杏.
        QTest::newRow("traditional") << QStringList{u"銀杏"_s} << u"银杏"_s;
        QTest::newRow("latin") << QStringList{u"Rosa chinensis"_s} << u"月季花"_s;
        // An author after the name does not stop the match.
        QTest::newRow("latin with author") << QStringList{u"Rosa chinensis Jacq."_s} << u"月季花"_s;
        // Other case and doubled blanks are not forgiven: no match.
        QTest::newRow("other case and blanks") << QStringList{u"rosa  CHINENSIS"_s} << QString();
        QTest::newRow("variety") << QStringList{u"Rosa odorata var. gigantea (Thory) Rehder"_s}
                                 << u"大花香水月季"_s;
        // The variety is found without its "var." marker too.
        QTest::newRow("variety without marker")
            << QStringList{u"Rosa odorata gigantea"_s} << u"大花香水月季"_s;
        // Names are tried in order; the empty one and the unknown one are passed over and the
        // third finds 银杏.
        QTest::newRow("later name") << QStringList{u""_s, u"Nonexistia fictiva"_s, u"Ginkgo biloba L."_s}
                                    << u"银杏"_s;
        QTest::newRow("unknown") << QStringList{u"Nonexistia fictiva"_s} << QString();
        // A genus alone matches no plant, though both roses have it.
        QTest::newRow("genus only") << QStringList{u"Rosa"_s} << QString();
    }
    // A read-only store is enough for match; a missing result is compared as a null string.
    void matching()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, plant);
        build();
        PhotoStore store(m_db);
        QString error;
        QVERIFY2(store.open(PhotoStore::Use::Read, &error), qPrintable(error));
        const auto found = store.match(names);
        QCOMPARE(found ? found->name : QString(), plant);
    }

    // The placeholder row turns into the first photo in its place, later photos
    // follow it, a second run adds nothing, and removing the photos brings it back.
    void placeholderAndIdempotence()
    {
        build();
        PhotoStore store(m_db);
        QString error;
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        // The list starts with 月季花 as a placeholder row: caption 暂无照片 and an empty address.
        const QStringList before = rowsOf(m_db, u"select * from list order by rowid"_s);
        QCOMPARE(before.first(), u"月季花|蔷薇科|暂无照片|"_s);

        // Of these five, two are new for 月季花 (by Latin and by Chinese name), one repeats the first
        // address, one matches no plant, and one is the bundled ginkgo photo: so 2 added, 2
        // already stored, 1 plant gained, 1 unmatched name.
        const QList<IncomingPhoto> photos = {
            photo(u"Rosa chinensis"_s, u"https://p.example/1.jpg"_s, u"花"_s),
            photo(u"月季花"_s, u"https://p.example/2.jpg"_s),
            photo(u"Rosa chinensis"_s, u"https://p.example/1.jpg"_s),
            photo(u"Nonexistia"_s, u"https://p.example/3.jpg"_s), photo(u"Ginkgo biloba"_s, u"a/b.jpg"_s)};
        StoreReport report;
        QVERIFY2(store.add(photos, &report, &error), qPrintable(error));
        QCOMPARE(report.added, 2);
        QCOMPARE(report.alreadyStored, 2);
        QCOMPARE(report.plantsGained, 1);
        QCOMPARE(report.unmatchedNames, QStringList{u"Nonexistia"_s});
        // The first photo took the placeholder's row in place with its caption 花; the second was
        // appended last, so the list grows by one row, not two.
        QStringList after = rowsOf(m_db, u"select * from list order by rowid"_s);
        QCOMPARE(after.first(), u"月季花|蔷薇科|花|https://p.example/1.jpg"_s);
        QCOMPARE(after.last(), u"月季花|蔷薇科||https://p.example/2.jpg"_s);
        QCOMPARE(after.size(), before.size() + 1);

        // Credited on the page; a new store (another run) adds nothing.
        QList<PhotoPage::Row> rows;
        std::unique_ptr<ResultSet> cursor;
        // The page for 月季花 must show the author, licence code and a link to the source page given
        // in photo().
        QVERIFY(PhotoPage::readRows(m_db, u"月季花"_s, &cursor, &rows));
        QString page;
        QVERIFY(PhotoPage::pageText(m_db, rows, QString(), &page));
        QVERIFY(
            page.contains(u"作者：Jane · cc-by · <a href=\"https://inat.example/p/1\">iNaturalist</a>"_s));
        // A new store on the same catalogue stands for a later run: the addresses already stored
        // make it add nothing and leave the rows as they were.
        PhotoStore again(m_db);
        QVERIFY(again.open(PhotoStore::Use::Write, &error));
        QVERIFY(again.add(photos, &report, &error));
        QCOMPARE(report.added, 0);
        QCOMPARE(rowsOf(m_db, u"select * from list order by rowid"_s), after);

        // Removal goes by address, in any order; the out-parameter left null is not needed here.
        int removed = 0;
        QVERIFY2(again.remove({u"https://p.example/2.jpg"_s, u"https://p.example/1.jpg"_s}, &removed, nullptr,
                              &error),
                 qPrintable(error));
        QCOMPARE(removed, 2);
        // Removing both photos of 月季花 brings back its placeholder row exactly as before;
        // photo_sources keeps only the bundled photo, and both addresses are recorded in
        // removed_photos.
        QCOMPARE(rowsOf(m_db, u"select * from list order by rowid"_s), before);
        auto sources = m_db.query({u"select count(*) from photo_sources"_s, {}});
        QCOMPARE(sources->value(0).toInt(), 1);
        // Releases the result set before more queries run on m_db.
        sources.reset();
        QCOMPARE(rowsOf(m_db, u"select URL from removed_photos order by URL"_s),
                 (QStringList{u"https://p.example/1.jpg"_s, u"https://p.example/2.jpg"_s}));

        // Brought in again, a photo taken out is the user's again.
        QVERIFY(again.add(photos, &report, &error));
        // The same five photos add the two again and clear removed_photos, so an earlier removal
        // does not block a later import.
        QCOMPARE(report.added, 2);
        QCOMPARE(rowsOf(m_db, u"select count(*) from removed_photos"_s), QStringList{u"0"_s});
    }

    // A batch that fails part-way leaves nothing of itself; the same batch goes in
    // whole once the cause is gone.
    void failedBatchLeavesNothing()
    {
        build();
        QString error;
        // The trigger aborts any photo_sources insert whose address contains "bad", so the batch
        // fails at its second photo after the first was accepted.
        QVERIFY(m_db.execute(
            {u"create trigger refuse before insert on photo_sources when instr(new.URL, 'bad') > 0 "
             u"begin select raise(abort, 'refused'); end"_s,
             {}},
            &error));
        PhotoStore store(m_db);
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        const QStringList before = rowsOf(m_db, u"select * from list order by rowid"_s);
        const QList<IncomingPhoto> photos = {photo(u"月季花"_s, u"https://p.example/1.jpg"_s),
                                             photo(u"银杏"_s, u"https://p.example/bad.jpg"_s)};
        StoreReport report;
        // The source name and the names tried go in with the same batch; neither the list nor the
        // tried names may keep anything of the failed batch.
        QVERIFY(!store.add(photos, &report, &error, u"iNaturalist"_s, {u"Rosa chinensis"_s}));
        QVERIFY2(error.contains(u"refused"_s), qPrintable(error));
        QCOMPARE(rowsOf(m_db, u"select * from list order by rowid"_s), before);
        QSet<QString> tried;
        QVERIFY(store.triedNames(u"iNaturalist"_s, &tried));
        QVERIFY(tried.isEmpty());

        // With the trigger gone the same batch goes in whole: 2 added and the tried name recorded
        // for iNaturalist.
        QVERIFY(m_db.execute({u"drop trigger refuse"_s, {}}, &error));
        QVERIFY2(store.add(photos, &report, &error, u"iNaturalist"_s, {u"Rosa chinensis"_s}),
                 qPrintable(error));
        QCOMPARE(report.added, 2);
        QVERIFY(store.triedNames(u"iNaturalist"_s, &tried));
        QCOMPARE(tried, QSet<QString>{u"Rosa chinensis"_s});
    }

    // The requests made to a service each day, added up across batches in their own
    // transactions; a catalogue the tool wrote before they were counted gains the table.
    void countsRequestsByDay()
    {
        build();
        QString error;
        // Without fetch_requests the catalogue looks like one written before requests were
        // counted; opening the store for writing must create the table again, as the counts read
        // below show.
        QVERIFY(m_db.execute({u"drop table fetch_requests"_s, {}}, &error));
        PhotoStore store(m_db);
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        const RequestCounts twoDays = {{u"2026-12-12"_s, 3}, {u"2026-12-13"_s, 2}};
        // A batch may carry request counts alone, with no photos and a null report.
        QVERIFY2(store.add({}, nullptr, &error, u"iNaturalist"_s, {}, twoDays), qPrintable(error));
        // Added to the first batch's count for that day: 2 + 5 = 7.
        QVERIFY2(store.add({}, nullptr, &error, u"iNaturalist"_s, {}, {{u"2026-12-13"_s, 5}}),
                 qPrintable(error));
        // Starts at -1, so a call that leaves the value untouched fails the compare.
        qint64 requests = -1;
        // A day never counted and a source never counted both read as 0 rather than failing.
        for (const auto& [source, day, expected] : {std::tuple{u"iNaturalist"_s, u"2026-12-12"_s, 3},
                                                    std::tuple{u"iNaturalist"_s, u"2026-12-13"_s, 7},
                                                    std::tuple{u"iNaturalist"_s, u"2026-12-14"_s, 0},
                                                    std::tuple{u"Commons"_s, u"2026-12-13"_s, 0}}) {
            QVERIFY(store.requestsOn(source, day, &requests, &error));
            QCOMPARE(requests, qint64(expected));
        }
    }

    // A catalogue of an older version, without the photo tables: they are added, and
    // its rows and history stay as they were.
    void olderCatalogueGetsItsTables()
    {
        // The old catalogue is written through its own Database inside the block, so that
        // connection is destroyed before m_db opens the same file.
        m_db.close();
        const QString path = m_dir.filePath(u"old.dat"_s);
        QString error;
        {
            Database old;
            // One placeholder row for 桃, without the two photo tables, and one history row to
            // check that it survives.
            QVERIFY2(
                createTestCatalogue(path, {{u"桃"_s, u"蔷薇科"_s, u"暂无照片"_s, QString()}}, &old, &error),
                qPrintable(error));
            QVERIFY(old.execute({u"drop table photo_sources"_s, {}}, &error));
            QVERIFY(old.execute({u"drop table plant_names"_s, {}}, &error));
            QVERIFY(
                old.execute({u"insert into 搜索历史 values ('桃', '2020-01-01 00:00:00')"_s, {}}, &error));
        }
        QVERIFY(m_db.open(path, Database::OpenMode::ReadWrite, &error));
        PhotoStore store(m_db);
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        StoreReport report;
        // The file: address is stored as given and takes the placeholder's row with its caption
        // "1".
        QVERIFY2(store.add({photo(u"桃"_s, u"file:///home/u/桃/1.jpg"_s, u"1"_s)}, &report, &error),
                 qPrintable(error));
        QCOMPARE(rowsOf(m_db, u"select * from list order by rowid"_s),
                 QStringList{u"桃|蔷薇科|1|file:///home/u/桃/1.jpg"_s});
        auto history = m_db.query({u"select count(*) from 搜索历史"_s, {}});
        QCOMPARE(history->value(0).toInt(), 1);
        PhotoStatus status;
        QVERIFY(store.status(&status, &error));
        QCOMPARE(status.plantsWithPhotos, 1);
        // The first per-source count is the photo's source from photo(), with one photo.
        QCOMPARE(status.bySource.value(0), (QPair<QString, int>{u"iNaturalist"_s, 1}));
    }

    // Another program at work while photos are stored: preparing takes no write lock
    // (it goes on while the other program holds it), and what the other program wrote
    // meanwhile is seen before writing: its photo is not stored twice and the
    // 暂无照片 row it took is not taken again.
    void anotherProgramMeanwhile()
    {
        build();
        QString error;
        PhotoStore store(m_db);
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        // A second connection with its own store stands for the other program; BEGIN IMMEDIATE
        // makes it hold the write lock until COMMIT.
        Database other;
        QVERIFY(other.open(m_db.path(), Database::OpenMode::ReadWrite, &error));
        PhotoStore otherStore(other);
        QVERIFY(otherStore.open(PhotoStore::Use::Write, &error));
        QVERIFY(other.execute({u"BEGIN IMMEDIATE"_s, {}}, &error));

        // prepare runs while the other connection holds the write lock, so it must do without one;
        // it still sees the placeholder row free.
        PhotoStore::Prepared prepared;
        QVERIFY2(store.prepare({photo(u"月季花"_s, u"https://p.example/1.jpg"_s, u"一"_s),
                                photo(u"月季花"_s, u"https://p.example/2.jpg"_s, u"二"_s)},
                               &prepared, &error),
                 qPrintable(error));
        // Meanwhile the other program stores 1.jpg into that placeholder row with caption 别的.
        QVERIFY(other.execute({u"COMMIT"_s, {}}, &error));
        QVERIFY2(
            otherStore.add({photo(u"月季花"_s, u"https://p.example/1.jpg"_s, u"别的"_s)}, nullptr, &error),
            qPrintable(error));

        StoreReport report;
        // write checks again before storing: 1.jpg is already stored, 2.jpg goes into a new row,
        // and no plant is gained as the other program already gave 月季花 its first photo; caption 一
        // is never written.
        QVERIFY2(store.write(&prepared, &report, &error), qPrintable(error));
        QCOMPARE(report.added, 1);
        QCOMPARE(report.alreadyStored, 1);
        QCOMPARE(report.plantsGained, 0);
        QCOMPARE(rowsOf(m_db, u"select 照片内容, URL from list where 中文名 = '月季花' order by rowid"_s),
                 (QStringList{u"别的|https://p.example/1.jpg"_s, u"二|https://p.example/2.jpg"_s}));
        // Exactly one photo_sources row for each of the two addresses, though both programs stored
        // 1.jpg.
        QCOMPARE(rowsOf(m_db, u"select count(*) from photo_sources where instr(URL, 'p.example') > 0"_s),
                 QStringList{u"2"_s});
    }

    // Credits asked for later fill in an unknown author and keep a known one, and the
    // page shows them; a bundled photo at the address a service gives it is that photo.
    void creditsFillInUnknownAuthors()
    {
        build();
        PhotoStore store(m_db);
        QString error;
        QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
        // One photo with a known author, so it must not come back among those without an author.
        QVERIFY2(store.add({photo(u"月季花"_s, u"https://p.example/1.jpg"_s)}, nullptr, &error),
                 qPrintable(error));
        QList<StoredPhoto> unknown;
        QVERIFY2(store.photosWithoutAuthor(u"wikimedia commons"_s, &unknown, &error), qPrintable(error));
        QCOMPARE(unknown.size(), 1);
        QCOMPARE(unknown.constFirst().address, u"a/b.jpg"_s);
        QCOMPARE(unknown.constFirst().loadedFrom, u"https://c.example/a/b.jpg"_s);

        int credited = -1;
        // Three credits: the bundled photo gets an author and licence, the iNaturalist photo keeps
        // the author and licence it had, and an unknown address is passed over, so just 1 is
        // credited; the author carries a quote, an ampersand and angle brackets to test the page's
        // escaping.
        QVERIFY2(store.storeCredits({{u"a/b.jpg"_s, u"O'Brien & <Söhne>"_s, u"CC BY-SA 3.0"_s},
                                     {u"https://p.example/1.jpg"_s, u"Someone else"_s, u"CC0"_s},
                                     {u"nowhere.jpg"_s, u"Nobody"_s, QString()}},
                                    &credited, &error),
                 qPrintable(error));
        QCOMPARE(credited, 1);
        QCOMPARE(rowsOf(m_db, u"select URL, author, licence from photo_sources order by rowid"_s),
                 (QStringList{u"a/b.jpg|O'Brien & <Söhne>|CC BY-SA 3.0"_s,
                              u"https://p.example/1.jpg|Jane|cc-by"_s}));
        QVERIFY(store.photosWithoutAuthor(u"Wikimedia Commons"_s, &unknown, &error));
        QVERIFY(unknown.isEmpty());

        QList<PhotoPage::Row> rows;
        std::unique_ptr<ResultSet> cursor;
        QVERIFY(PhotoPage::readRows(m_db, u"银杏"_s, &cursor, &rows));
        QString page;
        QVERIFY(PhotoPage::pageText(m_db, rows, QString(), &page));
        // The page escapes the ampersand and angle brackets as entities and leaves the apostrophe
        // as it is.
        QVERIFY2(page.contains(u"作者：O'Brien &amp; &lt;Söhne&gt; · CC BY-SA 3.0"_s), qPrintable(page));

        StoreReport report;
        // The bundled photo given at its full loaded address counts as already stored, not as a
        // new photo.
        QVERIFY(store.add({photo(u"Ginkgo biloba"_s, u"https://c.example/a/b.jpg"_s)}, &report, &error));
        QCOMPARE(report.added, 0);
        QCOMPARE(report.alreadyStored, 1);
    }

    // A damaged page met halfway through the list while an import reads it: the
    // import fails and writes nothing, instead of taking the plants read so far for
    // all of them.
    void damagedPageStopsTheImport()
    {
        m_db.close();
        const QString path = m_dir.filePath(u"damaged.dat"_s);
        QList<QStringList> checklist;
        // 3000 plants spread the list table over many database pages, with 月季花 appended last, past
        // the damaged page.
        for (int i = 0; i < 3000; ++i)
            checklist.append(checklistRow(QString::number(i), u"植物"_s + QString::number(i), QString(),
                                          u"Planta nr"_s + QString::number(i), u"某科"_s, QString()));
        checklist.append(
            checklistRow(u"a"_s, u"月季花"_s, QString(), u"Rosa chinensis"_s, u"蔷薇科"_s, QString()));
        QString error;
        QVERIFY2(BuiltCatalogue::build(path, checklist, {}, &error), qPrintable(error));
        // Damages a leaf page of the list table halfway through, so the import meets the damage
        // before it reaches 月季花.
        QVERIFY2(damageLeafHalfwayThrough(path, u"list"_s, &error), qPrintable(error));

        QVERIFY(m_db.open(path, Database::OpenMode::ReadWrite, &error));
        const QStringList before = rowsOf(m_db, u"select count(*) from photo_sources"_s);
        PhotoStore store(m_db);
        StoreReport report;
        // Either open or add may be the step that fails; what counts is the failure, the
        // "malformed" error, and photo_sources left as it was.
        const bool stored = store.open(PhotoStore::Use::Write, &error) &&
                            store.add({photo(u"月季花"_s, u"https://p.example/1.jpg"_s)}, &report, &error);
        QVERIFY(!stored);
        QVERIFY2(error.contains(u"malformed"_s), qPrintable(error));
        QCOMPARE(rowsOf(m_db, u"select count(*) from photo_sources"_s), before);
    }
};

QTEST_GUILESS_MAIN(PhotoStoreTest)
#include "tst_photostore.moc"
