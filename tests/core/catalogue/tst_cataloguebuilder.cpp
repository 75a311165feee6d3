// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/catalogue/CatalogueBuilder.h"
#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Collation.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/LookupGate.h"
#include "core/lookup/PlantSearch.h"
#include "support/BuiltCatalogue.h"
#include "support/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString checklistHeader =
    u"SP_ID\tspecies_c\tinfraspecies_c\tcanonical_name\tfamily_c\tfamily\tgenus_c\tgenus\tspecies_c_py\t"
    u"infraspecies_c_py\tfamily_c_py\tgenus_c_py\tphylum_c\tinfraspecies_marker\tauthor"_s;
const QString photosHeader =
    u"chinese_name\tfamily_c\tcaption\trelative_path\tbase_address\tlicence\tauthor\tlatin_name"_s;
const QString inatHeader =
    u"canonical_name\tspecies_c\tfamily_c\tphoto_id\tobservation_id\turl\tpage\tlicence\tauthor"_s;
const QString commons = u"https://upload.wikimedia.org/wikipedia/commons/"_s;
const QString commonsFile = u"https://commons.wikimedia.org/wiki/File:"_s;
const QString inat = u"https://inaturalist-open-data.example/photos/"_s;
const QString inatPage = u"https://www.inaturalist.org/photos/"_s;

QString tsv(const QString& header, const QList<QStringList>& rows)
{
    QString text = header % u'\n';
    for (const QStringList& row : rows)
        text += row.join(u'\t') % u'\n';
    return text;
}

// Nine checklist rows: a species, a variety known by its own name, a row without a
// Chinese name, a plant listed twice under one name and family (木兰, 鸭腱藤), and a
// name under two families (水蕨).
QString checklistText()
{
    return tsv(
        checklistHeader,
        {
            {u"1"_s, u"银荆"_s, u""_s, u"Acacia dealbata"_s, u"豆科"_s, u"Fabaceae"_s, u"金合欢属"_s,
             u"Acacia"_s, u"yín jīng"_s, u""_s, u"dòu kē"_s, u"jīn hé huān shǔ"_s, u"维管植物门"_s, u""_s,
             u"Link"_s},
            {u"2"_s, u"山荆子"_s, u"山荆子(原变种)"_s, u"Malus baccata var. baccata"_s, u"蔷薇科"_s,
             u"Rosaceae"_s, u"苹果属"_s, u"Malus"_s, u"shān jīng zǐ"_s, u"shān jīng zǐ (yuán biàn zhǒng)"_s,
             u"qiáng wēi kē"_s, u"píng guǒ shǔ"_s, u"维管植物门"_s, u"var."_s, u""_s},
            {u"3"_s, u""_s, u""_s, u"Cassia auriculata"_s, u"豆科"_s, u"Fabaceae"_s, u""_s, u"Cassia"_s,
             u""_s, u""_s, u"dòu kē"_s, u""_s, u"维管植物门"_s, u""_s, u"L."_s},
            {u"4"_s, u"木兰"_s, u""_s, u"Magnolia liliiflora"_s, u"木兰科"_s, u"Magnoliaceae"_s, u"木兰属"_s,
             u"Magnolia"_s, u"mù lán"_s, u""_s, u"mù lán kē"_s, u"mù lán shǔ"_s, u"维管植物门"_s, u""_s,
             u"Desr."_s},
            {u"5"_s, u"鸭腱藤"_s, u""_s, u"Entada pursaetha"_s, u"豆科"_s, u"Fabaceae"_s, u"榼藤属"_s,
             u"Entada"_s, u"yā jiàn téng"_s, u""_s, u"dòu kē"_s, u"kē téng shǔ"_s, u"维管植物门"_s, u""_s,
             u"DC."_s},
            {u"6"_s, u""_s, u"鸭腱藤"_s, u"Entada pursaetha subsp. pursaetha"_s, u"豆科"_s, u"Fabaceae"_s,
             u"榼藤属"_s, u"Entada"_s, u""_s, u"yā jiàn téng"_s, u"dòu kē"_s, u"kē téng shǔ"_s,
             u"维管植物门"_s, u"subsp."_s, u""_s},
            {u"7"_s, u"水蕨"_s, u""_s, u"Ceratopteris thalictroides"_s, u"凤尾蕨科"_s, u"Pteridaceae"_s,
             u"水蕨属"_s, u"Ceratopteris"_s, u"shuǐ jué"_s, u""_s, u"fèng wěi jué kē"_s, u"shuǐ jué shǔ"_s,
             u"维管植物门"_s, u""_s, u"(L.) Brongn."_s},
            {u"8"_s, u"水蕨"_s, u""_s, u"Ceratopteris pteridoides"_s, u"水蕨科"_s, u"Parkeriaceae"_s,
             u"水蕨属"_s, u"Ceratopteris"_s, u"shuǐ jué"_s, u""_s, u"shuǐ jué kē"_s, u"shuǐ jué shǔ"_s,
             u"维管植物门"_s, u""_s, u"(Hook.) Hieron."_s},
            {u"9"_s, u"木兰"_s, u""_s, u"Yulania liliiflora"_s, u"木兰科"_s, u"Magnoliaceae"_s, u"玉兰属"_s,
             u"Yulania"_s, u"mù lán"_s, u""_s, u"mù lán kē"_s, u"yù lán shǔ"_s, u"维管植物门"_s, u""_s,
             u"(Desr.) D. L. Fu"_s},
        });
}

// Photos of 木兰 and 银荆 interleaved, and one of a 木兰 the checklist files under
// another family; a file name percent-encoded, with blanks and a quote; and two rows
// whose address an earlier row has, once written out in full.
QString photosText()
{
    return tsv(photosHeader,
               {
                   {u"木兰"_s, u"木兰科"_s, u""_s, u"a/a1/Magnolia_1.jpg"_s, commons, u"CC BY 3.0"_s, u""_s,
                    u"Magnolia liliiflora"_s},
                   {u"银荆"_s, u"豆科"_s, u"花枝"_s, u"0/04/Acacia_1.jpg"_s, commons, u"PD"_s, u"unknown"_s,
                    u"Acacia dealbata"_s},
                   {u"木兰"_s, u"樟科"_s, u""_s, u"x/x9/Magnolia_elsewhere.jpg"_s, commons, u"PD"_s, u""_s,
                    u"Magnolia liliiflora"_s},
                   {u"木兰"_s, u"木兰科"_s, u""_s, u"b/b2/Magnolia_2.jpg"_s, commons, u"CC BY-SA 3.0"_s,
                    u"H. Zell"_s, u"Magnolia liliiflora"_s},
                   {u"银荆"_s, u"豆科"_s, u""_s, u"1/11/Acacia_2.jpg"_s, commons, u"CC BY 3.0"_s,
                    u"Unknown"_s, u"Acacia dealbata"_s},
                   {u"银荆"_s, u"豆科"_s, u""_s, u"2/22/Acacia bl%C3%BCht (Mimosa) d'or & 50%25.jpg"_s,
                    commons, u"CC BY 3.0"_s, u""_s, u"Acacia dealbata"_s},
                   {u"银荆"_s, u"豆科"_s, u"又一张"_s, u"0/04/Acacia_1.jpg"_s, commons, u"PD"_s, u""_s,
                    u"Acacia dealbata"_s},
                   {u"木兰"_s, u"木兰科"_s, u""_s, commons + u"b/b2/Magnolia_2.jpg"_s, u""_s, u"PD"_s, u""_s,
                    u"Magnolia liliiflora"_s},
               });
}

// iNaturalist's photos, named by Latin name: 银荆's comes after its Commons photos;
// the variety's (no species_c, as in the real file) and the second 木兰's take the
// checklist's names; 水蕨's Latin name picks its family, whatever the row's own
// columns say; the row of a checklist name without a Chinese name and one of a name
// the checklist lacks are left out, and so is an address given twice.
QString inatText()
{
    const auto row = [](const QString& latin, const QString& name, const QString& family, const QString& id,
                        const QString& licence, const QString& author) {
        return QStringList{latin,         name,    family, id, u""_s, inat + id + u"/medium.jpg"_s,
                           inatPage + id, licence, author};
    };
    return tsv(inatHeader,
               {
                   row(u"Acacia dealbata"_s, u"银荆"_s, u"豆科"_s, u"101"_s, u"CC BY"_s, u"Jay Pruett"_s),
                   row(u"Malus baccata var. baccata"_s, u""_s, u"蔷薇科"_s, u"102"_s, u"CC0"_s, u""_s),
                   row(u"Cassia auriculata"_s, u""_s, u"豆科"_s, u"103"_s, u"CC BY"_s, u"A"_s),
                   row(u"Nonexistent plantus"_s, u"无名"_s, u"无科"_s, u"104"_s, u"CC BY"_s, u"B"_s),
                   row(u"Ceratopteris pteridoides"_s, u"水蕨"_s, u"凤尾蕨科"_s, u"105"_s, u"CC BY"_s,
                       u"<Ann> & \"Bo\""_s),
                   row(u"Acacia dealbata"_s, u"银荆"_s, u"豆科"_s, u"101"_s, u"CC0"_s, u"again"_s),
                   row(u"Yulania liliiflora"_s, u"木兰"_s, u"木兰科"_s, u"106"_s, u"CC BY"_s, u"unknown"_s),
               });
}

QString historyText()
{
    return u"关键字\t时间\n花\t2008-03-28 12:00:37\n*花\t2008-03-28 12:03:37\n"_s;
}

// Every row of a statement, each value as text; NULL reads as "<NULL>" so that no
// comparison takes it for an empty text.
bool query(const QString& path, const QString& sql, QList<QStringList>* rows, QString* error)
{
    rows->clear();
    sqlite3* db = nullptr;
    const auto done = [&](bool ok) {
        if (!ok)
            *error = u"%1: %2"_s.arg(sql, db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"no memory"_s);
        sqlite3_close(db);
        return ok;
    };
    // Read-write although it only reads: the last connection to close folds the
    // write-ahead log back in and removes it, which a read-only one may not do.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return done(false);
    if (!registerCatalogueFunctions(db, error))
        return done(false);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        return done(false);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                row.append(u"<NULL>"_s);
            else
                row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        }
        rows->append(row);
    }
    sqlite3_finalize(stmt);
    return done(rc == SQLITE_DONE);
}

QStringList column(const QList<QStringList>& rows, int index)
{
    QStringList values;
    for (const QStringList& row : rows)
        values.append(row.at(index));
    return values;
}

} // namespace

class tst_CatalogueBuilder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listOrderAndPlaceholders();
    void plantNames();
    void photoSources();
    void searchForms();
    void pinyinMadeWhereMissing();
    void historyRowsAndTimes();
    void columnsInPositionOrder();
    void report();
    void withoutInatPhotos();
    void sameInputSameBytes();
    void badInput_data();
    void badInput();
    void realData();
    void realDataFinds_data();
    void realDataFinds();

private:
    // Rows of the fixture's catalogue, or of the one at `path`.
    QList<QStringList> rows(const QString& sql, const QString& path = {});
    CatalogueSources writeFixture(const QString& directory);

    QTemporaryDir m_dir;
    QString m_output;
    CatalogueBuildReport m_report;
    QString m_realOutput; // built by realData
};

CatalogueSources tst_CatalogueBuilder::writeFixture(const QString& directory)
{
    const CatalogueSources sources{directory + u"/checklist.tsv"_s, directory + u"/photos.tsv"_s,
                                   directory + u"/history.tsv"_s, directory + u"/inat.tsv"_s};
    if (!writeFile(sources.checklistPath, checklistText().toUtf8()) ||
        !writeFile(sources.photosPath, photosText().toUtf8()) ||
        !writeFile(sources.inatPhotosPath, inatText().toUtf8()) ||
        !writeFile(sources.historyPath, historyText().toUtf8()))
        qFatal("cannot write the fixture");
    return sources;
}

QList<QStringList> tst_CatalogueBuilder::rows(const QString& sql, const QString& path)
{
    QList<QStringList> result;
    QString error;
    if (!query(path.isEmpty() ? m_output : path, sql, &result, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return result;
}

void tst_CatalogueBuilder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const CatalogueSources sources = writeFixture(m_dir.path());
    m_output = m_dir.filePath(u"out/db.dat"_s);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^1 photo row\\(s\\) name no plant"_s));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^2 iNaturalist photo row\\(s\\) name no plant of the checklist "
                                            u"with a Chinese name \\(first at .*inat.tsv:4\\)"_s));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^3 photo row\\(s\\) have the address of an earlier row "
                                            u"\\(first at .*photos.tsv:8\\)"_s));
    QString error;
    QVERIFY2(buildCatalogue(sources, m_output, &m_report, &error), qPrintable(error));
}

void tst_CatalogueBuilder::listOrderAndPlaceholders()
{
    const QString none = CatalogueSchema::noPhotoCaption();
    // Checklist order; 银荆, 山荆子(原变种), 木兰 and the second 水蕨 hold all their
    // photos (Commons' then iNaturalist's, each in file order) in place of the
    // placeholder; the row without a name and the second 鸭腱藤 are gone; the photo of
    // a (name, family) the checklist lacks comes last. No address twice.
    const QList<QStringList> expected = {
        {u"银荆"_s, u"豆科"_s, u"花枝"_s, u"0/04/Acacia_1.jpg"_s},
        {u"银荆"_s, u"豆科"_s, u""_s, u"1/11/Acacia_2.jpg"_s},
        {u"银荆"_s, u"豆科"_s, u""_s, u"2/22/Acacia bl%C3%BCht (Mimosa) d'or & 50%25.jpg"_s},
        {u"银荆"_s, u"豆科"_s, u""_s, inat + u"101/medium.jpg"_s},
        {u"山荆子(原变种)"_s, u"蔷薇科"_s, u""_s, inat + u"102/medium.jpg"_s},
        {u"木兰"_s, u"木兰科"_s, u""_s, u"a/a1/Magnolia_1.jpg"_s},
        {u"木兰"_s, u"木兰科"_s, u""_s, u"b/b2/Magnolia_2.jpg"_s},
        {u"木兰"_s, u"木兰科"_s, u""_s, inat + u"106/medium.jpg"_s},
        {u"鸭腱藤"_s, u"豆科"_s, none, u""_s},
        {u"水蕨"_s, u"凤尾蕨科"_s, none, u""_s},
        {u"水蕨"_s, u"水蕨科"_s, u""_s, inat + u"105/medium.jpg"_s},
        {u"木兰"_s, u"樟科"_s, u""_s, u"x/x9/Magnolia_elsewhere.jpg"_s},
    };
    QCOMPARE(rows(u"SELECT * FROM list ORDER BY rowid"_s), expected);
}

void tst_CatalogueBuilder::plantNames()
{
    const QList<QStringList> plants = rows(u"SELECT * FROM plant_names ORDER BY rowid"_s);
    // One row per checklist row with a name, duplicates included.
    QCOMPARE(column(plants, 12),
             QStringList({u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}));
    // The variety: its own name and its own pinyin.
    QCOMPARE(plants.at(1),
             QStringList({u"山荆子(原变种)"_s, u"蔷薇科"_s, u"Malus baccata var. baccata"_s, u""_s,
                          u"Rosaceae"_s, u"苹果属"_s, u"Malus"_s, u"shān jīng zǐ (yuán biàn zhǒng)"_s,
                          u"qiáng wēi kē"_s, u"píng guǒ shǔ"_s, u"维管植物门"_s, u"var."_s, u"2"_s}));
    QCOMPARE(plants.at(0).at(7), u"yín jīng"_s);
    QCOMPARE(plants.at(4).at(0), u"鸭腱藤"_s);
    QCOMPARE(plants.at(4).at(7), u"yā jiàn téng"_s);
}

void tst_CatalogueBuilder::photoSources()
{
    // File order, Commons' first; "unknown" authors are left empty. A Commons file's
    // page has its name decoded, blanks as underscores, and encoded once again; an
    // iNaturalist photo's page is the one its row gives.
    const QString source = u"Wikimedia Commons"_s;
    const QList<QStringList> expected = {
        {u"a/a1/Magnolia_1.jpg"_s, commons, u"CC BY 3.0"_s, u""_s, source, u"Magnolia liliiflora"_s,
         commonsFile + u"Magnolia_1.jpg"_s},
        {u"0/04/Acacia_1.jpg"_s, commons, u"PD"_s, u""_s, source, u"Acacia dealbata"_s,
         commonsFile + u"Acacia_1.jpg"_s},
        {u"x/x9/Magnolia_elsewhere.jpg"_s, commons, u"PD"_s, u""_s, source, u"Magnolia liliiflora"_s,
         commonsFile + u"Magnolia_elsewhere.jpg"_s},
        {u"b/b2/Magnolia_2.jpg"_s, commons, u"CC BY-SA 3.0"_s, u"H. Zell"_s, source, u"Magnolia liliiflora"_s,
         commonsFile + u"Magnolia_2.jpg"_s},
        {u"1/11/Acacia_2.jpg"_s, commons, u"CC BY 3.0"_s, u""_s, source, u"Acacia dealbata"_s,
         commonsFile + u"Acacia_2.jpg"_s},
        {u"2/22/Acacia bl%C3%BCht (Mimosa) d'or & 50%25.jpg"_s, commons, u"CC BY 3.0"_s, u""_s, source,
         u"Acacia dealbata"_s, commonsFile + u"Acacia_bl%C3%BCht_(Mimosa)_d%27or_%26_50%25.jpg"_s},
        {inat + u"101/medium.jpg"_s, u""_s, u"CC BY"_s, u"Jay Pruett"_s, u"iNaturalist"_s,
         u"Acacia dealbata"_s, inatPage + u"101"_s},
        {inat + u"102/medium.jpg"_s, u""_s, u"CC0"_s, u""_s, u"iNaturalist"_s,
         u"Malus baccata var. baccata"_s, inatPage + u"102"_s},
        {inat + u"105/medium.jpg"_s, u""_s, u"CC BY"_s, u"<Ann> & \"Bo\""_s, u"iNaturalist"_s,
         u"Ceratopteris pteridoides"_s, inatPage + u"105"_s},
        {inat + u"106/medium.jpg"_s, u""_s, u"CC BY"_s, u""_s, u"iNaturalist"_s, u"Yulania liliiflora"_s,
         inatPage + u"106"_s},
    };
    QCOMPARE(rows(u"SELECT * FROM photo_sources ORDER BY rowid"_s), expected);
    QCOMPARE(column(rows(u"SELECT name FROM pragma_table_info('photo_sources') ORDER BY cid"_s), 0).last(),
             CatalogueSchema::sourcePageColumn());
}

namespace {

// A search finds the names of `list` through the forms: every name and family of
// `list` has its row there.
const QString namesWithoutForms =
    u"SELECT (SELECT count(*) FROM list WHERE 中文名 COLLATE BINARY NOT IN (SELECT 中文名 FROM "
    u"search_forms)), "
    u"(SELECT count(*) FROM list WHERE 科名 COLLATE BINARY NOT IN (SELECT 科名 FROM family_forms))"_s;

} // namespace

void tst_CatalogueBuilder::searchForms()
{
    // A row per plant_names row, and one for the plant only a photo names (木兰 of
    // 樟科: ICU's pinyin, the photo's Latin name). Pinyin without tones or blanks and
    // its initials; the Latin name in lower case, and without its marker where it has one.
    const QList<QStringList> plants = {
        {u"银荆"_s, u"豆科"_s, u"yinjing\nyj"_s, u"acacia dealbata"_s},
        {u"山荆子(原变种)"_s, u"蔷薇科"_s, u"shanjingziyuanbianzhong\nsjzybz"_s,
         u"malus baccata var. baccata\nmalus baccata baccata"_s},
        {u"木兰"_s, u"木兰科"_s, u"mulan\nml"_s, u"magnolia liliiflora"_s},
        {u"鸭腱藤"_s, u"豆科"_s, u"yajianteng\nyjt"_s, u"entada pursaetha"_s},
        {u"鸭腱藤"_s, u"豆科"_s, u"yajianteng\nyjt"_s,
         u"entada pursaetha subsp. pursaetha\nentada pursaetha pursaetha"_s},
        {u"水蕨"_s, u"凤尾蕨科"_s, u"shuijue\nsj"_s, u"ceratopteris thalictroides"_s},
        {u"水蕨"_s, u"水蕨科"_s, u"shuijue\nsj"_s, u"ceratopteris pteridoides"_s},
        {u"木兰"_s, u"木兰科"_s, u"mulan\nml"_s, u"yulania liliiflora"_s},
        {u"木兰"_s, u"樟科"_s, u"mulan\nml"_s, u"magnolia liliiflora"_s},
    };
    QCOMPARE(rows(u"SELECT * FROM search_forms ORDER BY rowid"_s), plants);
    QCOMPARE(rows(namesWithoutForms), QList<QStringList>({{u"0"_s, u"0"_s}}));
    const QList<QStringList> families = {
        {u"豆科"_s, u"douke\ndk"_s, u"fabaceae"_s},
        {u"蔷薇科"_s, u"qiangweike\nqwk"_s, u"rosaceae"_s},
        {u"木兰科"_s, u"mulanke\nmlk"_s, u"magnoliaceae"_s},
        {u"凤尾蕨科"_s, u"fengweijueke\nfwjk"_s, u"pteridaceae"_s},
        {u"水蕨科"_s, u"shuijueke\nsjk"_s, u"parkeriaceae"_s},
        {u"樟科"_s, u"zhangke\nzk"_s, u""_s},
    };
    QCOMPARE(rows(u"SELECT * FROM family_forms ORDER BY rowid"_s), families);
}

void tst_CatalogueBuilder::pinyinMadeWhereMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(u"db.dat"_s);
    // 银荆 has no pinyin at all; 长叶女贞 has the checklist's reading of 长 (cháng),
    // where ICU, one reading per character, would say zhǎng.
    QString error;
    QVERIFY2(
        BuiltCatalogue::build(output,
                              {{u""_s, u"银荆"_s, u""_s, u"Acacia dealbata"_s, u"豆科"_s, u"Fabaceae"_s,
                                u"金合欢属"_s, u"Acacia"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s},
                               {u""_s, u"长叶女贞"_s, u""_s, u"Ligustrum compactum"_s, u"木樨科"_s,
                                u"Oleaceae"_s, u"女贞属"_s, u"Ligustrum"_s, u"cháng yè nǚ zhēn"_s, u""_s,
                                u"mù xī kē"_s, u"nǚ zhēn shǔ"_s, u""_s, u""_s, u""_s}},
                              {}, &error),
        qPrintable(error));
    QCOMPARE(
        rows(u"SELECT name_pinyin, family_pinyin, genus_pinyin FROM plant_names ORDER BY rowid"_s, output),
        QList<QStringList>({{u"yín jīng"_s, u"dòu kē"_s, u"jīn hé huān shǔ"_s},
                            {u"cháng yè nǚ zhēn"_s, u"mù xī kē"_s, u"nǚ zhēn shǔ"_s}}));
    QCOMPARE(rows(u"SELECT pinyin_forms FROM search_forms ORDER BY rowid"_s, output),
             QList<QStringList>({{u"yinjing\nyj"_s}, {u"changyenuzhen\ncynz"_s}}));
    QCOMPARE(rows(u"SELECT pinyin_forms FROM family_forms ORDER BY rowid"_s, output),
             QList<QStringList>({{u"douke\ndk"_s}, {u"muxike\nmxk"_s}}));
}

void tst_CatalogueBuilder::historyRowsAndTimes()
{
    const QList<QStringList> expected = {
        {u"花"_s, u"2008-03-28 12:00:37"_s, u"text"_s},
        {u"*花"_s, u"2008-03-28 12:03:37"_s, u"text"_s},
    };
    QCOMPARE(rows(u"SELECT 关键字, 时间, typeof(时间) FROM 搜索历史 ORDER BY rowid"_s), expected);
}

void tst_CatalogueBuilder::columnsInPositionOrder()
{
    using namespace CatalogueSchema;
    QCOMPARE(column(rows(u"SELECT name FROM pragma_table_info('list') ORDER BY cid"_s), 0),
             QStringList({nameColumn(), familyColumn(), captionColumn(), pathColumn()}));
    QCOMPARE(column(rows(u"SELECT name FROM pragma_table_info('搜索历史') ORDER BY cid"_s), 0),
             QStringList({keywordColumn(), timeColumn()}));
    // Write-ahead logging is kept in the file, so every copy opens with it...
    QCOMPARE(rows(u"PRAGMA journal_mode"_s), QList<QStringList>({{u"wal"_s}}));
    // ...and its log is folded back in: nothing but the catalogue beside it once built.
    QCOMPARE(QDir(QFileInfo(m_output).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList({u"db.dat"_s}));
}

void tst_CatalogueBuilder::report()
{
    QCOMPARE(m_report.listRows, 12);
    QCOMPARE(m_report.photoRows, 10);
    QCOMPARE(m_report.plantNames, 5); // 银荆 山荆子(原变种) 木兰 鸭腱藤 水蕨
    QCOMPARE(m_report.families, 6);
    QCOMPARE(m_report.historyRows, 2);
    QCOMPARE(m_report.skippedPhotos, 2);   // Cassia auriculata, Nonexistent plantus
    QCOMPARE(m_report.duplicatePhotos, 3); // one of Commons', written two ways, and iNaturalist's 101
}

void tst_CatalogueBuilder::withoutInatPhotos()
{
    // The iNaturalist file is optional: without it the Commons photos alone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CatalogueSources sources = writeFixture(dir.path());
    sources.inatPhotosPath.clear();
    const QString output = dir.filePath(u"db.dat"_s);
    CatalogueBuildReport report;
    QString error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^1 photo row\\(s\\) name no plant"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^2 photo row\\(s\\) have the address"_s));
    QVERIFY2(buildCatalogue(sources, output, &report, &error), qPrintable(error));
    QCOMPARE(report.skippedPhotos, 0);
    QCOMPARE(rows(u"SELECT count(*), count(DISTINCT URL) FROM list WHERE URL <> ''"_s, output),
             QList<QStringList>({{u"6"_s, u"6"_s}}));
    QCOMPARE(rows(u"SELECT count(*) FROM photo_sources WHERE source <> 'Wikimedia Commons'"_s, output),
             QList<QStringList>({{u"0"_s}}));
}

void tst_CatalogueBuilder::sameInputSameBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CatalogueSources sources = writeFixture(dir.path());
    // Written over an older file: it is replaced.
    const QString second = dir.filePath(u"second.dat"_s);
    QVERIFY(writeFile(second, "an older catalogue"));
    QString error;
    for (int warning = 0; warning < 3; ++warning)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"photo row"_s));
    QVERIFY2(buildCatalogue(sources, second, nullptr, &error), qPrintable(error));
    QCOMPARE(readAll(second), readAll(m_output));
}

void tst_CatalogueBuilder::badInput_data()
{
    QTest::addColumn<QString>("file");       // which fixture file to replace
    QTest::addColumn<QByteArray>("content"); // null: the file is missing
    QTest::addColumn<QString>("expected");

    const QByteArray checklistLines = checklistText().toUtf8();
    const QByteArray photosLines = photosText().toUtf8();
    const QByteArray inatLines = inatText().toUtf8();
    const QByteArray goodRow = checklistLines.split('\n').at(1);

    QTest::newRow("checklist missing")
        << u"checklist.tsv"_s << QByteArray() << u"checklist.tsv: cannot read"_s;
    QTest::newRow("photos missing") << u"photos.tsv"_s << QByteArray() << u"photos.tsv: cannot read"_s;
    QTest::newRow("history missing") << u"history.tsv"_s << QByteArray() << u"history.tsv: cannot read"_s;
    QTest::newRow("iNaturalist photos missing")
        << u"inat.tsv"_s << QByteArray() << u"inat.tsv: cannot read"_s;
    QTest::newRow("empty checklist") << u"checklist.tsv"_s << QByteArray("")
                                     << u"checklist.tsv:1: empty file"_s;
    QTest::newRow("checklist without a column")
        << u"checklist.tsv"_s << QByteArray(checklistLines).replace("canonical_name\t", "")
        << u"checklist.tsv:1: missing column(s) canonical_name"_s;
    QTest::newRow("photos without two columns")
        << u"photos.tsv"_s << QByteArray(photosLines).replace("\tlicence\tauthor", "")
        << u"photos.tsv:1: missing column(s) licence, author"_s;
    QTest::newRow("history without its time")
        << u"history.tsv"_s << u"关键字\n花\n"_s.toUtf8() << u"history.tsv:1: missing column(s) 时间"_s;
    QTest::newRow("checklist row a field short")
        << u"checklist.tsv"_s << QByteArray(checklistLines + goodRow.left(goodRow.lastIndexOf('\t')) + '\n')
        << u"checklist.tsv:11: 14 fields where the header has 15"_s;
    QTest::newRow("photos row a field long")
        << u"photos.tsv"_s << QByteArray(photosLines).replace("H. Zell", "H. Zell\textra")
        << u"photos.tsv:5: 9 fields where the header has 8"_s;
    QTest::newRow("iNaturalist photos without their pages")
        << u"inat.tsv"_s << QByteArray(inatLines).replace("\tpage\t", "\tpages\t")
        << u"inat.tsv:1: missing column(s) page"_s;
    QTest::newRow("iNaturalist photo address not on the web")
        << u"inat.tsv"_s
        << QByteArray(inatLines).replace(QByteArray(inat.toUtf8() + "102/"), "file:///photos/102/")
        << u"inat.tsv:3: url \"file:///photos/102/medium.jpg\" is not an http or https address"_s;
    QTest::newRow("iNaturalist photo without its address")
        << u"inat.tsv"_s << QByteArray(inatLines).replace(QByteArray(inat.toUtf8() + "105/medium.jpg"), "")
        << u"inat.tsv:6: url \"\" is not an http or https address"_s;
    QTest::newRow("photo without its path")
        << u"photos.tsv"_s << QByteArray(photosLines).replace("0/04/Acacia_1.jpg", "")
        << u"photos.tsv:3: relative_path is empty"_s;
    QTest::newRow("history time without seconds")
        << u"history.tsv"_s << u"关键字\t时间\n花\t2008-03-28 12:00:37\n草\t2008-03-28 12:01\n"_s.toUtf8()
        << u"history.tsv:3: 时间 \"2008-03-28 12:01\""_s;
    QTest::newRow("history impossible date")
        << u"history.tsv"_s << u"关键字\t时间\n花\t2008-02-30 12:00:37\n"_s.toUtf8()
        << u"history.tsv:2: 时间 \"2008-02-30 12:00:37\""_s;
    QTest::newRow("checklist not UTF-8")
        << u"checklist.tsv"_s << QByteArray(checklistLines).replace("Link", "\xC4\xE3") // GBK
        << u"checklist.tsv:2: not valid UTF-8"_s;
}

void tst_CatalogueBuilder::badInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CatalogueSources sources = writeFixture(dir.path());
    const QString path = dir.filePath(file);
    if (content.isNull())
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeFile(path, content));
    const QString output = dir.filePath(u"db.dat"_s);
    QVERIFY(writeFile(output, "the catalogue of the last good build"));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    QString error;
    QVERIFY(!buildCatalogue(sources, output, nullptr, &error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    // The last good catalogue stays, with nothing left beside it.
    QCOMPARE(readAll(output), QByteArray("the catalogue of the last good build"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

void tst_CatalogueBuilder::realData()
{
    const QString data = QStringLiteral(VERDALIS_SOURCE_DIR) + u"/data/"_s;
    const CatalogueSources sources{data + u"checklist-2023.tsv"_s, data + u"commons-photos.tsv"_s,
                                   data + u"search-history.tsv"_s, data + u"inat-photos.tsv"_s};
    // Kept for realDataFinds.
    const QString output = m_dir.filePath(u"real.dat"_s);
    CatalogueBuildReport report;
    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(buildCatalogue(sources, output, &report, &error), qPrintable(error));
    const qint64 elapsed = timer.elapsed();

    const QStringList totals = rows(u"SELECT (SELECT count(*) FROM list), "
                                    u"(SELECT count(DISTINCT 中文名 COLLATE BINARY) FROM list), "
                                    u"(SELECT count(DISTINCT 科名 COLLATE BINARY) FROM list), "
                                    u"(SELECT count(*) FROM list WHERE URL <> ''), "
                                    u"(SELECT count(*) FROM photo_sources), "
                                    u"(SELECT count(*) FROM plant_names), "
                                    u"(SELECT count(*) FROM 搜索历史)"_s,
                                    output)
                                   .value(0);
    qInfo().noquote() << u"data/: %1 list rows, %2 names, %3 families, %4 photo rows (%5 sources), "
                         u"%6 plant_names rows, %7 history rows; %8 bytes in %9 ms"_s
                             .arg(totals.value(0), totals.value(1), totals.value(2), totals.value(3),
                                  totals.value(4), totals.value(5), totals.value(6))
                             .arg(QFileInfo(output).size())
                             .arg(elapsed);
    // The counts of data/ as it is kept in the repository: 46,209 checklist rows
    // with a name make 46,195 plants (14 are listed twice), 295 of which have their
    // photos in place of the single placeholder row: 981 from Commons (86 plants) and
    // 616 from iNaturalist (229 plants, 20 of them with Commons photos too). Every
    // iNaturalist row's Latin name gives a plant with a Chinese name, the 11 rows
    // without species_c included (varieties and subspecies, named by infraspecies_c).
    QCOMPARE(totals,
             QStringList({u"47497"_s, u"46195"_s, u"483"_s, u"1597"_s, u"1597"_s, u"46209"_s, u"8"_s}));
    QCOMPARE(report.listRows, 47497);
    QCOMPARE(report.photoRows, 1597);
    QCOMPARE(report.plantNames, 46195);
    QCOMPARE(report.families, 483);
    QCOMPARE(report.historyRows, 8);
    QCOMPARE(report.skippedPhotos, 0);
    QCOMPARE(report.duplicatePhotos, 0);
    QCOMPARE(rows(u"SELECT count(*) FROM (SELECT DISTINCT 中文名 COLLATE BINARY, 科名 COLLATE BINARY "
                  u"FROM list WHERE URL <> '')"_s,
                  output),
             QList<QStringList>({{u"295"_s}}));
    // No address twice; no plant with photos keeps its placeholder; every photo has its
    // source and page, a Commons page's name encoded once.
    QCOMPARE(rows(u"SELECT count(DISTINCT URL COLLATE BINARY) FROM list WHERE URL <> ''"_s, output),
             QList<QStringList>({{u"1597"_s}}));
    QCOMPARE(rows(u"SELECT count(*) FROM list a JOIN list b ON a.中文名 = b.中文名 COLLATE BINARY "
                  u"AND a.科名 = b.科名 COLLATE BINARY WHERE a.URL = '' AND b.URL <> ''"_s,
                  output),
             QList<QStringList>({{u"0"_s}}));
    QCOMPARE(
        rows(
            u"SELECT source, count(*), "
            u"sum(instr(source_page, 'https://commons.wikimedia.org/wiki/File:') = 1 "
            u"OR instr(source_page, 'https://www.inaturalist.org/photos/') = 1), "
            u"sum(instr(source_page, '%25') > 0 OR instr(source_page, ' ') > 0) "
            u"FROM photo_sources p JOIN list l ON l.URL = p.URL COLLATE BINARY GROUP BY source ORDER BY source"_s,
            output),
        QList<QStringList>({{u"Wikimedia Commons"_s, u"981"_s, u"981"_s, u"0"_s},
                            {u"iNaturalist"_s, u"616"_s, u"616"_s, u"0"_s}}));

    QCOMPARE(rows(namesWithoutForms, output), QList<QStringList>({{u"0"_s, u"0"_s}}));
    // Every photo found its plant in the checklist: none is left at the end.
    QVERIFY(rows(u"SELECT URL FROM list ORDER BY rowid DESC LIMIT 1"_s, output).value(0).value(0).isEmpty());
    QCOMPARE(rows(u"SELECT count(*) FROM list WHERE 中文名 IS NULL OR 科名 IS NULL OR 照片内容 IS NULL "
                  u"OR URL IS NULL OR 中文名 = '' OR (URL = '') <> (照片内容 = '暂无照片')"_s,
                  output),
             QList<QStringList>({{u"0"_s}}));

    const QList<QStringList> history = {
        {u"花"_s, u"2008-03-28 12:00:37"_s},  {u"草"_s, u"2008-03-28 12:01:20"_s},
        {u"树"_s, u"2008-03-28 12:01:27"_s},  {u"木"_s, u"2008-03-28 12:01:32"_s},
        {u"瓜"_s, u"2008-03-28 12:03:00"_s},  {u"果"_s, u"2008-03-28 12:03:05"_s},
        {u"*花"_s, u"2008-03-28 12:03:37"_s}, {u"花*"_s, u"2008-03-28 12:03:50"_s},
    };
    QCOMPARE(rows(u"SELECT * FROM 搜索历史 ORDER BY rowid"_s, output), history);
    m_realOutput = output;
}

void tst_CatalogueBuilder::realDataFinds_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("familySearch");
    QTest::addColumn<QString>("found"); // among the items listed
    QTest::newRow("pinyin") << u"juhua"_s << false << u"菊花"_s;
    QTest::newRow("initials") << u"jh"_s << false << u"菊花"_s;
    QTest::newRow("Latin genus") << u"Chrysanthemum"_s << false << u"菊花"_s;
    // 菊花 is written with the same characters in traditional script.
    QTest::newRow("traditional characters of 菊花") << u"菊花"_s << false << u"菊花"_s;
    QTest::newRow("pinyin of 银荆") << u"yinjing"_s << false << u"银荆"_s;
    QTest::newRow("traditional characters") << u"銀荊"_s << false << u"银荆"_s;
    QTest::newRow("family pinyin") << u"lanke"_s << true << u"兰科"_s;
}

void tst_CatalogueBuilder::realDataFinds()
{
    QFETCH(QString, keyword);
    QFETCH(bool, familySearch);
    QFETCH(QString, found);
    if (m_realOutput.isEmpty())
        QSKIP("realData did not build the catalogue");
    Database db;
    QString error;
    QVERIFY2(db.open(m_realOutput, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    LookupGate gate;
    auto ticket = gate.begin();
    SearchResult result;
    const SearchRequest request{familySearch ? SearchRequest::Field::Family : SearchRequest::Field::Name,
                                keyword, SearchRequest::Mode::Fuzzy};
    QCOMPARE(PlantSearch::search(db, ticket, request, &result, &error), WalkStatus::Done);
    QVERIFY2(result.items.contains(found), qPrintable(result.items.mid(0, 20).join(u' ')));
    QCOMPARE(result.items.count(found), 1);
}

QTEST_GUILESS_MAIN(tst_CatalogueBuilder)
#include "tst_cataloguebuilder.moc"
