// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A download run driven as the windows drive it: the version of a photo it keeps, the
// plants it keeps them for, and a cancel that keeps what was saved for the next run.

#include "InaturalistServer.h"
#include "core/catalogue/Database.h"
#include "photos/fetch/PhotoDownloadRun.h"
#include "support/BuiltCatalogue.h"
#include "support/StoredPhotos.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// How a run ended.
struct Ended
{
    std::optional<DownloadSummary> summary;
    QString reason;
    bool over() const { return summary || !reason.isEmpty(); }
};

QByteArray pngOfSize(qsizetype size)
{
    return InaturalistServer::png() + QByteArray(size - InaturalistServer::png().size(), '\0');
}

} // namespace

class TestPhotoDownloadRun final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    InaturalistServer m_server;
    QString m_catalogue;

    // A catalogue in a folder of its own: 月季花 has the photos `roses`, 银杏 `ginkgos`.
    void build(const QStringList& roses, const QStringList& ginkgos = {})
    {
        const QString folder =
            m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(QDir().mkpath(folder));
        m_catalogue = folder + u"/db.dat"_s;
        QString error;
        QVERIFY2(BuiltCatalogue::build(
                     m_catalogue,
                     {BuiltCatalogue::plant(u"1"_s, u"月季花"_s, u"Rosa chinensis"_s, u"蔷薇科"_s),
                      BuiltCatalogue::plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s)},
                     {}, &error),
                 qPrintable(error));
        QList<std::pair<QString, QString>> photos;
        for (const QString& address : roses)
            photos.append({u"月季花"_s, address});
        for (const QString& address : ginkgos)
            photos.append({u"银杏"_s, address});
        QVERIFY(StoredPhotos::store(m_catalogue, photos));
    }

    QString photosFolder() const { return QFileInfo(m_catalogue).absolutePath() + u"/photos"_s; }

    // Runs to the end; `during` is called at each progress with the run.
    // Runs to the end. `cancelWhen` is asked at each progress and as the run waits;
    // once it says so, the run is cancelled.
    Ended runOnce(Database& db, const DownloadOptions& options, const std::function<bool()>& cancelWhen = {})
    {
        PhotoDownloadRun run(db, options);
        Ended ended;
        bool cancelled = false;
        const auto cancelIfDue = [&] {
            if (!cancelled && cancelWhen && cancelWhen()) {
                cancelled = true;
                run.cancel();
            }
        };
        connect(&run, &PhotoDownloadRun::progress, &run, cancelIfDue);
        connect(&run, &PhotoDownloadRun::finished, &run,
                [&](const DownloadSummary& summary) { ended.summary = summary; });
        connect(&run, &PhotoDownloadRun::failed, &run, [&](const QString& reason) { ended.reason = reason; });
        run.start();
        if (!QTest::qWaitFor(
                [&] {
                    cancelIfDue();
                    return ended.over();
                },
                20000))
            ended.reason = u"the run did not end"_s;
        return ended;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
    }

    // The copy is of the version the page shows, where the server makes one; the
    // original where it refuses to (Commons: no thumbnail wider than the original).
    // Addresses of other hosts reach the local server as their proxy.
    void keepsThePagesVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("served"); // answered with a photo; any other: refused
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("kept"); // the address whose photo is kept

        // Each row its own photo: the server keeps its answers.
        const auto commons = [](const QString& name) {
            return u"http://upload.wikimedia.org/wikipedia/commons/a/ab/%1.jpg"_s.arg(name);
        };
        const auto thumbnail = [](const QString& name) {
            return u"http://upload.wikimedia.org/wikipedia/commons/thumb/a/ab/%1.jpg/960px-%1.jpg"_s.arg(
                name);
        };
        QTest::newRow("Commons, its 960px thumbnail")
            << commons(u"Rosa_1"_s) << QStringList{thumbnail(u"Rosa_1"_s), commons(u"Rosa_1"_s)}
            << QStringList{thumbnail(u"Rosa_1"_s)} << thumbnail(u"Rosa_1"_s);
        QTest::newRow("Commons refuses the thumbnail")
            << commons(u"Rosa_2"_s) << QStringList{commons(u"Rosa_2"_s)}
            << QStringList{thumbnail(u"Rosa_2"_s), commons(u"Rosa_2"_s)} << commons(u"Rosa_2"_s);
        const QString large = u"http://inaturalist-open-data.s3.amazonaws.com/photos/7/large.jpg"_s;
        const QString medium = u"http://inaturalist-open-data.s3.amazonaws.com/photos/7/medium.jpg"_s;
        QTest::newRow("iNaturalist, its medium size")
            << large << QStringList{medium, large} << QStringList{medium} << medium;
        const QString other = u"http://photos.example/rosa.png"_s;
        QTest::newRow("another server, as it is")
            << other << QStringList{other} << QStringList{other} << other;
    }

    void keepsThePagesVersion()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, served);
        QFETCH(QStringList, asked);
        QFETCH(QString, kept);
        // Each address its own size, so that the copy tells which it is.
        for (qsizetype i = 0; i < served.size(); ++i)
            m_server.image(served.at(i).toUtf8(), pngOfSize(1000 + 100 * i), "image/jpeg");
        build({stored});
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, m_server.port()));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        const qsizetype before = m_server.received().size();

        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        const Ended ended = runOnce(db, {});
        QVERIFY2(ended.summary, qPrintable(ended.reason));
        QCOMPARE(ended.summary->saved, 1);

        QStringList targets;
        for (const InaturalistServer::Request& request : m_server.received().mid(before))
            targets.append(QString::fromUtf8(request.target));
        QCOMPARE(targets, asked);
        const QStringList files = QDir(photosFolder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const qsizetype keptSize = 1000 + 100 * served.indexOf(kept);
        QCOMPARE(QFileInfo(photosFolder() + u'/' + files.constFirst()).size(), keptSize);
        // Noted under the address the catalogue keeps: the page finds it by that.
        QCOMPARE(rowsOf(db, u"select URL, file, bytes from offline_photos"_s),
                 QStringList{stored + u'|' + files.constFirst() + u'|' + QString::number(keptSize)});
    }

    // Cancelled part way, a run keeps what it saved and says what is left; the next
    // run takes the rest and asks for no photo twice.
    void cancelKeepsWhatWasSaved_data()
    {
        QTest::addColumn<bool>("duringAPhoto");
        // Between photos: as the first photo is told saved.
        QTest::newRow("between two photos") << false;
        // While the second one's server keeps the answer back: that photo is dropped,
        // and asked for again by the next run.
        QTest::newRow("during a photo") << true;
    }

    void cancelKeepsWhatWasSaved()
    {
        QFETCH(bool, duringAPhoto);
        const QByteArray folder = "/cancel-" + QByteArray::number(int(duringAPhoto)) + "/";
        QStringList roses;
        for (int i = 1; i <= 4; ++i) {
            const QByteArray path = folder + QByteArray::number(i) + ".png";
            InaturalistServer::Answer photo;
            photo.type = "image/png";
            photo.body = InaturalistServer::png();
            InaturalistServer::Answer held;
            held.hold = true;
            m_server.answerInTurn(path, i == 2 && duringAPhoto ? QList{held, photo} : QList{photo});
            roses.append(m_server.address(QString::fromLatin1(path)));
        }
        build(roses);
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        const QByteArray second = folder + "2.png";

        Ended ended = runOnce(db, {}, [&] {
            return duringAPhoto ? m_server.requests(second) == 1 : !QDir(photosFolder()).isEmpty();
        });
        QVERIFY2(ended.summary, qPrintable(ended.reason));
        QVERIFY(ended.summary->cancelled);
        QCOMPARE(ended.summary->saved, 1);
        QCOMPARE(ended.summary->left(), 3);
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        ended = runOnce(db, {});
        QVERIFY2(ended.summary, qPrintable(ended.reason));
        QVERIFY(!ended.summary->cancelled);
        QCOMPARE(ended.summary->photos, 3);
        QCOMPARE(ended.summary->saved, 3);
        QCOMPARE(QDir(photosFolder()).entryList(QDir::Files).size(), 4);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(m_server.requests(folder + QByteArray::number(i) + ".png"),
                     i == 2 && duringAPhoto ? 2 : 1);
    }

    // Only the listed plants' photos: planned, then kept.
    void onlyTheListedPlants()
    {
        m_server.image("/listed/rose.png", pngOfSize(3000));
        m_server.image("/listed/ginkgo.png", pngOfSize(5000));
        m_server.image("/listed/ginkgo2.png", pngOfSize(7000));
        build({m_server.address(u"/listed/rose.png"_s)},
              {m_server.address(u"/listed/ginkgo.png"_s), m_server.address(u"/listed/ginkgo2.png"_s)});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        DownloadOptions options;
        options.plants = {u"月季花"_s};

        DownloadPlan plan;
        QVERIFY(PhotoDownloadRun::plan(db, options, &plan));
        QCOMPARE(plan.photos, 1);
        QCOMPARE(plan.estimatedBytes, PhotoDownloadRun::typicalPhotoBytes); // no copy to go by yet
        Ended ended = runOnce(db, options);
        QVERIFY2(ended.summary, qPrintable(ended.reason));
        QCOMPARE(ended.summary->saved, 1);
        QCOMPARE(ended.summary->bytes, 3000);
        QCOMPARE(m_server.requests("/listed/ginkgo.png"), 0);

        options.plants = {u"银杏"_s, u"不在目录中"_s};
        QVERIFY(PhotoDownloadRun::plan(db, options, &plan));
        QCOMPARE(plan.photos, 2);
        QCOMPARE(plan.estimatedBytes, 2 * 3000); // as large as the copies kept so far
        ended = runOnce(db, options);
        QVERIFY2(ended.summary, qPrintable(ended.reason));
        QCOMPARE(ended.summary->saved, 2);
        QCOMPARE(ended.summary->bytes, 12000);
    }
};

QTEST_GUILESS_MAIN(TestPhotoDownloadRun)
#include "tst_photodownloadrun.moc"
