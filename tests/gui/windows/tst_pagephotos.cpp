// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A photo page's button that looks more photos up online, in real windows under an
// Xvfb of the test's own, against local stand-ins for iNaturalist and Wikimedia
// Commons: the question asked first, what each answer does, the page with the photos
// found, what it says when a service fails, and the authors asked after.
#include "CommonsServer.h"
#include "InaturalistServer.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/support/Version.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/LookupWindowModel.h"
#include "gui/windows/OnlineLookupConsent.h"
#include "gui/windows/PhotoWindow.h"
#include "gui/windows/PhotoWindowTestSupport.h"
#include "gui/windows/TestProgram.h"
#include "photos/fetch/CommonsClient.h"
#include "photos/fetch/PhotoFetchRun.h"
#include "photos/fetch/PoliteHttp.h"
#include "support/SettingsFile.h"
#include "support/TestCatalogue.h"
#include "support/XvfbTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using XvfbTest::evaluate;

const QString bundledOsmanthus = u"5/5f/Osmanthus_fragrans_flower.jpg"_s;

// The credits on the page, each as it reads.
QString creditsOf(QWidget* window)
{
    return evaluate(viewOf(window),
                    u"Array.from(document.querySelectorAll('p.credit')).map(p => p.innerText).join('|')"_s)
        .toString();
}

// What the page's lookup block says, and whether it offers the button; "none" without
// a block.
QString blockOf(QWidget* window)
{
    return evaluate(viewOf(window), u"(b => b ? b.innerText.trim().replace(/\\s+/g, ' ') : 'none')"
                                    "(document.getElementById('verdalis-lookup'))"_s)
        .toString();
}

OnlineLookupConsent* consentDialog()
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* widget : all) {
        auto* dialog = qobject_cast<OnlineLookupConsent*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestPagePhotos final : public QObject
{
    Q_OBJECT

public:
    explicit TestPagePhotos(QString home)
        : m_home(std::move(home)), m_browserProfile(m_home + u"/XDG_DATA_HOME/Verdalis/Verdalis/browser"_s)
    {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void allowedFindsPhotosAndIsNotAskedAgain();
    void refusedSendsNothing();
    void unreachableServiceSaysSo();
    void windowsGoOnWhileLooking();
    void bothServices_data();
    void bothServices();
    void authorsAskedAfterTheLookup();
    void failuresText_data();
    void failuresText();
    void noButtonWithEnoughPhotosOrOnceRefused_data();
    void noButtonWithEnoughPhotosOrOnceRefused();

private:
    QWidget* open(const QString& name);
    int photosOf(const QString& name);

    QString m_home;
    QString m_catalogue;
    std::unique_ptr<InaturalistServer> m_server;
    std::unique_ptr<CommonsServer> m_commons;
    BrowserProfile m_browserProfile;
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<LookupWindow> m_form;
};

void TestPagePhotos::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void TestPagePhotos::init()
{
    m_server = std::make_unique<InaturalistServer>();
    QVERIFY(m_server->listen());
    m_server->serveRosaChinensis();
    m_server->json(InaturalistServer::searchTarget("Ginkgo biloba"), "{\"total_results\":0,\"results\":[]}");
    m_server->json(InaturalistServer::searchTarget("Osmanthus fragrans"),
                   "{\"total_results\":0,\"results\":[]}");
    SettingsFile::setValue(u"photos/inaturalist_api"_s, m_server->api().toString());
    m_commons = std::make_unique<CommonsServer>();
    QVERIFY(m_commons->listen());
    for (const QString& latin : {u"Ginkgo biloba"_s, u"Osmanthus fragrans"_s})
        m_commons->category(latin, {CommonsServer::fixture(u"no-category.json"_s)});
    SettingsFile::setValue(u"photos/commons_api"_s, m_commons->api().toString());
    SettingsFile::setValue(u"photos/online_lookups"_s, QString());

    m_catalogue =
        QDir(m_home).filePath(u"db-%1.dat"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(m_catalogue);
    m_program = std::make_unique<TestProgram>(m_home, &m_browserProfile, m_catalogue);
    const QList<ListRow> rows = {
        {u"月季花"_s, u"蔷薇科"_s, u"暂无照片"_s, u""_s},
        {u"银杏"_s, u"银杏科"_s, u"暂无照片"_s, u""_s},
        {u"莲"_s, u"睡莲科"_s, u"花"_s, m_server->address(u"/photos/lotus-1.jpg"_s)},
        {u"莲"_s, u"睡莲科"_s, u"叶"_s, m_server->address(u"/photos/lotus-2.jpg"_s)},
        {u"莲"_s, u"睡莲科"_s, u"果"_s, m_server->address(u"/photos/lotus-3.jpg"_s)},
        {u"桂花"_s, u"木犀科"_s, u"花"_s, bundledOsmanthus},
    };
    QString error;
    QVERIFY2(createTestCatalogue(m_catalogue, rows, &m_program->catalogue, &error), qPrintable(error));
    // 桂花's photo as the bundled ones are: a Commons file whose author is on its page.
    QVERIFY(m_program->catalogue.execute(
        {u"CREATE TABLE IF NOT EXISTS photo_sources (URL TEXT, base_address TEXT, licence TEXT, author TEXT, "
         u"source TEXT, latin_name TEXT, source_page TEXT)"_s,
         {}}));
    QVERIFY(m_program->catalogue.execute(
        {u"insert into photo_sources (URL, base_address, licence, author, source, latin_name) "
         u"values (?, ?, 'CC BY-SA 3.0', '', 'Wikimedia Commons', 'Osmanthus fragrans')"_s,
         {bundledOsmanthus, u"https://upload.wikimedia.org/wikipedia/commons/"_s}}));
    for (const auto& [name, family, latin] : {std::tuple{u"月季花"_s, u"蔷薇科"_s, u"Rosa chinensis"_s},
                                              {u"银杏"_s, u"银杏科"_s, u"Ginkgo biloba"_s},
                                              {u"莲"_s, u"睡莲科"_s, u"Nelumbo nucifera"_s},
                                              {u"桂花"_s, u"木犀科"_s, u"Osmanthus fragrans"_s}}) {
        QVERIFY(m_program->catalogue.execute(
            {u"insert into plant_names (中文名, 科名, latin_name) values (?, ?, ?)"_s,
             {name, family, latin}}));
    }
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPagePhotos::cleanup()
{
    m_form.reset();
    for (QWidget* window : browserWindows())
        window->close();
    QTRY_VERIFY(browserWindows().isEmpty());
    if (OnlineLookupConsent* dialog = consentDialog())
        dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_program.reset();
    m_server.reset();
    m_commons.reset();
}

// Lists `name` and clicks it: the window that opened, its page filled.
QWidget* TestPagePhotos::open(const QString& name)
{
    m_form->showResults({name}, LookupWindow::ListContent::Plants);
    auto* list = m_form->findChild<QListView*>(u"List"_s);
    setCurrentRow(list, 0);
    const QList<QWidget*> before = browserWindows();
    m_form->onResultClicked();
    QWidget* opened = nullptr;
    for (QWidget* window : browserWindows()) {
        if (!before.contains(window))
            opened = window;
    }
    return opened && waitUntilFilled(opened) && QTest::qWaitForWindowExposed(opened) ? opened : nullptr;
}

int TestPagePhotos::photosOf(const QString& name)
{
    auto rows = m_program->catalogue.query(
        {u"select count(*) from list where 中文名 = ? and URL is not null and URL <> ''"_s, {name}});
    return rows && !rows->atEnd() ? rows->value(0).toInt() : -1;
}

// The first press asks; 允许 is kept, the page says it is looking, then shows the
// photos found with their credits, and the main window marks the plant. The next
// page's button asks no more.
void TestPagePhotos::allowedFindsPhotosAndIsNotAskedAgain()
{
    QWidget* window = open(u"月季花"_s);
    QVERIFY(window);
    QCOMPARE(blockOf(window), PhotoPage::findPhotosLabel());
    clickOn(window, u"a.lookup-button"_s);
    QTRY_VERIFY_WITH_TIMEOUT(consentDialog(), pageWait);
    OnlineLookupConsent* dialog = consentDialog();
    // Both services named, and what goes to each.
    const QString explanation = dialog->findChild<QLabel*>()->text();
    for (const QString& words : {u"iNaturalist（api.inaturalist.org）"_s,
                                 u"Wikimedia Commons（commons.wikimedia.org）"_s, u"学名"_s, u"文件名"_s})
        QVERIFY2(explanation.contains(words), qPrintable(explanation));
    QCOMPARE(m_server->requests(), 0);
    auto* page = window->findChild<PhotoWindow*>();
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    dialog->findChild<QPushButton*>(u"allow"_s)->click();

    QTRY_VERIFY_WITH_TIMEOUT(!noted.isEmpty() && noted.last().first() != PhotoPage::searchingText(),
                             pageWait);
    QCOMPARE(noted.last().first().toString(), PhotoPage::foundText(3));
    QCOMPARE(m_program->settings.onlineLookups(), Settings::OnlineLookups::Allowed);
    QCOMPARE(photosOf(u"月季花"_s), 3);
    // Named as Wikimedia asks: the program, its version, where its people are found.
    const QByteArray contact = QByteArray(Verdalis::homePage).isEmpty()
                                   ? m_program->settings.makerHomePage().toUtf8()
                                   : QByteArray(Verdalis::homePage);
    QCOMPARE(m_server->received().constFirst().userAgent, "Verdalis/test (+" + contact + ')');
    QCOMPARE(blockOf(window), PhotoPage::foundText(3));
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(viewOf(window), u"document.querySelectorAll('body > p > img').length"_s).toInt(), 3,
        pageWait);
    const QString credits = creditsOf(window);
    QVERIFY2(credits.contains(u"作者：Jane Doe · cc-by · iNaturalist"_s), qPrintable(credits));
    auto* list = m_form->findChild<QListView*>(u"List"_s);
    QVERIFY(list->model()->index(0, 0).data(LookupWindowModel::HasPhotosRole).toBool());

    // Allowed once: the next page looks at once, and says when nothing was found.
    QWidget* other = open(u"银杏"_s);
    QVERIFY(other);
    auto* otherPage = other->findChild<PhotoWindow*>();
    QSignalSpy otherNoted(otherPage, &PhotoWindow::lookupNoted);
    const int before = m_server->requests();
    clickOn(other, u"a.lookup-button"_s);
    QTRY_VERIFY_WITH_TIMEOUT(otherNoted.contains(QVariantList{PhotoPage::noneFoundText()}), pageWait);
    QVERIFY(!consentDialog());
    QVERIFY(m_server->requests() > before);
    QCOMPARE(blockOf(other), PhotoPage::noneFoundText());
    QCOMPARE(photosOf(u"银杏"_s), 0);
}

// 不允许: nothing reaches the service, the button goes, and the answer is kept.
void TestPagePhotos::refusedSendsNothing()
{
    QWidget* window = open(u"月季花"_s);
    QVERIFY(window);
    clickOn(window, u"a.lookup-button"_s);
    QTRY_VERIFY_WITH_TIMEOUT(consentDialog(), pageWait);
    auto* page = window->findChild<PhotoWindow*>();
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    consentDialog()->findChild<QPushButton*>(u"refuse"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(noted.size(), 1, pageWait);
    QCOMPARE(noted.first().first().toString(), QString());
    QCOMPARE(blockOf(window), u"none"_s);
    QCOMPARE(m_program->settings.onlineLookups(), Settings::OnlineLookups::Refused);
    QCOMPARE(m_server->requests(), 0);
    QCOMPARE(photosOf(u"月季花"_s), 0);
}

// No network: the page says so in the library's words, and offers the button again.
void TestPagePhotos::unreachableServiceSaysSo()
{
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    m_server.reset();
    m_commons.reset();
    QWidget* window = open(u"月季花"_s);
    QVERIFY(window);
    auto* page = window->findChild<PhotoWindow*>();
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    clickOn(window, u"a.lookup-button"_s);
    QTRY_COMPARE_WITH_TIMEOUT(noted.size(), 2, pageWait);
    QCOMPARE(noted.first().first().toString(), PhotoPage::searchingText());
    const QString failure = noted.last().first().toString();
    // Each service named with its failure.
    QVERIFY2(failure.startsWith(u"iNaturalist 查找失败："_s) &&
                 failure.contains(u" Wikimedia Commons 查找失败："_s),
             qPrintable(failure));
    QCOMPARE(blockOf(window), failure + u' ' + PhotoPage::findPhotosLabel());
    QCOMPARE(photosOf(u"月季花"_s), 0);
}

// While the service has yet to answer, the page says it is looking and the windows go
// on with their events: the lookup runs in the event loop, not in a loop of its own.
void TestPagePhotos::windowsGoOnWhileLooking()
{
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    InaturalistServer::Answer held;
    held.hold = true;
    m_server->answer(InaturalistServer::searchTarget("Rosa chinensis"), held);
    QWidget* window = open(u"月季花"_s);
    QVERIFY(window);
    auto* page = window->findChild<PhotoWindow*>();
    clickOn(window, u"a.lookup-button"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(), 1, pageWait);
    QVERIFY(page->isSearching());
    QCOMPARE(blockOf(window), PhotoPage::searchingText());
    // Another page opens and fills meanwhile.
    QVERIFY(open(u"莲"_s));
    QVERIFY(page->isSearching());

    // The server goes: the lookup ends with the network's failure.
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    m_server.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isSearching(), pageWait);
    QTRY_COMPARE_WITH_TIMEOUT(noted.size(), 1, pageWait);
    QVERIFY(noted.first().first().toString() != PhotoPage::searchingText());
}

// iNaturalist first, Commons for what it left: what the page then says is true of
// both, the photos found whoever gave them, and a failing service named with its
// reason, its button there again when nothing was found.
void TestPagePhotos::bothServices_data()
{
    QTest::addColumn<bool>("inaturalistFails");
    QTest::addColumn<int>("commons"); // 200: the category's photos; 0: no category; 400: an API error
    QTest::addColumn<int>("photos");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("button");
    const QString inaturalistFailed =
        u"iNaturalist 查找失败："_s + PoliteHttp::httpErrorText(u"127.0.0.1"_s, 500);
    QTest::newRow("only on Commons") << false << 200 << 3 << QStringList{PhotoPage::foundText(3)} << false;
    QTest::newRow("on neither") << false << 0 << 0 << QStringList{PhotoPage::noneFoundText()} << false;
    QTest::newRow("iNaturalist failing, Commons finds")
        << true << 200 << 3 << QStringList{PhotoPage::foundText(3) + u"。"_s + inaturalistFailed} << false;
    QTest::newRow("iNaturalist finds none, Commons failing")
        << false << 400 << 0
        << QStringList{u"Wikimedia Commons 查找失败："_s + CommonsClient::refusedText(u"badvalue"_s),
                       u"iNaturalist 没有找到公开授权的照片。"_s}
        << true;
}

void TestPagePhotos::bothServices()
{
    QFETCH(bool, inaturalistFails);
    QFETCH(int, commons);
    QFETCH(int, photos);
    QFETCH(QStringList, said);
    QFETCH(bool, button);
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    if (inaturalistFails)
        m_server->json(InaturalistServer::searchTarget("Ginkgo biloba"), "{}", 500);
    if (commons == 200)
        m_commons->category(u"Ginkgo biloba"_s, {CommonsServer::fixture(u"category-rosa-chinensis.json"_s)});
    else if (commons == 400)
        m_commons->category(
            u"Ginkgo biloba"_s,
            {CommonsServer::json(R"({"error":{"code":"badvalue","info":"Unrecognized value"}})")});
    QWidget* window = open(u"银杏"_s);
    QVERIFY(window);
    auto* page = window->findChild<PhotoWindow*>();
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    clickOn(window, u"a.lookup-button"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!noted.isEmpty() && noted.last().first() != PhotoPage::searchingText(),
                             pageWait);
    const QString note = noted.last().first().toString();
    QVERIFY2(note.startsWith(said.constFirst()), qPrintable(note));
    for (const QString& part : said)
        QVERIFY2(note.contains(part), qPrintable(note));
    QCOMPARE(m_commons->categoryRequests(u"Ginkgo biloba"_s), 1);
    QCOMPARE(photosOf(u"银杏"_s), photos);
    QCOMPARE(blockOf(window), button ? note + u' ' + PhotoPage::findPhotosLabel() : note);
    // Each photo with its credit (their files on the real Commons, out of reach here).
    const QString credits = creditsOf(window);
    QCOMPARE(credits.isEmpty() ? 0 : credits.count(u'|') + 1, photos);
    QVERIFY2(photos == 0 || credits.contains(u"作者：Li Wei · CC BY-SA 4.0 · Wikimedia Commons"_s),
             qPrintable(credits));
}

// After the lookup, Commons is asked the author of the plant's bundled Commons photo
// (作者见来源页 until then): the page names it the next time it opens.
void TestPagePhotos::authorsAskedAfterTheLookup()
{
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    const QStringList titles{u"File:Osmanthus fragrans flower.jpg"_s};
    m_commons->credits(
        titles,
        {CommonsServer::json(R"({"query":{"pages":[{"ns":6,"title":"File:Osmanthus fragrans flower.jpg",)"
                             R"("imageinfo":[{"extmetadata":{"Artist":{"value":"<a href=\"//commons.)"
                             R"(wikimedia.org/wiki/User:Wang\">Wang Fang</a>"},"LicenseShortName":)"
                             R"({"value":"CC BY-SA 3.0"}}}]}]}})")});
    QWidget* window = open(u"桂花"_s);
    QVERIFY(window);
    QVERIFY2(creditsOf(window).contains(u"作者见来源页 · CC BY-SA 3.0"_s), qPrintable(creditsOf(window)));
    // The photo loaded, or (out of reach here) put aside by the gallery: the button
    // stays where it is for the click.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(viewOf(window),
                                      u"Array.from(document.querySelectorAll('body > p > img'))"
                                      ".every(i => i.complete && i.naturalWidth > 0)"_s)
                                 .toBool(),
                             pageWait);
    auto* page = window->findChild<PhotoWindow*>();
    QSignalSpy noted(page, &PhotoWindow::lookupNoted);
    clickOn(window, u"a.lookup-button"_s);
    QTRY_VERIFY_WITH_TIMEOUT(noted.contains(QVariantList{PhotoPage::noneFoundText()}), pageWait);
    QCOMPARE(m_commons->creditsRequests(titles), 1);
    window->close();

    QWidget* again = open(u"桂花"_s);
    QVERIFY(again);
    QVERIFY2(creditsOf(again).contains(u"作者：Wang Fang · CC BY-SA 3.0 · Wikimedia Commons"_s),
             qPrintable(creditsOf(again)));
}

// The outcomes the stand-ins do not reach: a stop that failed no plant.
void TestPagePhotos::failuresText_data()
{
    QTest::addColumn<FetchSummary::Stop>("stop");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("said");
    QTest::newRow("all answered") << FetchSummary::Stop::None << 2 << QString();
    QTest::newRow("iNaturalist's daily limit, Commons' photos")
        << FetchSummary::Stop::DailyLimit << 2
        << u"今天向 iNaturalist 的请求已近每日上限（10,000 次），明天再试。"_s;
    QTest::newRow("iNaturalist's daily limit, nothing from Commons")
        << FetchSummary::Stop::DailyLimit << 0
        << u"今天向 iNaturalist 的请求已近每日上限（10,000 次），明天再试。 Wikimedia Commons 没有找到公开授权的照片。"_s;
}

void TestPagePhotos::failuresText()
{
    QFETCH(FetchSummary::Stop, stop);
    QFETCH(int, added);
    QFETCH(QString, said);
    FetchSummary summary;
    SourceCounts inaturalist;
    inaturalist.source = u"iNaturalist"_s;
    inaturalist.plants = 1;
    SourceCounts commons;
    commons.source = u"Wikimedia Commons"_s;
    commons.plants = 1;
    commons.asked = 1;
    summary.sources = {inaturalist, commons};
    summary.stop = stop;
    summary.stored.added = added;
    QCOMPARE(OnlinePhotoSearch::failuresText(summary), said);
}

void TestPagePhotos::noButtonWithEnoughPhotosOrOnceRefused_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("block");
    QTest::newRow("no photos, not yet asked") << u"月季花"_s << QString() << PhotoPage::findPhotosLabel();
    QTest::newRow("no photos, refused") << u"月季花"_s << u"refused"_s << u"none"_s;
    QTest::newRow("three photos") << u"莲"_s << u"allowed"_s << u"none"_s;
}

void TestPagePhotos::noButtonWithEnoughPhotosOrOnceRefused()
{
    QFETCH(QString, plant);
    QFETCH(QString, answer);
    QFETCH(QString, block);
    SettingsFile::setValue(u"photos/online_lookups"_s, answer);
    QWidget* window = open(plant);
    QVERIFY(window);
    QCOMPARE(blockOf(window), block);
}

int main(int argc, char** argv)
{
    return XvfbTest::runUnderXvfb<TestPagePhotos>(argc, argv);
}

#include "tst_pagephotos.moc"
