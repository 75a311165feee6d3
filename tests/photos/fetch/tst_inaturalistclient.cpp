// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Awaited.h"
#include "InaturalistServer.h"
#include "SteppedClock.h"
#include "photos/fetch/InaturalistClient.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Outcome = InaturalistPhotos::Outcome;

namespace {

QByteArray searchTarget(const QString& latinName)
{
    return "/v1/taxa?q=" + latinName.toUtf8() + "&rank=species,variety,subspecies";
}

const QStringList openLicences = {u"cc0"_s, u"cc-by"_s, u"cc-by-sa"_s};

// Wraps the callback-style lookup so that a test can read its result directly: `awaited` supplies
// the context object and the `done` callback, and returns the InaturalistPhotos that the client
// passes back.
InaturalistPhotos findTaxon(InaturalistClient& client, const QString& latinName)
{
    return awaited<InaturalistPhotos>(
        [&](QObject* context, auto done) { client.findTaxon(latinName, context, done); });
}

// The same wrapping, for the whole lookup: the name is resolved to a taxon, and then that taxon's
// photos are filtered by licence up to `limit`.
InaturalistPhotos photosOf(InaturalistClient& client, const QString& latinName, int limit,
                           const QStringList& allowed)
{
    return awaited<InaturalistPhotos>(
        [&](QObject* context, auto done) { client.photosOf(latinName, limit, allowed, context, done); });
}

} // namespace

// One fixture server is started once for the whole case, while init() builds a fresh clock and
// client before each test function, so no test sees another's pacing or waits.
class TestInaturalistClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void findsTaxon_data();
    void findsTaxon();
    void encodesTheName();
    void photos_data();
    void photos();
    void photoRecord();
    void noOpenPhotos();
    void failures_data();
    void failures();
    void unreachable();
    void authorOf_data();
    void authorOf();

private:
    // Lives for the whole case: the fixtures registered in initTestCase serve every test that uses
    // m_client as init() sets it up.
    InaturalistServer m_server;
    // Declared before m_client, so when the test object is destroyed the client goes first, while
    // the clock it was handed still exists.
    std::unique_ptr<SteppedClock> m_clock;
    std::unique_ptr<InaturalistClient> m_client;
};

void TestInaturalistClient::initTestCase()
{
    // Each name is registered under its simplified() form, so "Rosa  chinensis " is served only if
    // the client collapses the spaces before it searches.
    QVERIFY(m_server.listen());
    // What a search for any of these names finds: the species (and an inactive taxon of
    // the same name before it) and its variety.
    for (const QString& name : {u"Rosa chinensis"_s, u"rosa CHINENSIS"_s, u"Rosa chinensis var. spontanea"_s,
                                u"Rosa chinensis spontanea"_s, u"Rosa chinensis subsp. spontanea"_s,
                                u"Rosa  chinensis "_s, u"Rosa chinensis f. minima"_s, u"Rosa"_s})
        m_server.fixture(searchTarget(name.simplified()), u"taxa-search-rosa-chinensis.json"_s);
    // Taxon 100 is the species and 101 its variety; these ids are the ones findsTaxon_data and the
    // photo tests expect.
    m_server.fixture("/v1/taxa/100", u"taxon-100-rosa-chinensis.json"_s);
    m_server.fixture("/v1/taxa/101", u"taxon-101-rosa-chinensis-spontanea.json"_s);
}

void TestInaturalistClient::init()
{
    // The service's pacing and retries, without waiting for them.
    m_clock = std::make_unique<SteppedClock>();
    m_client = std::make_unique<InaturalistClient>(u"1.0"_s);
    m_client->setApi(m_server.api());
    // A stepped clock records the pacing and retry waits instead of sleeping, and unreachable()
    // reads those recorded waits.
    m_client->http().setClock(m_clock.get());
}

void TestInaturalistClient::findsTaxon_data()
{
    QTest::addColumn<QString>("latinName");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<qint64>("taxonId");

    // The three rows that expect 100 show that letter case and stray spaces do not change which
    // taxon matches.
    QTest::newRow("species") << u"Rosa chinensis"_s << Outcome::Found << qint64(100);
    QTest::newRow("letter case") << u"rosa CHINENSIS"_s << Outcome::Found << qint64(100);
    QTest::newRow("extra spaces") << u"Rosa  chinensis "_s << Outcome::Found << qint64(100);
    // All three variety spellings must land on taxon 101: with "var.", with no marker, and with
    // "subsp.".
    QTest::newRow("variety with its marker")
        << u"Rosa chinensis var. spontanea"_s << Outcome::Found << qint64(101);
    QTest::newRow("variety as iNaturalist writes it")
        << u"Rosa chinensis spontanea"_s << Outcome::Found << qint64(101);
    QTest::newRow("another marker") << u"Rosa chinensis subsp. spontanea"_s << Outcome::Found << qint64(101);
    // The search fixture holds no form, so a name that does not match any result exactly is
    // NotFound, with id 0.
    QTest::newRow("a form iNaturalist lacks")
        << u"Rosa chinensis f. minima"_s << Outcome::NotFound << qint64(0);
    // The search answers with the species and its variety, but none of them is named "Rosa" alone,
    // so nothing is taken.
    QTest::newRow("the genus alone") << u"Rosa"_s << Outcome::NotFound << qint64(0);
}

// Only a taxon of the very name is taken, never the search's first result; a current
// taxon before an old one of the same name.
void TestInaturalistClient::findsTaxon()
{
    QFETCH(QString, latinName);
    QFETCH(Outcome, outcome);
    QFETCH(qint64, taxonId);

    const InaturalistPhotos found = findTaxon(*m_client, latinName);
    QCOMPARE(found.outcome, outcome);
    QCOMPARE(found.taxonId, taxonId);
    // The error stays empty for NotFound as well: a name with no taxon is not a failure.
    QVERIFY(found.error.isEmpty());
}

// Characters that mean something in a query stay in the name.
void TestInaturalistClient::encodesTheName()
{
    // The name holds ×, &, = and +, and each of these would change the query if it were sent as it
    // is.
    const QString name = u"Rosa × odorata&rank=genus+x"_s;
    m_server.json(searchTarget(name), R"({"total_results":0,"page":1,"per_page":30,"results":[]})");

    const InaturalistPhotos found = findTaxon(*m_client, name);
    QCOMPARE(found.outcome, Outcome::NotFound);
    // In the expected target, × is sent as its UTF-8 bytes %C3%97, & as %26, = as %3D and + as
    // %2B, and spaces as %20; only the client's own "&rank=" stays literal.
    QCOMPARE(m_server.received().last().target,
             "/v1/taxa?q=Rosa%20%C3%97%20odorata%26rank%3Dgenus%2Bx&rank=species,variety,subspecies");
}

void TestInaturalistClient::photos_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("leftOut");

    // Taxon 100's photos in order: 1001 cc-by, 1002 none, 1003 cc-by-nc, 1004 cc0,
    // 1005 cc-by-sa, 1006 cc-by at a javascript: address, 1007 cc-by-nd, 1008 cc-by.
    const auto pages = [](std::initializer_list<int> ids) {
        QStringList list;
        for (int id : ids)
            list.append(u"https://www.inaturalist.org/photos/%1"_s.arg(id));
        return list;
    };
    // Worked row: the open licences admit 1001, 1004, 1005 and 1008; 1002, 1003 and 1007 make the
    // 3 left out. 1006 has an allowed licence, so it is dropped for its address and not counted.
    QTest::newRow("open licences, room for all")
        << openLicences << 10 << pages({1001, 1004, 1005, 1008}) << 3;
    // With a limit of 2, the run stops after 1004: only 1002 and 1003 were passed over by then, so
    // leftOut is 2.
    QTest::newRow("the limit reached") << openLicences << 2 << pages({1001, 1004}) << 2;
    // 1001 comes first and fills the limit of 1, so nothing is passed over.
    QTest::newRow("one") << openLicences << 1 << pages({1001}) << 0;
    // Allowing cc-by-nc takes 1003 as well, which leaves 1002 and 1007 counted.
    QTest::newRow("non-commercial allowed too")
        << (openLicences + QStringList{u"cc-by-nc"_s}) << 10 << pages({1001, 1003, 1004, 1005, 1008}) << 2;
    // "CC-BY" matches cc-by whatever the case, so 1001 and 1008 are taken; 1002, 1003, 1004, 1005
    // and 1007 make 5, and 1006's licence is allowed, so it is not counted.
    QTest::newRow("codes in capitals") << QStringList{u"CC-BY"_s} << 10 << pages({1001, 1008}) << 5;
    // With nothing allowed, all 8 are counted, 1006 among them, since its licence is not allowed.
    QTest::newRow("none allowed") << QStringList() << 10 << pages({}) << 8;
    // An empty code matches no photo, not even 1002, which has no licence.
    QTest::newRow("an empty code is no licence") << QStringList{QString()} << 10 << pages({}) << 8;
}

// Photos of allowed licences, in order, up to the limit; those passed over for their
// licence on the way are counted.
void TestInaturalistClient::photos()
{
    QFETCH(QStringList, allowed);
    QFETCH(int, limit);
    QFETCH(QStringList, pages);
    QFETCH(int, leftOut);

    // photosOf resolves the name first, so the taxon id is checked here too.
    const InaturalistPhotos found = photosOf(*m_client, u"Rosa chinensis"_s, limit, allowed);
    QCOMPARE(found.outcome, Outcome::Found);
    QCOMPARE(found.taxonId, qint64(100));
    QStringList seen;
    for (const IncomingPhoto& photo : found.photos)
        seen.append(photo.sourcePage);
    QCOMPARE(seen, pages);
    QCOMPARE(found.leftOutForLicence, leftOut);
}

void TestInaturalistClient::photoRecord()
{
    // Adding cc-by-nd takes 1001, 1004, 1005, 1007 and 1008; so at(1) is 1004, at(2) is 1005 and
    // at(3) is 1007.
    const InaturalistPhotos found =
        photosOf(*m_client, u"Rosa chinensis"_s, 10, openLicences + QStringList{u"cc-by-nd"_s});
    QCOMPARE(found.photos.size(), 5);
    const IncomingPhoto& first = found.photos.first();
    QCOMPARE(first.names, QStringList{u"Rosa chinensis"_s});
    // The address is the image file, while sourcePage is the photo's page on the site.
    QCOMPARE(first.address, u"https://inaturalist-open-data.s3.amazonaws.com/photos/1001/medium.jpg"_s);
    QCOMPARE(first.caption, QString());
    QCOMPARE(first.licence, u"cc-by"_s);
    QCOMPARE(first.author, u"Jane Doe"_s);
    QCOMPARE(first.source, u"iNaturalist"_s);
    QCOMPARE(first.sourcePage, u"https://www.inaturalist.org/photos/1001"_s);
    QCOMPARE(found.photos.at(1).author, QString()); // cc0: "no rights reserved"
    // The comma inside the author's name is kept.
    QCOMPARE(found.photos.at(2).author, u"Kim, Hyun-tae"_s);
    QCOMPARE(found.photos.at(3).author, u"陈静"_s);
    QCOMPARE(found.photos.at(3).licence, u"cc-by-nd"_s);
}

// A taxon whose photos are all reserved: found, none taken, and the tool can say why.
void TestInaturalistClient::noOpenPhotos()
{
    // The variety's two photos are both outside the open licences, which gives 2 left out.
    const InaturalistPhotos found = photosOf(*m_client, u"Rosa chinensis var. spontanea"_s, 5, openLicences);
    QCOMPARE(found.outcome, Outcome::Found);
    QCOMPARE(found.taxonId, qint64(101));
    QVERIFY(found.photos.isEmpty());
    QCOMPARE(found.leftOutForLicence, 2);
    // The taxon record is asked for once; finding no open photo leads to no further request for
    // it.
    QCOMPARE(m_server.requests("/v1/taxa/101"), 1);
}

void TestInaturalistClient::failures_data()
{
    QTest::addColumn<QByteArray>("searchAnswer");
    QTest::addColumn<int>("searchStatus");
    QTest::addColumn<QByteArray>("taxonAnswer");
    QTest::addColumn<int>("taxonStatus");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<HttpAnswer::Outcome>("httpOutcome");
    QTest::addColumn<QString>("error");

    // The good fixtures, so that each row breaks only one of the two answers.
    const QByteArray search = InaturalistServer::fixtureBytes(u"taxa-search-rosa-chinensis.json"_s);
    const QByteArray taxon = InaturalistServer::fixtureBytes(u"taxon-100-rosa-chinensis.json"_s);
    // A 503 on the search is an HttpError, and its text is the one PoliteHttp builds from the host
    // and the status.
    QTest::newRow("search busy") << QByteArray("{}") << 503 << taxon << 200 << Outcome::Failed
                                 << HttpAnswer::Outcome::HttpError
                                 << PoliteHttp::httpErrorText(u"127.0.0.1"_s, 503);
    // The HTTP request succeeded, but the body is not JSON, so failure.outcome stays Success and
    // the error is the client's own text.
    QTest::newRow("search not an answer")
        << QByteArray("<html>maintenance</html>") << 200 << taxon << 200 << Outcome::Failed
        << HttpAnswer::Outcome::Success << InaturalistClient::unreadableText();
    // JSON with no results array is unreadable rather than NotFound.
    QTest::newRow("search without results")
        << QByteArray(R"({"total_results":0})") << 200 << taxon << 200 << Outcome::Failed
        << HttpAnswer::Outcome::Success << InaturalistClient::unreadableText();
    QTest::newRow("taxon busy") << search << 200 << QByteArray("{}") << 500 << Outcome::Failed
                                << HttpAnswer::Outcome::HttpError
                                << PoliteHttp::httpErrorText(u"127.0.0.1"_s, 500);
    // Half of the taxon JSON cannot be parsed, so it counts as unreadable.
    QTest::newRow("taxon cut off") << search << 200 << taxon.left(taxon.size() / 2) << 200 << Outcome::Failed
                                   << HttpAnswer::Outcome::Success << InaturalistClient::unreadableText();
    // A 404 for the taxon gives NotFound with no error text, unlike the 500 above, which fails.
    QTest::newRow("taxon gone") << search << 200 << QByteArray(R"({"error":"Not found","status":404})") << 404
                                << Outcome::NotFound << HttpAnswer::Outcome::Success << QString();
    QTest::newRow("taxon without results")
        << search << 200 << QByteArray(R"({"total_results":0,"page":1,"results":[]})") << 200
        << Outcome::NotFound << HttpAnswer::Outcome::Success << QString();
}

// A failure says which answer failed and how; only a failed request is retried.
void TestInaturalistClient::failures()
{
    QFETCH(QByteArray, searchAnswer);
    QFETCH(int, searchStatus);
    QFETCH(QByteArray, taxonAnswer);
    QFETCH(int, taxonStatus);
    QFETCH(Outcome, outcome);
    QFETCH(HttpAnswer::Outcome, httpOutcome);
    QFETCH(QString, error);

    // A server of its own for each row, so the broken answers never replace the shared fixtures;
    // the client is pointed at it.
    InaturalistServer server;
    QVERIFY(server.listen());
    server.json(searchTarget(u"Rosa chinensis"_s), searchAnswer, searchStatus);
    server.json("/v1/taxa/100", taxonAnswer, taxonStatus);
    m_client->setApi(server.api());

    const InaturalistPhotos found = photosOf(*m_client, u"Rosa chinensis"_s, 5, openLicences);
    QCOMPARE(found.outcome, outcome);
    // failure.outcome is checked only for Failed rows.
    if (outcome == Outcome::Failed)
        QCOMPARE(found.failure.outcome, httpOutcome);
    QCOMPARE(found.error, error);
    // Every row's server answered, so none of them counts as unreachable.
    QVERIFY(!found.unreachable());
    QVERIFY(found.photos.isEmpty());
}

// A service that cannot be reached is told apart from one that answers with an error.
void TestInaturalistClient::unreachable()
{
    // Listening first gives a real port for the address; closing it then makes the connection be
    // refused.
    InaturalistServer closed;
    QVERIFY(closed.listen());
    m_client->setApi(closed.api());
    closed.close();

    const InaturalistPhotos found = photosOf(*m_client, u"Rosa chinensis"_s, 5, openLicences);
    QCOMPARE(found.outcome, Outcome::Failed);
    QCOMPARE(found.failure.outcome, HttpAnswer::Outcome::Unreachable);
    QVERIFY(found.unreachable());
    QCOMPARE(found.error, PoliteHttp::unreachableText(u"127.0.0.1"_s, QNetworkReply::ConnectionRefusedError));
    // The recorded waits are empty, so the refused connection was not retried.
    QCOMPARE(m_clock->waits(), QList<qint64>{}); // not retried
}

void TestInaturalistClient::authorOf_data()
{
    QTest::addColumn<QString>("attribution");
    QTest::addColumn<QString>("author");

    QTest::newRow("some rights") << u"(c) Jane Doe, some rights reserved (CC BY)"_s << u"Jane Doe"_s;
    QTest::newRow("all rights") << u"(c) Jane Doe, all rights reserved"_s << u"Jane Doe"_s;
    // The text after the rights phrase ("uploaded by …") is not part of the author.
    QTest::newRow("uploaded by someone")
        << u"(c) Felipe Hidalgo, some rights reserved (CC BY-NC), uploaded by Ana"_s << u"Felipe Hidalgo"_s;
    // The name runs up to ", some rights reserved", so the comma inside it stays.
    QTest::newRow("a comma in the name")
        << u"(c) Kim, Hyun-tae, some rights reserved (CC BY-SA)"_s << u"Kim, Hyun-tae"_s;
    QTest::newRow("Chinese name") << u"(c) 陈静, some rights reserved (CC BY)"_s << u"陈静"_s;
    QTest::newRow("capital C") << u"(C) Jane Doe, some rights reserved (CC BY)"_s << u"Jane Doe"_s;
    QTest::newRow("copyright sign") << u"© Jane Doe, all rights reserved"_s << u"Jane Doe"_s;
    // With no rights phrase, the whole text after "(c)" is the name.
    QTest::newRow("name only") << u"(c) jdoe"_s << u"jdoe"_s;
    // Runs of spaces collapse, and the space before the comma is trimmed.
    QTest::newRow("extra spaces") << u"  (c)  Jane   Doe ,  some rights reserved (CC BY) "_s << u"Jane Doe"_s;
    // A name with no "(c)" in front is still taken.
    QTest::newRow("named, no rights reserved") << u"Jane Doe, no rights reserved (CC0)"_s << u"Jane Doe"_s;
    QTest::newRow("no rights reserved") << u"no rights reserved"_s << QString();
    // "Allrights Reserved-Smith" is not read as a rights phrase.
    QTest::newRow("rights words in a name")
        << u"(c) Allrights Reserved-Smith, some rights reserved (CC BY)"_s << u"Allrights Reserved-Smith"_s;
    QTest::newRow("no name") << u"Public domain"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestInaturalistClient::authorOf()
{
    QFETCH(QString, attribution);
    QFETCH(QString, author);
    // authorOf is static and makes no request, so it needs no server.
    QCOMPARE(InaturalistClient::authorOf(attribution), author);
}

QTEST_GUILESS_MAIN(TestInaturalistClient)
#include "tst_inaturalistclient.moc"
