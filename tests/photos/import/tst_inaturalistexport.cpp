// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// iNaturalist observation exports: the photos of the fixture field by field, columns
// in any order, the rows given as no photo, and the files that cannot be read.
#include "PhotoFields.h"
#include "photos/import/DarwinCoreArchive.h"
#include "photos/import/InaturalistExport.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Skipped = InaturalistExport::Skipped;

// Registers Skipped with the meta-type system so it can be a QTest data column in rows_data() and
// be read back with QFETCH in rows().
Q_DECLARE_METATYPE(Skipped)

namespace InaturalistExport {

// What a failed comparison prints.
char* toString(const Skipped& skipped)
{
    // QTest frees the returned string with delete[], so the text is copied with qstrdup. The
    // function sits in the InaturalistExport namespace so QCOMPARE finds it for Skipped by
    // argument-dependent lookup.
    return qstrdup(
        qPrintable(u"no image %1, no name %2, bad addresses %3, too long %4 (%5)"_s.arg(skipped.noImage)
                       .arg(skipped.noName)
                       .arg(skipped.badAddresses)
                       .arg(skipped.tooLong)
                       .arg(skipped.longRows.join(u", "_s))));
}

} // namespace InaturalistExport

namespace {

// The path is fixed at build time from VERDALIS_SOURCE_DIR, so the fixture is read from the source
// tree whatever the working directory.
const QString fixtureFile = QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/inat-export.csv");

// Builds one expected photo in the field order photoFields() gives: name, image, an empty third
// field, licence, user, the source label iNaturalist, then the observation page.
QStringList photo(const QString& name, const QString& image, const QString& licence, const QString& user,
                  const QString& page)
{
    return {name, image, QString(), licence, user, u"iNaturalist"_s, page};
}

} // namespace

class TestInaturalistExport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixture();
    void rows_data();
    void rows();
    void errors_data();
    void errors();
};

void TestInaturalistExport::fixture()
{
    QList<IncomingPhoto> photos;
    Skipped skipped;
    QString error;
    QVERIFY2(InaturalistExport::read(fixtureFile, &photos, &skipped, &error), qPrintable(error));
    const QList<QStringList> expected = {
        // Quoted fields with commas around it.
        photo(u"Rosa chinensis"_s, u"https://photos.example.org/inat/160000001/medium.jpg"_s, u"CC-BY"_s,
              u"lihua"_s, u"https://www.inaturalist.org/observations/160000001"_s),
        // A description over two lines, with doubled quotes; a non-commercial licence.
        photo(u"Ginkgo biloba"_s, u"https://photos.example.org/inat/160000002/medium.jpeg"_s, u"CC-BY-NC"_s,
              u"ginkgo_fan"_s, u"https://www.inaturalist.org/observations/160000002"_s),
        // A plant the checklist does not have.
        photo(u"Trillium grandiflorum"_s, u"https://photos.example.org/inat/160000004/medium.jpg"_s, u"CC0"_s,
              u"woodswalker"_s, u"https://www.inaturalist.org/observations/160000004"_s),
        // No licence: all rights reserved, handed on as it is.
        photo(u"Nelumbo nucifera"_s, u"https://photos.example.org/inat/160000005/medium.jpg"_s, QString(),
              u"wangfang"_s, u"https://www.inaturalist.org/observations/160000005"_s),
    };
    QCOMPARE(photoFields(photos), expected);
    // 160000003 has no photo, 160000006 no name.
    QCOMPARE(skipped, (Skipped{.noImage = 1, .noName = 1, .longRows = {}}));
    // total() must agree with the two counts above, one row without an image and one without a
    // name.
    QCOMPARE(skipped.total(), 2);
}

void TestInaturalistExport::rows_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<Skipped>("skipped");

    // The licence stays lower-case as written in the rows, so it is expected back unchanged, not
    // rewritten to the CC-BY spelling of the fixture.
    const QStringList rosa = photo(u"Rosa chinensis"_s, u"https://example.org/a.jpg"_s, u"cc-by"_s,
                                   u"lihua"_s, u"https://www.inaturalist.org/observations/1"_s);

    // Columns are found by header name, not position; taxon_id is not in the expected fields, and
    // CR LF endings must not leave a CR on the last value.
    QTest::newRow("columns in another order, CR LF")
        << "url,taxon_id,user_login,scientific_name,image_url,license\r\n"
           "https://www.inaturalist.org/observations/1,82685,lihua,Rosa chinensis,https://example.org/a.jpg,cc-by\r\n"_ba
        << QList<QStringList>{rosa} << Skipped{};
    // The UTF-8 byte order mark must not stick to the first column name, or scientific_name would
    // not be found; spaces around values are trimmed.
    QTest::newRow("spaces around values, byte order mark")
        << "\xEF\xBB\xBF"
           "scientific_name,image_url,license,user_login,url\n"
           " Rosa chinensis , https://example.org/a.jpg ,cc-by,lihua,https://www.inaturalist.org/observations/1\n"_ba
        << QList<QStringList>{rosa} << Skipped{};
    QTest::newRow("quoted everything")
        << "\"scientific_name\",\"image_url\",\"license\",\"user_login\",\"url\"\n"
           "\"Rosa chinensis\",\"https://example.org/a.jpg\",\"cc-by\",\"lihua\","
           "\"https://www.inaturalist.org/observations/1\"\n"_ba
        << QList<QStringList>{rosa} << Skipped{};
    // Of the three rows only the last remains, with its javascript: page emptied, and the bad
    // address count is 2.
    QTest::newRow("addresses that are no web addresses")
        << "scientific_name,image_url,license,user_login,url\n"
           "Rosa chinensis,ftp://example.org/a.jpg,cc-by,lihua,https://www.inaturalist.org/observations/1\n"
           "Rosa chinensis,medium.jpg,cc-by,lihua,https://www.inaturalist.org/observations/1\n"
           "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,javascript:alert(1)\n"_ba
        << QList<QStringList>{photo(u"Rosa chinensis"_s, u"https://example.org/a.jpg"_s, u"cc-by"_s,
                                    u"lihua"_s, QString())}
        << Skipped{.badAddresses = 2, .longRows = {}};
    // A header with no rows still succeeds, with no photos and nothing skipped.
    QTest::newRow("header only") << "scientific_name,image_url,license,user_login,url\n"_ba
                                 << QList<QStringList>{} << Skipped{};

    // Rows over the limits are passed over, counted and named; the rows after them are read.
    const QByteArray header = "scientific_name,image_url,license,user_login,url\n";
    const QByteArray rosaRow = "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,"
                               "https://www.inaturalist.org/observations/1\n";
    // Pads the address to exactly bytes long: the start is 20 bytes, so addressOf(30) adds 10 'a'.
    // bytes must be at least 20.
    const auto addressOf = [](qsizetype bytes) -> QByteArray {
        const QByteArray start = "https://example.org/";
        return start + QByteArray(bytes - start.size(), 'a');
    };
    // A field of exactly maxFieldBytes is kept, so the limit is inclusive.
    const QByteArray atLimit = addressOf(DarwinCoreArchive::maxFieldBytes);
    QTest::newRow("a field at the limit")
        << header + "Rosa chinensis," + atLimit + ",cc-by,lihua,https://www.inaturalist.org/observations/1\n"
        << QList<QStringList>{photo(u"Rosa chinensis"_s, QString::fromLatin1(atLimit), u"cc-by"_s, u"lihua"_s,
                                    u"https://www.inaturalist.org/observations/1"_s)}
        << Skipped{};
    QTest::newRow("a field over the limit")
        << header + "Rosa chinensis," + addressOf(DarwinCoreArchive::maxFieldBytes + 1) +
               ",cc-by,lihua,https://www.inaturalist.org/observations/1\n" + rosaRow
        << QList<QStringList>{rosa} << Skipped{.tooLong = 1, .longRows = {u"第 2 行"_s}};
    // A description of many lines, quoted; the row after it is named by its own line.
    // Its doubled quotes count once.
    QByteArray description;
    // Each piece is 25 bytes in the file but 23 once its two doubled quotes count once, and read
    // counts those 23. With a limit of 100, read takes 0, 23, 46, 69, 92, so five pieces give 115
    // bytes, just over.
    for (qsizetype read = 0; read <= DarwinCoreArchive::maxFieldBytes; read += 23)
        description += "a long \"\"description\"\",\r\n";
    QTest::newRow("a quoted field over the limit")
        << header + "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,\"" + description + "\"\n" +
               "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,\"" + description + "\"\n" + rosaRow
        << QList<QStringList>{rosa}
        << Skipped{.tooLong = 2, .longRows = {u"第 2 行"_s, u"第 %1 行"_s.arg(3 + description.count('\n'))}};
    // A line over the limit made of fields within it.
    QByteArray longLine = "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,https://example.org/1";
    // Every added field is exactly maxFieldBytes, within the field limit, so only the line limit
    // is crossed. The loop stops once the line is over maxLineBytes.
    while (longLine.size() <= DarwinCoreArchive::maxLineBytes)
        longLine += "," + QByteArray(DarwinCoreArchive::maxFieldBytes, 'z');
    QTest::newRow("a line over the limit")
        << header + rosaRow + longLine + "\n" + rosaRow + longLine << QList<QStringList>{rosa, rosa}
        << Skipped{.tooLong = 2, .longRows = {u"第 3 行"_s, u"第 5 行"_s}};
}

// Writes each CSV case to a temporary file and checks the photos read and the skip counts against
// the row's expectations.
void TestInaturalistExport::rows()
{
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, expected);
    QFETCH(Skipped, skipped);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"observations-1.csv"_s);
    QVERIFY(writeFile(path, csv));
    QList<IncomingPhoto> photos;
    Skipped counts;
    QString error;
    QVERIFY2(InaturalistExport::read(path, &photos, &counts, &error), qPrintable(error));
    QCOMPARE(photoFields(photos), expected);
    QCOMPARE(counts, skipped);
}

void TestInaturalistExport::errors_data()
{
    // ""_ba is empty but not null, so the empty-file row still writes a zero-byte file.
    QTest::addColumn<QByteArray>("csv"); // null: no file
    QTest::addColumn<QStringList>("fragments");

    QTest::newRow("missing file") << QByteArray() << QStringList{u"找不到 iNaturalist 导出文件"_s};
    // An empty file has no header, so it fails for missing columns; the message is checked for
    // scientific_name and image_url.
    QTest::newRow("empty file") << ""_ba << QStringList{u"缺少列 scientific_name、image_url"_s};
    // Drops each required column in turn, and an id column is appended to the header in its place,
    // so the header and the data row have the same number of fields.
    const QStringList columns = InaturalistExport::requiredColumns();
    for (const QString& column : columns) {
        QStringList others = columns;
        others.removeOne(column);
        QTest::addRow("without %s", qPrintable(column))
            << QByteArray(others.join(u',').toUtf8() + ",id\n" + "a,b,c,d,1\n")
            << QStringList{u"缺少列 "_s + column + u"："_s};
    }
    QTest::newRow("a row with too few fields")
        << "scientific_name,image_url,license,user_login,url\n"
           "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,https://www.inaturalist.org/observations/1\n"
           "\"Ginkgo\nbiloba\",https://example.org/b.jpg,cc-by\n"_ba
        << QStringList{u"第 3 行有 3 个字段"_s, u"5 个列名"_s};
    QTest::newRow("a quote that never ends")
        << "scientific_name,image_url,license,user_login,url\n"
           "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,\"https://www.inaturalist.org/observations/1\n"_ba
        << QStringList{u"第 2 行"_s, u"引号"_s};
    // Not the rest of the file taken for one field: an error naming where it began.
    QByteArray swallowed = "scientific_name,image_url,license,user_login,url\n"
                           "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,\"https://example.org/1\n";
    while (swallowed.size() <= 2 * DarwinCoreArchive::maxLineBytes)
        swallowed += "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,https://example.org/1\n";
    QTest::newRow("a quote that never ends, in a long file")
        << swallowed + "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,\"\n"
        << QStringList{u"第 2 行"_s, u"引号"_s};
    // A column name over the field limit fails the whole read with an error about the first line,
    // unlike the data rows above, which are skipped.
    QTest::newRow("column names over the limit")
        << QByteArray("scientific_name,image_url,license,user_login,url," +
                      QByteArray(DarwinCoreArchive::maxFieldBytes + 1, 'x') + "\n")
        << QStringList{u"第一行"_s};
}

void TestInaturalistExport::errors()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, fragments);
    QTemporaryDir dir;
    // The file name is not ASCII, and the error must name it even for the missing file.
    const QString path = dir.filePath(u"观察记录.csv"_s);
    if (!csv.isNull())
        QVERIFY(writeFile(path, csv));
    // The outputs start out non-empty, so the checks below prove that a failed read clears them.
    QList<IncomingPhoto> photos{IncomingPhoto{}};
    Skipped skipped{1, 1, 1, 1, {u"第 9 行"_s}};
    QString error;
    QVERIFY(!InaturalistExport::read(path, &photos, &skipped, &error));
    QVERIFY2(error.contains(u"观察记录.csv"_s), qPrintable(error));
    for (const QString& fragment : fragments)
        QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY(photos.isEmpty());
    QCOMPARE(skipped, Skipped{});
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestInaturalistExport)
#include "tst_inaturalistexport.moc"
