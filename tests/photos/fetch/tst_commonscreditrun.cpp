// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A credits run as the photo tool and a window drive it: the Commons photos of unknown
// author asked about 50 files a request, each answer stored as it comes, the page then
// naming the author.
#include "CommonsServer.h"
#include "core/catalogue/Database.h"
#include "core/photopage/PhotoPage.h"
#include "photos/fetch/CommonsCreditRun.h"
#include "support/BuiltCatalogue.h"
#include "support/TestCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString commonsBase = u"https://upload.wikimedia.org/wikipedia/commons/"_s;

QString pathOf(int photo)
{
    return u"a/ab/Photo_%1.jpg"_s.arg(photo);
}

QString titleOf(int photo)
{
    return u"File:Photo %1.jpg"_s.arg(photo);
}

// Commons' answer for the photos `numbers`: each credited to "Author N" under CC BY-SA
// 4.0, but those `anonymous` without an author and those `gone` missing.
CommonsServer::Answer creditsAnswer(const QList<int>& numbers, const QList<int>& anonymous = {},
                                    const QList<int>& gone = {})
{
    QJsonArray pages;
    for (const int number : numbers) {
        QJsonObject page{{u"ns"_s, 6}, {u"title"_s, titleOf(number)}};
        if (gone.contains(number)) {
            page.insert(u"missing"_s, true);
        } else {
            QJsonObject metadata{
                {u"LicenseShortName"_s, QJsonObject{{u"value"_s, u"CC BY-SA 4.0"_s}, {u"hidden"_s, true}}}};
            if (!anonymous.contains(number))
                metadata.insert(
                    u"Artist"_s,
                    QJsonObject{{u"value"_s, u"<a href=\"//commons.wikimedia.org/wiki/User:A\">Author "
                                             u"%1</a>"_s.arg(number)}});
            page.insert(u"imageinfo"_s, QJsonArray{QJsonObject{{u"extmetadata"_s, metadata}}});
        }
        pages.append(page);
    }
    const QJsonObject answer{{u"batchcomplete"_s, true}, {u"query"_s, QJsonObject{{u"pages"_s, pages}}}};
    return CommonsServer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QStringList titlesOf(int first, int last)
{
    QStringList titles;
    for (int number = first; number <= last; ++number)
        titles.append(titleOf(number));
    return titles;
}

QList<int> numbers(int first, int last)
{
    QList<int> all;
    for (int number = first; number <= last; ++number)
        all.append(number);
    return all;
}

struct Heard
{
    QStringList signals;
    CreditsSummary summary;
    QString reason;
};

// Starts a run and waits for its end; `onProgress` may act on the run (cancel it) as a
// window would.
Heard runOnce(Database& db, const QUrl& api, const QStringList& addresses = {},
              const std::function<void(CommonsCreditRun&)>& onProgress = {})
{
    CommonsCreditRun run(db, api, u"9.9"_s);
    if (!addresses.isEmpty())
        run.setAddresses(addresses);
    Heard heard;
    QObject::connect(&run, &CommonsCreditRun::started,
                     [&](qsizetype files) { heard.signals.append(u"started %1"_s.arg(files)); });
    QObject::connect(&run, &CommonsCreditRun::progress, [&](qsizetype done, qsizetype total, int credited) {
        heard.signals.append(u"%1/%2 %3"_s.arg(done).arg(total).arg(credited));
        if (onProgress)
            onProgress(run);
    });
    QObject::connect(&run, &CommonsCreditRun::finished, [&](const CreditsSummary& summary) {
        heard.summary = summary;
        heard.signals.append(u"finished"_s);
    });
    QObject::connect(&run, &CommonsCreditRun::failed, [&](const QString& reason) {
        heard.reason = reason;
        heard.signals.append(u"failed"_s);
    });
    run.start();
    if (!QTest::qWaitFor([&] { return !run.isRunning(); }, 120000))
        heard.signals.append(u"still running"_s);
    return heard;
}

} // namespace

class CommonsCreditRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    CommonsServer m_commons;
    QString m_catalogue;

    // 银荆 with 60 Commons photos of unknown author, one whose author is known, and
    // one from elsewhere.
    void build()
    {
        m_catalogue = m_home.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".dat"_s);
        QList<QStringList> photos;
        for (int number = 1; number <= 60; ++number)
            photos.append({u"银荆"_s, u"豆科"_s, QString(), pathOf(number), commonsBase, u"CC BY 3.0"_s,
                           QString(), u"Acacia dealbata"_s});
        photos.append({u"银荆"_s, u"豆科"_s, QString(), pathOf(61), commonsBase, u"PD"_s, u"Known Person"_s,
                       u"Acacia dealbata"_s});
        photos.append({u"银荆"_s, u"豆科"_s, QString(), u"b.jpg"_s, u"https://other.example/"_s, u"PD"_s,
                       QString(), u"Acacia dealbata"_s});
        QString error;
        QVERIFY2(BuiltCatalogue::build(
                     m_catalogue, {BuiltCatalogue::plant(u"1"_s, u"银荆"_s, u"Acacia dealbata"_s, u"豆科"_s)},
                     photos, &error),
                 qPrintable(error));
    }

    static QString pageOf(Database& db)
    {
        QList<PhotoPage::Row> rows;
        std::unique_ptr<ResultSet> cursor;
        QString page;
        if (!PhotoPage::readRows(db, u"银荆"_s, &cursor, &rows) ||
            !PhotoPage::pageText(db, rows, QString(), &page))
            return u"no page"_s;
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_commons.listen());
    }

    // Two requests for 60 files, the second waiting out Commons' lag; each answer
    // stored as it comes. A file without an author and one gone stay unknown and are
    // asked again next time; an author known already is never asked about.
    void fillsInTheAuthors()
    {
        build();
        m_commons.credits(titlesOf(1, 50), {creditsAnswer(numbers(1, 50), {7}, {9})});
        m_commons.credits(titlesOf(51, 60), {CommonsServer::maxlag("0"), creditsAnswer(numbers(51, 60))});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        QVERIFY(pageOf(db).contains(u"作者见来源页 · CC BY 3.0"_s));

        Heard heard = runOnce(db, m_commons.api());
        QCOMPARE(heard.signals, (QStringList{u"started 60"_s, u"50/60 48"_s, u"60/60 58"_s, u"finished"_s}));
        QCOMPARE(heard.summary.photos, 60);
        QCOMPARE(heard.summary.credited, 58);
        QCOMPARE(heard.summary.noAuthor, 1);
        QCOMPARE(heard.summary.missing, 1);
        QCOMPARE(heard.summary.notCommons, 1);
        QCOMPARE(heard.summary.stop, CreditsSummary::Stop::None);
        QCOMPARE(m_commons.creditsRequests(titlesOf(51, 60)), 2);
        const QString page = pageOf(db);
        QVERIFY2(page.contains(u"作者：Author 1 · CC BY-SA 4.0"_s), qPrintable(page));
        QVERIFY(page.contains(u"作者：Known Person · PD"_s));
        // The file without an author keeps what it had, its licence now Commons' word.
        QCOMPARE(rowsOf(db, u"select author, licence from photo_sources where URL = ?"_s, {pathOf(7)}),
                 QStringList{u"|CC BY-SA 4.0"_s});
        QCOMPARE(rowsOf(db, u"select author, licence from photo_sources where URL = ?"_s, {pathOf(9)}),
                 QStringList{u"|CC BY 3.0"_s});

        // Next time only the two still unknown are asked about.
        const QStringList left = {titleOf(7), titleOf(9)};
        m_commons.credits(left, {creditsAnswer({7, 9}, {7}, {9})});
        heard = runOnce(db, m_commons.api());
        QCOMPARE(heard.summary.files, 2);
        QCOMPARE(m_commons.creditsRequests(left), 1);
    }

    // A window asks for one page's photos only; a failing Commons leaves them unknown.
    void onlyThePhotosAsked()
    {
        build();
        const QStringList two = {titleOf(3), titleOf(4)};
        m_commons.credits(two, {CommonsServer::json("{}", 500)});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        const Heard heard = runOnce(db, m_commons.api(), {pathOf(3), pathOf(4), pathOf(61)});
        QCOMPARE(heard.summary.files, 2);
        QCOMPARE(heard.summary.failures, 1);
        QCOMPARE(heard.summary.credited, 0);
        QCOMPARE(rowsOf(db, u"select count(*) from photo_sources where author = ''"_s), QStringList{u"61"_s});
    }

    // After a page's lookup: only that plant's photos are asked about, whatever other
    // plants lack.
    void onlyThePlantAsked()
    {
        m_catalogue = m_home.filePath(u"plant.dat"_s);
        const QList<QStringList> photos = {{u"银荆"_s, u"豆科"_s, QString(), pathOf(101), commonsBase,
                                            u"CC BY 3.0"_s, QString(), u"Acacia dealbata"_s},
                                           {u"银杏"_s, u"银杏科"_s, QString(), pathOf(102), commonsBase,
                                            u"PD"_s, QString(), u"Ginkgo biloba"_s},
                                           {u"银杏"_s, u"银杏科"_s, QString(), pathOf(103), commonsBase,
                                            u"PD"_s, QString(), u"Ginkgo biloba"_s}};
        QString error;
        QVERIFY2(
            BuiltCatalogue::build(m_catalogue,
                                  {BuiltCatalogue::plant(u"1"_s, u"银荆"_s, u"Acacia dealbata"_s, u"豆科"_s),
                                   BuiltCatalogue::plant(u"2"_s, u"银杏"_s, u"Ginkgo biloba"_s, u"银杏科"_s)},
                                  photos, &error),
            qPrintable(error));
        m_commons.credits(titlesOf(102, 103), {creditsAnswer(numbers(102, 103))});
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        CommonsCreditRun run(db, m_commons.api(), u"9.9"_s);
        run.setPlant(u"银杏"_s);
        QSignalSpy finished(&run, &CommonsCreditRun::finished);
        run.start();
        QVERIFY(finished.wait(20000));
        const auto summary = finished.first().first().value<CreditsSummary>();
        QCOMPARE(summary.files, 2);
        QCOMPARE(summary.credited, 2);
        QCOMPARE(rowsOf(db, u"select URL from photo_sources where author = '' or author is null"_s),
                 QStringList{pathOf(101)});
    }

    // Cancelled after the first answer, from another thread: that answer is stored, the
    // second request dropped before it is made.
    void cancelStopsAfterTheAnswerInFlight()
    {
        build();
        m_commons.credits(titlesOf(1, 50), {creditsAnswer(numbers(1, 50))});
        m_commons.credits(titlesOf(51, 60), {creditsAnswer(numbers(51, 60))});
        const int second = m_commons.creditsRequests(titlesOf(51, 60));
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadWrite));
        QThread other;
        QObject inOther;
        inOther.moveToThread(&other);
        other.start();
        const Heard heard = runOnce(db, m_commons.api(), {}, [&inOther](CommonsCreditRun& run) {
            QMetaObject::invokeMethod(
                &inOther, [&run] { run.cancel(); }, Qt::BlockingQueuedConnection);
        });
        other.quit();
        other.wait();
        QCOMPARE(heard.signals, (QStringList{u"started 60"_s, u"50/60 50"_s, u"finished"_s}));
        QCOMPARE(heard.summary.stop, CreditsSummary::Stop::Cancelled);
        QCOMPARE(m_commons.creditsRequests(titlesOf(51, 60)), second);
        QCOMPARE(rowsOf(db, u"select count(*) from photo_sources where author <> ''"_s),
                 QStringList{u"51"_s});
    }

    void readOnlyCatalogueIsSaidFirst()
    {
        build();
        Database db;
        QVERIFY(db.open(m_catalogue, Database::OpenMode::ReadOnly));
        const int before = m_commons.server().requests();
        const Heard heard = runOnce(db, m_commons.api());
        QCOMPARE(heard.signals, QStringList{u"failed"_s});
        QVERIFY(heard.reason.contains(u"只读"_s));
        QCOMPARE(m_commons.server().requests(), before);
    }
};

QTEST_GUILESS_MAIN(CommonsCreditRunTest)
#include "tst_commonscreditrun.moc"
