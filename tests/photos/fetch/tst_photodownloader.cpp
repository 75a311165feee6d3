// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Awaited.h"
#include "InaturalistServer.h"
#include "photos/fetch/PhotoDownloader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Answer = InaturalistServer::Answer;
using Outcome = PhotoDownload::Outcome;

namespace {

// Returns empty when the file cannot be opened, so a missing file reads the same as an empty one;
// the checks that use it expect non-empty text.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written; it is used to plant an older copy or
// someone else's file.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden and system entries are listed too, so a leftover temporary file would show up; the names
// are sorted so that lists compare stably.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Turns the callback-style download into a returned PhotoDownload, the same way as the client
// tests.
PhotoDownload download(PhotoDownloader& downloader, const QUrl& address, const QString& filePath)
{
    return awaited<PhotoDownload>(
        [&](QObject* context, auto done) { downloader.download(address, filePath, context, done); });
}

} // namespace

// One server for the whole case; a new temporary folder and a new downloader for each test
// function.
class TestPhotoDownloader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void saves();
    void savesEachKind_data();
    void savesEachKind();
    void refusesAnswers_data();
    void refusesAnswers();
    void refusesPaths_data();
    void refusesPaths();
    void refusesAddresses_data();
    void refusesAddresses();
    void unreachable();

private:
    InaturalistServer m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Replaced in init(), which destroys the previous folder together with whatever a test left in
    // it.
    std::unique_ptr<PhotoDownloader> m_downloader;
};

void TestPhotoDownloader::initTestCase()
{
    QVERIFY(m_server.listen());
    // This PNG is served to saves() and refusesPaths().
    m_server.image("/photos/1001/medium.png");
}

void TestPhotoDownloader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_downloader = std::make_unique<PhotoDownloader>(u"1.0"_s);
    // No pacing and no retries, so each refused or failed answer ends at once.
    m_downloader->http().setMinimumInterval(0ms);
    m_downloader->http().setRetries(0, 0ms);
    // 1000 bytes, so the "too large, declared" row's 1001-byte body is just over the limit.
    m_downloader->setSizeLimit(1000);
}

void TestPhotoDownloader::saves()
{
    const QString path = m_folder->filePath(u"1001.png"_s);
    // An older copy is planted to show that a saved photo replaces it.
    QVERIFY(write(path, "an older copy"));

    const PhotoDownload downloaded =
        download(*m_downloader, QUrl(m_server.address(u"/photos/1001/medium.png"_s)), path);
    QCOMPARE(downloaded.outcome, Outcome::Saved);
    QVERIFY(downloaded.error.isEmpty());
    QCOMPARE(downloaded.bytes, InaturalistServer::png().size());
    QCOMPARE(contents(path), InaturalistServer::png());
    // Only the final file is in the folder: no partial or temporary file is left next to it.
    QCOMPARE(entries(m_folder->path()), QStringList{u"1001.png"_s});
    // The user agent is built from the version given to the constructor.
    QCOMPARE(m_server.received().last().userAgent, "verdalis-photos/1.0");
}

// Each kind of photo by its first bytes, whatever image type the server names.
void TestPhotoDownloader::savesEachKind_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");

    // Each body begins with the signature of the format its tag names.
    QTest::newRow("JPEG") << "image/jpeg"_ba
                          << "\xFF\xD8\xFF\xE0\0\x10JFIF\0"_ba;
    QTest::newRow("GIF") << "image/gif"_ba
                         << "GIF89a\x01\0\x01\0\0\0"_ba;
    QTest::newRow("WebP") << "image/webp"_ba
                          << "RIFF\x24\0\0\0WEBPVP8 "_ba;
    // A PNG is saved even though the server calls it JPEG: the first bytes decide, not the named
    // type.
    QTest::newRow("PNG named as JPEG") << "image/jpeg"_ba << InaturalistServer::png();
}

void TestPhotoDownloader::savesEachKind()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    // The path comes from the row's tag, percent-encoded because tags contain spaces, so each row
    // has a path of its own.
    const QByteArray path = "/kinds/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
    m_server.image(path, bytes, type);
    const QString file = m_folder->filePath(u"photo"_s);
    const PhotoDownload downloaded =
        download(*m_downloader, QUrl(m_server.address(QString::fromLatin1(path))), file);
    QCOMPARE(downloaded.outcome, Outcome::Saved);
    QCOMPARE(contents(file), bytes);
}

void TestPhotoDownloader::refusesAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Outcome>("outcome");

    const auto answer = [](const QByteArray& type, const QByteArray& body) {
        Answer made;
        made.type = type;
        made.body = body;
        return made;
    };
    QTest::newRow("a web page") << answer("text/html; charset=utf-8", "<html>photo removed</html>")
                                << Outcome::NotImage;
    QTest::newRow("JSON") << answer("application/json", R"({"error":"gone"})") << Outcome::NotImage;
    QTest::newRow("SVG") << answer("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>")
                         << Outcome::NotImage;
    // Without a content type, even real PNG bytes are refused.
    QTest::newRow("no type") << answer("", InaturalistServer::png()) << Outcome::NotImage;
    QTest::newRow("an empty image") << answer("image/jpeg", "") << Outcome::NotImage;
    // Only the first bytes say what a file is.
    QTest::newRow("a web page served as PNG")
        << answer("image/png", "<!DOCTYPE html><script>alert(1)</script>") << Outcome::NotImage;
    QTest::newRow("an SVG with a script served as PNG")
        << answer("image/png", "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>")
        << Outcome::NotImage;
    QTest::newRow("a PNG's name only") << answer("image/png", "PNG image") << Outcome::NotImage;
    // A declared length one byte over the limit is refused as TooLarge.
    QTest::newRow("too large, declared") << answer("image/jpeg", QByteArray(1001, 'x')) << Outcome::TooLarge;
    // 64 KiB with no declared length, so the limit has to hold while the body is being read.
    Answer undeclared = answer("image/jpeg", QByteArray(64 * 1024, 'x'));
    undeclared.declareLength = false;
    QTest::newRow("too large, undeclared") << undeclared << Outcome::TooLarge;
    // 900 bytes are claimed but only 300 are sent, so this is a network failure rather than
    // NotImage.
    Answer cut = answer("image/jpeg", QByteArray(300, 'x'));
    cut.claimedLength = 900;
    QTest::newRow("cut short") << cut << Outcome::NetworkFailed;
    // A 404 counts as NetworkFailed, yet unlike a closed server it is not unreachable.
    Answer missing = answer("application/json", R"({"error":"Not found"})");
    missing.status = 404;
    QTest::newRow("missing") << missing << Outcome::NetworkFailed;
}

// What is refused leaves nothing behind: the earlier copy stays as it was, and no
// partial or temporary file is left in the folder.
void TestPhotoDownloader::refusesAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(Outcome, outcome);

    const QByteArray path = "/refused/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
    m_server.answer(path, answer);
    const QString file = m_folder->filePath(u"photo.jpg"_s);
    // The older copy that every refused row must leave untouched.
    QVERIFY(write(file, "an older copy"));

    const PhotoDownload downloaded =
        download(*m_downloader, QUrl(m_server.address(QString::fromLatin1(path))), file);
    QCOMPARE(downloaded.outcome, outcome);
    QVERIFY(!downloaded.error.isEmpty());
    QVERIFY(!downloaded.unreachable());
    QCOMPARE(downloaded.bytes, 0);
    QCOMPARE(contents(file), "an older copy");
    QCOMPARE(entries(m_folder->path()), QStringList{u"photo.jpg"_s});
}

void TestPhotoDownloader::refusesPaths_data()
{
    QTest::addColumn<QString>("name");

    // Relative to the test's folder; an absolute path is made of every one but the first.
    QTest::newRow("relative") << u"relative:photo.jpg"_s;
    // "relative:" alone gives an empty path.
    QTest::newRow("empty") << u"relative:"_s;
    QTest::newRow("parent folder") << u"sub/../photo.jpg"_s;
    QTest::newRow("doubled slash") << u"sub//photo.jpg"_s;
    QTest::newRow("dot") << u"./photo.jpg"_s;
    QTest::newRow("ends in a slash") << u"photo.jpg/"_s;
    QTest::newRow("a folder") << u"sub"_s;
    QTest::newRow("in a missing folder") << u"missing/photo.jpg"_s;
    QTest::newRow("a link") << u"link.jpg"_s;
}

// Only a plain file path in an existing folder is written to, and nothing is asked for
// another.
void TestPhotoDownloader::refusesPaths()
{
    QFETCH(QString, name);

    // Before each row: a sub folder, a file that belongs to someone else, and a link to that file,
    // which the "a link" row names.
    QVERIFY(QDir(m_folder->path()).mkdir(u"sub"_s));
    QVERIFY(write(m_folder->filePath(u"target.jpg"_s), "someone else's file"));
    QVERIFY(QFile::link(m_folder->filePath(u"target.jpg"_s), m_folder->filePath(u"link.jpg"_s)));
    const QStringList before = entries(m_folder->path());
    // Rows marked "relative:" drop those 9 characters and are used as given; every other row is
    // joined to the folder.
    const QString path = name.startsWith("relative:"_L1) ? name.mid(9) : m_folder->path() + u'/' + name;
    // The request count is noted so that the check below shows no download was even asked for.
    const int requests = m_server.requests();

    const PhotoDownload downloaded =
        download(*m_downloader, QUrl(m_server.address(u"/photos/1001/medium.png"_s)), path);
    QCOMPARE(downloaded.outcome, Outcome::BadPath);
    QCOMPARE(downloaded.error, PhotoDownloader::badPathText(path));
    QCOMPARE(m_server.requests(), requests);
    QCOMPARE(entries(m_folder->path()), before);
    QVERIFY(entries(m_folder->filePath(u"sub"_s)).isEmpty());
    QCOMPARE(contents(m_folder->filePath(u"target.jpg"_s)), "someone else's file");
}

void TestPhotoDownloader::refusesAddresses_data()
{
    QTest::addColumn<QString>("address");

    // Each address has a scheme other than http, or none at all.
    QTest::newRow("a file") << u"file:///etc/hostname"_s;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/photo.jpg"_s;
    QTest::newRow("no scheme") << u"photos/1001/medium.png"_s;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s;
}

void TestPhotoDownloader::refusesAddresses()
{
    QFETCH(QString, address);

    const QString path = m_folder->filePath(u"photo.jpg"_s);
    const PhotoDownload downloaded = download(*m_downloader, QUrl(address), path);
    QCOMPARE(downloaded.outcome, Outcome::BadAddress);
    QCOMPARE(downloaded.error, PoliteHttp::badAddressText(QUrl(address)));
    // A refused address creates nothing in the folder.
    QVERIFY(entries(m_folder->path()).isEmpty());
}

// The tool stops at once when photos cannot be reached at all.
void TestPhotoDownloader::unreachable()
{
    // The port is taken while the server listens, then closed, so the download meets a refused
    // connection.
    InaturalistServer closed;
    QVERIFY(closed.listen());
    const QUrl address(closed.address(u"/photos/1001/medium.png"_s));
    closed.close();

    const PhotoDownload downloaded = download(*m_downloader, address, m_folder->filePath(u"photo.jpg"_s));
    // A failure to connect is reported as NetworkFailed with unreachable() true, which lets the
    // tool stop.
    QCOMPARE(downloaded.outcome, Outcome::NetworkFailed);
    QVERIFY(downloaded.unreachable());
    QVERIFY(entries(m_folder->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestPhotoDownloader)
#include "tst_photodownloader.moc"
