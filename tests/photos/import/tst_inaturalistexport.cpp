// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// iNaturalist observation exports: the photos of the fixture field by field, columns
// in any order, the rows given as no photo, and the files that cannot be read.
#include "PhotoFields.h"
#include "import/InaturalistExport.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Skipped = InaturalistExport::Skipped;

Q_DECLARE_METATYPE(Skipped)

namespace InaturalistExport {

// What a failed comparison prints.
char* toString(const Skipped& skipped)
{
    return qstrdup(qPrintable(u"no image %1, no name %2, bad addresses %3"_s.arg(skipped.noImage)
                                  .arg(skipped.noName)
                                  .arg(skipped.badAddresses)));
}

} // namespace InaturalistExport

namespace {

const QString fixtureFile =
    QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/inat-export.csv");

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
    QCOMPARE(skipped, (Skipped{1, 1, 0}));
    QCOMPARE(skipped.total(), 2);
}

void TestInaturalistExport::rows_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<Skipped>("skipped");

    const QStringList rosa = photo(u"Rosa chinensis"_s, u"https://example.org/a.jpg"_s, u"cc-by"_s,
                                   u"lihua"_s, u"https://www.inaturalist.org/observations/1"_s);

    QTest::newRow("columns in another order, CR LF")
        << "url,taxon_id,user_login,scientific_name,image_url,license\r\n"
           "https://www.inaturalist.org/observations/1,82685,lihua,Rosa chinensis,https://example.org/a.jpg,cc-by\r\n"_ba
        << QList<QStringList>{rosa} << Skipped{};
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
    QTest::newRow("addresses that are no web addresses")
        << "scientific_name,image_url,license,user_login,url\n"
           "Rosa chinensis,ftp://example.org/a.jpg,cc-by,lihua,https://www.inaturalist.org/observations/1\n"
           "Rosa chinensis,medium.jpg,cc-by,lihua,https://www.inaturalist.org/observations/1\n"
           "Rosa chinensis,https://example.org/a.jpg,cc-by,lihua,javascript:alert(1)\n"_ba
        << QList<QStringList>{photo(u"Rosa chinensis"_s, u"https://example.org/a.jpg"_s, u"cc-by"_s,
                                    u"lihua"_s, QString())}
        << Skipped{0, 0, 2};
    QTest::newRow("header only") << "scientific_name,image_url,license,user_login,url\n"_ba
                                 << QList<QStringList>{} << Skipped{};
}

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
    QTest::addColumn<QByteArray>("csv"); // null: no file
    QTest::addColumn<QStringList>("fragments");

    QTest::newRow("missing file") << QByteArray() << QStringList{u"找不到 iNaturalist 导出文件"_s};
    QTest::newRow("empty file") << ""_ba << QStringList{u"缺少列 scientific_name、image_url"_s};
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
}

void TestInaturalistExport::errors()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, fragments);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"观察记录.csv"_s);
    if (!csv.isNull())
        QVERIFY(writeFile(path, csv));
    QList<IncomingPhoto> photos{IncomingPhoto{}};
    Skipped skipped{1, 1, 1};
    QString error;
    QVERIFY(!InaturalistExport::read(path, &photos, &skipped, &error));
    QVERIFY2(error.contains(u"观察记录.csv"_s), qPrintable(error));
    for (const QString& fragment : fragments)
        QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY(photos.isEmpty());
    QCOMPARE(skipped, Skipped{});
}

QTEST_GUILESS_MAIN(TestInaturalistExport)
#include "tst_inaturalistexport.moc"
