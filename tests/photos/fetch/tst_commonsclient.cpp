// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The Commons client against a local stand-in answering in Commons' shapes: what a
// plant's category gives, and how lagging, busy and slow answers are waited out or
// given up on.
#include "Awaited.h"
#include "CommonsServer.h"
#include "SteppedClock.h"
#include "photos/fetch/CommonsClient.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Answers = QList<CommonsServer::Answer>;

enum class Kind
{
    Category,
    NoCategory,
    Lagged,
    TooMany,
    Refused,
    NotJson,
    Slow
};

CommonsServer::Answer answerOf(Kind kind)
{
    switch (kind) {
    case Kind::Category:
        return CommonsServer::fixture(u"category-rosa-chinensis.json"_s);
    case Kind::NoCategory:
        return CommonsServer::fixture(u"no-category.json"_s);
    case Kind::Lagged:
        // The row "lagged, then the photos" expects one wait of 5000 ms after this answer. So the
        // client waits the seconds the lag answer names before asking again.
        return CommonsServer::maxlag("5");
    case Kind::TooMany:
        // As with the lag, the "too many requests" row expects a single wait of 3000 ms before the
        // second request.
        return CommonsServer::tooMany("3");
    case Kind::Refused:
        // The code inside the error object is what the client puts into its refusal text, as the
        // "another error of the API" row shows.
        return CommonsServer::json("{\"error\":{\"code\":\"badvalue\",\"info\":\"Unrecognized value\"}}");
    case Kind::NotJson:
        // This is served as a JSON answer but cannot be parsed as JSON, so the client reports
        // unreadableText().
        return CommonsServer::json("<html><body>Wikimedia Error</body></html>");
    case Kind::Slow:
        return CommonsServer::slow();
    }
    return {};
}

} // namespace

class CommonsClientTest : public QObject
{
    Q_OBJECT

    CommonsServer m_commons;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_commons.listen()); }

    void photosOfAPlant_data()
    {
        QTest::addColumn<QList<Kind>>("answers");
        // This column holds the Outcome as an int, so it can be a test column and be compared
        // after a cast.
        QTest::addColumn<int>("outcome"); // CommonsPhotos::Outcome
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("leftOutForLicence");
        QTest::addColumn<int>("requests");
        // The milliseconds the stepped clock was asked to wait, in the order asked.
        QTest::addColumn<QList<qint64>>("waits");
        QTest::addColumn<QString>("error");
        const int found = int(CommonsPhotos::Outcome::Found);
        const int failed = int(CommonsPhotos::Outcome::Failed);
        // Every request after the first waits its turn: 1 s, the pace.
        QTest::newRow("a category with a non-free file and a sound")
            << QList<Kind>{Kind::Category} << found << 3 << 1 << 1 << QList<qint64>{} << QString();
        QTest::newRow("no category") << QList<Kind>{Kind::NoCategory} << int(CommonsPhotos::Outcome::NotFound)
                                     << 0 << 0 << 1 << QList<qint64>{} << QString();
        QTest::newRow("lagged, then the photos") << QList<Kind>{Kind::Lagged, Kind::Category} << found << 3
                                                 << 1 << 2 << QList<qint64>{5000} << QString();
        QTest::newRow("too many requests, then the photos")
            << QList<Kind>{Kind::TooMany, Kind::Category} << found << 3 << 1 << 2 << QList<qint64>{3000}
            << QString();
        QTest::newRow("lagged past the retries")
            << QList<Kind>{Kind::Lagged} << failed << 0 << 0 << 4 << QList<qint64>{5000, 5000, 8000}
            << CommonsClient::laggedText();
        QTest::newRow("another error of the API")
            << QList<Kind>{Kind::Refused} << failed << 0 << 0 << 1 << QList<qint64>{}
            << u"Wikimedia Commons 拒绝了请求（badvalue）。"_s;
        QTest::newRow("an error page") << QList<Kind>{Kind::NotJson} << failed << 0 << 0 << 1
                                       << QList<qint64>{} << CommonsClient::unreadableText();
        QTest::newRow("a slow answer") << QList<Kind>{Kind::Slow} << failed << 0 << 0 << 1 << QList<qint64>{}
                                       << PoliteHttp::timeoutText(u"127.0.0.1"_s);
    }
    void photosOfAPlant()
    {
        QFETCH(QList<Kind>, answers);
        QFETCH(int, outcome);
        QFETCH(int, photos);
        QFETCH(int, leftOutForLicence);
        QFETCH(int, requests);
        QFETCH(QList<qint64>, waits);
        QFETCH(QString, error);
        // A name of its own for each row: the stand-in keeps count of each request's turns.
        const QString latinName = u"Rosa "_s + QString::fromLatin1(QTest::currentDataTag());
        // The answers are served in the order the row lists them, one per request for this name.
        Answers canned;
        for (const Kind kind : answers)
            canned.append(answerOf(kind));
        m_commons.category(latinName, canned);

        SteppedClock clock;
        // The version given here reappears in the User-Agent header checked at the end.
        CommonsClient client(u"9.9"_s);
        client.setApi(m_commons.api());
        client.http().setClock(&clock);
        client.http().setMinimumInterval(0ms);
        // The timeout is short so the Slow row fails quickly instead of stalling the test.
        client.http().setTimeout(300ms);
        // awaited starts the call and returns what done receives, with `context` as the receiver.
        const CommonsPhotos found = awaited<CommonsPhotos>(
            [&](QObject* context, auto done) { client.photosOf(latinName, 3, context, done); });
        QCOMPARE(int(found.outcome), outcome);
        QCOMPARE(found.photos.size(), photos);
        QCOMPARE(found.leftOutForLicence, leftOutForLicence);
        QCOMPARE(found.error, error);
        QCOMPARE(m_commons.categoryRequests(latinName), requests);
        QCOMPARE(clock.waits(), waits);
        // Each photo is named after the plant asked for, not after anything in the answer.
        for (const IncomingPhoto& photo : found.photos)
            QCOMPARE(photo.names, QStringList{latinName});
        // Named on the way: the program and its version.
        QCOMPARE(m_commons.server().received().constLast().userAgent, QByteArray("verdalis-photos/9.9"));
    }

    // A category of more files than an answer holds is asked on, sending back every
    // key of the answer's `continue`, while photos are missing, and never more than
    // CommonsAnswers::categoryRequestsPerPlant answers for a plant.
    void followsALargeCategory_data()
    {
        // Each answer holds the given number of files. Only the last one ends the category, unless
        // the row is endless or ends in failure.
        QTest::addColumn<QList<int>>("pages"); // files in each answer, the last one ending
        QTest::addColumn<bool>("endsWithFailure");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("requests");
        QTest::newRow("60 files, all wanted") << QList<int>{50, 10} << false << 60 << 60 << 2;
        // The first answer's 50 files already cover 3, so no continuation is asked.
        QTest::newRow("60 files, 3 wanted") << QList<int>{50, 10} << false << 3 << 3 << 1;
        // 55 needs the second answer; its 10 files are cut down to 5.
        QTest::newRow("60 files, 55 wanted") << QList<int>{50, 10} << false << 55 << 55 << 2;
        QTest::newRow("a category without end")
            << QList<int>(CommonsAnswers::categoryRequestsPerPlant + 2, 50) << false << 1000
            << CommonsAnswers::categoryRequestsPerPlant * 50 << CommonsAnswers::categoryRequestsPerPlant;
        // A failing follow-up still counts as Found with the 50 files already gathered.
        QTest::newRow("the second answer fails") << QList<int>{50} << true << 60 << 50 << 2;
    }
    void followsALargeCategory()
    {
        QFETCH(QList<int>, pages);
        QFETCH(bool, endsWithFailure);
        QFETCH(int, wanted);
        QFETCH(int, photos);
        QFETCH(int, requests);
        const QString latinName = u"Quercus "_s + QString::fromLatin1(QTest::currentDataTag());
        // An endless category marks no page as the last, so only the cap stops the client.
        const bool endless = pages.size() > CommonsAnswers::categoryRequestsPerPlant;
        for (int page = 1; page <= pages.size(); ++page) {
            const bool last = page == pages.size() && !endsWithFailure && !endless;
            // Page n is served for the continuation of page n-1; page 1 answers the request
            // without a continuation.
            m_commons.category(latinName, {CommonsServer::categoryPage(page, pages.at(page - 1), last)},
                               page == 1 ? CommonsAnswers::Continuation()
                                         : CommonsServer::continuation(page - 1));
        }
        // The 500 answer sits on the continuation after the last page, where the next request
        // would go.
        if (endsWithFailure)
            m_commons.category(latinName, {CommonsServer::json("{}", 500)},
                               CommonsServer::continuation(int(pages.size())));

        CommonsClient client;
        client.setApi(m_commons.api());
        client.http().setMinimumInterval(0ms);
        // With no retries, the 500 fails on the first try, so the request count stays at 2.
        client.http().setRetries(0, 0ms);
        const CommonsPhotos found = awaited<CommonsPhotos>(
            [&](QObject* context, auto done) { client.photosOf(latinName, wanted, context, done); });
        QCOMPARE(found.outcome, CommonsPhotos::Outcome::Found);
        QCOMPARE(found.photos.size(), photos);
        int sent = 0;
        // The count runs one page past the registered pages, so a request on the failing
        // continuation is counted too.
        for (int page = 1; page <= pages.size() + 1; ++page)
            sent += m_commons.categoryRequests(latinName, page == 1 ? CommonsAnswers::Continuation()
                                                                    : CommonsServer::continuation(page - 1));
        QCOMPARE(sent, requests);
        // The last photo comes from the last answer that came.
        const int lastPage = endsWithFailure ? requests - 1 : requests;
        QVERIFY2(found.photos.constLast().address.contains(u"/Page_%1_photo_"_s.arg(lastPage)),
                 qPrintable(found.photos.constLast().address));
    }

    // Credits by the titles asked; a request that fails says so and credits nothing.
    void creditsOfFiles()
    {
        // The third title is one the credits fixture reports as missing.
        const QStringList titles = {u"File:acacia mimosa - Madeira - IMG 0306.jpg"_s,
                                    u"File:Dill blüht.jpg"_s, u"File:Gone since.jpg"_s};
        // The zero-second lag answer comes first, so a successful retry makes 2 requests.
        m_commons.credits(titles, {CommonsServer::maxlag("0"), CommonsServer::fixture(u"credits.json"_s)});
        CommonsClient client;
        client.setApi(m_commons.api());
        client.http().setMinimumInterval(0ms);
        // Three retries 10 ms apart are enough to get past one lag answer.
        client.http().setRetries(3, 10ms);
        const CommonsCredits credits = awaited<CommonsCredits>(
            [&](QObject* context, auto done) { client.creditsOf(titles, context, done); });
        QVERIFY(credits.ok);
        QCOMPARE(m_commons.creditsRequests(titles), 2);
        QCOMPARE(credits.byTitle.value(titles.at(0)).author, u"Alvesgaspar"_s);
        QCOMPARE(credits.byTitle.value(titles.at(0)).licence, u"CC BY-SA 3.0"_s);
        QCOMPARE(credits.missing, QStringList{titles.at(2)});

        const QStringList broken = {u"File:Broken.jpg"_s};
        // A 500 answer with no retries makes the whole batch fail rather than reporting titles as
        // missing.
        m_commons.credits(broken, {CommonsServer::json("{}", 500)});
        const CommonsCredits failed = awaited<CommonsCredits>(
            [&](QObject* context, auto done) { client.creditsOf(broken, context, done); });
        QVERIFY(!failed.ok);
        QVERIFY(failed.byTitle.isEmpty());
        QCOMPARE(failed.error, PoliteHttp::httpErrorText(u"127.0.0.1"_s, 500));
    }
};

// The tests run without a GUI application, but an event loop is still needed for the network
// replies.
QTEST_GUILESS_MAIN(CommonsClientTest)
#include "tst_commonsclient.moc"
