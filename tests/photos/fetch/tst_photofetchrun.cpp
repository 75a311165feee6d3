// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A fetch run driven without the command line, as a window would drive it: what its
// signals say, and what it notes in the catalogue for the next run.

#include "CommonsServer.h"
#include "InaturalistServer.h"
#include "core/catalogue/Database.h"
#include "core/photos/PhotoStore.h"
#include "photos/fetch/InaturalistClient.h"
#include "photos/fetch/PhotoFetchRun.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // iNaturalist, then the Commons of `commons`.
    FetchOptions bothServices(const CommonsServer& commons) const
    {
        FetchOptions both = options();
        both.source = PhotoSource::All;
        both.commonsApi = commons.api();
        return both;
    }

    // A catalogue of `count` plants `server` knows, each with one open photo (taxon
    // 1000 + i): found one by one, their details answered 30 at a time, or failing.
    void buildKnown(InaturalistServer& server, int count, bool detailsFail = false)
    {
        QList<std::pair<QString, QString>> plants;
        QList<QByteArray> ids;
        QJsonArray details;
        const auto answerDetails = [&] {
            server.json("/v1/taxa/" + ids.join(','),
                        detailsFail ? QByteArray("{}")
                                    : QJsonDocument(QJsonObject{{"results"_L1, details}}).toJson(),
                        detailsFail ? 500 : 200);
            ids.clear();
            details = QJsonArray();
        };
        for (int i = 0; i < count; ++i) {
            // Letters only: "Planta aa", "Planta ab"…
            const QString latin = u"Planta "_s + QChar(u'a' + i / 26) + QChar(u'a' + i % 26);
            const qint64 id = 1000 + i;
            plants.append({u"植物"_s + QString::number(i + 1), latin});
            server.json(
                search(latin.toUtf8()),
                QJsonDocument(
                    QJsonObject{{"results"_L1, QJsonArray{QJsonObject{{"id"_L1, id}, {"name"_L1, latin}}}}})
                    .toJson());
            ids.append(QByteArray::number(id));
            details.append(QJsonObject{
                {"id"_L1, id},
                {"taxon_photos"_L1,
                 QJsonArray{QJsonObject{
                     {"photo"_L1, QJsonObject{{"id"_L1, id * 10},
                                              {"license_code"_L1, "cc-by"_L1},
                                              {"attribution"_L1, "(c) A"_L1},
                                              {"medium_url"_L1, u"https://x.example/%1.jpg"_s.arg(id)}}}}}}});
            if (ids.size() == 30)
                answerDetails();
        }
        if (!ids.isEmpty())
            answerDetails();
        build(plants);
    }

    // Requests `server` saw for taxa's details.
    static int detailRequests(const InaturalistServer& server)
    {
        int count = 0;
        for (const InaturalistServer::Request& request : server.received())
            count += request.target.startsWith("/v1/taxa/") ? 1 : 0;
        return count;
    }

    // The requests the catalogue counts for iNaturalist on `day`.
    static QStringList counted(Database& db, const QDate& day)
    {
        return rowsOf(db, u"select requests from fetch_requests where source = ? and day = ?"_s,
                      {PhotoFetchRun::sourceName(), day.toString(Qt::ISODate)});
    }

    // Seeds the count of iNaturalist's requests on `day`.
    static bool seedRequests(Database& db, const QDate& day, int requests)
    {
        PhotoStore store(db);
        return store.open(PhotoStore::Use::Write) &&
               db.execute({u"insert into fetch_requests (source, day, requests) values (?, ?, ?)"_s,
                           {PhotoFetchRun::sourceName(), day.toString(Qt::ISODate), requests}});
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
        // The two unknown plants are answered by their search, 月季花 with the details
        // asked for once no plant is left to join it.
        QCOMPARE(heard.signals,
                 (QStringList{u"started 3"_s, u"1/3 0"_s, u"2/3 0"_s, u"3/3 2"_s, u"finished"_s}));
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

    // Both services in turn: Commons is asked only about the plants iNaturalist left
    // without photos, each service's plants are noted under its name, and the summary
    // counts each.
    void bothServicesInTurn()
    {
        buildThree();
        CommonsServer commons;
        QVERIFY(commons.listen());
        commons.category(u"Ginkgo biloba"_s, {CommonsServer::fixture(u"category-rosa-chinensis.json"_s)});
        commons.category(u"Osmanthus fragrans"_s, {CommonsServer::fixture(u"no-category.json"_s)});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        FetchOptions both = bothServices(commons);
        both.onlyMissing = true;

        const Heard heard = runOnce(db, both);
        // iNaturalist answers the plants it does not know at once, the ones it found with
        // their batch of details.
        QCOMPARE(heard.signals, (QStringList{u"started 3"_s, u"1/3 0"_s, u"2/3 0"_s, u"3/3 2"_s,
                                             u"started 2"_s, u"1/2 4"_s, u"2/2 4"_s, u"finished"_s}));
        QCOMPARE(heard.summary.sources.size(), 2);
        const SourceCounts commonsCounts = heard.summary.sources.at(1);
        QCOMPARE(commonsCounts.source, u"Wikimedia Commons"_s);
        QCOMPARE(commonsCounts.asked, 2);
        QCOMPARE(commonsCounts.notFound, 1);
        QCOMPARE(commonsCounts.leftOutForLicence, 1);
        QCOMPARE(heard.summary.asked, 5);
        QCOMPARE(heard.summary.notFound, 3);
        QCOMPARE(heard.summary.stored.added, 4);
        QCOMPARE(commons.categoryRequests(u"Rosa chinensis"_s), 0);
        QCOMPARE(rowsOf(db, u"select source, latin_name from fetch_attempts order by source, latin_name"_s),
                 (QStringList{u"Wikimedia Commons|Ginkgo biloba"_s, u"Wikimedia Commons|Osmanthus fragrans"_s,
                              u"iNaturalist|Ginkgo biloba"_s, u"iNaturalist|Osmanthus fragrans"_s,
                              u"iNaturalist|Rosa chinensis"_s}));
        QCOMPARE(rowsOf(db, u"select p.source, p.licence from list l join photo_sources p on p.URL = l.URL "
                            u"where l.中文名 = '银杏' order by l.rowid"_s),
                 (QStringList{u"Wikimedia Commons|CC BY-SA 4.0"_s, u"Wikimedia Commons|PD"_s}));
    }

    // With both, Commons fills what iNaturalist left: a plant it gave every photo
    // wanted is not asked of Commons, the others for the rest. iNaturalist out of reach
    // leaves Commons, another server, its turn, and the summary says what failed where.
    void commonsFillsWhatInaturalistLeft_data()
    {
        QTest::addColumn<int>("perPlant");
        QTest::addColumn<bool>("inaturalistUp");
        QTest::addColumn<int>("roseRequests");
        QTest::addColumn<int>("roses"); // 月季花's photos at the end
        QTest::addColumn<FetchSummary::Stop>("stop");
        QTest::newRow("iNaturalist gave all") << 2 << true << 0 << 2 << FetchSummary::Stop::None;
        QTest::newRow("iNaturalist gave five of six") << 6 << true << 1 << 6 << FetchSummary::Stop::None;
        QTest::newRow("iNaturalist unreachable") << 3 << false << 1 << 3 << FetchSummary::Stop::Unreachable;
    }
    void commonsFillsWhatInaturalistLeft()
    {
        QFETCH(int, perPlant);
        QFETCH(bool, inaturalistUp);
        QFETCH(int, roseRequests);
        QFETCH(int, roses);
        QFETCH(FetchSummary::Stop, stop);
        buildThree();
        InaturalistServer gone;
        QVERIFY(gone.listen());
        const QUrl goneApi = gone.api();
        gone.close();
        CommonsServer commons;
        QVERIFY(commons.listen());
        for (const QString& latin : {u"Rosa chinensis"_s, u"Ginkgo biloba"_s})
            commons.category(latin, {CommonsServer::fixture(u"category-rosa-chinensis.json"_s)});
        commons.category(u"Osmanthus fragrans"_s, {CommonsServer::fixture(u"no-category.json"_s)});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        FetchOptions both = bothServices(commons);
        both.photosPerPlant = perPlant;
        if (!inaturalistUp)
            both.api = goneApi;

        const Heard heard = runOnce(db, both);
        QCOMPARE(heard.signals.constLast(), u"finished"_s);
        QCOMPARE(heard.summary.stop, stop);
        QCOMPARE(heard.summary.sources.size(), 2);
        QCOMPARE(heard.summary.sources.at(0).error.isEmpty(), inaturalistUp);
        QCOMPARE(heard.summary.sources.at(1).error, QString());
        QCOMPARE(commons.categoryRequests(u"Rosa chinensis"_s), roseRequests);
        QCOMPARE(commons.categoryRequests(u"Ginkgo biloba"_s), 1);
        QCOMPARE(commons.categoryRequests(u"Osmanthus fragrans"_s), 1);
        QCOMPARE(rowsOf(db, u"select count(*) from list where 中文名 = '月季花' and URL <> ''"_s),
                 QStringList{QString::number(roses)});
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
    // are stored and noted, and the next run goes on with the rest. 月季花, found but
    // its details not yet asked for, is asked them before the run stops.
    void cancelKeepsWhatWasAnswered_data()
    {
        QTest::addColumn<QString>("cancelOn");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("noted");
        QTest::addColumn<int>("added");

        QTest::newRow("before any plant")
            << u"started 3"_s << QStringList{u"started 3"_s, u"finished"_s} << QStringList{} << 0;
        QTest::newRow("after the first plant answered")
            << u"1/3 0"_s << QStringList{u"started 3"_s, u"1/3 0"_s, u"2/3 2"_s, u"finished"_s}
            << QStringList{u"Ginkgo biloba"_s, u"Rosa chinensis"_s} << 2;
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

    // Each plant is looked up by itself, the details of the taxa found asked for 30 at a
    // time; every plant gets its photo, and the day's requests are counted.
    void asksDetailsInBatches_data()
    {
        QTest::addColumn<int>("plants");
        QTest::addColumn<int>("batches");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("a full batch") << 30 << 1;
        QTest::newRow("one more") << 31 << 2;
        QTest::newRow("three batches") << 65 << 3;
    }
    void asksDetailsInBatches()
    {
        QFETCH(int, plants);
        QFETCH(int, batches);
        InaturalistServer server;
        QVERIFY(server.listen());
        buildKnown(server, plants);
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        FetchOptions options = this->options();
        options.api = server.api();

        const Heard heard = runOnce(db, options);
        QCOMPARE(heard.signals.constLast(), u"finished"_s);
        QCOMPARE(heard.summary.stop, FetchSummary::Stop::None);
        QCOMPARE(server.requests("/v1/taxa"), plants);
        QCOMPARE(detailRequests(server), batches);
        QCOMPARE(heard.summary.asked, plants);
        QCOMPARE(heard.summary.notFound, 0);
        QCOMPARE(heard.summary.stored.added, plants);
        QCOMPARE(heard.summary.stored.plantsGained, plants);
        QCOMPARE(rowsOf(db, u"select count(*) from fetch_attempts"_s), QStringList{QString::number(plants)});
        QCOMPARE(rowsOf(db, u"select count(*) from list where URL = 'https://x.example/' || (999 + "
                            u"cast(substr(中文名, 3) as integer)) || '.jpg'"_s),
                 QStringList{QString::number(plants)});
        QCOMPARE(counted(db, QDateTime::currentDateTimeUtc().date()),
                 QStringList{QString::number(plants + batches)});
    }

    // A failed details request fails each of its plants: none is noted, and the next
    // run asks them all again; five or more of them stop the run as a failing service.
    void failedBatch_data()
    {
        QTest::addColumn<int>("plants");
        QTest::addColumn<FetchSummary::Stop>("stop");
        QTest::newRow("three") << 3 << FetchSummary::Stop::None;
        QTest::newRow("six") << 6 << FetchSummary::Stop::ServiceFailing;
    }
    void failedBatch()
    {
        QFETCH(int, plants);
        QFETCH(FetchSummary::Stop, stop);
        InaturalistServer server;
        QVERIFY(server.listen());
        buildKnown(server, plants, true);
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        FetchOptions options = this->options();
        options.api = server.api();

        Heard heard = runOnce(db, options);
        QCOMPARE(heard.signals.constLast(), u"finished"_s);
        QCOMPARE(heard.summary.stop, stop);
        QCOMPARE(heard.summary.asked, plants);
        QCOMPARE(heard.summary.failures, plants);
        QCOMPARE(heard.summary.stored.added, 0);
        QCOMPARE(rowsOf(db, u"select count(*) from fetch_attempts"_s), QStringList{u"0"_s});
        heard = runOnce(db, options);
        QCOMPARE(heard.signals.constFirst(), u"started %1"_s.arg(plants));
    }

    // The day's requests, counted in the catalogue across runs, stay below
    // iNaturalist's daily limit: a plant is looked up only with room for its details
    // too, and near the end a busy answer is not asked again. Yesterday's count does
    // not hold back today's run.
    void stopsBeforeTheDailyLimit_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("seeded");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("answered");
        QTest::addColumn<FetchSummary::Stop>("stop");
        QTest::addColumn<int>("countedToday");

        const int limit = InaturalistClient::dailyRequestLimit;
        QTest::newRow("one request left")
            << 0 << limit - 2 << false << 0 << 0 << FetchSummary::Stop::DailyLimit << limit - 2;
        QTest::newRow("room for one plant")
            << 0 << limit - 3 << false << 2 << 1 << FetchSummary::Stop::DailyLimit << limit - 1;
        QTest::newRow("room for two, one batch")
            << 0 << limit - 4 << false << 3 << 2 << FetchSummary::Stop::DailyLimit << limit - 1;
        QTest::newRow("busy near the limit: not asked again")
            << 0 << limit - 3 << true << 1 << 1 << FetchSummary::Stop::DailyLimit << limit - 2;
        QTest::newRow("the limit reached yesterday")
            << 1 << limit - 2 << false << 4 << 3 << FetchSummary::Stop::None << 4;
    }
    void stopsBeforeTheDailyLimit()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, seeded);
        QFETCH(bool, busy);
        QFETCH(int, requests);
        QFETCH(int, answered);
        QFETCH(FetchSummary::Stop, stop);
        QFETCH(int, countedToday);
        InaturalistServer server;
        QVERIFY(server.listen());
        buildKnown(server, 3);
        if (busy)
            server.json(search("Planta aa"), "{}", 503);
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        const QDate today = QDateTime::currentDateTimeUtc().date();
        QVERIFY(seedRequests(db, today.addDays(-daysAgo), seeded));
        FetchOptions options = this->options();
        options.api = server.api();

        const Heard heard = runOnce(db, options);
        QCOMPARE(heard.signals.constLast(), u"finished"_s);
        QCOMPARE(heard.summary.stop, stop);
        QCOMPARE(server.requests(), requests);
        QCOMPARE(heard.summary.asked, answered);
        QCOMPARE(counted(db, today), QStringList{QString::number(countedToday)});
        if (daysAgo > 0)
            QCOMPARE(counted(db, today.addDays(-daysAgo)), QStringList{QString::number(seeded)});
        // Not noted: plants found whose details did not fit are asked again.
        QCOMPARE(rowsOf(db, u"select count(*) from fetch_attempts"_s),
                 QStringList{QString::number(busy ? 0 : answered)});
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
