// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A fetch run driven without the command line, as a window would drive it: what its
// signals say, and what it notes in the catalogue for the next run.

#include "InaturalistServer.h"
#include "core/catalogue/Database.h"
#include "photos/fetch/PhotoFetchRun.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray search(const QByteArray& name)
{
    return "/v1/taxa?q=" + name + "&rank=species,variety,subspecies";
}

// What a run said, in order, and how it ended.
struct Heard
{
    QStringList signals;
    FetchSummary summary;
    QString reason;
};

// Starts a run and waits for its end; `onSignal` may act on the run (cancel it) as a
// window would.
Heard runOnce(Database& db, const FetchOptions& options,
              const std::function<void(PhotoFetchRun&, const QString& heard)>& onSignal = {})
{
    PhotoFetchRun run(db, options);
    Heard heard;
    const auto hear = [&](const QString& what) {
        heard.signals.append(what);
        if (onSignal)
            onSignal(run, what);
    };
    QObject::connect(&run, &PhotoFetchRun::started,
                     [&](qsizetype plants) { hear(u"started %1"_s.arg(plants)); });
    QObject::connect(&run, &PhotoFetchRun::progress, [&](qsizetype done, qsizetype total, int newPhotos) {
        hear(u"%1/%2 %3"_s.arg(done).arg(total).arg(newPhotos));
    });
    QObject::connect(&run, &PhotoFetchRun::finished, [&](const FetchSummary& summary) {
        heard.summary = summary;
        hear(u"finished"_s);
    });
    QObject::connect(&run, &PhotoFetchRun::failed, [&](const QString& reason) {
        heard.reason = reason;
        hear(u"failed"_s);
    });
    run.start();
    // start() returns before anything happens.
    if (!run.isRunning() || !heard.signals.isEmpty())
        return Heard{{u"not started in the event loop"_s}, {}, {}};
    if (!QTest::qWaitFor([&] { return !run.isRunning(); }, 120000))
        heard.signals.append(u"still running"_s);
    return heard;
}

} // namespace

class PhotoFetchRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    InaturalistServer m_server;
    QString m_catalogue;

    // A catalogue of `plants` (name, Latin name), none with photos.
    void build(const QList<std::pair<QString, QString>>& plants)
    {
        m_catalogue =
            m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u"-"_s +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".dat"_s);
        QList<QStringList> checklist;
        for (const auto& [name, latin] : plants)
            checklist.append(
                BuiltCatalogue::plant(QString::number(checklist.size() + 1), name, latin, u"某科"_s));
        QString error;
        QVERIFY2(BuiltCatalogue::build(m_catalogue, checklist, {}, &error), qPrintable(error));
    }

    // 月季花 found with two open photos; the other two unknown to the service.
    void buildThree()
    {
        build({{u"月季花"_s, u"Rosa chinensis"_s},
               {u"银杏"_s, u"Ginkgo biloba"_s},
               {u"桂花"_s, u"Osmanthus fragrans"_s}});
        m_server.fixture(search("Rosa chinensis"), u"taxa-search-rosa-chinensis.json"_s);
        m_server.fixture("/v1/taxa/100", u"taxon-100-rosa-chinensis.json"_s);
        m_server.json(search("Ginkgo biloba"), "{\"total_results\":0,\"results\":[]}");
        m_server.json(search("Osmanthus fragrans"), "{\"total_results\":0,\"results\":[]}");
    }

    FetchOptions options() const
    {
        FetchOptions options;
        options.api = m_server.api();
        options.photosPerPlant = 2;
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
    }

    // Progress for each plant with the photos found so far, a summary at the end, and
    // each plant noted as asked: the next run has nothing left unless asked again.
    void reportsAsItGoesAndResumes()
    {
        buildThree();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));

        Heard heard = runOnce(db, options());
        QCOMPARE(heard.signals,
                 (QStringList{u"started 3"_s, u"1/3 2"_s, u"2/3 2"_s, u"3/3 2"_s, u"finished"_s}));
        QCOMPARE(heard.summary.stop, FetchSummary::Stop::None);
        QCOMPARE(heard.summary.asked, 3);
        QCOMPARE(heard.summary.notFound, 2);
        QCOMPARE(heard.summary.failures, 0);
        QCOMPARE(heard.summary.stored.added, 2);
        QCOMPARE(heard.summary.stored.plantsGained, 1);
        QCOMPARE(rowsOf(db, u"select latin_name from fetch_attempts where source = ? order by latin_name"_s,
                        {PhotoFetchRun::sourceName()}),
                 (QStringList{u"Ginkgo biloba"_s, u"Osmanthus fragrans"_s, u"Rosa chinensis"_s}));

        heard = runOnce(db, options());
        QCOMPARE(heard.signals, (QStringList{u"started 0"_s, u"finished"_s}));
        QVERIFY(heard.summary.allAskedBefore);

        FetchOptions again = options();
        again.again = true;
        again.plantLimit = 1;
        heard = runOnce(db, again);
        // Found again, so counted as found; the store then knows them.
        QCOMPARE(heard.signals, (QStringList{u"started 1"_s, u"1/1 2"_s, u"finished"_s}));
        QCOMPARE(heard.summary.stored.added, 0);
        QCOMPARE(heard.summary.stored.alreadyStored, 2);
    }

    // A run that stops early says why in its summary, and leaves the plants it could
    // not ask about to the next run.
    void stopsEarly_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<FetchSummary::Stop>("stop");
        QTest::addColumn<int>("asked");
        QTest::newRow("no network") << false << FetchSummary::Stop::Unreachable << 1;
        QTest::newRow("service failing") << true << FetchSummary::Stop::ServiceFailing << 5;
    }
    void stopsEarly()
    {
        QFETCH(bool, serverUp);
        QFETCH(FetchSummary::Stop, stop);
        QFETCH(int, asked);
        const QList<std::pair<QString, QString>> plants = {
            {u"月季花"_s, u"Rosa chinensis"_s},   {u"银杏"_s, u"Ginkgo biloba"_s},
            {u"桂花"_s, u"Osmanthus fragrans"_s}, {u"莲"_s, u"Nelumbo nucifera"_s},
            {u"野蔷薇"_s, u"Rosa multiflora"_s},  {u"玉兰"_s, u"Yulania denudata"_s}};
        build(plants);
        InaturalistServer failing;
        QVERIFY(failing.listen());
        for (const auto& [name, latin] : plants)
            failing.json(search(latin.toUtf8()), "{}", 500);
        FetchOptions options = this->options();
        options.api = failing.api();
        if (!serverUp)
            failing.close();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));

        Heard heard = runOnce(db, options);
        QCOMPARE(heard.signals.constLast(), u"finished"_s);
        QCOMPARE(heard.summary.stop, stop);
        QCOMPARE(heard.summary.asked, asked);
        QCOMPARE(heard.summary.failures, asked);
        QVERIFY(!heard.summary.stopError.isEmpty());
        QCOMPARE(rowsOf(db, u"select count(*) from fetch_attempts"_s), QStringList{u"0"_s});
        heard = runOnce(db, options);
        QCOMPARE(heard.signals.constFirst(), u"started 6"_s);
    }

    // A cancelled run stops, says so, and keeps what it was answered: those plants
    // are stored and noted, and the next run goes on with the rest.
    void cancelKeepsWhatWasAnswered_data()
    {
        QTest::addColumn<QString>("cancelOn");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("noted");
        QTest::addColumn<int>("added");

        QTest::newRow("before any plant")
            << u"started 3"_s << QStringList{u"started 3"_s, u"finished"_s} << QStringList{} << 0;
        QTest::newRow("after the first plant")
            << u"1/3 2"_s << QStringList{u"started 3"_s, u"1/3 2"_s, u"finished"_s}
            << QStringList{u"Rosa chinensis"_s} << 2;
    }
    void cancelKeepsWhatWasAnswered()
    {
        QFETCH(QString, cancelOn);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, noted);
        QFETCH(int, added);
        buildThree();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        const QString noteds = u"select latin_name from fetch_attempts order by latin_name"_s;

        Heard cancelled = runOnce(db, options(), [&](PhotoFetchRun& run, const QString& what) {
            if (what == cancelOn)
                run.cancel();
        });
        QCOMPARE(cancelled.signals, heard);
        QCOMPARE(cancelled.summary.stop, FetchSummary::Stop::Cancelled);
        QCOMPARE(cancelled.summary.asked, noted.size());
        QCOMPARE(cancelled.summary.stored.added, added);
        QCOMPARE(rowsOf(db, noteds), noted);
        QCOMPARE(rowsOf(db, u"select count(*) from photo_sources where source = ?"_s,
                        {PhotoFetchRun::sourceName()}),
                 QStringList{QString::number(added)});

        const Heard next = runOnce(db, options());
        QCOMPARE(next.signals.constFirst(), u"started %1"_s.arg(3 - noted.size()));
        QCOMPARE(next.summary.stop, FetchSummary::Stop::None);
        QCOMPARE(next.summary.stored.added, 2 - added);
        QCOMPARE(rowsOf(db, noteds),
                 (QStringList{u"Ginkgo biloba"_s, u"Osmanthus fragrans"_s, u"Rosa chinensis"_s}));
    }

    // Named plants only, by their Chinese names.
    void onlyTheNamedPlants()
    {
        buildThree();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        FetchOptions named = options();
        named.plants = QStringList{u"桂花"_s, u"银杏"_s, u"不在目录里"_s};

        const Heard heard = runOnce(db, named);
        QCOMPARE(heard.signals, (QStringList{u"started 2"_s, u"1/2 0"_s, u"2/2 0"_s, u"finished"_s}));
        QCOMPARE(rowsOf(db, u"select latin_name from fetch_attempts order by latin_name"_s),
                 (QStringList{u"Ginkgo biloba"_s, u"Osmanthus fragrans"_s}));
    }

    // A catalogue it cannot write: one failure with a reason, before any plant is asked.
    void failsOnAReadOnlyCatalogue()
    {
        build({{u"月季花"_s, u"Rosa chinensis"_s}});
        const int requests = m_server.requests();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadOnly));
        const Heard heard = runOnce(db, options());
        QCOMPARE(heard.signals, QStringList{u"failed"_s});
        QVERIFY(!heard.reason.isEmpty());
        QCOMPARE(m_server.requests(), requests);
    }
};

QTEST_GUILESS_MAIN(PhotoFetchRunTest)
#include "tst_photofetchrun.moc"
