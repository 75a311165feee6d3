// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A folder of one's own photos: a record per image of each plant folder, credits.tsv's
// authors and licences, what is listed as no photo, and the errors a user meets.
#include "PhotoFields.h"
#include "photos/import/PhotoFolder.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixture is read in place by every test here except unreadableFolder, which changes
// permissions and so works on a copy; the path is joined to VERDALIS_SOURCE_DIR at compile time,
// so it is absolute.
const QString fixture = QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/own-photos");

QString fileAddress(const QString& path)
{
    // FullyEncoded percent-encodes spaces and non-ASCII characters, giving the same form
    // fileAddresses demands of every address the reader makes, so expected rows compare equal only
    // if the reader encodes alike.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A copy of the fixture in a folder of its own, for tests that change it.
bool copyFixture(const QString& target)
{
    // Only one level is copied: each plant folder's files, not folders inside it. entryList leaves
    // out hidden entries by default, so hidden fixture entries are not copied either.
    for (const QString& folder : QDir(fixture).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QDir(target).mkpath(folder))
            return false;
        for (const QString& file : QDir(fixture + u'/' + folder).entryList(QDir::Files))
            if (!QFile::copy(fixture + u'/' + folder + u'/' + file, target + u'/' + folder + u'/' + file))
                return false;
    }
    // Files directly in the top folder, such as the loose image the reader skips, are copied after
    // the folders; any failed copy returns false at once, leaving a partial copy in the temporary
    // folder.
    for (const QString& file : QDir(fixture).entryList(QDir::Files))
        if (!QFile::copy(fixture + u'/' + file, target + u'/' + file))
            return false;
    return true;
}

// The first bytes of a JPEG file: enough for a photo.
const QByteArray jpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"_ba;

} // namespace

// Each slot with a _data partner runs once per row of its table; QFETCH names must match the
// column names given there.
class TestPhotoFolder final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixturePhotos_data();
    void fixturePhotos();
    void fixtureSkipped();
    void fileAddresses();
    void photoFileNames_data();
    void photoFileNames();
    void hiddenAndNested();
    void notImagesByTheirBytes();
    void credits_data();
    void credits();
    void errors_data();
    void errors();
    void unreadableFolder();
};

// The fixture's photos in their order: plant folders by name (Latin before Chinese, as
// UTF-16 orders them), files by name within each.
void TestPhotoFolder::fixturePhotos_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Every fixture photo is expected with this same source value in the sixth field and an empty
    // seventh field.
    const QString own = ownPhotosSource();
    // The row tag is the relative file name, and the same absolute path serves both as the
    // expected address (after encoding) and as the file whose existence fixturePhotos checks.
    const auto row = [&](int index, const QString& file, const QString& name, const QString& caption,
                         const QString& licence, const QString& author) {
        const QString path = fixture + u'/' + file;
        QTest::newRow(qPrintable(file))
            << index << path
            << QStringList{name, fileAddress(path), caption, licence, author, own, QString()};
    };
    // Named in Ginkgo biloba/credits.tsv; tree.png is not.
    row(0, u"Ginkgo biloba/leaf.png"_s, u"Ginkgo biloba"_s, u"leaf"_s, u"CC BY 4.0"_s, u"王小明"_s);
    // With no credits line, licence and author stay empty strings rather than being taken from
    // another photo of the folder.
    row(1, u"Ginkgo biloba/tree.png"_s, u"Ginkgo biloba"_s, u"tree"_s, QString(), QString());
    // A name no plant has is still given: matching it is the catalogue's part.
    row(2, u"不存在的植物/石头.png"_s, u"不存在的植物"_s, u"石头"_s, QString(), QString());
    // Index 3 is also the photo whose encoded address fileAddresses checks.
    row(3, u"月季花/花朵.png"_s, u"月季花"_s, u"花朵"_s, QString(), QString());
    // The extension in capitals.
    row(4, u"月季花/花苞.PNG"_s, u"月季花"_s, u"花苞"_s, QString(), QString());
}

void TestPhotoFolder::fixturePhotos()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    // The error text, when there is one, becomes the failure message.
    QVERIFY2(PhotoFolder::read(fixture, &photos, &skipped, &error), qPrintable(error));
    // Checking the count first keeps photos.at(index) in range; five is two Ginkgo photos, one for
    // the unknown plant and two for the rose folder.
    QCOMPARE(photos.size(), 5);
    QCOMPARE(photoFields(photos.at(index)), expected);
    // This guards the table itself: a misspelt file in a row would otherwise only show up as an
    // address mismatch.
    QVERIFY(QFileInfo(file).isFile());
}

// Anything directly in the top folder and any file that is no image is listed, not read.
void TestPhotoFolder::fixtureSkipped()
{
    QList<IncomingPhoto> photos;
    QStringList skipped;
    // The error argument is left out here, so read must accept doing without one.
    QVERIFY(PhotoFolder::read(fixture, &photos, &skipped));
    // Skipped entries come back as full paths with native separators, one per entry, in this
    // order.
    QCOMPARE(skipped, (QStringList{QDir::toNativeSeparators(fixture + u"/月季花/说明.txt"_s),
                                   QDir::toNativeSeparators(fixture + u"/未归类.png"_s)}));
}

// A relative folder gives absolute file:// addresses, Chinese and spaces
// percent-encoded, that lead back to the file.
void TestPhotoFolder::fileAddresses()
{
    const QString current = QDir::currentPath();
    // read is called with a relative path, so the working directory is moved to the fixture's
    // parent for the call.
    QVERIFY(QDir::setCurrent(fixture + u"/.."_s));
    QList<IncomingPhoto> photos;
    QStringList skipped;
    const bool read = PhotoFolder::read(u"own-photos"_s, &photos, &skipped);
    // The old directory is restored before any QVERIFY, since a failing QVERIFY returns at once
    // and would leave later tests in the wrong directory.
    QDir::setCurrent(current);
    QVERIFY(read);
    QCOMPARE(photos.size(), 5);
    for (const IncomingPhoto& photo : photos) {
        QVERIFY2(photo.address.startsWith(u"file:///"_s), qPrintable(photo.address));
        for (QChar c : photo.address)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(photo.address));
        // The address must lead back, through QUrl, to an absolute path of an existing file.
        const QString path = QUrl(photo.address).toLocalFile();
        QVERIFY2(QFileInfo(path).isAbsolute() && QFileInfo(path).isFile(), qPrintable(path));
    }
    QVERIFY(photos.at(0).address.endsWith(u"/Ginkgo%20biloba/leaf.png"_s));
    QVERIFY(photos.at(3).address.endsWith(u"/%E6%9C%88%E5%AD%A3%E8%8A%B1/%E8%8A%B1%E6%9C%B5.png"_s));
}

// The rows fix the rule: jpg, jpeg, png and webp in any case, judged by the last suffix only, and
// never a bare extension with nothing before it.
void TestPhotoFolder::photoFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("photo");

    QTest::newRow("jpg") << u"a.jpg"_s << true;
    QTest::newRow("JPG") << u"a.JPG"_s << true;
    QTest::newRow("Jpeg") << u"花.Jpeg"_s << true;
    QTest::newRow("png") << u"a.png"_s << true;
    QTest::newRow("webp") << u"a.webp"_s << true;
    QTest::newRow("WEBP") << u"a.WEBP"_s << true;
    QTest::newRow("two dots") << u"a.b.jpg"_s << true;
    QTest::newRow("gif") << u"a.gif"_s << false;
    QTest::newRow("heic") << u"IMG_0001.HEIC"_s << false;
    QTest::newRow("text") << u"a.jpg.txt"_s << false;
    QTest::newRow("no extension") << u"jpg"_s << false;
    QTest::newRow("extension only") << u".jpg"_s << false;
}

void TestPhotoFolder::photoFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, photo);
    // Only the name is judged here; no file is created.
    QCOMPARE(PhotoFolder::isPhotoFileName(name), photo);
}

// Hidden files and folders, folders inside plant folders and empty plant folders give
// no photo; all but the empty folder are listed.
void TestPhotoFolder::hiddenAndNested()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path();
    // A nested folder inside a plant folder, a hidden top-level folder and an empty plant folder
    // are made in turn.
    QVERIFY(QDir(top).mkpath(u"月季花/更多"_s));
    QVERIFY(QDir(top).mkpath(u".thumbnails"_s));
    QVERIFY(QDir(top).mkpath(u"银杏"_s));
    QVERIFY(writeFile(top + u"/月季花/a.jpg"_s, jpeg));
    // Apart from a.jpg, the files hold one byte, so only their names decide what the test sees:
    // all of them must appear among the skipped.
    QVERIFY(writeFile(top + u"/月季花/.hidden.jpg"_s, "x"));
    QVERIFY(writeFile(top + u"/月季花/.DS_Store"_s, "x"));
    QVERIFY(writeFile(top + u"/月季花/更多/b.jpg"_s, "x"));
    QVERIFY(writeFile(top + u"/.thumbnails/c.jpg"_s, "x"));
    // A credits.tsv in the top folder is not applied to any plant folder: it is listed as skipped,
    // and a.jpg keeps an empty licence.
    QVERIFY(writeFile(top + u"/credits.tsv"_s, "a.jpg\tsomeone\tCC0\n"));

    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    QVERIFY2(PhotoFolder::read(top, &photos, &skipped, &error), qPrintable(error));
    QCOMPARE(photos.size(), 1);
    QCOMPARE(photos.at(0).caption, u"a"_s);
    QCOMPARE(photos.at(0).licence, QString());
    const QString shown = QDir::toNativeSeparators(top);
    // The empty folder gives neither a photo nor a skipped entry, which is why it is absent from
    // this list.
    QCOMPARE(skipped, (QStringList{shown + u"/.thumbnails"_s, shown + u"/credits.tsv"_s,
                                   shown + u"/月季花/.DS_Store"_s, shown + u"/月季花/.hidden.jpg"_s,
                                   shown + u"/月季花/更多"_s}));
}

// A photo's name with other bytes in it is no photo; a photo under another image
// name is one.
void TestPhotoFolder::notImagesByTheirBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plant = dir.filePath(u"月季花"_s);
    QVERIFY(QDir().mkpath(plant));
    // Each file below carries a photo's name; only png-named.jpg and real.jpg hold image bytes.
    QVERIFY(writeFile(plant + u"/empty.jpg"_s, ""));
    QVERIFY(writeFile(plant + u"/page.png"_s, "<!DOCTYPE html><script>alert(1)</script>"));
    QVERIFY(writeFile(plant + u"/drawing.webp"_s, "<svg xmlns='http://www.w3.org/2000/svg'/>"));
    QVERIFY(writeFile(plant + u"/png-named.jpg"_s, "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"_ba));
    QVERIFY(writeFile(plant + u"/real.jpg"_s, jpeg));
    QFile sparse(plant + u"/sparse.png"_s);
    // resize extends the file to 3 << 30 bytes, 3 GiB, without writing data, so the test stays
    // quick; the file must still end up among the skipped.
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(3) << 30));
    sparse.close();

    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    QVERIFY2(PhotoFolder::read(dir.path(), &photos, &skipped, &error), qPrintable(error));
    QStringList captions;
    for (const IncomingPhoto& photo : std::as_const(photos))
        captions.append(photo.caption);
    // PNG bytes under a .jpg name still count as a photo; only bytes that match no image are
    // refused.
    QCOMPARE(captions, (QStringList{u"png-named"_s, u"real"_s}));
    const QString shown = QDir::toNativeSeparators(plant);
    QCOMPARE(skipped, (QStringList{shown + u"/drawing.webp"_s, shown + u"/empty.jpg"_s,
                                   shown + u"/page.png"_s, shown + u"/sparse.png"_s}));
}

// credits.tsv as people write it: with or without the header, CR LF line ends, a byte
// order mark, blank lines, fields left empty.
void TestPhotoFolder::credits_data()
{
    QTest::addColumn<QByteArray>("credits");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QStringList>("licences");

    // The author and licence lists hold a.jpg's values, then b.png's; a photo with no line gets
    // empty strings.
    QTest::newRow("with header") << "file\tauthor\tlicence\na.jpg\t张三\tCC BY 4.0\n"_ba
                                 << QStringList{u"张三"_s, QString()}
                                 << QStringList{u"CC BY 4.0"_s, QString()};
    QTest::newRow("without header") << "b.png\t李四\tCC0\n"_ba << QStringList{QString(), u"李四"_s}
                                    << QStringList{QString(), u"CC0"_s};
    // A byte order mark, a capitalised header, CR LF endings and a blank line all have to be taken
    // in stride.
    QTest::newRow("CR LF, byte order mark, blank lines")
        << "\xEF\xBB\xBF"
           "File\tAuthor\tLicence\r\n\r\na.jpg\t张三\tCC BY-SA 4.0\r\nb.png\t李四\tCC0\r\n"_ba
        << QStringList{u"张三"_s, u"李四"_s} << QStringList{u"CC BY-SA 4.0"_s, u"CC0"_s};
    QTest::newRow("header spelt license")
        << "file\tauthor\tlicense\na.jpg\t张三\tCC0\n"_ba << QStringList{u"张三"_s, QString()}
        << QStringList{u"CC0"_s, QString()};
    // An empty field gives an empty string without shifting the other fields.
    QTest::newRow("empty fields") << "a.jpg\t\tCC0\nb.png\t李四\t\n"_ba << QStringList{QString(), u"李四"_s}
                                  << QStringList{u"CC0"_s, QString()};
}

void TestPhotoFolder::credits()
{
    QFETCH(QByteArray, credits);
    QFETCH(QStringList, authors);
    QFETCH(QStringList, licences);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"月季花"_s));
    QVERIFY(writeFile(dir.path() + u"/月季花/a.jpg"_s, jpeg));
    // b.png holds JPEG bytes, which the byte check accepts under a png name.
    QVERIFY(writeFile(dir.path() + u"/月季花/b.png"_s, jpeg));
    QVERIFY(writeFile(dir.path() + u"/月季花/credits.tsv"_s, credits));
    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    QVERIFY2(PhotoFolder::read(dir.path(), &photos, &skipped, &error), qPrintable(error));
    QCOMPARE(photos.size(), 2);
    QCOMPARE((QStringList{photos.at(0).author, photos.at(1).author}), authors);
    QCOMPARE((QStringList{photos.at(0).licence, photos.at(1).licence}), licences);
    // A credits.tsv inside a plant folder is read, never listed as skipped.
    QVERIFY(skipped.isEmpty());
}

void TestPhotoFolder::errors_data()
{
    QTest::addColumn<QString>("folder"); // relative to a temporary folder
    QTest::addColumn<QByteArray>("credits");
    // Every fragment must appear in the error text; reported line numbers count from 1 and include
    // the header and blank lines.
    QTest::addColumn<QStringList>("fragments");

    QTest::newRow("missing folder") << u"没有这个文件夹"_s << QByteArray()
                                    << QStringList{u"找不到照片文件夹"_s, u"没有这个文件夹"_s};
    QTest::newRow("a file, not a folder")
        << u"月季花/a.jpg"_s << QByteArray() << QStringList{u"不是文件夹"_s, u"a.jpg"_s};
    QTest::newRow("two fields") << QString() << "file\tauthor\tlicence\na.jpg\t张三\n"_ba
                                << QStringList{u"credits.tsv 第 2 行"_s, u"3 个字段"_s, u"却有 2 个"_s};
    QTest::newRow("four fields") << QString() << "\na.jpg\t张三\tCC0\textra\n"_ba
                                 << QStringList{u"credits.tsv 第 2 行"_s, u"却有 4 个"_s};
    QTest::newRow("spaces, not tabs")
        << QString() << "a.jpg 张三 CC0\n"_ba << QStringList{u"credits.tsv 第 1 行"_s, u"却有 1 个"_s};
    // A credits line naming a file absent from the plant folder is an error, not ignored.
    QTest::newRow("a file that is not there") << QString() << "a.jpg\t张三\tCC0\nc.jpg\t张三\tCC0\n"_ba
                                              << QStringList{u"credits.tsv 第 2 行"_s, u"c.jpg"_s};
    QTest::newRow("a file named twice") << QString() << "a.jpg\t张三\tCC0\na.jpg\t李四\tCC0\n"_ba
                                        << QStringList{u"credits.tsv 第 2 行"_s, u"再次"_s, u"a.jpg"_s};
}

void TestPhotoFolder::errors()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, credits);
    QFETCH(QStringList, fragments);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"月季花"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"银杏"_s));
    QVERIFY(writeFile(dir.path() + u"/银杏/b.jpg"_s, jpeg));
    QVERIFY(writeFile(dir.path() + u"/月季花/a.jpg"_s, jpeg));
    // A null value means no credits.tsv is written at all, unlike an empty file.
    if (!credits.isNull())
        QVERIFY(writeFile(dir.path() + u"/月季花/credits.tsv"_s, credits));

    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    // With an empty folder name this reads the temporary folder itself.
    QVERIFY(!PhotoFolder::read(dir.path() + u'/' + folder, &photos, &skipped, &error));
    for (const QString& fragment : fragments)
        QVERIFY2(error.contains(fragment), qPrintable(error));
    // The other plant folder's valid photo must not come back either: on failure nothing partial
    // is kept.
    QVERIFY(photos.isEmpty());
    QVERIFY(skipped.isEmpty());
}

void TestPhotoFolder::unreadableFolder()
{
    QTemporaryDir dir;
    QVERIFY(copyFixture(dir.path()));
    const QString plant = dir.path() + u"/月季花"_s;
    // Write-only permission takes away the right to list and to enter the folder.
    QVERIFY(QFile::setPermissions(plant, QFileDevice::WriteOwner));
    if (QFileInfo(plant).isReadable()) {
        // Permissions are restored before skipping so that QTemporaryDir can delete the folder.
        QFile::setPermissions(plant,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("Permissions do not keep this user out (root)");
    }
    QList<IncomingPhoto> photos;
    QStringList skipped;
    QString error;
    const bool read = PhotoFolder::read(dir.path(), &photos, &skipped, &error);
    // Restored before the checks for the same reason, since a failing QVERIFY returns at once.
    QFile::setPermissions(plant, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!read);
    QVERIFY2(error.contains(u"无法读取文件夹"_s) && error.contains(u"月季花"_s), qPrintable(error));
}

// The test uses QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPhotoFolder)
#include "tst_photofolder.moc"
