// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The versions of a photo a page loads, made from the address the catalogue keeps.
#include "core/photopage/LocalPhotos.h"
#include "core/photopage/PhotoVersions.h"

#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// Tests two address conversions, each from a data slot whose rows the slot of the same name runs
// one by one: PhotoVersions::sized, which gives the address a page or an enlarged view loads, and
// LocalPhotos::served and fileOf, which take a file: address to the page's own scheme and back to
// a path.
class TestPhotoVersions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sized_data();
    void sized();
    void localAddresses_data();
    void localAddresses();
};

// Each row holds an address as the catalogue keeps it and the two addresses sized must return. For
// a Commons original at commons/X/XY/Name the rows expect commons/thumb/X/XY/Name/960px-Name for
// the page and 1280px-Name for the enlarged view; the folder keeps the full original name.
void TestPhotoVersions::sized_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("enlarged");

    const QString commons = u"https://upload.wikimedia.org/wikipedia/commons/"_s;
    const QString thumb = commons + u"thumb/"_s;
    QTest::newRow("Commons jpg")
        << commons + u"0/0a/Cherries_No_more_flowers.jpg"_s
        << thumb + u"0/0a/Cherries_No_more_flowers.jpg/960px-Cherries_No_more_flowers.jpg"_s
        << thumb + u"0/0a/Cherries_No_more_flowers.jpg/1280px-Cherries_No_more_flowers.jpg"_s;
    QTest::newRow("Commons png, extension in capitals")
        << commons + u"d/d9/Orange_cauliflower.PNG"_s
        << thumb + u"d/d9/Orange_cauliflower.PNG/960px-Orange_cauliflower.PNG"_s
        << thumb + u"d/d9/Orange_cauliflower.PNG/1280px-Orange_cauliflower.PNG"_s;
    // An svg gets ".png" added after its full name, so Leaf_shapes.svg becomes
    // 960px-Leaf_shapes.svg.png rather than a renamed extension.
    QTest::newRow("Commons svg: a png thumbnail")
        << commons + u"b/b4/Leaf_shapes.svg"_s << thumb + u"b/b4/Leaf_shapes.svg/960px-Leaf_shapes.svg.png"_s
        << thumb + u"b/b4/Leaf_shapes.svg/1280px-Leaf_shapes.svg.png"_s;
    // A tif gets "lossy-page1-" before the width and ".jpg" after the full name.
    QTest::newRow("Commons tif: a jpg of its first page")
        << commons + u"3/3c/Herbarium_sheet.tif"_s
        << thumb + u"3/3c/Herbarium_sheet.tif/lossy-page1-960px-Herbarium_sheet.tif.jpg"_s
        << thumb + u"3/3c/Herbarium_sheet.tif/lossy-page1-1280px-Herbarium_sheet.tif.jpg"_s;
    // Brackets and commas stand as they are in a path; spaces are Commons' underscores.
    QTest::newRow("Commons name with brackets and a comma")
        << commons + u"f/f6/Cumin_plant,_Rajasthan_(1).png"_s
        << thumb + u"f/f6/Cumin_plant,_Rajasthan_(1).png/960px-Cumin_plant,_Rajasthan_(1).png"_s
        << thumb + u"f/f6/Cumin_plant,_Rajasthan_(1).png/1280px-Cumin_plant,_Rajasthan_(1).png"_s;
    // Spaces turn into underscores in both the folder part and the thumbnail name, so both
    // spellings of a name reach the same file.
    QTest::newRow("Commons name with spaces")
        << commons + u"a/ab/Prunus avium fruit.jpg"_s
        << thumb + u"a/ab/Prunus_avium_fruit.jpg/960px-Prunus_avium_fruit.jpg"_s
        << thumb + u"a/ab/Prunus_avium_fruit.jpg/1280px-Prunus_avium_fruit.jpg"_s;
    // An already percent-encoded name passes through unchanged; encoding it again would turn each
    // % into %25.
    QTest::newRow("Commons name encoded, non-Latin")
        << commons + u"f/f2/Gemeine_M%C3%B6hre_(Wiener_Dioskurides).png"_s
        << thumb + u"f/f2/Gemeine_M%C3%B6hre_(Wiener_Dioskurides).png/"
                   "960px-Gemeine_M%C3%B6hre_(Wiener_Dioskurides).png"_s
        << thumb + u"f/f2/Gemeine_M%C3%B6hre_(Wiener_Dioskurides).png/"
                   "1280px-Gemeine_M%C3%B6hre_(Wiener_Dioskurides).png"_s;
    // Letters given unencoded come out percent-encoded in both places, which the StrictMode check
    // in sized needs.
    QTest::newRow("Commons name not encoded, Chinese")
        << commons + u"5/5a/欧洲甜樱桃.jpg"_s
        << thumb + u"5/5a/%E6%AC%A7%E6%B4%B2%E7%94%9C%E6%A8%B1%E6%A1%83.jpg/"
                   "960px-%E6%AC%A7%E6%B4%B2%E7%94%9C%E6%A8%B1%E6%A1%83.jpg"_s
        << thumb + u"5/5a/%E6%AC%A7%E6%B4%B2%E7%94%9C%E6%A8%B1%E6%A1%83.jpg/"
                   "1280px-%E6%AC%A7%E6%B4%B2%E7%94%9C%E6%A8%B1%E6%A1%83.jpg"_s;
    QTest::newRow("Commons name with a percent sign, encoded")
        << commons + u"1/1a/100%25_Juice.jpg"_s << thumb + u"1/1a/100%25_Juice.jpg/960px-100%25_Juice.jpg"_s
        << thumb + u"1/1a/100%25_Juice.jpg/1280px-100%25_Juice.jpg"_s;
    // A % not followed by two hex digits becomes %25, while the %25 of the previous row is left as
    // it is.
    QTest::newRow("Commons name with a lone percent sign")
        << commons + u"1/1a/50%_shade.jpg"_s << thumb + u"1/1a/50%25_shade.jpg/960px-50%25_shade.jpg"_s
        << thumb + u"1/1a/50%25_shade.jpg/1280px-50%25_shade.jpg"_s;
    // 170 letters plus ".jpg" make a 174-character name; for it the thumbnail is named "thumbnail"
    // with the extension, while the folder part keeps the full name.
    const QString longName = QString(170, u'a') + u".jpg"_s;
    QTest::newRow("Commons name too long for a thumbnail's: \"thumbnail\"")
        << commons + u"7/7e/"_s + longName << thumb + u"7/7e/"_s + longName + u"/960px-thumbnail.jpg"_s
        << thumb + u"7/7e/"_s + longName + u"/1280px-thumbnail.jpg"_s;
    QTest::newRow("Commons over http")
        << u"http://upload.wikimedia.org/wikipedia/commons/0/04/Acacia.jpg"_s
        << u"http://upload.wikimedia.org/wikipedia/commons/thumb/0/04/Acacia.jpg/"
           "960px-Acacia.jpg"_s
        << u"http://upload.wikimedia.org/wikipedia/commons/thumb/0/04/Acacia.jpg/"
           "1280px-Acacia.jpg"_s;
    // An address already under thumb/ comes back as it is for both uses, not resized to 960 or
    // 1280.
    const QString already = thumb + u"0/04/Acacia.jpg/250px-Acacia.jpg"_s;
    QTest::newRow("Commons thumbnail as it is") << already << already << already;
    const QString video = commons + u"0/04/Flowering.webm"_s;
    QTest::newRow("Commons file that is no picture") << video << video << video;
    // Only the Commons upload host is rewritten; the same folders on any other host leave the
    // address unchanged.
    const QString elsewhere = u"https://photos.example/wikipedia/commons/0/04/Acacia.jpg"_s;
    QTest::newRow("another server with Commons' folders") << elsewhere << elsewhere << elsewhere;

    // For iNaturalist the size word in the last segment becomes medium for the page and large for
    // the enlarged view, extension kept: original.png gives medium.png and large.png.
    const QString inat = u"https://inaturalist-open-data.s3.amazonaws.com/photos/486113480/"_s;
    QTest::newRow("iNaturalist medium")
        << inat + u"medium.jpg"_s << inat + u"medium.jpg"_s << inat + u"large.jpg"_s;
    QTest::newRow("iNaturalist original, png")
        << inat + u"original.png"_s << inat + u"medium.png"_s << inat + u"large.png"_s;
    // A query after the file name is kept after the renamed segment.
    QTest::newRow("iNaturalist square, with a query")
        << u"https://static.inaturalist.org/photos/42/square.jpeg?1545345841"_s
        << u"https://static.inaturalist.org/photos/42/medium.jpeg?1545345841"_s
        << u"https://static.inaturalist.org/photos/42/large.jpeg?1545345841"_s;
    // "tiny" is not one of the size words these rows turn, so the address stays unchanged.
    const QString notASize = inat + u"tiny.jpg"_s;
    QTest::newRow("iNaturalist word that is no size") << notASize << notASize << notASize;

    QTest::newRow("own file") << u"file:///home/me/%E8%8F%8A/1.jpg"_s << u"file:///home/me/%E8%8F%8A/1.jpg"_s
                              << u"file:///home/me/%E8%8F%8A/1.jpg"_s;
    QTest::newRow("other server") << u"http://127.0.0.1:8080/photos/lily.jpg"_s
                                  << u"http://127.0.0.1:8080/photos/lily.jpg"_s
                                  << u"http://127.0.0.1:8080/photos/lily.jpg"_s;
}

// Both uses are compared, but only the page address is checked for strict URL validity.
void TestPhotoVersions::sized()
{
    QFETCH(QString, address);
    QFETCH(QString, page);
    QFETCH(QString, enlarged);
    QCOMPARE(PhotoVersions::sized(address, PhotoVersions::Use::Page), page);
    QCOMPARE(PhotoVersions::sized(address, PhotoVersions::Use::Enlarged), enlarged);
    // Every address made is one a browser takes as it is.
    QVERIFY2(QUrl(page, QUrl::StrictMode).isValid(), qPrintable(page));
}

// Rows pair a stored file: address with the verdalis-photo: address the page loads and the local
// path fileOf gives back.
void TestPhotoVersions::localAddresses_data()
{
    QTest::addColumn<QString>("address"); // as the catalogue keeps it
    QTest::addColumn<QString>("served");  // as the page loads it
    QTest::addColumn<QString>("file");    // the file the program reads for it

    QTest::newRow("own photo") << u"file:///home/me/photos/1.jpg"_s
                               << u"verdalis-photo:/home/me/photos/1.jpg"_s << u"/home/me/photos/1.jpg"_s;
    // The served address keeps the percent-encoding as stored, %23 included, so "#" is not read as
    // a fragment; fileOf decodes it to the real path with its space, letters and "#".
    QTest::newRow("spaces, non-Latin letters, a hash")
        << u"file:///home/me/%E8%8F%8A%20%E8%8A%B1/%231.jpg"_s
        << u"verdalis-photo:/home/me/%E8%8F%8A%20%E8%8A%B1/%231.jpg"_s << u"/home/me/菊 花/#1.jpg"_s;
    // A web address is served as it is, and fileOf gives a null string for it.
    QTest::newRow("web address as it is")
        << u"https://a.example/1.jpg"_s << u"https://a.example/1.jpg"_s << QString();
}

// fileOf takes a QUrl, so the round trip parses the served text first, as a loaded address would
// be.
void TestPhotoVersions::localAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, served);
    QFETCH(QString, file);
    QCOMPARE(LocalPhotos::served(address), served);
    QCOMPARE(LocalPhotos::fileOf(QUrl(served)), file);
}

// Runs under a QCoreApplication, as no widgets are needed.
QTEST_GUILESS_MAIN(TestPhotoVersions)

#include "tst_photoversions.moc"
