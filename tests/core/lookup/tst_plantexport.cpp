// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Which plants have photos, what is read of a listed plant, and the bytes of the
// exported CSV file and of its note on the sources, on small real catalogues.
#include "core/catalogue/Database.h"
#include "core/lookup/PhotoCounts.h"
#include "core/lookup/PlantExport.h"
#include "support/BuiltCatalogue.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A checklist row with the columns the export reads.
QStringList plant(const QString& name, const QString& latin, const QString& family,
                  const QString& familyLatin)
{
    // Fifteen columns for BuiltCatalogue::tsv under checklistHeader(): the name, Latin name,
    // family and family Latin name in their places, the Latin name's first word (e.g.
    // "Chrysanthemum" from "Chrysanthemum morifolium") in the eighth, and every other column null.
    return {QString(), name,        QString(), latin,
            family,    familyLatin, QString(), latin.section(u' ', 0, 0),
            QString(), QString(),   QString(), QString(),
            QString(), QString(),   QString()};
}

// Nine columns for the photos header plus the "source" column that initTestCase appends; each row
// gets the same fixed link and "PD".
QStringList photo(const QString& name, const QString& family, const QString& path, const QString& latin,
                  const QString& source)
{
    return {name, family, QString(), path, u"https://example.org/"_s, u"PD"_s, QString(), latin, source};
}

// 野百合 names two plants, the first one without photos; two names differ in the width
// of a character alone, which the catalogue's collation ignores; 荷花 is known from
// its photo only. Photos come from two sources, one of them given twice.
const QList<QStringList> checklist = {
    plant(u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s, u"Asteraceae"_s),
    plant(u"野菊"_s, u"Chrysanthemum indicum"_s, u"菊科"_s, u"Asteraceae"_s),
    plant(u"野百合"_s, u"Lilium brownii"_s, u"百合科"_s, u"Liliaceae"_s),
    plant(u"野百合"_s, u"Crotalaria sessiliflora"_s, u"豆科"_s, u"Fabaceae"_s),
    plant(u"[山/弄]岗马蓝"_s, u"Strobilanthes latiuscula"_s, u"爵床科"_s, u"Acanthaceae"_s),
    plant(u"[山／弄]岗马蓝"_s, u"Strobilanthes wallichii"_s, u"爵床科"_s, u"Acanthaceae"_s),
};

// Three rows leave the source null and two give iNaturalist. photoSources later expects exactly
// Wikimedia Commons and iNaturalist, each once. The 荷花 row is the one photo row that names no
// checklist plant.
const QList<QStringList> photos = {
    photo(u"菊花"_s, u"菊科"_s, u"a/1.jpg"_s, u"Chrysanthemum morifolium"_s, QString()),
    photo(u"菊花"_s, u"菊科"_s, u"a/2.jpg"_s, u"Chrysanthemum morifolium"_s, u"iNaturalist"_s),
    photo(u"野百合"_s, u"豆科"_s, u"a/3.jpg"_s, u"Crotalaria sessiliflora"_s, u"iNaturalist"_s),
    photo(u"荷花"_s, u"莲科"_s, u"a/4.jpg"_s, u"Nelumbo nucifera"_s, QString()),
    photo(u"[山/弄]岗马蓝"_s, u"爵床科"_s, u"a/5.jpg"_s, u"Strobilanthes latiuscula"_s, QString()),
};

// The UTF-8 byte order mark at the start of every exported CSV and source note that these tests
// check.
const QByteArray bom = "\xEF\xBB\xBF";
// Every CSV line, the header included, ends in CRLF.
const QByteArray headerLine = "中文名,学名,科名,科拉丁名,照片数\r\n";

} // namespace

// Lets PlantRecord be a QTest data column in readRecord_data.
Q_DECLARE_METATYPE(PlantRecord)

// What a failed comparison prints.
char* toString(const PlantRecord& record)
{
    // QCOMPARE on two PlantRecords prints each one through this overload, with its fields joined
    // by " | ".
    const QString text = QStringList{record.name, record.latin, record.family, record.familyLatin,
                                     QString::number(record.photos)}
                             .join(u" | "_s);
    // QTest frees the returned string with delete[], so it must be a fresh copy such as qstrdup
    // makes.
    return qstrdup(text.toUtf8().constData());
}

// Every test shares the one catalogue that initTestCase builds. Tests that need other data create
// their own files in the same temporary folder.
class TestPlantExport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void csv_data();
    void csv();
    void readRecord_data();
    void readRecord();
    void photoSources();
    void photoCountsFollowTheCatalogue();
    void recordWithoutTheChecklist();
    void sourceNotePath_data();
    void sourceNotePath();
    void sourceNote();
    void write();
    void writeIntoAMissingFolderFails();

private:
    // Holds built.dat, its three source files and the files of later tests; all of them go when
    // the object does.
    QTemporaryDir m_dir;
    // Open read-write on built.dat from initTestCase onward; readRecord and photoSources read
    // through it.
    Database m_built;
};

// Must finish before any test touches m_built: it writes the checklist, photo and history sources
// beside built.dat and builds the catalogue from them.
void TestPlantExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(u"built.dat"_s);
    const CatalogueSources sources{
        path + u".checklist.tsv"_s, path + u".photos.tsv"_s, path + u".history.tsv"_s, {}};
    QVERIFY(writeFile(sources.checklistPath,
                      BuiltCatalogue::tsv(BuiltCatalogue::checklistHeader(), checklist).toUtf8()));
    QVERIFY(writeFile(sources.photosPath,
                      BuiltCatalogue::tsv(BuiltCatalogue::photosHeader() + u"\tsource"_s, photos).toUtf8()));
    // The history source is only its header line.
    QVERIFY(writeFile(sources.historyPath, "关键字\t时间\n"));
    // Set before the build: QTest fails the test if this warning never appears, and keeps it out
    // of the log when it does.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^1 photo row\\(s\\) name no plant"_s));
    QString error;
    QVERIFY2(buildCatalogue(sources, path, nullptr, &error), qPrintable(error));
    QVERIFY2(m_built.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
}

void TestPlantExport::csv_data()
{
    QTest::addColumn<QList<PlantRecord>>("records");
    QTest::addColumn<QByteArray>("bytes");

    // With nothing listed, the file is still the BOM and the header line.
    QTest::newRow("nothing listed") << QList<PlantRecord>{} << bom + headerLine;
    // A null Latin name becomes an empty field, so two commas stand side by side.
    QTest::newRow("plain, and an empty Latin name")
        << QList<PlantRecord>{{u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s, u"Asteraceae"_s, 2},
                              {u"荷花"_s, QString(), u"莲科"_s, QString(), 0}}
        << bom + headerLine + "菊花,Chrysanthemum morifolium,菊科,Asteraceae,2\r\n荷花,,莲科,,0\r\n";
    // A comma inside a field puts quotes around the whole field.
    QTest::newRow("comma") << QList<PlantRecord>{{u"月季"_s, u"Rosa chinensis, cult."_s, u"蔷薇科"_s,
                                                  u"Rosaceae"_s, 10}}
                           << bom + headerLine + "月季,\"Rosa chinensis, cult.\",蔷薇科,Rosaceae,10\r\n";
    // Each quote is doubled inside a quoted field: "和平"月季 becomes """和平""月季", and a lone " becomes
    // """".
    QTest::newRow("double quotes doubled")
        << QList<PlantRecord>{{u"\"和平\"月季"_s, u"Rosa 'Peace'"_s, u"蔷薇科"_s, u"\""_s, 1}}
        << bom + headerLine + "\"\"\"和平\"\"月季\",Rosa 'Peace',蔷薇科,\"\"\"\",1\r\n";
    // Fields holding \n, \r\n or \r are quoted with the break kept as it is. Leading and trailing
    // spaces are neither quoted nor trimmed.
    QTest::newRow("line breaks kept inside quotes")
        << QList<PlantRecord>{{u"甲\n乙"_s, u"a\r\nb"_s, u"c\rd"_s, u" e "_s, 0}}
        << bom + headerLine + "\"甲\n乙\",\"a\r\nb\",\"c\rd\", e ,0\r\n";
}

void TestPlantExport::csv()
{
    QFETCH(QList<PlantRecord>, records);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PlantExport::csv(records), bytes);
}

void TestPlantExport::readRecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PlantRecord>("record");

    // 菊花 has two photo rows, so it counts 2.
    QTest::newRow("with photos") << u"菊花"_s
                                 << PlantRecord{u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s,
                                                u"Asteraceae"_s, 2};
    // A checklist plant with no photo row still reads, with a count of 0.
    QTest::newRow("without photos") << u"野菊"_s
                                    << PlantRecord{u"野菊"_s, u"Chrysanthemum indicum"_s, u"菊科"_s,
                                                   u"Asteraceae"_s, 0};
    // The checklist's first row; the photos are the name's, whichever plant they show.
    QTest::newRow("a name of two plants")
        << u"野百合"_s << PlantRecord{u"野百合"_s, u"Lilium brownii"_s, u"百合科"_s, u"Liliaceae"_s, 1};
    // Although the collation ignores character width, each of the two names reads its own
    // checklist row. Only the half-width name has the a/5.jpg photo.
    QTest::newRow("half-width slash")
        << u"[山/弄]岗马蓝"_s
        << PlantRecord{u"[山/弄]岗马蓝"_s, u"Strobilanthes latiuscula"_s, u"爵床科"_s, u"Acanthaceae"_s, 1};
    QTest::newRow("full-width slash")
        << u"[山／弄]岗马蓝"_s
        << PlantRecord{u"[山／弄]岗马蓝"_s, u"Strobilanthes wallichii"_s, u"爵床科"_s, u"Acanthaceae"_s, 0};
    // Known only from its photo row: the Latin name comes from that row, and there is no family
    // Latin name.
    QTest::newRow("known from a photo only")
        << u"荷花"_s << PlantRecord{u"荷花"_s, u"Nelumbo nucifera"_s, u"莲科"_s, QString(), 1};
    // An unknown name still reads successfully, carrying just the name and 0 photos.
    QTest::newRow("not in the catalogue") << u"无此植物"_s << PlantRecord{u"无此植物"_s, {}, {}, {}, 0};
}

void TestPlantExport::readRecord()
{
    QFETCH(QString, name);
    QFETCH(PlantRecord, record);
    // readRecord takes its photo number from these counts, so they are refreshed from m_built
    // first.
    PhotoCounts counts;
    QString error;
    QVERIFY2(counts.refresh(m_built, &error), qPrintable(error));
    PlantRecord read;
    QVERIFY2(PlantExport::readRecord(m_built, name, counts, &read, &error), qPrintable(error));
    QCOMPARE(read, record);

    // A list reads the same, in its order.
    QList<PlantRecord> records;
    // One record comes back per name, in the order given, repeats included.
    QVERIFY2(PlantExport::readRecords(m_built, {u"野菊"_s, name, u"野菊"_s}, counts, &records, &error),
             qPrintable(error));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(1), record);
    QCOMPARE(records.at(2), records.at(0));
}

void TestPlantExport::photoSources()
{
    QStringList sources;
    QString error;
    QVERIFY2(PlantExport::photoSources(m_built, &sources, &error), qPrintable(error));
    // Each source appears once, although iNaturalist is given on two photo rows.
    QCOMPARE(sources, (QStringList{u"Wikimedia Commons"_s, u"iNaturalist"_s}));
}

void TestPlantExport::photoCountsFollowTheCatalogue()
{
    // A path of characters the collation ignores is a path all the same.
    const QList<ListRow> rows = {
        {u"兰"_s, u"兰科"_s, u"花"_s, u"a/1.jpg"_s},
        {u"兰"_s, u"兰科"_s, u"叶"_s, u"a/2.jpg"_s},
        {u"白兰"_s, u"木兰科"_s, u"暂无照片"_s, u""_s},
        {u"紫玉兰"_s, u"木兰科"_s, u""_s, u"\u200B"_s},
    };
    const QString path = m_dir.filePath(u"counts.dat"_s);
    Database db;
    QString error;
    QVERIFY2(createTestCatalogue(path, rows, &db, &error), qPrintable(error));
    PhotoCounts counts;
    QVERIFY2(counts.refresh(db, &error), qPrintable(error));
    // 兰 and 紫玉兰 have photos. The count is per name, while count() is per row: 兰's two rows give 2.
    QCOMPARE(counts.plantCount(), 2);
    QCOMPARE(counts.count(u"兰"_s), 2);
    QVERIFY(!counts.hasPhotos(u"白兰"_s));
    QCOMPARE(counts.count(u"白兰"_s), 0);
    // The zero-width path counts as a photo even though the collation ignores it.
    QVERIFY(counts.hasPhotos(u"紫玉兰"_s));
    QVERIFY(!counts.hasPhotos(u"兰花兰"_s)); // begins and ends as 兰 does
    // A null name has no photos.
    QVERIFY(!counts.hasPhotos(QString()));

    // Another program adds a photo and takes one away: the next refresh sees both.
    {
        // Scoped, so this connection is closed before counts.refresh runs again.
        Database other;
        QVERIFY2(other.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
        QVERIFY(other.execute(
            {u"insert into list values (?, ?, ?, ?)"_s, {u"白兰"_s, u"木兰科"_s, u""_s, u"b/1.jpg"_s}},
            &error));
        QVERIFY(other.execute({u"delete from list where URL = ?"_s, {u"a/2.jpg"_s}}, &error));
    }
    // The refresh rereads everything: 白兰 gains the b/1.jpg row and 兰 drops from 2 to 1.
    QVERIFY2(counts.refresh(db, &error), qPrintable(error));
    QCOMPARE(counts.count(u"白兰"_s), 1);
    QCOMPARE(counts.count(u"兰"_s), 1);

    // Another catalogue file, in the same connection object.
    QVERIFY2(db.open(m_dir.filePath(u"built.dat"_s), Database::OpenMode::ReadWrite, &error),
             qPrintable(error));
    QVERIFY2(counts.refresh(db, &error), qPrintable(error));
    QCOMPARE(counts.count(u"菊花"_s), 2);
    QVERIFY(!counts.hasPhotos(u"兰"_s));
}

void TestPlantExport::recordWithoutTheChecklist()
{
    // A catalogue whose checklist table is empty, or missing as in older files: the
    // family comes from the plant's first row of `list`.
    const QString path = m_dir.filePath(u"nochecklist.dat"_s);
    Database db;
    QString error;
    QVERIFY2(createTestCatalogue(path,
                                 {{u"野百合"_s, u"百合科"_s, u""_s, u"a/1.jpg"_s},
                                  {u"野百合"_s, u"豆科"_s, u""_s, u"a/2.jpg"_s}},
                                 &db, &error),
             qPrintable(error));
    PhotoCounts counts;
    QVERIFY2(counts.refresh(db, &error), qPrintable(error));
    // No Latin names are available; the family comes from the first `list` row, and both rows
    // count as photos.
    const PlantRecord expected{u"野百合"_s, {}, u"百合科"_s, {}, 2};
    PlantRecord record;
    QVERIFY2(PlantExport::readRecord(db, u"野百合"_s, counts, &record, &error), qPrintable(error));
    QCOMPARE(record, expected);

    // Drops both tables to match files that predate them.
    QVERIFY(db.execute({u"drop table plant_names"_s, {}}, &error));
    QVERIFY(db.execute({u"drop table photo_sources"_s, {}}, &error));
    // The second read goes through a fresh connection opened after the drops. It reuses the counts
    // taken before them, so the record still shows 2.
    Database older;
    QVERIFY2(older.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    QVERIFY2(PlantExport::readRecord(older, u"野百合"_s, counts, &record, &error), qPrintable(error));
    QCOMPARE(record, expected);
    // Starts non-empty to show that photoSources replaces the list rather than appending to it.
    QStringList sources{u"stale"_s};
    QVERIFY2(PlantExport::photoSources(older, &sources, &error), qPrintable(error));
    QCOMPARE(sources, QStringList{});
}

void TestPlantExport::sourceNotePath_data()
{
    QTest::addColumn<QString>("csvPath");
    QTest::addColumn<QString>("notePath");
    // A ".csv" suffix is swapped for ".来源.txt".
    QTest::newRow("csv") << u"/home/u/植物列表.csv"_s << u"/home/u/植物列表.来源.txt"_s;
    // The suffix matches whatever its case.
    QTest::newRow("upper-case suffix") << u"/home/u/list.CSV"_s << u"/home/u/list.来源.txt"_s;
    // Any other suffix is kept and ".来源.txt" is added after it.
    QTest::newRow("another suffix") << u"/home/u/list.txt"_s << u"/home/u/list.txt.来源.txt"_s;
    // Dots in the folder name are not read as a suffix.
    QTest::newRow("dots in the folder") << u"/home/u.v/list"_s << u"/home/u.v/list.来源.txt"_s;
}

void TestPlantExport::sourceNotePath()
{
    QFETCH(QString, csvPath);
    QFETCH(QString, notePath);
    QCOMPARE(PlantExport::sourceNotePath(csvPath), notePath);
}

void TestPlantExport::sourceNote()
{
    const QByteArray bytes = PlantExport::sourceNote(u"菊.csv"_s, {u"A"_s, u"B"_s});
    // The note starts with the BOM, then the CSV's file name followed by 的数据来源 and CRLF.
    QVERIFY(bytes.startsWith(QByteArray(bom + "菊.csv 的数据来源\r\n")));
    const QString note = QString::fromUtf8(bytes);
    QVERIFY(note.contains(u"《中国生物物种名录·植物卷》2023版"_s));
    QVERIFY(note.contains(u"DOI 10.12282/plantdata.1390"_s));
    // Sources are joined with 、.
    QVERIFY(note.contains(u"照片来自 A、B，"_s));
    QVERIFY(note.endsWith(u"。\r\n"_s));
    // With no sources, the photo sentence is left out entirely.
    QVERIFY(!QString::fromUtf8(PlantExport::sourceNote(u"菊.csv"_s, {})).contains(u"照片来自"_s));
}

void TestPlantExport::write()
{
    // Both files replace what was there.
    const QString csvPath = m_dir.filePath(u"植物列表.csv"_s);
    const QString notePath = m_dir.filePath(u"植物列表.来源.txt"_s);
    // The old files are longer than the new ones, so leftover bytes would show if the write did
    // not truncate them.
    QVERIFY(writeFile(csvPath, "older and longer than the new file"));
    QVERIFY(writeFile(notePath, "older"));
    const QList<PlantRecord> records{
        {u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s, u"Asteraceae"_s, 2}};
    QString error;
    QVERIFY2(PlantExport::write(csvPath, records, {u"Wikimedia Commons"_s}, &error), qPrintable(error));
    QCOMPARE(readAll(csvPath), PlantExport::csv(records));
    // The note sits at sourceNotePath(csvPath) and is headed with the CSV's file name only, not
    // its folder.
    QCOMPARE(readAll(notePath), PlantExport::sourceNote(u"植物列表.csv"_s, {u"Wikimedia Commons"_s}));
}

void TestPlantExport::writeIntoAMissingFolderFails()
{
    const QString csvPath = m_dir.filePath(u"missing/植物列表.csv"_s);
    QString error;
    // write does not create a missing parent folder, and it fails instead.
    QVERIFY(!PlantExport::write(csvPath, {}, {}, &error));
    // The error names the CSV path in native separators.
    QVERIFY2(error.contains(QDir::toNativeSeparators(csvPath)), qPrintable(error));
    // A failed write leaves no folder behind.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"missing"_s)));
}

// Runs under a QCoreApplication; none of these tests needs a GUI.
QTEST_GUILESS_MAIN(TestPlantExport)
#include "tst_plantexport.moc"
