// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The family browser, the plant search and the search history, on a small real
// catalogue whose names and families hold one another.
#include "core/catalogue/CatalogueBuilder.h"
#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/ResultSet.h"
#include "core/catalogue/SearchForms.h"
#include "core/lookup/DistinctValues.h"
#include "core/lookup/FamilyBrowser.h"
#include "core/lookup/LookupGate.h"
#include "core/lookup/PlantSearch.h"
#include "core/lookup/SearchHistory.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stored order matters: 木兰科 comes before 兰科, 卷柏科 before 柏科, 白兰 before 兰.
const QList<ListRow> fixtureRows = {
    {u"白兰"_s, u"木兰科"_s, u"花"_s, u"a/1.jpg"_s},  {u"兰"_s, u"兰科"_s, u"花"_s, u"a/2.jpg"_s},
    {u"卷柏"_s, u"卷柏科"_s, u""_s, u"a/3.jpg"_s},    {u"柏"_s, u"柏科"_s, u""_s, u"a/4.jpg"_s},
    {u"野百合"_s, u"百合科"_s, u""_s, u"a/5.jpg"_s},  {u"野百合"_s, u"豆科"_s, u""_s, u"a/6.jpg"_s},
    {u"菊花"_s, u"菊科"_s, u"花"_s, u"a/7.jpg"_s},    {u"野菊"_s, u"菊科"_s, u""_s, u"a/8.jpg"_s},
    {u"菊花"_s, u"菊科"_s, u"叶"_s, u"a/9.jpg"_s},    {u"大豆"_s, u"豆科"_s, u""_s, u"a/10.jpg"_s},
    {u"紫玉兰"_s, u"木兰科"_s, u""_s, u"a/11.jpg"_s},
};

// A checklist row: name, Latin name, family and its Latin name, pinyin of the name and
// of the family; a variety has the species' name and pinyin before its own.
QStringList plant(const QString& name, const QString& latin, const QString& family,
                  const QString& familyLatin, const QString& pinyin, const QString& familyPinyin,
                  const QString& species = {}, const QString& speciesPinyin = {}, const QString& marker = {})
{
    // A non-empty species marks a variety. The species takes the name and pinyin columns, and the
    // plant's own name and pinyin move to the variety columns.
    const bool variety = !species.isEmpty();
    // The column positions follow the checklist format the builder reads. For 紫叶李, column 1 is 樱桃李
    // and column 2 is 紫叶李. Column 7 gets "Prunus", the first word of "Prunus cerasifera var.
    // atropurpurea". Columns 8 and 9 get yīng táo lǐ and zǐ yè lǐ.
    return {QString(),
            variety ? species : name,
            variety ? name : QString(),
            latin,
            family,
            familyLatin,
            QString(),
            latin.section(u' ', 0, 0),
            variety ? speciesPinyin : pinyin,
            variety ? pinyin : QString(),
            familyPinyin,
            QString(),
            QString(),
            marker,
            QString()};
}

// Plants to find by pinyin, initials and Latin name: 菊芋 without pinyin (the
// builder makes it), a variety with its marker, a hybrid, two names under one pair
// of initials, families held in one another (兰科, 木兰科), a name holding a Latin
// letter, and 荷花 of 莲科 known only from a photo.
const QList<QStringList> formsChecklist = {
    plant(u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s, u"Asteraceae"_s, u"jú huā"_s, u"jú kē"_s),
    plant(u"野菊"_s, u"Chrysanthemum indicum"_s, u"菊科"_s, u"Asteraceae"_s, u"yě jú"_s, u"jú kē"_s),
    plant(u"菊芋"_s, u"Helianthus tuberosus"_s, u"菊科"_s, u"Asteraceae"_s, u""_s, u"jú kē"_s),
    plant(u"金合欢"_s, u"Acacia farnesiana"_s, u"豆科"_s, u"Fabaceae"_s, u"jīn hé huān"_s, u"dòu kē"_s),
    plant(u"银荆"_s, u"Acacia dealbata"_s, u"豆科"_s, u"Fabaceae"_s, u"yín jīng"_s, u"dòu kē"_s),
    plant(u"绿豆"_s, u"Vigna radiata"_s, u"豆科"_s, u"Fabaceae"_s, u"lǜ dòu"_s, u"dòu kē"_s),
    plant(u"樱桃李"_s, u"Prunus cerasifera"_s, u"蔷薇科"_s, u"Rosaceae"_s, u"yīng táo lǐ"_s,
          u"qiáng wēi kē"_s),
    plant(u"紫叶李"_s, u"Prunus cerasifera var. atropurpurea"_s, u"蔷薇科"_s, u"Rosaceae"_s, u"zǐ yè lǐ"_s,
          u"qiáng wēi kē"_s, u"樱桃李"_s, u"yīng táo lǐ"_s, u"var."_s),
    plant(u"白兰"_s, u"Michelia × alba"_s, u"木兰科"_s, u"Magnoliaceae"_s, u"bái lán"_s, u"mù lán kē"_s),
    plant(u"建兰"_s, u"Cymbidium ensifolium"_s, u"兰科"_s, u"Orchidaceae"_s, u"jiàn lán"_s, u"lán kē"_s),
    plant(u"Z形草"_s, u"Zygia zeta"_s, u"豆科"_s, u"Fabaceae"_s, u"Z xíng cǎo"_s, u"dòu kē"_s),
};

QStringList photo(const QString& name, const QString& family, const QString& path, const QString& latin)
{
    // Only the name, family, path and Latin name differ between photos. The base-address and
    // licence columns are the same for every photo here.
    return {name,    family,    QString(), path, u"https://upload.wikimedia.org/wikipedia/commons/"_s,
            u"PD"_s, QString(), latin};
}

// Two photos of 菊花, so that a name's rows are seen to come once each.
const QList<QStringList> formsPhotos = {
    photo(u"菊花"_s, u"菊科"_s, u"a/a1/Chrysanthemum_1.jpg"_s, u"Chrysanthemum morifolium"_s),
    photo(u"菊花"_s, u"菊科"_s, u"b/b1/Chrysanthemum_2.jpg"_s, u"Chrysanthemum morifolium"_s),
    photo(u"荷花"_s, u"莲科"_s, u"c/c1/Nelumbo.jpg"_s, u"Nelumbo nucifera"_s),
};

// Maps the bool column of the data tables to a search mode: true is fuzzy, false is exact.
SearchRequest::Mode mode(bool fuzzy)
{
    return fuzzy ? SearchRequest::Mode::Fuzzy : SearchRequest::Mode::Exact;
}

// Run as a second copy of the program by `twoCopiesLoseNoHistory`: records `count`
// keywords `prefix`0, `prefix`1, ... into the catalogue at `path` as fast as it can.
// The exit code is the number of recordings that failed.
constexpr char recordingChild[] = "--record-as-second-copy";

// Runs in a separate process started by twoCopiesLoseNoHistory, and writes to the same file
// through its own Database.
int recordAsSecondCopy(const QString& path, const QString& prefix, int count)
{
    Database db;
    QString error;
    if (!db.open(path, Database::OpenMode::ReadWrite, &error)) {
        qWarning("%s", qPrintable(error));
        // If the file cannot be opened, every recording counts as failed, so the parent sees a
        // non-zero exit code.
        return count;
    }
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        // Each keyword is distinct, and the prefix differs from the parent's 甲, so each call
        // should add one history row of its own.
        if (!SearchHistory::record(db, prefix + QString::number(i), QDateTime::currentDateTime(), &error)) {
            qWarning("%s", qPrintable(error));
            ++failed;
        }
    }
    return failed;
}

} // namespace

// init and cleanup run around every test slot, so each slot gets a fresh catalogue built from
// fixtureRows plus four history rows. m_formsDir lives as long as the test object, so the forms
// catalogue is built once and shared.
class TestLookup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void familyList();
    void familyListSameThroughTheByteIndex_data();
    void familyListSameThroughTheByteIndex();
    void bundledFamilyListSameThroughTheByteIndex();
    void plantsOfAFamily_data();
    void plantsOfAFamily();
    void search_data();
    void search();
    void failedSearchFindsNothing();
    void keywordMissing_data();
    void keywordMissing();
    void newerLookupSupersedesARunningWalk();
    void historyRecording();
    void historyKeepsOtherRowsForOddKeywords_data();
    void historyKeepsOtherRowsForOddKeywords();
    void historyClearAndModes();
    void historyNewestFirstWithinASecond();
    void twoCopiesLoseNoHistory();
    void readOnlyCatalogueKeepsItsHistory();
    void repeatsFoundAmongManyNames();
    void keywordForms_data();
    void keywordForms();
    void findByOtherForms_data();
    void findByOtherForms();
    void sameWithoutTheFormsIndex();
    void malformedPatternFailsInEveryForm_data();
    void malformedPatternFailsInEveryForm();
    void olderCatalogueFindsChineseNames();

private:
    QStringList history();
    QString formsCatalogue();
    // Runs the statement a search would use and returns the names it yields, with rejection or
    // failure written into the list as a marker.
    QStringList rowsFound(Database& db, const SearchRequest& request, bool withForms);

    // Kept in unique_ptrs so that init can make new ones and cleanup can destroy them between
    // slots.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Database> m_db;
    // Shared by all slots. As newerLookupSupersedesARunningWalk shows, each begin() issues a
    // ticket that supersedes the tickets issued before it.
    LookupGate m_gate;
    QTemporaryDir m_formsDir;
};

void TestLookup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = std::make_unique<Database>();
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, m_db.get(), &error),
             qPrintable(error));
    // Four rows stored to the second. Newest first they read 花* (12:03:50), 草 (12:01:20), 花
    // (12:00:37), 草 (11:00:00). 草 appears twice on purpose, so history tests can see which of the
    // two gets renewed.
    QVERIFY(m_db->execute(
        {u"insert into 搜索历史 values ('花', '2008-03-28 12:00:37'), ('草', '2008-03-28 12:01:20'), "
         "('花*', '2008-03-28 12:03:50'), ('草', '2008-03-28 11:00:00')"_s,
         {}}));
}

void TestLookup::cleanup()
{
    // The database is reset before its directory, so the file is closed before QTemporaryDir
    // removes it.
    m_db.reset();
    m_dir.reset();
}

QStringList TestLookup::history()
{
    QStringList out;
    // The returned status is ignored. A failure shows up as an empty or short list in the
    // comparison.
    SearchHistory::keywords(*m_db, &out);
    return out;
}

void TestLookup::familyList()
{
    auto ticket = m_gate.begin();
    QStringList families;
    QCOMPARE(FamilyBrowser::listFamilies(*m_db, ticket, &families), WalkStatus::Done);
    // Every family once, in stored order, also those held inside a family taken earlier.
    QCOMPARE(families, (QStringList{u"木兰科"_s, u"兰科"_s, u"卷柏科"_s, u"柏科"_s, u"百合科"_s, u"豆科"_s,
                                    u"菊科"_s}));
    // The summary item carries the count of families listed, here 7.
    QCOMPARE(FamilyBrowser::summaryItem(families.size()), u"==共有7科=="_s);
}

void TestLookup::familyListSameThroughTheByteIndex_data()
{
    // The families of `list`, one row each, then `insert` (values no bound text can
    // give); `expected` is what the rows' walk lists (empty: not checked).
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QStringList>("expected");
    // 兰科 is kept although it is contained in 木兰科, and each of the seven repeated families is
    // listed once.
    QTest::newRow("held in one another, repeated")
        << QStringList{u"木兰科"_s, u"兰科"_s, u"木兰科"_s, u"卷柏科"_s, u"柏科"_s, u"兰科"_s, u"菊科"_s}
        << QString() << QStringList{u"木兰科"_s, u"兰科"_s, u"卷柏科"_s, u"柏科"_s, u"菊科"_s};
    // One family to the collation, three to the list.
    QTest::newRow("case and width") << QStringList{u"Ａ科"_s, u"a科"_s, u"A科"_s, u"a科"_s, u"Ａ科"_s}
                                    << QString() << QStringList{u"Ａ科"_s, u"a科"_s, u"A科"_s};
    // A null family and an empty family count as one and are listed as the empty string.
    QTest::newRow("missing and empty are one")
        << QStringList{u"菊科"_s, u""_s} << u"insert into list values ('x', null, '', '')"_s
        << QStringList{u"菊科"_s, u""_s};
    // When the only family is null, the list holds a single null QString.
    QTest::newRow("missing first") << QStringList{} << u"insert into list values ('x', null, '', '')"_s
                                   << QStringList{QString()};
    // The expected list is empty, so only the agreement between the row walk and the index is
    // checked for text that is not UTF-8.
    QTest::newRow("not UTF-8") << QStringList{u"菊科"_s, u"兰科"_s}
                               << u"insert into list values ('x', cast(x'ff' as text), '', '')"_s
                               << QStringList{};
    // A blob in the family column: again only the agreement between the two paths is checked.
    QTest::newRow("a blob") << QStringList{u"兰科"_s}
                            << u"insert into list values ('x', x'e88f8ae7a791', '', '')"_s << QStringList{};
    QTest::newRow("no rows") << QStringList{} << QString() << QStringList{};
}

void TestLookup::familyListSameThroughTheByteIndex()
{
    QFETCH(QStringList, families);
    QFETCH(QString, insert);
    QFETCH(QStringList, expected);
    QList<ListRow> rows;
    // Each family gets its own row, named x, with the other columns empty.
    for (const QString& family : families)
        rows.append({u"x"_s, family, QString(), QString()});
    Database db;
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"families.dat"_s), rows, &db, &error), qPrintable(error));
    if (!insert.isEmpty())
        QVERIFY2(db.execute({insert, {}}, &error), qPrintable(error));
    // QCOMPARE returns from the enclosing function when it fails, so it sits in an inner lambda
    // that returns void. The outer lambda can still return what was listed.
    const auto list = [&] {
        auto ticket = m_gate.begin();
        QStringList listed;
        [&] { QCOMPARE(FamilyBrowser::listFamilies(db, ticket, &listed, &error), WalkStatus::Done); }();
        return listed;
    };
    const QStringList walked = list();
    if (!expected.isEmpty())
        QCOMPARE(walked, expected);
    // The same rows are listed again once the byte index exists. Both paths must give the same
    // list, even where `expected` is not checked.
    QVERIFY2(db.execute({CatalogueSchema::createFamilyBytesIndexStatement(), {}}, &error), qPrintable(error));
    QCOMPARE(list(), walked);
}

void TestLookup::bundledFamilyListSameThroughTheByteIndex()
{
    // The program's own catalogue, built here from the same data the build uses (a
    // build of the core tests alone has no bundled file): listed through the index,
    // then by its rows once it is gone.
    const QString path = m_dir->filePath(u"bundled.dat"_s);
    const QString data = QStringLiteral(VERDALIS_SOURCE_DIR) + u"/data/"_s;
    const CatalogueSources sources{data + u"checklist-2023.tsv"_s, data + u"commons-photos.tsv"_s,
                                   data + u"search-history.tsv"_s, data + u"inat-photos.tsv"_s};
    CatalogueBuildReport report;
    QString error;
    QVERIFY2(buildCatalogue(sources, path, &report, &error), qPrintable(error));
    Database db;
    QVERIFY2(db.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    const auto list = [&] {
        auto ticket = m_gate.begin();
        QStringList listed;
        [&] { QCOMPARE(FamilyBrowser::listFamilies(db, ticket, &listed, &error), WalkStatus::Done); }();
        return listed;
    };
    const QStringList jumped = list();
    // More than 100 families shows that the listing through the index actually found rows before
    // the two paths are compared.
    QVERIFY(jumped.size() > 100);
    // Without the index, the second listing has to walk the rows.
    QVERIFY2(db.execute({u"drop index "_s + CatalogueSchema::familyBytesIndex(), {}}, &error),
             qPrintable(error));
    QCOMPARE(jumped, list());
}

void TestLookup::plantsOfAFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<FamilyBrowser::PlantOrder>("order");
    QTest::addColumn<QStringList>("names");
    using enum FamilyBrowser::PlantOrder;
    // 菊科 holds 菊花 twice and 野菊 once. 菊花 is listed once, and ju-hua sorts before ye-ju.
    QTest::newRow("repeats listed once, in pinyin order")
        << u"菊科"_s << ByName << QStringList{u"菊花"_s, u"野菊"_s};
    QTest::newRow("a name held in another is kept")
        << u"木兰科"_s << ByName << QStringList{u"白兰"_s, u"紫玉兰"_s};
    QTest::newRow("pinyin order") << u"豆科"_s << ByName << QStringList{u"大豆"_s, u"野百合"_s};
    // In stored order, 野百合 (sixth row) comes before 大豆 (tenth row).
    QTest::newRow("stored order") << u"豆科"_s << Stored << QStringList{u"野百合"_s, u"大豆"_s};
    QTest::newRow("stored order, repeats once") << u"菊科"_s << Stored << QStringList{u"菊花"_s, u"野菊"_s};
    // 兰 is only part of family names, so it names no family and lists nothing.
    QTest::newRow("whole family names only") << u"兰"_s << Stored << QStringList{};
    QTest::newRow("the summary item names no family") << u"==共有7科=="_s << ByName << QStringList{};
    QTest::newRow("the summary item names no family, stored") << u"==共有7科=="_s << Stored << QStringList{};
    // A trailing quote is taken as part of the family name, so it finds nothing.
    QTest::newRow("a quote is part of the name") << u"菊科'"_s << ByName << QStringList{};
}

void TestLookup::plantsOfAFamily()
{
    QFETCH(QString, family);
    QFETCH(FamilyBrowser::PlantOrder, order);
    QFETCH(QStringList, names);
    // The list starts non-empty, so the test checks that listPlants replaces its contents and
    // leaves it empty when nothing is found.
    QStringList listed{u"x"_s};
    auto ticket = m_gate.begin();
    QCOMPARE(FamilyBrowser::listPlants(*m_db, ticket, family, order, &listed), WalkStatus::Done);
    QCOMPARE(listed, names);
}

void TestLookup::search_data()
{
    QTest::addColumn<SearchRequest::Field>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<WalkStatus>("status");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("count");

    using enum SearchRequest::Field;
    // Items come in stored row order: 白兰 (row 1), 兰 (row 2), 紫玉兰 (row 11).
    QTest::newRow("fuzzy name: a name inside another is kept")
        << Name << u"兰"_s << true << WalkStatus::Done << QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s} << 3;
    QTest::newRow("fuzzy name: repeats once")
        << Name << u"百合"_s << true << WalkStatus::Done << QStringList{u"野百合"_s} << 1;
    QTest::newRow("exact: star at the start")
        << Name << u"*兰"_s << false << WalkStatus::Done << QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s} << 3;
    QTest::newRow("exact: star at the end")
        << Name << u"野*"_s << false << WalkStatus::Done << QStringList{u"野百合"_s, u"野菊"_s} << 2;
    QTest::newRow("exact: whole name")
        << Name << u"兰"_s << false << WalkStatus::Done << QStringList{u"兰"_s} << 1;
    // The keyword is the name box's own text, and no plant is named that, so nothing is found.
    QTest::newRow("right after start: the box's own text")
        << Name << u"中文名"_s << true << WalkStatus::Done << QStringList{} << 0;
    // Only two families match, but the count is of plants: 白兰 and 紫玉兰 of 木兰科, and 兰 of 兰科, make 3.
    QTest::newRow("family search: every family, first row first")
        << Family << u"兰"_s << true << WalkStatus::Done << QStringList{u"木兰科"_s, u"兰科"_s} << 3;
    // Eleven rows hold nine distinct names. 野百合 is under two families and 菊花 is repeated, so the
    // count is 9, not 10 or 11.
    QTest::newRow("family search: a name under two families")
        << Family << u"*科"_s << false << WalkStatus::Done
        << QStringList{u"木兰科"_s, u"柏科"_s, u"豆科"_s, u"菊科"_s, u"卷柏科"_s, u"兰科"_s, u"百合科"_s}
        << 9;
    QTest::newRow("quote is searched as text")
        << Name << u"兰'"_s << true << WalkStatus::Done << QStringList{} << 0;
    QTest::newRow("unpaired surrogate is no wildcard")
        << Name << QString(QChar(0xD800)) << true << WalkStatus::Done << QStringList{} << 0;
    QTest::newRow("unpaired surrogate is no wildcard, exact")
        << Name << u"*"_s + QChar(0xDC00) << false << WalkStatus::Done << QStringList{} << 0;
    // The bracket is never closed, so the search fails and has found nothing.
    QTest::newRow("unclosed bracket is rejected")
        << Name << u"[兰"_s << false << WalkStatus::Failed << QStringList{} << 0;
}

void TestLookup::search()
{
    QFETCH(SearchRequest::Field, field);
    QFETCH(QString, keyword);
    QFETCH(bool, fuzzy);
    QFETCH(WalkStatus, status);
    QFETCH(QStringList, items);
    QFETCH(int, count);

    SearchResult result;
    auto ticket = m_gate.begin();
    QCOMPARE(PlantSearch::search(*m_db, ticket, {field, keyword, mode(fuzzy)}, &result), status);
    QCOMPARE(result.items, items);
    QCOMPARE(result.plantCount, count);
}

void TestLookup::failedSearchFindsNothing()
{
    SearchResult result;
    auto ticket = m_gate.begin();
    QString error;
    QCOMPARE(PlantSearch::search(*m_db, ticket,
                                 {SearchRequest::Field::Name, u"[菊"_s, SearchRequest::Mode::Exact}, &result,
                                 &error),
             WalkStatus::Failed);
    QVERIFY(!error.isEmpty());
    // A failed search still gives a count of 0, and the found text shows that 0.
    QCOMPARE(PlantSearch::foundText(result.plantCount), u"找到0种植物"_s);
}

void TestLookup::keywordMissing_data()
{
    QTest::addColumn<QString>("nameText");
    QTest::addColumn<QString>("familyText");
    QTest::addColumn<bool>("lacks");
    // A search goes ahead only when both boxes hold text. Either box empty means there is no
    // keyword.
    QTest::newRow("both filled") << u"菊"_s << u"科名"_s << false;
    QTest::newRow("name box empty") << u""_s << u"科名"_s << true;
    QTest::newRow("family box empty") << u"中文名"_s << u""_s << true;
}

void TestLookup::keywordMissing()
{
    QFETCH(QString, nameText);
    QFETCH(QString, familyText);
    QFETCH(bool, lacks);
    QCOMPARE(PlantSearch::lacksKeyword(nameText, familyText), lacks);
}

void TestLookup::newerLookupSupersedesARunningWalk()
{
    // A lookup begun while another walks (as a click does) takes over: the older walk
    // stops at its next row.
    QStringList innerNames;
    WalkStatus innerStatus = WalkStatus::Failed;
    int steps = 0;
    auto outer = m_gate.begin();
    // The progress callback counts steps. On the second step it starts a newer lookup and runs it
    // to completion inside the callback, while the outer walk is still in progress.
    outer.setProgress([&] {
        if (++steps != 2)
            return;
        auto inner = m_gate.begin();
        innerStatus = FamilyBrowser::listPlants(*m_db, inner, u"木兰科"_s, FamilyBrowser::PlantOrder::ByName,
                                                &innerNames);
    });
    SearchResult outerResult;
    QCOMPARE(PlantSearch::search(*m_db, outer,
                                 {SearchRequest::Field::Name, u"*"_s, SearchRequest::Mode::Exact},
                                 &outerResult),
             WalkStatus::Superseded);
    QCOMPARE(innerStatus, WalkStatus::Done);
    QCOMPARE(innerNames, (QStringList{u"白兰"_s, u"紫玉兰"_s}));
    // The one item found before the outer walk was superseded stays in its result.
    QCOMPARE(outerResult.items.size(), 1);

    // The family list's walk gives way the same way, and so does its jump through the
    // byte index; a gate's stop() supersedes as a newer lookup does.
    for (const bool indexed : {false, true}) {
        if (indexed)
            QVERIFY(m_db->execute({CatalogueSchema::createFamilyBytesIndexStatement(), {}}));
        steps = 0;
        auto walk = m_gate.begin();
        walk.setProgress([&] {
            // stop() is called mid-walk on the second step, with no newer begin().
            if (++steps == 2)
                m_gate.stop();
        });
        QStringList families;
        QCOMPARE(FamilyBrowser::listFamilies(*m_db, walk, &families), WalkStatus::Superseded);
        // The walk gave way before it could list a second family.
        QVERIFY(families.size() < 2);
    }
}

void TestLookup::historyRecording()
{
    // The fixture's four rows, newest first.
    QCOMPARE(history(), (QStringList{u"花*"_s, u"草"_s, u"花"_s, u"草"_s}));
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(SearchHistory::record(*m_db, u"菊"_s, now));
    QCOMPARE(history(), (QStringList{u"菊"_s, u"花*"_s, u"草"_s, u"花"_s, u"草"_s}));
    // A known keyword renews the first row that holds it, and nothing else.
    QVERIFY(SearchHistory::record(*m_db, u"草"_s, now.addSecs(5)));
    QCOMPARE(history(), (QStringList{u"草"_s, u"菊"_s, u"花*"_s, u"花"_s, u"草"_s}));
    // Equal under the engine's comparison (width and case): the row gets the new text.
    QVERIFY(SearchHistory::record(*m_db, u"abc"_s, now.addSecs(6)));
    // ＡBC replaces the abc row instead of adding one, so five rows plus one gives 6, not 7.
    QVERIFY(SearchHistory::record(*m_db, u"ＡBC"_s, now.addSecs(7)));
    QCOMPARE(history().mid(0, 3), (QStringList{u"ＡBC"_s, u"草"_s, u"菊"_s}));
    QCOMPARE(history().size(), 6);
}

void TestLookup::historyKeepsOtherRowsForOddKeywords_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("stored");
    QTest::newRow("quote") << u"花' or 关键字 = '草"_s << u"花' or 关键字 = '草"_s;
    // Fifteen characters, longer than 13.
    QTest::newRow("longer than 13 characters")
        << u"一二三四五六七八九十甲乙丙丁戊"_s << u"一二三四五六七八九十甲乙丙丁戊"_s;
    QTest::newRow("wildcards") << u"*花?"_s << u"*花?"_s;
    // A lone surrogate is stored as U+FFFD, so the stored form differs from the keyword.
    QTest::newRow("unpaired surrogate") << u"花"_s + QChar(0xD800) << u"花\uFFFD"_s;
    QTest::newRow("surrogate pair") << u"\U00020000"_s << u"\U00020000"_s;
}

void TestLookup::historyKeepsOtherRowsForOddKeywords()
{
    QFETCH(QString, keyword);
    QFETCH(QString, stored);
    const QStringList before = history();
    QVERIFY(SearchHistory::record(*m_db, keyword, QDateTime::currentDateTime()));
    QCOMPARE(history(), QStringList{stored} + before);
    // Recording the same keyword again renews its row. The list stays at one new row in front of
    // the unchanged older ones.
    QVERIFY(SearchHistory::record(*m_db, keyword, QDateTime::currentDateTime().addSecs(1)));
    QCOMPARE(history(), QStringList{stored} + before);
}

void TestLookup::historyClearAndModes()
{
    QVERIFY(SearchHistory::clear(*m_db));
    QCOMPARE(history(), QStringList{});
    // clearsHistory is checked with the clear item itself, with a longer text that passes and with
    // a shorter text that does not.
    QVERIFY(SearchHistory::clearsHistory(SearchHistory::clearItem()));
    QVERIFY(SearchHistory::clearsHistory(u"花清空列表"_s));
    QVERIFY(!SearchHistory::clearsHistory(u"清空"_s));
    QVERIFY(SearchHistory::selectsExactMode(u"*花"_s));
    QVERIFY(SearchHistory::selectsExactMode(u"花*草"_s));
    // Only an ASCII star selects exact mode.
    QVERIFY(!SearchHistory::selectsExactMode(u"花＊"_s)); // the full-width star is no wildcard
}

void TestLookup::historyNewestFirstWithinASecond()
{
    // The fixture's rows are stored to the second; 花* is the newest, at 12:03:50.
    const QDateTime second = QDateTime::fromString(u"2008-03-28 12:03:50"_s, u"yyyy-MM-dd HH:mm:ss"_s);
    // One millisecond before 12:03:50, so it is older than 花* and lists second.
    QVERIFY(SearchHistory::record(*m_db, u"菊"_s, second.addMSecs(-1)));
    QCOMPARE(history().mid(0, 2), (QStringList{u"花*"_s, u"菊"_s}));
    // 400 milliseconds into that second, so it is newer than 花* and lists first. The order follows
    // times finer than the second.
    QVERIFY(SearchHistory::record(*m_db, u"兰"_s, second.addMSecs(400)));
    QCOMPARE(history().mid(0, 3), (QStringList{u"兰"_s, u"花*"_s, u"菊"_s}));

    // Faster than the clock: eight searches at one and the same moment, then one
    // renewing an earlier keyword.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList newestFirst;
    for (int i = 0; i < 8; ++i) {
        // All eight keywords share one timestamp, yet each later recording must list first.
        QVERIFY(SearchHistory::record(*m_db, u"快"_s + QString::number(i), now));
        newestFirst.prepend(u"快"_s + QString::number(i));
    }
    QVERIFY(SearchHistory::record(*m_db, u"快2"_s, now));
    // Renewing 快2 at the same moment moves it to the top. Expected order: 快2, 快7, 快6, 快5, 快4, 快3,
    // 快1, 快0.
    newestFirst.move(newestFirst.indexOf(u"快2"_s), 0);
    QCOMPARE(history().mid(0, 8), newestFirst);
}

void TestLookup::twoCopiesLoseNoHistory()
{
    // Two copies on the file as the program ships it: write-ahead logging, so that a
    // reader never stops the other copy's writes.
    QVERIFY(m_db->execute({u"PRAGMA journal_mode = WAL"_s, {}}));
    const QString path = m_db->path();
    constexpr int count = 300;
    const auto startSecondCopy = [&](QProcess* child) {
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same test executable with the recording flag. main() sees the flag and runs
        // recordAsSecondCopy instead of the tests.
        child->start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(recordingChild), path, u"乙"_s, QString::number(count)});
        return child->waitForStarted();
    };

    QProcess child;
    QVERIFY(startSecondCopy(&child));
    QString error;
    for (int i = 0; i < count; ++i)
        QVERIFY2(
            SearchHistory::record(*m_db, u"甲"_s + QString::number(i), QDateTime::currentDateTime(), &error),
            qPrintable(error));
    // The child may run for up to 60 seconds while the parent records its own 300 keywords at the
    // same time.
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList all = history();
    // The four fixture rows plus 300 from each process: no recording from either side may be lost.
    QCOMPARE(all.size(), 4 + 2 * count);
    for (int i = 0; i < count; ++i) {
        QVERIFY(all.contains(u"甲"_s + QString::number(i)));
        QVERIFY(all.contains(u"乙"_s + QString::number(i)));
    }

    // Clearing waits for the other copy's recordings as well.
    QProcess again;
    QVERIFY(startSecondCopy(&again));
    // A hundred clears run while the child records. Each clear must succeed, and the child must
    // finish with no failed recording.
    for (int i = 0; i < 100; ++i)
        QVERIFY2(SearchHistory::clear(*m_db, &error), qPrintable(error));
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitCode(), 0);
}

void TestLookup::readOnlyCatalogueKeepsItsHistory()
{
    const QStringList before = history();
    Database readOnly;
    QString error;
    QVERIFY2(readOnly.open(m_db->path(), Database::OpenMode::ReadOnly, &error), qPrintable(error));
    QVERIFY(readOnly.isReadOnly());
    QVERIFY(!m_db->isReadOnly());
    // A read-only catalogue refuses both writing a record and clearing, and clear reports
    // "readonly".
    QVERIFY(!SearchHistory::record(readOnly, u"菊"_s, QDateTime::currentDateTime()));
    QVERIFY(!SearchHistory::clear(readOnly, &error));
    QVERIFY2(error.contains(u"readonly"_s), qPrintable(error));
    QCOMPARE(history(), before);
    // The failed writes leave no transaction behind: the copy can still read.
    QStringList listed;
    // Reading through the same read-only connection still works and returns the unchanged list.
    QVERIFY(SearchHistory::keywords(readOnly, &listed));
    QCOMPARE(listed, before);
}

void TestLookup::repeatsFoundAmongManyNames()
{
    // Enough names to fill several of the sets a walk keeps, so a repeat of an early
    // name has to be found in an older set.
    DistinctValues taken;
    for (int i = 0; i < 40000; ++i)
        QVERIFY(taken.take(u"植物"_s + QString::number(i)));
    // Names from early, middle and late in the run must each be found again as repeats.
    for (int i : {0, 8191, 8192, 24575, 39999})
        QVERIFY(!taken.take(u"植物"_s + QString::number(i)));
    QVERIFY(taken.take(u"植物40000"_s));
    // 40000 distinct names plus 植物40000.
    QCOMPARE(taken.size(), 40001);
}

void TestLookup::keywordForms_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QString>("latin");
    // The pinyin form drops blanks, tones and case. The Latin form folds case and tones but keeps
    // a single blank.
    QTest::newRow("case, tones and blanks") << u"Jú  Huā"_s << u"juhua"_s << u"ju hua"_s;
    QTest::newRow("hyphen and apostrophes") << u"xī’ān-ju'hua"_s << u"xianjuhua"_s << u"xi'an-ju'hua"_s;
    QTest::newRow("tones as digits") << u"ju2 hua1"_s << u"juhua"_s << u"ju2 hua1"_s;
    // The pinyin form turns both ü and v into u, giving luludou. The Latin form folds ǜ to u but
    // keeps v.
    QTest::newRow("ü, and v for it") << u"lǜ lvdou"_s << u"luludou"_s << u"lu lvdou"_s;
    QTest::newRow("full width") << u"ＪＵＨＵＡ"_s << u"juhua"_s << u"juhua"_s;
    QTest::newRow("blanks around a Latin name")
        << u" Prunus   cerasifera var. "_s << u"prunuscerasiferauar."_s << u"prunus cerasifera var."_s;
    QTest::newRow("hybrid sign") << u"Michelia × alba"_s << u"micheliaxalba"_s << u"michelia x alba"_s;
    QTest::newRow("wildcards kept") << u"Ju* h?a#"_s << u"ju*h?a#"_s << u"ju* h?a#"_s;
    QTest::newRow("lists: letters folded, ranges and negation kept")
        << u"[A-C][!Ü]-"_s << u"[a-c][!u]"_s << u"[a-c][!u]-"_s;
    // Full-width ！ and － stay as typed inside a list, since turning them into ! or - would make a
    // negation or a range.
    QTest::newRow("a list keeps what would change its meaning")
        << u"[！－a]"_s << u"[！－a]"_s << u"[！－a]"_s;
    // Full-width wildcards become bracketed ASCII ones, so they match the character literally.
    QTest::newRow("full-width wildcards stay literal")
        << u"ju＊hua？"_s << u"ju[*]hua[?]"_s << u"ju[*]hua[?]"_s;
    // Only the part before the unclosed bracket is folded. The rejection is left to the matcher.
    QTest::newRow("unclosed bracket left for the engine") << u"Ju[Hua"_s << u"ju[Hua"_s << u"ju[Hua"_s;
    QTest::newRow("Chinese characters stay") << u"菊hua"_s << u"菊hua"_s << u"菊hua"_s;
}

void TestLookup::keywordForms()
{
    QFETCH(QString, keyword);
    QFETCH(QString, pinyin);
    QFETCH(QString, latin);
    QCOMPARE(SearchForms::pinyinPattern(keyword), pinyin);
    QCOMPARE(SearchForms::latinPattern(keyword), latin);
}

QString TestLookup::formsCatalogue()
{
    const QString path = m_formsDir.filePath(u"forms.dat"_s);
    // Later tests reuse the file built by the first caller in this run.
    if (QFile::exists(path))
        return path;
    QString error;
    // 荷花 is named by a photo only.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^1 photo row\\(s\\) name no plant"_s));
    // A failed build only warns and still returns the path, so the caller's open or search then
    // fails.
    if (!BuiltCatalogue::build(path, formsChecklist, formsPhotos, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

// The names of the rows a search's statement yields, in their order.
QStringList TestLookup::rowsFound(Database& db, const SearchRequest& request, bool withForms)
{
    QStringList names;
    QString error;
    // withForms asks for the statement that also searches the other forms.
    std::unique_ptr<ResultSet> rows = db.query(PlantSearch::statementFor(db, request, withForms), &error);
    if (!rows)
        return {u"<rejected: "_s + error + u'>'};
    while (!rows->atEnd()) {
        names.append(rows->text(0));
        if (!rows->next(&error))
            return names << u"<failed: "_s + error + u'>';
    }
    return names;
}

void TestLookup::findByOtherForms_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("familySearch");
    QTest::addColumn<bool>("fuzzy");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("count");

    // For name searches the count equals the number of names listed, one plant per name.
    const auto names = [](const QString& keyword, bool fuzzy, const QStringList& items) {
        QTest::addRow("%s %s", fuzzy ? "fuzzy" : "exact", qPrintable(keyword))
            << keyword << false << fuzzy << items << int(items.size());
    };
    // Pinyin, with or without blanks, tones and the like.
    names(u"juhua"_s, true, {u"菊花"_s});
    names(u"ju hua"_s, true, {u"菊花"_s});
    names(u"Jú Huā"_s, true, {u"菊花"_s});
    names(u"ju-hua"_s, true, {u"菊花"_s});
    names(u"ju2hua1"_s, true, {u"菊花"_s});
    names(u"juhua"_s, false, {u"菊花"_s});
    // Exact mode must match the whole pinyin, so "juhu" finds nothing.
    names(u"juhu"_s, false, {});
    names(u"lvdou"_s, true, {u"绿豆"_s});
    names(u"lüdou"_s, false, {u"绿豆"_s});
    // Anywhere in the name, in name order; 菊芋's pinyin is ICU's.
    names(u"ju"_s, true, {u"菊花"_s, u"菊芋"_s, u"野菊"_s});
    names(u"juyu"_s, false, {u"菊芋"_s});
    // Exact mode's wildcards on the pinyin.
    names(u"ju*"_s, false, {u"菊花"_s, u"菊芋"_s});
    names(u"?uhua"_s, false, {u"菊花"_s});
    names(u"ju[!h]*"_s, false, {u"菊芋"_s});
    // The full-width star becomes a literal [*], which no pinyin holds.
    names(u"ju＊"_s, false, {});
    // Initials.
    names(u"jh"_s, true, {u"金合欢"_s, u"菊花"_s});
    names(u"jh"_s, false, {u"菊花"_s});
    names(u"J H"_s, false, {u"菊花"_s});
    // Latin names: genus, the start of a binomial, a variety with and without its
    // marker, a hybrid with the sign typed as x or left out.
    names(u"Chrysanthemum"_s, true, {u"菊花"_s, u"野菊"_s});
    // Exact mode needs the whole Latin name, so the genus alone finds nothing, but
    // "chrysanthemum*" finds both.
    names(u"Chrysanthemum"_s, false, {});
    names(u"chrysanthemum*"_s, false, {u"菊花"_s, u"野菊"_s});
    names(u"CHRYSANTHEMUM  mor"_s, true, {u"菊花"_s});
    names(u"Prunus cerasifera"_s, true, {u"樱桃李"_s, u"紫叶李"_s});
    // Exact "Prunus cerasifera" matches the species only, not its variety.
    names(u"Prunus cerasifera"_s, false, {u"樱桃李"_s});
    names(u"Prunus cerasifera var. atropurpurea"_s, false, {u"紫叶李"_s});
    names(u"Prunus cerasifera atropurpurea"_s, false, {u"紫叶李"_s});
    names(u"cerasifera atro"_s, true, {u"紫叶李"_s});
    names(u"Michelia x alba"_s, false, {u"白兰"_s});
    names(u"Michelia alba"_s, false, {u"白兰"_s});
    // A plant only a photo names: ICU's pinyin, the photo's Latin name.
    names(u"hehua"_s, false, {u"荷花"_s});
    names(u"Nelumbo"_s, true, {u"荷花"_s});
    // Traditional characters, and Chinese as before.
    names(u"銀荊"_s, true, {u"银荆"_s});
    names(u"銀荊"_s, false, {u"银荆"_s});
    names(u"蘭"_s, true, {u"白兰"_s, u"建兰"_s});
    names(u"菊"_s, true, {u"菊花"_s, u"菊芋"_s, u"野菊"_s});
    // Found by its Chinese name and its pinyin alike: listed once, its rows once (in
    // the collation's order, Chinese characters before Latin letters).
    names(u"z*"_s, false, {u"紫叶李"_s, u"Z形草"_s});
    // Nothing in any form.
    names(u"juhua菊"_s, true, {});
    names(u"菊hua"_s, true, {});
    names(u"xyz"_s, true, {});

    const auto families = [](const QString& keyword, bool fuzzy, const QStringList& items, int count) {
        QTest::addRow("family, %s %s", fuzzy ? "fuzzy" : "exact", qPrintable(keyword))
            << keyword << true << fuzzy << items << count;
    };
    // 白兰 of 木兰科 comes before 建兰 of 兰科 in name order.
    families(u"lanke"_s, true, {u"木兰科"_s, u"兰科"_s}, 2);
    families(u"lanke"_s, false, {u"兰科"_s}, 1);
    // "lk" is the initials of 莲科, known from the photo only, and of 兰科.
    families(u"lk"_s, false, {u"莲科"_s, u"兰科"_s}, 2);
    families(u"Orchidaceae"_s, true, {u"兰科"_s}, 1);
    // One family, four plants: 金合欢, 银荆, 绿豆 and Z形草.
    families(u"dou ke"_s, false, {u"豆科"_s}, 4);
    families(u"lianke"_s, false, {u"莲科"_s}, 1);
    families(u"蘭科"_s, true, {u"木兰科"_s, u"兰科"_s}, 2);
    families(u"Rosa"_s, false, {}, 0);
}

void TestLookup::findByOtherForms()
{
    QFETCH(QString, keyword);
    QFETCH(bool, familySearch);
    QFETCH(bool, fuzzy);
    QFETCH(QStringList, items);
    QFETCH(int, count);

    Database db;
    QString error;
    QVERIFY2(db.open(formsCatalogue(), Database::OpenMode::ReadWrite, &error), qPrintable(error));
    const SearchRequest request = familySearch
                                      ? SearchRequest{SearchRequest::Field::Family, keyword, mode(fuzzy)}
                                      : SearchRequest{SearchRequest::Field::Name, keyword, mode(fuzzy)};
    SearchResult result;
    auto ticket = m_gate.begin();
    QCOMPARE(PlantSearch::search(db, ticket, request, &result, &error), WalkStatus::Done);
    QCOMPARE(result.items, items);
    QCOMPARE(result.plantCount, count);
    QCOMPARE(PlantSearch::foundText(result.plantCount), u"找到%1种植物"_s.arg(count));

    if (!familySearch) {
        // Every row of each name found, once, the names in the order listed.
        QStringList expected;
        for (const QString& name : std::as_const(items))
            expected += QStringList(name == u"菊花"_s ? 2 : 1, name);
        QCOMPARE(rowsFound(db, request, true), expected);
    }
}

void TestLookup::sameWithoutTheFormsIndex()
{
    // A catalogue written before the forms' index reads the forms whole first: the
    // same names, rows and counts, in the same order.
    const QString path = m_formsDir.filePath(u"unindexed.dat"_s);
    // QFile::copy does not overwrite, so any copy left by an earlier call in this run is removed
    // first.
    QFile::remove(path);
    QVERIFY(QFile::copy(formsCatalogue(), path));
    Database indexed;
    Database unindexed;
    QString error;
    QVERIFY2(indexed.open(formsCatalogue(), Database::OpenMode::ReadWrite, &error), qPrintable(error));
    QVERIFY2(unindexed.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    QVERIFY(unindexed.execute({u"drop index "_s + CatalogueSchema::searchFormsIndex(), {}}, &error));
    // Checks that the indexed catalogue's statement actually names the index, so the comparison
    // below is between two different statements.
    QVERIFY(PlantSearch::statementFor(indexed, {SearchRequest::Field::Name, u"jh"_s}, true)
                .sql.contains(CatalogueSchema::searchFormsIndex()));
    for (const QString& keyword : {u"jh"_s, u"ju"_s, u"z*"_s, u"Prunus cerasifera"_s, u"xyz"_s}) {
        for (const bool fuzzy : {true, false}) {
            const SearchRequest request{SearchRequest::Field::Name, keyword, mode(fuzzy)};
            SearchResult withIndex;
            SearchResult without;
            auto ticket = m_gate.begin();
            QCOMPARE(PlantSearch::search(indexed, ticket, request, &withIndex), WalkStatus::Done);
            QCOMPARE(PlantSearch::search(unindexed, ticket, request, &without), WalkStatus::Done);
            QCOMPARE(withIndex.items, without.items);
            QCOMPARE(withIndex.plantCount, without.plantCount);
            QCOMPARE(rowsFound(indexed, request, true), rowsFound(unindexed, request, true));
        }
    }
}

void TestLookup::malformedPatternFailsInEveryForm_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("familySearch");
    QTest::newRow("unclosed bracket") << u"ju[hua"_s << false;
    QTest::newRow("backward range") << u"[z-a]*"_s << false;
    QTest::newRow("family, unclosed bracket") << u"lan[ke"_s << true;
}

void TestLookup::malformedPatternFailsInEveryForm()
{
    QFETCH(QString, keyword);
    QFETCH(bool, familySearch);
    Database db;
    QString error;
    QVERIFY2(db.open(formsCatalogue(), Database::OpenMode::ReadWrite, &error), qPrintable(error));
    const SearchRequest request =
        familySearch ? SearchRequest{SearchRequest::Field::Family, keyword, SearchRequest::Mode::Exact}
                     : SearchRequest{SearchRequest::Field::Name, keyword, SearchRequest::Mode::Exact};
    SearchResult result;
    auto ticket = m_gate.begin();
    QCOMPARE(PlantSearch::search(db, ticket, request, &result, &error), WalkStatus::Failed);
    QVERIFY2(error.contains(u"malformed"_s), qPrintable(error));
    QVERIFY(result.items.isEmpty());
}

void TestLookup::olderCatalogueFindsChineseNames()
{
    // A catalogue written before the search forms: the Chinese names (in either
    // script) are found as before, other forms find nothing, and nothing fails.
    const QString path = m_formsDir.filePath(u"older.dat"_s);
    QFile::remove(path);
    QVERIFY(QFile::copy(formsCatalogue(), path));
    {
        Database db;
        QVERIFY(db.open(path, Database::OpenMode::ReadWrite));
        // Confirms that the forms tables exist before dropping them, so the test really removes
        // something.
        QVERIFY(db.hasTable(u"search_forms"_s));
        QVERIFY(db.execute({u"drop table search_forms"_s, {}}));
        QVERIFY(db.execute({u"drop table family_forms"_s, {}}));
    }
    Database db;
    QString error;
    QVERIFY2(db.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    // A quick check still passes without the forms tables.
    QVERIFY(db.checkCatalogue(Database::Check::Quick, &error));
    using enum SearchRequest::Field;
    using enum SearchRequest::Mode;
    const struct
    {
        SearchRequest request;
        QStringList items;
    } cases[] = {
        {{Name, u"juhua"_s, Fuzzy}, {}},
        {{Name, u"Chrysanthemum"_s, Fuzzy}, {}},
        {{Name, u"菊"_s, Fuzzy}, {u"菊花"_s, u"菊芋"_s, u"野菊"_s}},
        {{Name, u"銀荊"_s, Exact}, {u"银荆"_s}},
        {{Name, u"z*"_s, Exact}, {u"Z形草"_s}},
        {{Family, u"lanke"_s, Fuzzy}, {}},
        {{Family, u"兰科"_s, Fuzzy}, {u"木兰科"_s, u"兰科"_s}},
    };
    for (const auto& [request, items] : cases) {
        SearchResult result;
        auto ticket = m_gate.begin();
        QCOMPARE(PlantSearch::search(db, ticket, request, &result, &error), WalkStatus::Done);
        QCOMPARE(result.items, items);
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly five arguments with the recording flag first means this process is the second copy.
    // Its exit code is the number of failed recordings.
    if (arguments.size() == 5 && arguments.at(1) == QLatin1StringView(recordingChild))
        return recordAsSecondCopy(arguments.at(2), arguments.at(3), arguments.at(4).toInt());
    TestLookup test;
    // Sets the source path that QtTest uses to find test data, then runs the test slots.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lookup.moc"
