// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main window's lookups without a window: what they list, a part at a time, from a
// thread of their own; a newer lookup taking over from an older one; and the history
// kept in order while another connection holds the file's write lock.
#include "core/catalogue/Database.h"
#include "core/lookup/Lookups.h"
#include "core/lookup/SearchHistory.h"
#include "support/TestCatalogue.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// 野百合 has a photo under 豆科 only; 大豆 and 柏 have none.
const QList<ListRow> fixtureRows = {
    {u"白兰"_s, u"木兰科"_s, u"花"_s, u"a/1.jpg"_s},
    {u"兰"_s, u"兰科"_s, u"花"_s, u"a/2.jpg"_s},
    {u"柏"_s, u"柏科"_s, u""_s, u""_s},
    {u"野百合"_s, u"百合科"_s, u""_s, u""_s},
    {u"野百合"_s, u"豆科"_s, u""_s, u"a/6.jpg"_s},
    {u"菊花"_s, u"菊科"_s, u"花"_s, u"a/7.jpg"_s},
    {u"野菊"_s, u"菊科"_s, u""_s, u"a/8.jpg"_s},
    {u"大豆"_s, u"豆科"_s, u""_s, u""_s},
    {u"紫玉兰"_s, u"木兰科"_s, u""_s, u"a/11.jpg"_s},
};

// Everything one lookup hands on, in the order it came.
struct Listing
{
    explicit Listing(Lookups& lookups)
    {
        QObject::connect(&lookups, &Lookups::listed, &lookups,
                         [this](const ListedRows& part, ListContent listed, const QString& text) {
                             rows += part;
                             content = listed;
                             ++parts;
                             if (!text.isNull())
                                 status = text;
                         });
        QObject::connect(&lookups, &Lookups::finished, &lookups, [this] { ++finished; });
        QObject::connect(&lookups, &Lookups::familiesListed, &lookups,
                         [this](const QStringList& listed) { families = listed; });
    }

    QStringList names() const
    {
        QStringList out;
        for (const ListedRow& row : rows)
            out << row.name;
        return out;
    }

    ListedRows rows;
    ListContent content = ListContent::Families;
    QString status;
    QStringList families;
    int parts = 0;
    int finished = 0;
};

ListedRows marked(const QStringList& withPhotos, const QStringList& without = {})
{
    ListedRows rows;
    for (const QString& name : withPhotos)
        rows.append({name, !without.contains(name)});
    return rows;
}

} // namespace

class TestLookups final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listsAsTheWalksDo_data();
    void listsAsTheWalksDo();
    void photosOnly_data();
    void photosOnly();
    void relistTakesTheFilter();
    void familiesForTheFamilyBox();
    void newerLookupTakesOver();
    void historyWaitsForABusyFile();
    void readOnlyHistoryIsTold();
    void workAskedFirstRunsFirst();
    void marksFollowAPhotoRun();

private:
    QStringList stored();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Lookups> m_lookups;
};

void TestLookups::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<Database>();
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, m_db.get(), &error),
             qPrintable(error));
    QVERIFY(m_db->execute({u"PRAGMA journal_mode = WAL"_s, {}}));
    m_lookups = std::make_unique<Lookups>(*m_db);
}

void TestLookups::cleanup()
{
    m_lookups.reset();
    m_db.reset();
    m_dir.reset();
}

QStringList TestLookups::stored()
{
    QStringList keywords;
    SearchHistory::keywords(*m_db, &keywords);
    return keywords;
}

void TestLookups::listsAsTheWalksDo_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<ListedRows>("rows");
    QTest::addColumn<ListContent>("content");
    QTest::addColumn<QString>("status"); // null: left as it was
    QTest::addColumn<QStringList>("history");

    const QStringList none;
    QTest::newRow("name search, marked")
        << u"search name"_s << u"兰"_s << marked({u"白兰"_s, u"兰"_s, u"紫玉兰"_s}) << ListContent::Plants
        << u"找到3种植物 - 支持中国自由软件"_s << QStringList{u"兰"_s};
    QTest::newRow("a name under two families, once, marked by either")
        << u"search name"_s << u"野"_s << marked({u"野百合"_s, u"野菊"_s}) << ListContent::Plants
        << u"找到2种植物 - 支持中国自由软件"_s << QStringList{u"野"_s};
    QTest::newRow("exact search finding nothing")
        << u"search exact"_s << u"无*"_s << ListedRows{} << ListContent::Plants
        << u"找到0种植物 - 支持中国自由软件"_s << QStringList{u"无*"_s};
    QTest::newRow("rejected pattern: nothing, still recorded")
        << u"search exact"_s << u"[兰"_s << ListedRows{} << ListContent::Plants
        << u"找到0种植物 - 支持中国自由软件"_s << QStringList{u"[兰"_s};
    QTest::newRow("family search: families, unmarked")
        << u"search family"_s << u"豆"_s << ListedRows{{u"豆科"_s, false}} << ListContent::Families
        << u"找到2种植物 - 支持中国自由软件"_s << QStringList{u"中文名"_s};
    QTest::newRow("a family's plants in name order")
        << u"family by name"_s << u"豆科"_s << marked({u"大豆"_s, u"野百合"_s}, {u"大豆"_s})
        << ListContent::Plants << QString() << none;
    QTest::newRow("a listed family's plants in stored order")
        << u"family stored"_s << u"豆科"_s << marked({u"野百合"_s, u"大豆"_s}, {u"大豆"_s})
        << ListContent::Plants << QString() << none;
}

void TestLookups::listsAsTheWalksDo()
{
    QFETCH(QString, lookup);
    QFETCH(QString, keyword);
    QFETCH(ListedRows, rows);
    QFETCH(ListContent, content);
    QFETCH(QString, status);
    QFETCH(QStringList, history);

    Listing listing(*m_lookups);
    if (lookup.startsWith(u"search"_s)) {
        const bool family = lookup == u"search family"_s;
        m_lookups->search(
            {family ? SearchRequest::Field::Family : SearchRequest::Field::Name, keyword,
             lookup == u"search exact"_s ? SearchRequest::Mode::Exact : SearchRequest::Mode::Fuzzy},
            family ? u"中文名"_s : keyword);
    } else {
        m_lookups->listFamilyPlants(keyword, lookup == u"family by name"_s
                                                 ? FamilyBrowser::PlantOrder::ByName
                                                 : FamilyBrowser::PlantOrder::Stored);
    }
    QCOMPARE(m_lookups->listContent(), content); // at once: the list is emptied for it
    QVERIFY(m_lookups->isWalking());
    QTRY_COMPARE(listing.finished, 1);
    QVERIFY(!m_lookups->isWalking());
    QCOMPARE(listing.rows, rows);
    QCOMPARE(listing.status, status);
    QCOMPARE(m_lookups->listedNames(), listing.names());
    if (!rows.isEmpty())
        QCOMPARE(listing.content, content);
    // Recorded before finished(), written off this thread soon after.
    QStringList keywords;
    QVERIFY(m_lookups->historyKeywords(&keywords));
    QCOMPARE(keywords, history);
    QTRY_VERIFY(m_lookups->historyWritten());
    QCOMPARE(stored(), history);
}

void TestLookups::photosOnly_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<PlantFilter>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("status");

    using enum PlantFilter;
    const QString found = u"找到%1种植物 - 支持中国自由软件"_s;
    const QString foundWithPhotos = u"找到%1种有照片的植物 - 支持中国自由软件"_s;
    QTest::newRow("search, all plants")
        << u"search"_s << u"兰"_s << All << QStringList{u"白兰"_s, u"金兰"_s, u"兰"_s, u"玉兰"_s, u"紫玉兰"_s}
        << found.arg(5);
    QTest::newRow("search, with photos")
        << u"search"_s << u"兰"_s << WithPhotos << QStringList{u"白兰"_s, u"金兰"_s, u"兰"_s, u"紫玉兰"_s}
        << foundWithPhotos.arg(4);
    QTest::newRow("search, a photo under one of two families")
        << u"search"_s << u"百合"_s << WithPhotos << QStringList{u"野百合"_s} << foundWithPhotos.arg(1);
    QTest::newRow("search, none with photos")
        << u"search"_s << u"豆"_s << WithPhotos << QStringList{} << foundWithPhotos.arg(0);
    QTest::newRow("family search lists families whatever the filter")
        << u"search family"_s << u"豆"_s << WithPhotos << QStringList{u"豆科"_s} << found.arg(2);
    QTest::newRow("family by name, all plants")
        << u"family by name"_s << u"豆科"_s << All << QStringList{u"大豆"_s, u"野百合"_s} << QString();
    QTest::newRow("family by name, with photos")
        << u"family by name"_s << u"豆科"_s << WithPhotos << QStringList{u"野百合"_s} << QString();
    QTest::newRow("family stored, with photos")
        << u"family stored"_s << u"木兰科"_s << WithPhotos << QStringList{u"白兰"_s, u"紫玉兰"_s, u"金兰"_s}
        << QString();
}

void TestLookups::photosOnly()
{
    QFETCH(QString, lookup);
    QFETCH(QString, keyword);
    QFETCH(PlantFilter, filter);
    QFETCH(QStringList, names);
    QFETCH(QString, status);

    // 玉兰 has no photo; 金兰's path is a character the collation ignores, a photo all
    // the same (as the marks count it).
    QVERIFY(m_db->execute({u"insert into list values ('玉兰', '木兰科', '暂无照片', ''), "
                           u"('金兰', '木兰科', '', ?)"_s,
                           {QString(QChar(0x200B))}}));
    m_lookups->setPlantFilter(filter);
    Listing listing(*m_lookups);
    if (lookup.startsWith(u"search"_s)) {
        const bool family = lookup == u"search family"_s;
        m_lookups->search({family ? SearchRequest::Field::Family : SearchRequest::Field::Name, keyword},
                          keyword);
    } else {
        m_lookups->listFamilyPlants(keyword, lookup == u"family by name"_s
                                                 ? FamilyBrowser::PlantOrder::ByName
                                                 : FamilyBrowser::PlantOrder::Stored);
    }
    QTRY_COMPARE(listing.finished, 1);
    QCOMPARE(listing.names(), names);
    QCOMPARE(listing.status, status);
    if (filter == PlantFilter::WithPhotos && lookup != u"search family"_s) {
        for (const ListedRow& row : std::as_const(listing.rows))
            QVERIFY2(row.hasPhotos, qPrintable(row.name));
    }
}

void TestLookups::relistTakesTheFilter()
{
    Listing listing(*m_lookups);
    m_lookups->search({SearchRequest::Field::Name, u"豆"_s}, u"豆"_s);
    QTRY_COMPARE(listing.finished, 1);
    QCOMPARE(listing.names(), QStringList{u"大豆"_s});

    // The same search again, the filter on: the list is the new one's, the keyword
    // is not recorded twice.
    listing.rows.clear();
    listing.finished = 0;
    m_lookups->setPlantFilter(PlantFilter::WithPhotos);
    QVERIFY(m_lookups->relistPlants());
    QTRY_COMPARE(listing.finished, 1);
    QCOMPARE(listing.names(), QStringList{});
    QCOMPARE(listing.status, u"找到0种有照片的植物 - 支持中国自由软件"_s);
    QTRY_VERIFY(m_lookups->historyWritten());
    QCOMPARE(stored(), QStringList{u"豆"_s});

    // A family's plants likewise; a list of families has no plants to list again.
    m_lookups->setPlantFilter(PlantFilter::All);
    m_lookups->listFamilyPlants(u"豆科"_s, FamilyBrowser::PlantOrder::ByName);
    QTRY_VERIFY(!m_lookups->isWalking());
    m_lookups->setPlantFilter(PlantFilter::WithPhotos);
    QVERIFY(m_lookups->relistPlants());
    QTRY_VERIFY(!m_lookups->isWalking());
    QCOMPARE(m_lookups->listedNames(), QStringList{u"野百合"_s});
    m_lookups->search({SearchRequest::Field::Family, u"豆"_s}, u"中文名"_s);
    QTRY_VERIFY(!m_lookups->isWalking());
    QVERIFY(!m_lookups->relistPlants());
}

void TestLookups::familiesForTheFamilyBox()
{
    Listing listing(*m_lookups);
    m_lookups->listFamilies();
    QTRY_VERIFY(!listing.families.isEmpty());
    QCOMPARE(listing.families,
             (QStringList{u"木兰科"_s, u"兰科"_s, u"柏科"_s, u"百合科"_s, u"豆科"_s, u"菊科"_s}));
    QCOMPARE(listing.parts, 0); // the result list keeps what it held
}

void TestLookups::newerLookupTakesOver()
{
    // Enough rows that the older walk is still going when the newer one is asked for.
    QVERIFY(m_db->execute({u"begin"_s, {}}));
    for (int i = 0; i < 20000; ++i)
        QVERIFY(m_db->execute({u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(m_db->execute({u"commit"_s, {}}));

    Listing listing(*m_lookups);
    QSignalSpy failed(m_lookups.get(), &Lookups::failed);
    m_lookups->search({SearchRequest::Field::Name, u"植物*"_s, SearchRequest::Mode::Exact}, u"植物*"_s);
    m_lookups->search({SearchRequest::Field::Name, u"植物1*"_s, SearchRequest::Mode::Exact}, u"植物1*"_s);
    QTRY_COMPARE(listing.finished, 1);
    // Only the newer one's rows, status and keyword: nothing of the older arrives.
    QCOMPARE(listing.rows.size(), 11111); // 植物1, 植物10-19, 植物100-199, 植物1000-1999, 植物10000-19999
    QVERIFY(std::all_of(listing.rows.cbegin(), listing.rows.cend(), [](const ListedRow& row) {
        return row.name.startsWith(u"植物1"_s) && !row.hasPhotos;
    }));
    QCOMPARE(listing.status, u"找到11111种植物 - 支持中国自由软件"_s);
    QTRY_VERIFY(m_lookups->historyWritten());
    QCOMPARE(stored(), QStringList{u"植物1*"_s});
    QCOMPARE(failed.size(), 0);

    // Stopped with none after it: nothing more arrives, and it never finishes.
    m_lookups->search({SearchRequest::Field::Name, u"植物*"_s, SearchRequest::Mode::Exact}, u"植物*"_s);
    m_lookups->stop();
    m_lookups->listFamilies(); // runs after the stopped walk on the same thread
    QTRY_VERIFY(!listing.families.isEmpty());
    QCOMPARE(listing.finished, 1);
    QCOMPARE(listing.rows.size(), 11111);
}

void TestLookups::historyWaitsForABusyFile()
{
    // Another connection (an import, another copy of the program) holds the write lock:
    // the keywords wait, in order, and are written once it lets go.
    Database other;
    QVERIFY(other.open(m_db->path(), Database::OpenMode::ReadWrite));
    QVERIFY(other.execute({u"BEGIN IMMEDIATE"_s, {}}));
    for (const QString& keyword : {u"一"_s, u"二"_s, u"一"_s, u"三"_s})
        m_lookups->remember(keyword);
    m_lookups->clearHistory();
    m_lookups->remember(u"四"_s);
    m_lookups->remember(u"五"_s);
    QStringList keywords;
    QVERIFY(m_lookups->historyKeywords(&keywords));
    QCOMPARE(keywords, (QStringList{u"五"_s, u"四"_s}));
    // Held well past a write's wait for the lock: the writes wait all the same.
    QTest::qWait(1000);
    QVERIFY(!m_lookups->historyWritten());
    QVERIFY(other.execute({u"insert into 搜索历史 values ('别处', '2008-03-28 12:00:37')"_s, {}}));
    QVERIFY(other.execute({u"COMMIT"_s, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_lookups->historyWritten(), 20000);
    QCOMPARE(stored(), (QStringList{u"五"_s, u"四"_s}));

    // Kept across the end of the lookups as well: what still waits then is tried once
    // more.
    QVERIFY(other.execute({u"BEGIN IMMEDIATE"_s, {}}));
    m_lookups->remember(u"六"_s);
    QTest::qWait(100);
    QVERIFY(other.execute({u"COMMIT"_s, {}}));
    m_lookups->remember(u"七"_s);
    m_lookups.reset();
    QCOMPARE(stored(), (QStringList{u"七"_s, u"六"_s, u"五"_s, u"四"_s}));
}

void TestLookups::readOnlyHistoryIsTold()
{
    Database readOnly;
    QVERIFY(readOnly.open(m_db->path(), Database::OpenMode::ReadOnly));
    Lookups lookups(readOnly);
    QSignalSpy told(&lookups, &Lookups::historyNotWritten);
    lookups.remember(u"菊"_s);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first(), (QVariantList{true, false}));
    QVERIFY(lookups.historyWritten());
    QCOMPARE(stored(), QStringList{});
}

void TestLookups::workAskedFirstRunsFirst()
{
    // The start-up upgrade: lookups asked for meanwhile wait for it, and see what it wrote.
    bool ran = false;
    QString outcome = u"none"_s;
    m_lookups->runFirst(
        [&](Database& catalogue, QString* error) {
            ran = true;
            return catalogue.execute({u"insert into list values ('新兰', '兰科', '', '')"_s, {}}, error);
        },
        [&](bool ok, const QString& error) { outcome = ok ? u"ok"_s : error; });
    QVERIFY(m_lookups->isHeld());
    Listing listing(*m_lookups);
    m_lookups->search({SearchRequest::Field::Name, u"兰"_s, SearchRequest::Mode::Fuzzy}, u"兰"_s);
    QTRY_COMPARE(listing.finished, 1);
    QVERIFY(ran);
    QCOMPARE(outcome, u"ok"_s);
    QVERIFY(!m_lookups->isHeld());
    QVERIFY(listing.names().contains(u"新兰"_s));
}

// A photo run writes through a connection of its own: the marks of the listed plants
// are read again when asked, and dropped when the list holds other names by then.
void TestLookups::marksFollowAPhotoRun()
{
    Listing listing(*m_lookups);
    m_lookups->listFamilyPlants(u"豆科"_s, FamilyBrowser::PlantOrder::ByName);
    QTRY_COMPARE(listing.finished, 1);
    QCOMPARE(listing.rows, marked({u"大豆"_s, u"野百合"_s}, {u"大豆"_s}));
    QSignalSpy refreshed(m_lookups.get(), &Lookups::marksRefreshed);
    {
        Database run;
        QVERIFY(run.open(m_db->path(), Database::OpenMode::ReadWrite));
        QVERIFY(run.execute({u"update list set URL = 'b/1.jpg' where 中文名 = '大豆'"_s, {}}));
    }
    m_lookups->refreshMarks();
    QTRY_COMPARE(refreshed.size(), 1);
    QCOMPARE(refreshed.at(0).at(0).value<ListedRows>(), marked({u"大豆"_s, u"野百合"_s}));

    m_lookups->refreshMarks();
    m_lookups->setListed({u"柏"_s}, ListContent::Plants);
    m_lookups->listFamilies(); // after the refresh, on the same thread
    QTRY_VERIFY(!listing.families.isEmpty());
    QCOMPARE(refreshed.size(), 1);
}

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
