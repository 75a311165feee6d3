// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Which files on this computer a page may read: photos under the data folder or a
// folder one's own photos came from, nothing else.
#include "core/catalogue/Database.h"
#include "core/photopage/LocalPhotos.h"
#include "core/photos/IncomingPhoto.h"
#include "support/Files.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a PNG file begins with is all the type check reads.
QByteArray png()
{
    return QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
}

} // namespace

// Builds one temporary tree for all cases, because initTestCase runs once before the test
// functions. The catalogue is db.dat at the tree's root and lists only own/1.png as an own photo.
// Each case builds a LocalPhotoAccess with data/ as its data folder.
class TestLocalPhotos final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readable_data();
    void readable();
    void folderBroughtInLater();

private:
    bool addOwnPhoto(const QString& file);

    // QTemporaryDir removes its folder by default when the test object is destroyed, so the tree
    // lives exactly as long as the test run.
    QTemporaryDir m_dir;
    Database m_db;
};

void TestLocalPhotos::initTestCase()
{
    QString error;
    QVERIFY2(createTestCatalogue(m_dir.filePath(u"db.dat"_s), {}, &m_db, &error), qPrintable(error));
    const QDir root(m_dir.path());
    // own-not shares the prefix "own". A check that only compares the start of the path as text
    // would wrongly admit own-not/1.png, and the "begins alike" case expects it refused.
    for (const char* folder : {"data/photos", "photos", "own", "own-not", "elsewhere", "later"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    // Every photo gets the same PNG header, so these files differ only in where they lie.
    // data/catalogue.dat and own/notes.txt get other content to exercise the type check.
    for (const char* file : {"data/photos/copy.png", "photos/copy.png", "own/1.png", "own/2.png",
                             "own-not/1.png", "elsewhere/1.png", "later/1.png"})
        QVERIFY(writeFile(root.filePath(QString::fromLatin1(file)), png()));
    QVERIFY(writeFile(root.filePath(u"data/catalogue.dat"_s), "SQLite format 3"));
    QVERIFY(writeFile(root.filePath(u"own/notes.txt"_s), "private notes"));
    // A link inside data/photos points to elsewhere/1.png. The case expects it refused, so the
    // link's target decides, not where the link sits.
    QVERIFY(QFile::link(root.filePath(u"elsewhere/1.png"_s), root.filePath(u"data/photos/link.png"_s)));
    // Only own/1.png is registered, yet own/2.png is expected readable: the registered file's
    // folder is what admits it.
    QVERIFY(addOwnPhoto(root.filePath(u"own/1.png"_s)));
}

// Records the file as a photo_sources row with the own-photos source, stored as a fully encoded
// file URL. Returns whether the insert succeeded.
bool TestLocalPhotos::addOwnPhoto(const QString& file)
{
    return m_db.execute({u"insert into photo_sources (URL, source) values (?, ?)"_s,
                         {QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded), ownPhotosSource()}});
}

void TestLocalPhotos::readable_data()
{
    // The path is joined to the temporary folder as written, so a "..", as in the case below,
    // reaches readable() uncleaned.
    QTest::addColumn<QString>("file"); // under the test's folder
    QTest::addColumn<bool>("readable");

    QTest::newRow("photo in the data folder") << u"data/photos/copy.png"_s << true;
    QTest::newRow("copy beside the catalogue") << u"photos/copy.png"_s << true;
    QTest::newRow("own photo the catalogue lists") << u"own/1.png"_s << true;
    QTest::newRow("another photo of that folder") << u"own/2.png"_s << true;
    QTest::newRow("not a photo, in the data folder") << u"data/catalogue.dat"_s << false;
    QTest::newRow("not a photo, in an own folder") << u"own/notes.txt"_s << false;
    QTest::newRow("outside every folder") << u"elsewhere/1.png"_s << false;
    QTest::newRow("a folder whose name begins alike") << u"own-not/1.png"_s << false;
    QTest::newRow("out of the folder with ..") << u"data/photos/../../elsewhere/1.png"_s << false;
    QTest::newRow("link out of the folder") << u"data/photos/link.png"_s << false;
    QTest::newRow("no such file") << u"data/photos/gone.png"_s << false;
    QTest::newRow("a folder") << u"data/photos"_s << false;
}

void TestLocalPhotos::readable()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    // photos/ beside db.dat is expected readable even though it lies outside data/.
    LocalPhotoAccess access(m_db, m_dir.filePath(u"data"_s));
    const QString path = m_dir.path() + u'/' + file;
    // An empty result means refused. The later test shows that an accepted file yields its
    // canonical path.
    QCOMPARE(!access.readable(path).isEmpty(), readable);
    // The same through the address a page asks for.
    QCOMPARE(!access.readable(LocalPhotos::fileOf(QUrl(LocalPhotos::address(path)))).isEmpty(), readable);
}

// The access object is built before the row is added, so it must see own-photo folders added after
// it was made.
void TestLocalPhotos::folderBroughtInLater()
{
    LocalPhotoAccess access(m_db, m_dir.filePath(u"data"_s));
    const QString later = m_dir.filePath(u"later/1.png"_s);
    QVERIFY(access.readable(later).isEmpty());
    QVERIFY(addOwnPhoto(later));
    QCOMPARE(access.readable(later), QFileInfo(later).canonicalFilePath());
}

QTEST_GUILESS_MAIN(TestLocalPhotos)

#include "tst_localphotos.moc"
