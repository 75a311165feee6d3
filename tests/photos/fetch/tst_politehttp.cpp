// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Awaited.h"
#include "InaturalistServer.h"
#include "SteppedClock.h"
#include "core/support/Version.h"
#include "photos/fetch/PoliteHttp.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Answer = InaturalistServer::Answer;
using Outcome = HttpAnswer::Outcome;

namespace {

// Every answer carries the same empty-results JSON body whatever its code, so only the status and
// the headers tell the rows of a test apart.
Answer status(int code, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    Answer answer;
    answer.status = code;
    answer.body = R"({"results":[]})";
    answer.headers = std::move(headers);
    return answer;
}

// Gives the callback form of PoliteHttp::get a single return value, for tests that check one
// answer at a time; the context object and the completion callback come from awaited.
HttpAnswer get(PoliteHttp& http, const QUrl& address)
{
    return awaited<HttpAnswer>([&](QObject* context, auto done) { http.get(address, context, done); });
}

} // namespace

// Most tests share one local InaturalistServer; a test that needs a port nothing listens on, or a
// server of its own to count what it sent, starts another.
class TestPoliteHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void retries_data();
    void retries();
    void pacing_data();
    void pacing();
    void retriesKeepThePace();
    void outcomes_data();
    void outcomes();
    void timeout();
    void bodyLimit_data();
    void bodyLimit();
    void endlessAnswer_data();
    void endlessAnswer();
    void userAgent_data();
    void userAgent();
    void pacedInOrder();
    void dropped_data();
    void dropped();

private:
    // Shared by every test, so each test asks on paths of its own and counts requests per path,
    // not in total.
    InaturalistServer m_server;
};

void TestPoliteHttp::initTestCase()
{
    // Every test builds its addresses from this server, so nothing can run if it fails to listen.
    QVERIFY(m_server.listen());
}

void TestPoliteHttp::retries_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<qint64>>("waits");

    // No waits at all: the first answer is final.
    const QList<qint64> none;
    // With a first backoff of 1000ms the waits double on each retry: 1000, 2000, then 4000. A
    // single 500 given in turn keeps being given, so "500 every time" uses all three retries,
    // making four requests, and ends as an HTTP error.
    QTest::newRow("429 then success")
        << QList{status(429), status(200)} << Outcome::Success << 200 << QList<qint64>{1000};
    QTest::newRow("503 twice then success") << QList{status(503), status(503), status(200)}
                                            << Outcome::Success << 200 << QList<qint64>{1000, 2000};
    QTest::newRow("500 every time") << QList{status(500)} << Outcome::HttpError << 500
                                    << QList<qint64>{1000, 2000, 4000};
    // A longer Retry-After replaces the backoff: 3 seconds becomes one wait of 3000ms.
    QTest::newRow("Retry-After of a few seconds") << QList{status(429, {{"Retry-After", "3"}}), status(200)}
                                                  << Outcome::Success << 200 << QList<qint64>{3000};
    // A Retry-After of 0 is shorter than the first backoff, so the wait is still 1000ms: the
    // longer of the two is waited.
    QTest::newRow("Retry-After shorter than the backoff")
        << QList{status(503, {{"Retry-After", "0"}}), status(200)} << Outcome::Success << 200
        << QList<qint64>{1000};
    // A date already past asks for no delay, so the backoff of 1000ms is what is waited.
    QTest::newRow("Retry-After as a past date")
        << QList{status(503, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}), status(200)}
        << Outcome::Success << 200 << QList<qint64>{1000};
    // 3600 seconds is beyond the 60s longest wait given to setRetries, so the request is not asked
    // again at all: the 429 comes back at once, with no wait.
    QTest::newRow("Retry-After beyond the longest wait")
        << QList{status(429, {{"Retry-After", "3600"}}), status(200)} << Outcome::HttpError << 429 << none;
    // Statuses other than the busy ones seen here (429, 503) and 500 are final on the first
    // answer.
    QTest::newRow("404 is not retried")
        << QList{status(404), status(200)} << Outcome::HttpError << 404 << none;
    QTest::newRow("403 is not retried")
        << QList{status(403), status(200)} << Outcome::HttpError << 403 << none;
}

// Busy answers are asked again after growing waits; other errors are final.
void TestPoliteHttp::retries()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QList<qint64>, waits);

    // The data tag goes into the path, so each row's answers and request count stay apart on the
    // shared server.
    const QByteArray path = "/retries/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
    m_server.answerInTurn(path, answers);
    SteppedClock clock;
    PoliteHttp http(u"1.0"_s);
    http.setClock(&clock);
    // No pacing, so the clock records only the retry waits.
    http.setMinimumInterval(0ms);
    // Up to three retries, the first after 1000ms, and no wait longer than 60s is accepted.
    http.setRetries(3, 1000ms, 60s);

    const HttpAnswer answer = get(http, QUrl(m_server.address(QString::fromLatin1(path))));
    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(answer.status, status);
    // The SteppedClock records each wait rather than sleeping, so the backoffs cost the test no
    // time.
    QCOMPARE(clock.waits(), waits);
    // Each retry follows one wait, so attempts are one more than waits: for "500 every time",
    // three waits and four attempts, all four seen by the server.
    QCOMPARE(answer.attempts, int(waits.size()) + 1);
    QCOMPARE(m_server.requests(path), int(waits.size()) + 1);
    // The text names the host asked and the final status.
    if (outcome == Outcome::HttpError)
        QCOMPARE(PoliteHttp::errorText(answer), PoliteHttp::httpErrorText(u"127.0.0.1"_s, status));
}

void TestPoliteHttp::pacing_data()
{
    QTest::addColumn<std::chrono::milliseconds>("between");
    QTest::addColumn<QList<qint64>>("waits");

    // The second request follows the first at once, so it waits the whole 300ms interval.
    QTest::newRow("back to back") << 0ms << QList<qint64>{300};
    // 120ms of the 300ms have gone, leaving 180ms to wait.
    QTest::newRow("part of the interval gone") << 120ms << QList<qint64>{180};
    // Once the interval has passed, no wait is recorded, however long ago the last request
    // started.
    QTest::newRow("the interval gone") << 300ms << QList<qint64>{};
    QTest::newRow("long after") << 5000ms << QList<qint64>{};
}

// At most one request per minimum interval, counted from the start of the last one.
void TestPoliteHttp::pacing()
{
    QFETCH(std::chrono::milliseconds, between);
    QFETCH(QList<qint64>, waits);

    m_server.json("/paced", "{}");
    SteppedClock clock;
    clock.advance(10s); // the first request waits for nothing
    PoliteHttp http(u"1.0"_s);
    http.setClock(&clock);
    http.setMinimumInterval(300ms);

    QVERIFY(get(http, QUrl(m_server.address(u"/paced"_s))).ok());
    // The first request left no wait, so whatever the clock records next belongs to the second.
    QCOMPARE(clock.waits(), QList<qint64>{});
    clock.advance(between);
    QVERIFY(get(http, QUrl(m_server.address(u"/paced"_s))).ok());
    QCOMPARE(clock.waits(), waits);
}

// A retry is a request too: after a short backoff it still waits out the interval.
void TestPoliteHttp::retriesKeepThePace()
{
    m_server.answerInTurn("/busy-then-fine", {status(429), status(200)});
    SteppedClock clock;
    PoliteHttp http(u"1.0"_s);
    http.setClock(&clock);
    http.setMinimumInterval(300ms);
    // A first backoff of 100ms, with the default longest wait.
    http.setRetries(3, 100ms);

    QVERIFY(get(http, QUrl(m_server.address(u"/busy-then-fine"_s))).ok());
    // The 100ms backoff after the 429, then 200ms more so that the retry starts 300ms after the
    // first request started.
    QCOMPARE(clock.waits(), (QList<qint64>{100, 200}));
}

void TestPoliteHttp::outcomes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");

    // A port nothing listens on: a server of its own, closed.
    InaturalistServer closed;
    QVERIFY(closed.listen());
    const QString refused = closed.address(u"/v1/taxa"_s);
    closed.close();

    // The answer claims 4000 bytes but sends only a few, so it ends as Failed, told apart from a
    // server that cannot be reached.
    Answer cut;
    cut.body = "{\"results\":";
    cut.claimedLength = 4000;
    m_server.answer("/cut-short", cut);
    m_server.json("/fine", R"({"results":[]})");

    QTest::newRow("success") << m_server.address(u"/fine"_s) << Outcome::Success << QString();
    QTest::newRow("connection refused")
        << refused << Outcome::Unreachable
        << PoliteHttp::unreachableText(u"127.0.0.1"_s, QNetworkReply::ConnectionRefusedError);
    QTest::newRow("HTTP error") << m_server.address(u"/nothing-here"_s) << Outcome::HttpError
                                << PoliteHttp::httpErrorText(u"127.0.0.1"_s, 404);
    QTest::newRow("answer cut short")
        << m_server.address(u"/cut-short"_s) << Outcome::Failed << PoliteHttp::failedText(u"127.0.0.1"_s);
    // Schemes other than HTTP are refused as BadAddress; the file row shows a local path is
    // refused the same way.
    QTest::newRow("not an http address") << u"ftp://127.0.0.1/photo.jpg"_s << Outcome::BadAddress
                                         << PoliteHttp::badAddressText(QUrl(u"ftp://127.0.0.1/photo.jpg"_s));
    QTest::newRow("a file") << u"file:///etc/passwd"_s << Outcome::BadAddress
                            << PoliteHttp::badAddressText(QUrl(u"file:///etc/passwd"_s));
}

// What went wrong is told apart: the tool stops at once only when nothing can be
// reached.
void TestPoliteHttp::outcomes()
{
    QFETCH(QString, address);
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);

    PoliteHttp http(u"1.0"_s);
    // No pacing, so each row is answered without waiting on a real clock.
    http.setMinimumInterval(0ms);
    const HttpAnswer answer = get(http, QUrl(address));
    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(PoliteHttp::errorText(answer), error);
    // Only a success keeps the body and the headers; the header is looked up by its lower-case
    // name.
    if (outcome == Outcome::Success) {
        QCOMPARE(answer.body, R"({"results":[]})");
        QCOMPARE(answer.header("content-type"), "application/json");
    }
}

// A server that takes the request and never answers: the request ends at its time
// limit and is not asked again.
void TestPoliteHttp::timeout()
{
    Answer held;
    // The server takes the request and never answers it.
    held.hold = true;
    m_server.answer("/held", held);
    PoliteHttp http(u"1.0"_s);
    http.setMinimumInterval(0ms);
    // Short enough to keep the test quick, long enough for a local answer.
    http.setTimeout(200ms);

    const HttpAnswer answer = get(http, QUrl(m_server.address(u"/held"_s)));
    QCOMPARE(answer.outcome, Outcome::Timeout);
    QCOMPARE(PoliteHttp::errorText(answer), PoliteHttp::timeoutText(u"127.0.0.1"_s));
    // A timeout is final: unlike a busy answer, the request is not asked again.
    QCOMPARE(m_server.requests("/held"), 1);
}

void TestPoliteHttp::bodyLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("declared");
    QTest::addColumn<Outcome>("outcome");

    // With a limit of 1000 bytes, a declared 1001 is refused, and an undeclared 50000 is refused
    // while being read. Exactly 1000 passes either way, so the limit itself is allowed.
    QTest::newRow("declared length over the limit") << qint64(1001) << true << Outcome::TooLarge;
    QTest::newRow("undeclared length over the limit") << qint64(50000) << false << Outcome::TooLarge;
    QTest::newRow("exactly the limit, undeclared") << qint64(1000) << false << Outcome::Success;
    QTest::newRow("exactly the limit") << qint64(1000) << true << Outcome::Success;
}

void TestPoliteHttp::bodyLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, declared);
    QFETCH(Outcome, outcome);

    Answer big;
    big.type = "text/plain";
    big.body = QByteArray(size, 'x');
    big.declareLength = declared;
    m_server.answer("/big", big);
    PoliteHttp http(u"1.0"_s);
    http.setMinimumInterval(0ms);
    http.setBodyLimit(1000);

    const HttpAnswer answer = get(http, QUrl(m_server.address(u"/big"_s)));
    QCOMPARE(answer.outcome, outcome);
    // A refused body is not kept even in part: it is empty.
    QCOMPARE(answer.body.size(), outcome == Outcome::Success ? size : 0);
    if (outcome == Outcome::TooLarge)
        QCOMPARE(PoliteHttp::errorText(answer), PoliteHttp::tooLargeText(u"127.0.0.1"_s, 1000));
}

void TestPoliteHttp::endlessAnswer_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("a chunked image") << true;
    QTest::newRow("JSON up to the connection's end") << false;
}

// An answer without end is read up to the limit and no further: what the client takes
// in stays near the limit, not whatever the server can send before the client looks.
void TestPoliteHttp::endlessAnswer()
{
    QFETCH(bool, chunked);
    // 4 MiB against a server willing to send 1 GiB.
    constexpr qint64 limit = 4 * 1024 * 1024;
    InaturalistServer server;
    QVERIFY(server.listen());
    Answer endless;
    endless.type = chunked ? "image/png" : "application/json";
    endless.declareLength = false;
    endless.chunked = chunked;
    // 1 GiB, far beyond what the check below tolerates, so a client that read on would fail the
    // test.
    endless.endlessBytes = qint64(1) << 30;
    server.answer("/endless", endless);
    PoliteHttp http(u"1.0"_s);
    http.setMinimumInterval(0ms);
    http.setBodyLimit(limit);

    const HttpAnswer answer = get(http, QUrl(server.address(u"/endless"_s)));
    QCOMPARE(answer.outcome, Outcome::TooLarge);
    QVERIFY(answer.body.isEmpty());
    // The limit, the reply's buffer and what the system's socket buffers hold.
    QVERIFY2(server.endlessTaken() < limit + 32 * 1024 * 1024,
             qPrintable(QString::number(server.endlessTaken())));
}

void TestPoliteHttp::userAgent_data()
{
    QTest::addColumn<Requester>("requester");
    QTest::addColumn<QString>("applicationVersion");
    QTest::addColumn<QByteArray>("userAgent");

    // The build's home page, when it names one, where no contact is given.
    const QByteArray homePage = QByteArray(Verdalis::homePage).isEmpty()
                                    ? QByteArray()
                                    : " (+" + QByteArray(Verdalis::homePage) + ')';
    // The version given to the Requester wins over the application's version 9.9, under the
    // default name verdalis-photos.
    QTest::newRow("version given") << Requester(u"2.5.0"_s) << u"9.9"_s
                                   << QByteArray("verdalis-photos/2.5.0") + homePage;
    // With no version given, the application's version is used.
    QTest::newRow("the application's version")
        << Requester() << u"3.1"_s << QByteArray("verdalis-photos/3.1") + homePage;
    // With neither given, the build's version is used.
    QTest::newRow("the build's version")
        << Requester() << QString() << QByteArray("verdalis-photos/") + Verdalis::version + homePage;
    // Name, version and contact give "name/version (+contact)", and the contact replaces the home
    // page.
    QTest::newRow("the windows, with a contact")
        << Requester(u"Verdalis"_s, u"1.0"_s, u"https://flora.example.org/"_s) << QString()
        << QByteArray("Verdalis/1.0 (+https://flora.example.org/)");
    // Carriage return and line feed each become a space, so the contact stays inside the one
    // header: "a\r\nX-Injected: 1" becomes "a  X-Injected: 1", with two spaces.
    QTest::newRow("a contact with a line break")
        << Requester(u"Verdalis"_s, u"1.0"_s, u"a\r\nX-Injected: 1"_s) << QString()
        << QByteArray("Verdalis/1.0 (+a  X-Injected: 1)");
}

// The service is told who asks.
void TestPoliteHttp::userAgent()
{
    QFETCH(Requester, requester);
    QFETCH(QString, applicationVersion);
    QFETCH(QByteArray, userAgent);

    // The version is set only around the constructor and cleared before the request. The expected
    // "3.1" still arrives, so the user agent is fixed when PoliteHttp is made, and later tests see
    // no application version.
    QCoreApplication::setApplicationVersion(applicationVersion);
    PoliteHttp http(requester);
    QCoreApplication::setApplicationVersion(QString());
    http.setMinimumInterval(0ms);
    const QByteArray path = "/agent/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
    m_server.json(path, "{}");

    QVERIFY(get(http, QUrl(m_server.address(QString::fromLatin1(path)))).ok());
    const QList<InaturalistServer::Request> received = m_server.received();
    QCOMPARE(received.last().target, path);
    QCOMPARE(received.last().userAgent, userAgent);
}

// Requests asked for together go out one at a time, in the order asked, each kept
// apart by the interval (waited on the clock, not slept), and are answered in order.
void TestPoliteHttp::pacedInOrder()
{
    for (const QByteArray path : {"/order/1", "/order/2", "/order/3"})
        m_server.json(path, "{}");
    SteppedClock clock;
    PoliteHttp http(u"1.0"_s);
    http.setClock(&clock);
    http.setMinimumInterval(300ms);
    // The shared server has already seen earlier tests' requests, so only those after this count
    // are checked.
    const int before = m_server.requests();

    QStringList answered;
    for (const QString& path : {u"/order/1"_s, u"/order/2"_s, u"/order/3"_s}) {
        // A failed answer appends an empty string, so a failure shows up in the comparison below
        // instead of being dropped.
        http.get(QUrl(m_server.address(path)), this, [&answered, path](const HttpAnswer& answer) {
            answered.append(answer.ok() ? path : QString());
        });
    }
    // get() queues the request and returns: nothing is answered until the event loop runs.
    QVERIFY(answered.isEmpty());
    // QTRY_COMPARE spins the event loop until all three callbacks have run.
    QTRY_COMPARE(answered.size(), 3);
    QCOMPARE(answered, (QStringList{u"/order/1"_s, u"/order/2"_s, u"/order/3"_s}));
    QStringList arrived;
    for (const InaturalistServer::Request& request : m_server.received().mid(before))
        arrived.append(QString::fromLatin1(request.target));
    QCOMPARE(arrived, answered);
    // Three requests, two waits: each request after the first waits the whole interval, because it
    // was queued before the one ahead of it started.
    QCOMPARE(clock.waits(), (QList<qint64>{300, 300}));
}

void TestPoliteHttp::dropped_data()
{
    QTest::addColumn<bool>("byCancelAll");
    QTest::newRow("its asker destroyed") << false;
    QTest::newRow("cancelAll") << true;
}

// A request whose asker is gone, or that was cancelled, is dropped: aborted on its way,
// never sent while queued, and its callback never called; the service is asked again
// afterwards as before.
void TestPoliteHttp::dropped()
{
    QFETCH(bool, byCancelAll);
    // Percent-encoded tag in every path, so the two rows' requests are counted apart.
    const QByteArray tag = QByteArray(QTest::currentDataTag()).toPercentEncoding();
    const QByteArray onItsWay = "/held/" + tag;
    const QByteArray queued = "/never-sent/" + tag;
    const QByteArray after = "/after/" + tag;
    Answer held;
    // Held, so the first request stays on its way while the second waits in the queue behind it.
    held.hold = true;
    m_server.answer(onItsWay, held);
    m_server.json(after, "{}");
    PoliteHttp http(u"1.0"_s);
    // Even with no interval, the second request stays queued while the first is on its way, since
    // requests go out one at a time.
    http.setMinimumInterval(0ms);

    int calls = 0;
    auto onItsWayAsker = std::make_unique<QObject>();
    auto queuedAsker = std::make_unique<QObject>();
    http.get(QUrl(m_server.address(QString::fromLatin1(onItsWay))), onItsWayAsker.get(),
             [&calls](const HttpAnswer&) { ++calls; });
    http.get(QUrl(m_server.address(QString::fromLatin1(queued))), queuedAsker.get(),
             [&calls](const HttpAnswer&) { ++calls; });
    // Waits until the held request has reached the server, so one request is in flight and one is
    // queued when they are dropped.
    QTRY_COMPARE(m_server.requests(onItsWay), 1);
    if (byCancelAll) {
        http.cancelAll();
    } else {
        queuedAsker.reset();
        onItsWayAsker.reset();
    }
    // Both are gone at once, before the event loop runs again.
    QCOMPARE(http.pending(), 0);

    // A new request afterwards is sent and answered as usual.
    QVERIFY(get(http, QUrl(m_server.address(QString::fromLatin1(after)))).ok());
    // Neither callback ran, even while the event loop turned for the request above.
    QCOMPARE(calls, 0);
    // The queued request never reached the server.
    QCOMPARE(m_server.requests(queued), 0);
}

QTEST_GUILESS_MAIN(TestPoliteHttp)
#include "tst_politehttp.moc"
