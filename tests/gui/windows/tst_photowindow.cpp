// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A click on the result list of a real main window: photo pages in real browser
// windows under an Xvfb of the test's own, their photos served from 127.0.0.1.
#include "core/catalogue/ResultSet.h"
#include "core/lookup/SearchHistory.h"
#include "core/photopage/LocalPhotos.h"
#include "core/photopage/PhotoPage.h"
#include "core/photos/PhotoStore.h"
#include "gui/browser/WebBrowser.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/PhotoWindow.h"
#include "gui/windows/PhotoWindowTestSupport.h"
#include "gui/windows/TestProgram.h"
#include "support/Files.h"
#include "support/SettingsFile.h"
#include "support/TestCatalogue.h"
#include "support/XvfbTest.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves fixed files over HTTP/1.1 on 127.0.0.1, one request per connection.
class PhotoServer final : public QObject
{
public:
    // Qt::UniqueConnection keeps a second listen after close (as in the offline tests) from
    // handling each connection twice. Port 0 lets the system pick a free port.
    bool listen(quint16 port = 0)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &PhotoServer::accept, Qt::UniqueConnection);
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    void close() { m_server.close(); }
    // Reopening on this port after close keeps earlier addresses valid, including the photos/base
    // setting.
    quint16 port() const { return m_server.serverPort(); }
    QString address(const QString& path) const { return u"http://127.0.0.1:%1/"_s.arg(port()) + path; }

    // Adding a path again replaces its entry, as pageReadsNoFileOutsideItsFolders does when it
    // adds a page mid-test.
    void add(const QByteArray& path, const QByteArray& type, const QByteArray& bytes)
    {
        m_files.insert(path, {type, bytes});
    }
    // Counted per parsed path, whether served or not; unknown paths give 0.
    int requests(const QByteArray& path) const { return m_requests.value(path); }

private:
    // One signal can stand for several connections, so every pending one is drained. The shared
    // buffer outlives accept inside the stored lambda, and the socket as context object ends the
    // connection with it.
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // Replies once the header-ending blank line arrives; earlier chunks accumulate in
                // the buffer.
                if (buffer->contains("\r\n\r\n"))
                    respond(socket, *buffer);
            });
        }
    }

    void respond(QTcpSocket* socket, const QByteArray& request)
    {
        // The path is the middle word of the request line without its leading slash. A malformed
        // line gives an empty path, which is counted and answered with 404.
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray path = line.size() == 3 ? line.at(1).mid(1) : QByteArray();
        ++m_requests[path];
        const auto file = m_files.constFind(path);
        QByteArray reply;
        if (line.value(0) == "GET" && file != m_files.cend()) {
            // The long-lived public Cache-Control is what lets photos seen once load after the
            // server is closed.
            reply = "HTTP/1.1 200 OK\r\nContent-Type: " + file->first +
                    "\r\nCache-Control: public, max-age=86400\r\nContent-Length: " +
                    QByteArray::number(file->second.size()) + "\r\nConnection: close\r\n\r\n" + file->second;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(reply);
        // Closes only after the pending reply is written; the disconnected signal then deletes the
        // socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_files;
    QHash<QByteArray, int> m_requests;
};

// Draws a filled image with a darker inset ellipse and encodes it. Widths are chosen so
// loadedWidths can tell each photo apart.
QByteArray photo(int width, int height, QColor color, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(color.darker(160));
    painter.drawEllipse(image.rect().adjusted(width / 6, height / 6, -width / 6, -height / 6));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

using XvfbTest::evaluate;

} // namespace

// A fresh program, main window and catalogue come from init and are removed in cleanup; the server
// and browser profile last for the whole run.
class TestPhotoWindow final : public QObject
{
    Q_OBJECT

public:
    // m_browserProfile is declared after m_home, so it is built from an initialised home path,
    // which keeps the cache under the home as initTestCase checks.
    explicit TestPhotoWindow(QString home)
        : m_home(std::move(home)), m_browserProfile(m_home + u"/XDG_DATA_HOME/Verdalis/Verdalis/browser"_s)
    {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void clickOpensPhotoPage_data();
    void clickOpensPhotoPage();
    void everyClickOpensAnotherWindow();
    void familyDrillDown();
    void photoPageLetsAListBeingFilledFinish_data();
    void photoPageLetsAListBeingFilledFinish();
    void photoSeenOnceShowsOffline();
    void photoThatCannotLoadSaysSo_data();
    void photoThatCannotLoadSaysSo();
    void creditLinkOpensItsPage();
    void importedPhotosShowWithTheirCredits();
    void byKeyboard_data();
    void byKeyboard();
    void pageReadsNoFileOutsideItsFolders();
    void gallery();
    void galleryOffline();

private:
    QWidget* click(const QString& name, bool select = true);
    QString html(QWidget* window);
    QString loadedWidths(QWidget* window);

    QString m_home;
    PhotoServer m_server;
    // Shared by every test's program and by link windows, and it outlives each program, so one
    // disk cache serves the whole run.
    BrowserProfile m_browserProfile;
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<LookupWindow> m_form;
    // Handles to the main window's controls, refreshed in init for each new window.
    MainWindowControls m_ui;
};

void TestPhotoWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(m_server.listen());
    m_server.add("photos/lotus-1.png", "image/png", photo(40, 30, QColor(0xd9, 0x6b, 0x8c), "PNG"));
    m_server.add("other/lotus-2.jpg", "image/jpeg", photo(64, 48, QColor(0x4f, 0x8a, 0x3c), "JPEG"));
    m_server.add("photos/lily.jpg", "image/jpeg", photo(50, 50, QColor(0x3c, 0x6e, 0xa8), "JPEG"));
    // mum.jpg is 36 wide, the HTML page exists for credit links to open, and the gallery photos
    // are 120, 90 and 100 wide.
    m_server.add("other/mum.jpg", "image/jpeg", photo(36, 48, QColor(0xe8, 0xc5, 0x3a), "JPEG"));
    m_server.add("pages/lotus-1.html", "text/html", "<title>lotus-1</title>");
    m_server.add("gallery/1.jpg", "image/jpeg", photo(120, 90, QColor(0xc0, 0x20, 0x30), "JPEG"));
    m_server.add("gallery/2.jpg", "image/jpeg", photo(90, 120, QColor(0x20, 0x80, 0x30), "JPEG"));
    m_server.add("gallery/3.jpg", "image/jpeg", photo(100, 100, QColor(0x20, 0x30, 0xc0), "JPEG"));
    SettingsFile::setValue(u"photos/base"_s, m_server.address(u"photos/"_s));

    // The browser keeps what it caches with the program's data, on disk.
    QWebEngineProfile* profile = m_browserProfile.profile();
    // The cache must be on disk under the home for photos to load offline.
    QVERIFY(!profile->isOffTheRecord());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
    QVERIFY2(profile->cachePath().startsWith(m_home), qPrintable(profile->cachePath()));
}

void TestPhotoWindow::init()
{
    // 睡莲 holds 莲; stored order is not pinyin order (白睡莲 would sort first).
    const QList<ListRow> rows = {
        {u"莲"_s, u"睡莲科"_s, u"花"_s, u"lotus-1.png"_s},
        {u"睡莲"_s, u"睡莲科"_s, u"叶"_s, u"lily.jpg"_s},
        {u"莲"_s, u"睡莲科"_s, u""_s, m_server.address(u"other/lotus-2.jpg"_s)},
        {u"白睡莲"_s, u"睡莲科"_s, u"<b>白</b>"_s, u""_s},
        {u"莲"_s, u"睡莲科"_s, u"果 & \"籽\""_s, u""_s},
        {u"睡莲"_s, u"睡莲科"_s, u"花"_s, u"lily.jpg"_s},
        {u"菊花"_s, u"菊科"_s, u"暂无照片"_s, u""_s},
    };
    // The program is built around the shared profile; the main window is made from its context and
    // its controls are collected for the checks.
    m_program = std::make_unique<TestProgram>(m_home, &m_browserProfile);
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    const QString path =
        QDir(m_home).filePath(u"db-%1.dat"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(path);
    QString error;
    QVERIFY2(createTestCatalogue(path, rows, &m_program->catalogue, &error), qPrintable(error));
    // The seventh value is the credit link, which the expected page shows as an anchor around the
    // source name.
    QVERIFY(m_program->catalogue.execute(
        {u"insert into photo_sources values (?, ?, ?, ?, ?, ?, ?)"_s,
         {u"lotus-1.png"_s, QString(), u"CC BY-SA 3.0"_s, u"张三"_s, u"Wikimedia Commons"_s,
          u"Nelumbo nucifera"_s, m_server.address(u"pages/lotus-1.html"_s)}}));
    // Gives 莲 the card at the top of its page: Latin name with author, family in both languages,
    // genus and pinyin.
    QVERIFY(m_program->catalogue.execute(
        {u"insert into plant_names (中文名, 科名, latin_name, author, family_latin, genus, genus_latin, "
         u"name_pinyin, infraspecies_marker) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
         {u"莲"_s, u"睡莲科"_s, u"Nelumbo nucifera"_s, u"Gaertn."_s, u"Nymphaeaceae"_s, u"莲属"_s,
          u"Nelumbo"_s, u"lián"_s, QString()}}));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPhotoWindow::cleanup()
{
    // The main window goes before the program it was built from. Browser windows outlive both and
    // are closed last, then deferred deletes are flushed so the next test starts with none.
    m_form.reset();
    m_program.reset();
    for (QWidget* window : browserWindows())
        window->close();
    QTRY_VERIFY(browserWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lists `name` alone as a plant name and clicks it; returns the window that opened,
// its page filled.
QWidget* TestPhotoWindow::click(const QString& name, bool select)
{
    // Lists the name as a plant and, when asked, selects it before clicking.
    m_form->showResults({name}, LookupWindow::ListContent::Plants);
    if (select)
        setCurrentRow(m_ui.list, 0);
    const QList<QWidget*> before = browserWindows();
    m_form->onResultClicked();
    QWidget* opened = nullptr;
    for (QWidget* window : browserWindows()) {
        if (!before.contains(window))
            opened = opened ? nullptr : window; // exactly one
    }
    // Returns null when no single new window appeared or its page never filled.
    return opened && waitUntilFilled(opened) ? opened : nullptr;
}

// The page's own blocks, as whatever reads the page finds them: the gallery's strip and
// enlarged view taken out.
QString TestPhotoWindow::html(QWidget* window)
{
    // Works on a clone of the body, so removing the strip and enlarged view leaves the live page
    // untouched.
    return evaluate(viewOf(window), u"(b => { b.querySelectorAll('.verdalis-strip, .verdalis-overlay')"
                                    ".forEach(e => e.remove()); return b.innerHTML; })"
                                    "(document.body.cloneNode(true))"_s)
        .toString();
}

// Each photo's natural width once every one has loaded or failed (0 for a failure).
QString TestPhotoWindow::loadedWidths(QWidget* window)
{
    // Only images that sit directly in a body paragraph count, so the gallery's thumbnails and
    // enlarged image are skipped. No photos gives "", and a failed one gives 0.
    const QString script = u"(photos => photos.every(i => i.complete) ? "
                           "photos.map(i => i.naturalWidth).join(',') : 'loading')"
                           "(Array.from(document.querySelectorAll('body > p > img')))"_s;
    QString widths;
    const bool settled = QTest::qWaitFor(
        [&] {
            widths = evaluate(viewOf(window), script).toString();
            return widths != u"loading"_s;
        },
        pageWait);
    // "still loading" matches no expected value, so a timeout fails visibly.
    return settled ? widths : u"still loading"_s;
}

void TestPhotoWindow::clickOpensPhotoPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("familyBox");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("widths");

    const QString lotus1 = m_server.address(u"photos/lotus-1.png"_s);
    const QString lotus2 = m_server.address(u"other/lotus-2.jpg"_s);
    // The page as the browser keeps it: it reads CR LF as LF and tag names in lower case.
    QTest::newRow("plant with photos")
        << u"莲"_s << true << u"莲-睡莲科"_s << u"睡莲科"_s
        << u"<div class=\"card\">\n<p class=\"name\"><b>莲</b> <i>Nelumbo nucifera</i> Gaertn.</p>\n"
           "<p>科：睡莲科 Nymphaeaceae</p>\n<p>属：莲属 <i>Nelumbo</i></p>\n<p>拼音：lián</p>\n</div>\n"
           "<p>&lt;花&gt;</p>\n<p><img src=\""_s +
               lotus1 +
               u"\" title=\"CC BY-SA 3.0 · 张三 · Wikimedia Commons\"></p>\n"
               "<p class=\"credit\">作者：张三 · CC BY-SA 3.0 · <a href=\""_s +
               m_server.address(u"pages/lotus-1.html"_s) +
               u"\">Wikimedia Commons</a></p>\n<p>&nbsp;</p>\n"
               "<p>&lt;&gt;</p>\n<p><img src=\""_s +
               lotus2 +
               u"\"></p>\n<p>&nbsp;</p>\n"
               "<p>&lt;果 &amp; \"籽\"&gt;</p>\n<p>&nbsp;</p>\n"_s
        << u"40,64"_s;
    // The markup in the caption appears as escaped text inside the escaped brackets.
    QTest::newRow("markup in a caption stays text")
        << u"白睡莲"_s << true << u"白睡莲-睡莲科"_s << u"睡莲科"_s
        << u"<p>&lt;&lt;b&gt;白&lt;/b&gt;&gt;</p>\n<p>&nbsp;</p>\n"_s << QString();
    QTest::newRow("plant without photo") << u"菊花"_s << true << u"菊花-菊科"_s << u"菊科"_s
                                         << u"<p>&lt;暂无照片&gt;</p>\n<p>&nbsp;</p>\n"_s << QString();
    // No rows: the title is the name and a dash, and no family is set.
    QTest::newRow("name without rows") << u"荷"_s << true << u"荷-"_s << QString() << QString() << QString();
    // Nothing selected: the title is a lone dash.
    QTest::newRow("no item selected") << u"莲"_s << false << u"-"_s << QString() << QString() << QString();
}

void TestPhotoWindow::clickOpensPhotoPage()
{
    QFETCH(QString, name);
    QFETCH(bool, selected);
    QFETCH(QString, title);
    QFETCH(QString, familyBox);
    QFETCH(QString, html);
    QFETCH(QString, widths);

    m_ui.statusLabel->setText(u"找到1种植物"_s);
    // A photo page is no lookup of the list's: one still walking when the click comes
    // goes on (here the family box's list, which keeps the family the page set).
    m_form->lookups().listFamilies();
    QWidget* window = click(name, selected);
    QVERIFY(window);
    QTRY_VERIFY(m_ui.familyBox->count() > 0);
    QCOMPARE(m_ui.familyBox->currentText(), familyBox);
    // The page does not turn the list into anything other than plant names.
    QCOMPARE(m_form->listContent(), LookupWindow::ListContent::Plants);
    QCOMPARE(m_ui.statusLabel->text(), u"找到1种植物"_s);

    QCOMPARE(window->windowTitle(), title);
    // The first photo window opens at this fixed frame.
    QCOMPARE(window->frameGeometry(), QRect(330, 20, 600, 700));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(this->html(window), html);
    QCOMPARE(evaluate(viewOf(window), u"document.title"_s).toString(), title);
    QCOMPARE(loadedWidths(window), widths);
}

void TestPhotoWindow::everyClickOpensAnotherWindow()
{
    // QPointer reads null if the window is deleted.
    QPointer<QWidget> first = click(u"莲"_s);
    QVERIFY(first);
    QPointer<QWidget> second = click(u"莲"_s);
    QVERIFY(second);
    QVERIFY(first != second);
    QCOMPARE(browserWindows().size(), 2);
    for (QWidget* window : {first.data(), second.data()}) {
        QCOMPARE(window->windowTitle(), u"莲-睡莲科"_s);
        QCOMPARE(loadedWidths(window), u"40,64"_s);
    }
    // The first is still at the photo pages' place: the second opens a step down and
    // right of it.
    QCOMPARE(first->frameGeometry(), QRect(330, 20, 600, 700));
    // An offset of 30 in each direction from the first window.
    QCOMPARE(second->frameGeometry(), QRect(360, 50, 600, 700));

    // Closing the main window leaves the pages open.
    m_form->close();
    // Both pages must still be visible after the main window closes.
    QVERIFY(first && first->isVisible() && second && second->isVisible());
}

void TestPhotoWindow::familyDrillDown()
{
    // A family search by the main window itself: the list then holds families.
    m_ui.nameBox->setEnabled(false);
    m_ui.familyBox->setEditText(u"睡莲"_s);
    m_form->search();
    // The search runs asynchronously, so the test waits for it to finish.
    QTRY_VERIFY(!m_form->lookups().isWalking());
    QCOMPARE(m_form->listContent(), LookupWindow::ListContent::Families);
    QCOMPARE(rowCount(m_ui.list), 1);
    const QString status = m_ui.statusLabel->text();

    setCurrentRow(m_ui.list, 0);
    QCOMPARE(listedNames(m_ui.list).value(0), u"睡莲科"_s);
    m_form->onResultClicked();
    // A family click starts a walk right away instead of opening a page.
    QVERIFY(m_form->lookups().isWalking()); // a lookup of its own
    QTRY_VERIFY(!m_form->lookups().isWalking());
    QVERIFY(browserWindows().isEmpty());
    QCOMPARE(m_form->listContent(), LookupWindow::ListContent::Plants);
    const QStringList listed = listedNames(m_ui.list);
    // The family's plants, in stored order and with no row selected; the status and family box
    // text stay as before.
    QCOMPARE(listed, (QStringList{u"莲"_s, u"睡莲"_s, u"白睡莲"_s}));
    QCOMPARE(currentRow(m_ui.list), -1);
    QCOMPARE(m_ui.statusLabel->text(), status);
    QCOMPARE(m_ui.familyBox->currentText(), u"睡莲"_s);

    // The next click opens the plant's page.
    setCurrentRow(m_ui.list, 1);
    m_form->onResultClicked();
    const QList<QWidget*> windows = browserWindows();
    QCOMPARE(windows.size(), 1);
    QVERIFY(waitUntilFilled(windows.first()));
    QCOMPARE(windows.first()->windowTitle(), u"睡莲-睡莲科"_s);
    // Both lily.jpg rows are 50 wide.
    QCOMPARE(loadedWidths(windows.first()), u"50,50"_s);
    QCOMPARE(m_ui.familyBox->currentText(), u"睡莲科"_s);

    // With no family selected the drill-down finds none.
    m_form->showResults(listed, LookupWindow::ListContent::Families);
    m_ui.list->selectionModel()->clearSelection();
    m_form->onResultClicked();
    QTRY_VERIFY(!m_form->lookups().isWalking());
    // The drill-down lists nothing, and the list is back to plant names.
    QCOMPARE(rowCount(m_ui.list), 0);
    QCOMPARE(m_form->listContent(), LookupWindow::ListContent::Plants);
}

void TestPhotoWindow::photoPageLetsAListBeingFilledFinish_data()
{
    QTest::addColumn<bool>("search");      // else the family box's list of a family's plants
    // With atFirstPart the click comes when the first part is listed; without it, the click comes
    // right after the listing starts, while the list is still empty.
    QTest::addColumn<bool>("atFirstPart"); // else before anything is listed
    QTest::addColumn<QString>("title");    // of the page that opens
    QTest::newRow("search, filling its list") << true << true << u"植物0-试科"_s;
    QTest::newRow("family's plants, filling the list") << false << true << u"植物0-试科"_s;
    // The list is still empty then, so the click finds no plant.
    QTest::newRow("search, walking") << true << false << u"-"_s;
}

void TestPhotoWindow::photoPageLetsAListBeingFilledFinish()
{
    // A photo page lists nothing: a list being filled when it opens is filled in full.
    QFETCH(bool, search);
    QFETCH(bool, atFirstPart);
    QFETCH(QString, title);
    LookupWindow& form = *m_form;
    Database& catalogue = m_program->catalogue;
    QVERIFY(catalogue.execute({u"begin"_s, {}}));
    for (int i = 0; i < 5000; ++i)
        QVERIFY(catalogue.execute({u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(catalogue.execute({u"commit"_s, {}}));

    // Starts from an empty plant list, so a row 0 exists only once something has been listed.
    form.showResults({}, LookupWindow::ListContent::Plants);
    QList<QWidget*> opened;
    const auto clickFirst = [&] {
        // Only the first listed signal clicks; later parts would otherwise open more windows.
        if (!opened.isEmpty())
            return;
        setCurrentRow(m_ui.list, 0);
        form.onResultClicked();
        opened = browserWindows();
    };
    if (atFirstPart)
        connect(&form.lookups(), &Lookups::listed, this, clickFirst);
    if (search) {
        m_ui.nameBox->setEditText(u"植物*"_s);
        form.search();
    } else {
        m_ui.familyBox->addItem(u"试科"_s);
        form.onFamilyChosen(0);
    }
    if (!atFirstPart)
        clickFirst();
    // Waits until the listing is done; the single window opened must then fill, and all 5000 rows
    // must be listed.
    QTRY_VERIFY(!form.lookups().isWalking());
    QCOMPARE(opened.size(), 1);
    QVERIFY(waitUntilFilled(opened.first()));
    QCOMPARE(opened.first()->windowTitle(), title);
    QCOMPARE(rowCount(m_ui.list), 5000);
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Plants);
    // Only a search sets this status.
    QCOMPARE(m_ui.statusLabel->text(), search ? u"找到5000种植物 - 支持中国自由软件"_s : QString());
    QCOMPARE(m_ui.nameBox->isEnabled() && m_ui.familyBox->isEnabled(), true);
    QStringList history;
    // The history is written asynchronously, so the test waits for it before reading.
    QTRY_VERIFY(form.lookups().historyWritten());
    QVERIFY(SearchHistory::keywords(catalogue, &history));
    // Only a search records its keyword.
    QCOMPARE(history.value(0), search ? u"植物*"_s : QString());
}

void TestPhotoWindow::photoSeenOnceShowsOffline()
{
    QWidget* online = click(u"莲"_s);
    QVERIFY(online);
    QCOMPARE(loadedWidths(online), u"40,64"_s);
    // Requests seen online; with the server closed below, the offline page must add none.
    const int asked = m_server.requests("photos/lotus-1.png");
    QVERIFY(asked > 0);
    online->close();

    // The same port must be reopened because the setting and catalogue rows hold it.
    const quint16 port = m_server.port();
    m_server.close();
    QWidget* offline = click(u"莲"_s);
    QVERIFY(offline);
    // Both photos load from the disk cache.
    QCOMPARE(loadedWidths(offline), u"40,64"_s);
    QVERIFY(m_server.listen(port));
    QCOMPARE(m_server.requests("photos/lotus-1.png"), asked);
}

void TestPhotoWindow::photoThatCannotLoadSaysSo_data()
{
    QTest::addColumn<QString>("address"); // of the photo that cannot be loaded

    QTest::newRow("not on the server (404)") << m_server.address(u"photos/gone.jpg"_s);
    // A port nobody listens on: the connection is refused, as with no network.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("nothing listening") << u"http://127.0.0.1:%1/photos/lotus.jpg"_s.arg(port);
}

void TestPhotoWindow::photoThatCannotLoadSaysSo()
{
    // A photo that cannot be loaded gives way to a line that says so; its credit and
    // the photos that load stay.
    QFETCH(QString, address);
    Database& catalogue = m_program->catalogue;
    // An empty-caption row whose photo cannot load, then a row whose photo loads.
    QVERIFY(catalogue.execute({u"insert into list values ('荷', '睡莲科', '', ?)"_s, {address}}));
    QVERIFY(catalogue.execute({u"insert into list values ('荷', '睡莲科', '叶', 'lily.jpg')"_s, {}}));
    // Gives the failing photo a credit, which must stay on the page after the photo is replaced.
    QVERIFY(
        catalogue.execute({u"insert into photo_sources values (?, '', 'CC BY', 'Jay Pruett', 'iNaturalist', "
                           u"'Nelumbo nucifera', 'https://www.inaturalist.org/photos/1')"_s,
                           {address}}));
    QWidget* window = click(u"荷"_s);
    QVERIFY(window);
    const QString line = PhotoPage::photoUnavailableText();
    QCOMPARE(line, u"照片暂时无法载入，请检查网络"_s);
    // Waits for the failure line, which appears only after the load fails.
    QTRY_VERIFY_WITH_TIMEOUT(html(window).contains(line), pageWait);
    QCOMPARE(html(window), u"<p>&lt;&gt;</p>\n<p>"_s + line +
                               u"</p>\n<p class=\"credit\">作者：Jay Pruett · CC BY · "
                               u"<a href=\"https://www.inaturalist.org/photos/1\">iNaturalist</a></p>\n"
                               u"<p>&nbsp;</p>\n<p>&lt;叶&gt;</p>\n<p><img src=\""_s +
                               m_server.address(u"photos/lily.jpg"_s) + u"\"></p>\n<p>&nbsp;</p>\n"_s);
    // The failed image is replaced, so only lily.jpg's 50 remains among the paragraph images.
    QCOMPARE(loadedWidths(window), u"50"_s);
}

void TestPhotoWindow::creditLinkOpensItsPage()
{
    // A click on a credit's link, as the mouse gives it to the page: the photo's page
    // opens in a link window, and the photo page stays as it was.
    QWidget* window = click(u"莲"_s);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWebEngineView* view = viewOf(window);
    QCOMPARE(loadedWidths(window), u"40,64"_s);
    const QString before = html(window);
    // Clicks the credit link as a mouse click delivered to the page.
    clickOn(window, u"p.credit a"_s);

    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().size(), 2, pageWait);
    // The new window is whichever of the two is not the photo window.
    QWidget* opened = browserWindows().first() == window ? browserWindows().last() : browserWindows().first();
    const QString page = m_server.address(u"pages/lotus-1.html"_s);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(opened)->url(), QUrl(page), pageWait);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(opened)->title(), u"lotus-1"_s, pageWait);
    // Link windows use their own frame, apart from the photo windows' place.
    QCOMPARE(opened->frameGeometry(), QRect(20, 50, 900, 600));
    // The photo page was never a navigation, so its view keeps a blank address and the same
    // content after the link opens elsewhere.
    QCOMPARE(view->url(), QUrl(u"about:blank"_s));
    QCOMPARE(html(window), before);
    QCOMPARE(window->windowTitle(), u"莲-睡莲科"_s);
}

// Photos brought in while the window is open: a search lists the plant, and its page
// shows one's own photo from its file, a service's photo, and then that photo's copy
// kept for use offline, each with its credit.
void TestPhotoWindow::importedPhotosShowWithTheirCredits()
{
    // A file name with a space checks that the address is encoded and the caption kept.
    const QString own = QDir(m_home).filePath(u"own/菊花/黄 花.png"_s);
    QVERIFY(QDir().mkpath(QFileInfo(own).absolutePath()));
    QVERIFY(writeFile(own, photo(30, 20, QColor(0xe8, 0xc5, 0x3a), "PNG")));
    const QString served = m_server.address(u"other/mum.jpg"_s);
    const QString page = m_server.address(u"pages/lotus-1.html"_s);
    PhotoStore store(m_program->catalogue);
    QString error;
    // Opens the store for writing against the test's catalogue.
    QVERIFY2(store.open(PhotoStore::Use::Write, &error), qPrintable(error));
    StoreReport report;
    // Two entries for 菊花: one's own file with its caption and the own-photos source, and a served
    // photo with a license, an author containing angle brackets, a source and a page.
    QVERIFY2(
        store.add({{{u"菊花"_s},
                    QUrl::fromLocalFile(own).toString(QUrl::FullyEncoded),
                    u"黄 花"_s,
                    {},
                    {},
                    ownPhotosSource(),
                    {}},
                   {{u"菊花"_s}, served, QString(), u"cc-by"_s, u"Jane <Doe>"_s, u"iNaturalist"_s, page}},
                  &report, &error),
        qPrintable(error));
    QCOMPARE(report.added, 2);

    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    m_ui.nameBox->lineEdit()->selectAll();
    // Typed in as a user would, then searched with the button, so the new rows come through the
    // ordinary search.
    commitText(m_ui.nameBox, u"菊花"_s);
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QTRY_VERIFY2(rowCount(m_ui.list) == 1, qPrintable(m_ui.statusLabel->text()));
    QCOMPARE(listedNames(m_ui.list).value(0), u"菊花"_s);
    setCurrentRow(m_ui.list, 0);
    QWidget* window = click(u"菊花"_s);
    QVERIFY(window);
    // 30 is the own photo and 36 the served one.
    QCOMPARE(loadedWidths(window), u"30,36"_s);
    QString text = html(window);
    QVERIFY2(!text.contains(u"暂无照片"_s), qPrintable(text));
    // One's own photo through the program's scheme, never as a file address.
    QVERIFY2(text.contains(u"<p>&lt;黄 花&gt;</p>\n<p><img src=\""_s + LocalPhotos::address(own) + u'"'),
             qPrintable(text));
    QVERIFY2(text.contains(u"<p class=\"credit\">自己的照片</p>"_s), qPrintable(text));
    // The author's angle brackets are escaped in the credit.
    QVERIFY2(text.contains(u"<p class=\"credit\">作者：Jane &lt;Doe&gt; · cc-by · <a href=\""_s + page +
                           u"\">iNaturalist</a></p>"_s),
             qPrintable(text));
    window->close();

    // A copy kept offline is what the page shows, though its server is gone.
    QVERIFY(QDir().mkpath(store.offlineFolder()));
    // A 24-wide copy recorded for the served address; its width shows which image the offline page
    // used.
    QVERIFY(writeFile(store.offlineFolder() + u"/copy.jpg"_s, photo(24, 24, Qt::red, "JPEG")));
    QVERIFY2(store.recordCopy(served, u"copy.jpg"_s, 10, &error), qPrintable(error));
    const quint16 port = m_server.port();
    // The server is closed so the served address cannot load; it is reopened on the same port
    // afterwards.
    m_server.close();
    QWidget* offline = click(u"菊花"_s);
    QVERIFY(m_server.listen(port));
    QVERIFY(offline);
    // The own photo and the kept copy: 30 and 24.
    QCOMPARE(loadedWidths(offline), u"30,24"_s);
    QVERIFY(html(offline).contains(LocalPhotos::address(store.offlineFolder() + u"/copy.jpg"_s)));
}

void TestPhotoWindow::byKeyboard_data()
{
    QTest::addColumn<QKeySequence>("key");
    // Three keys that must each open the selected plant.
    QTest::newRow("Return") << QKeySequence(Qt::Key_Return);
    QTest::newRow("keypad Enter") << QKeySequence(Qt::Key_Enter | Qt::KeypadModifier);
    QTest::newRow("Space") << QKeySequence(Qt::Key_Space);
}

void TestPhotoWindow::byKeyboard()
{
    // A plant chosen with the arrows and opened with a key, as a click opens it; Esc
    // in its window closes it.
    QFETCH(QKeySequence, key);
    // Lists two plants; the window must be active so the keys reach the list.
    m_form->showResults({u"莲"_s, u"睡莲"_s}, LookupWindow::ListContent::Plants);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_ui.list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_ui.list, Qt::Key_Down);
    // The second Down lands on row 1, 睡莲, as the title check confirms.
    QTest::keyClick(m_ui.list, Qt::Key_Down);
    // Splits the sequence's only key into key code and modifiers, so keypad Enter keeps its
    // modifier.
    QTest::keyClick(m_ui.list, key[0].key(), key[0].keyboardModifiers());
    const QList<QWidget*> windows = browserWindows();
    QCOMPARE(windows.size(), 1);
    // QPointer turns null once Esc deletes the window.
    const QPointer<QWidget> window = windows.first();
    QVERIFY(waitUntilFilled(window));
    QCOMPARE(window->windowTitle(), u"睡莲-睡莲科"_s);
    QCOMPARE(m_ui.familyBox->currentText(), u"睡莲科"_s);

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Esc goes to whichever widget in the photo window holds focus.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == window);
    QTest::keyClick(focused, Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QVERIFY(browserWindows().isEmpty());
}

// A page with one's own photo: the photo shows, through the program's scheme, but the
// page reaches no other file, neither by that scheme nor as a file address, and a web
// page in a link window gets nothing of this computer's.
void TestPhotoWindow::pageReadsNoFileOutsideItsFolders()
{
    // The test's home is the program's data folder: the private file is elsewhere.
    const QString own = QDir(m_home).filePath(u"own-photos/荷.png"_s);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"private/secret.png"_s);
    // Both files are written with the same 30-wide image, so any successful load would show 30.
    for (const QString& file : {own, outside}) {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(writeFile(file, photo(30, 20, QColor(0x80, 0x80, 0x80), "PNG")));
    }
    const QString ownAddress = QUrl::fromLocalFile(own).toString(QUrl::FullyEncoded);
    Database& catalogue = m_program->catalogue;
    QVERIFY(catalogue.execute({u"insert into list values ('荷', '睡莲科', '荷', ?)"_s, {ownAddress}}));
    // Marks the address as one's own photo, so the page serves it through the program's scheme.
    QVERIFY(catalogue.execute(
        {u"insert into photo_sources (URL, source) values (?, ?)"_s, {ownAddress, ownPhotosSource()}}));
    QWidget* window = click(u"荷"_s);
    QVERIFY(window);
    QCOMPARE(loadedWidths(window), u"30"_s);
    // The page is set as content, so the view's address stays blank.
    QCOMPARE(viewOf(window)->url(), QUrl(u"about:blank"_s));

    // What a picture at `address` gives a page: its width, or "error".
    const auto load = [](QWebEngineView* view, const QString& address) {
        // Wrapping the address in a one-element JSON array and trimming the brackets gives an
        // escaped JS string literal. The image's outcome is written to window.probe, which is then
        // polled.
        evaluate(view, u"(a => { const i = new Image(); window.probe = 'loading';"
                       "i.onload = () => window.probe = String(i.naturalWidth);"
                       "i.onerror = () => window.probe = 'error'; i.src = a; return true; })(%1)"_s.arg(
                           QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson()).mid(1).chopped(2)));
        QString result;
        const bool settled = QTest::qWaitFor(
            [&] {
                result = evaluate(view, u"window.probe"_s).toString();
                return result != u"loading"_s;
            },
            pageWait);
        return settled ? result : u"still loading"_s;
    };
    QWebEngineView* view = viewOf(window);
    // Only one's own photo through the scheme loads. The outside file fails both through the
    // scheme and as a file address, and so does the own file as a file address.
    QCOMPARE(load(view, LocalPhotos::address(own)), u"30"_s);
    QCOMPARE(load(view, LocalPhotos::address(outside)), u"error"_s);
    QCOMPARE(load(view, QUrl::fromLocalFile(outside).toString()), u"error"_s);
    QCOMPARE(load(view, QUrl::fromLocalFile(own).toString()), u"error"_s);

    // A web page of a link window asks for one's own photo in vain, itself or from a
    // sandboxed frame (whose origin is as opaque as a blank page's).
    const QByteArray address =
        QJsonDocument(QJsonArray{LocalPhotos::address(own)}).toJson(QJsonDocument::Compact);
    m_server.add("pages/probe.html", "text/html",
                 "<title>probe</title><script>window.framed = 'loading';"
                 "addEventListener('message', e => window.framed = e.data);</script>"
                 "<iframe sandbox=\"allow-scripts\" srcdoc=\"<script>const i = new Image();"
                 "i.onload = () => parent.postMessage(String(i.naturalWidth), '*');"
                 "i.onerror = () => parent.postMessage('error', '*'); i.src = " +
                     address.mid(1).chopped(1).replace('"', "&quot;") + ";</script>\"></iframe>");
    // Opened from the shared profile like any link window.
    WebBrowser* link =
        WebBrowser::openLinkWindow(m_browserProfile.profile(), m_server.address(u"pages/probe.html"_s));
    QTRY_COMPARE_WITH_TIMEOUT(link->view()->title(), u"probe"_s, pageWait);
    QCOMPARE(load(link->view(), LocalPhotos::address(own)), u"error"_s);
    // A served photo still loads there, so the failure above is a refusal, not a broken page.
    QCOMPARE(load(link->view(), m_server.address(u"photos/lily.jpg"_s)), u"50"_s);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(link->view(), u"window.framed"_s).toString() != u"loading"_s, pageWait);
    // The sandboxed frame's attempt fails as well.
    QCOMPARE(evaluate(link->view(), u"window.framed"_s).toString(), u"error"_s);
}

// Three photos: a strip of thumbnails, a click enlarges one, the arrow keys step, the
// first Esc closes the enlarged view and the second the window.
void TestPhotoWindow::gallery()
{
    Database& catalogue = m_program->catalogue;
    // The third author holds markup, which must appear as plain text in labels and credits.
    const QStringList authors{u"甲"_s, u"乙"_s, u"丙 <b>"_s};
    for (int i = 1; i <= 3; ++i) {
        const QString address = m_server.address(u"gallery/%1.jpg"_s.arg(i));
        QVERIFY(catalogue.execute(
            {u"insert into list values ('樱桃', '蔷薇科', ?, ?)"_s, {u"果 %1"_s.arg(i), address}}));
        // Each gallery photo gets a credit whose author is taken from the list above.
        QVERIFY(catalogue.execute(
            {u"insert into photo_sources values (?, '', 'CC BY', ?, 'iNaturalist', '', '')"_s,
             {address, authors[i - 1]}}));
    }
    QWidget* window = click(u"樱桃"_s);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWebEngineView* view = viewOf(window);
    QCOMPARE(loadedWidths(window), u"120,90,100"_s);

    // The thumbnails, each a button named by its caption and credit.
    QCOMPARE(evaluate(view, u"Array.from(document.querySelectorAll('.verdalis-strip button'))"
                            ".map(b => b.getAttribute('aria-label')).join('|')"_s)
                 .toString(),
             u"果 1 · 作者：甲 · CC BY · iNaturalist|果 2 · 作者：乙 · CC BY · iNaturalist|"
             "果 3 · 作者：丙 <b> · CC BY · iNaturalist"_s);
    // Reports "closed" when the enlarged view is hidden, otherwise the counter, the credit and the
    // shown image's natural width.
    const QString overlay =
        u"(o => o.hidden ? 'closed' : o.querySelector('.verdalis-counter').textContent + ' ' + "
        "o.querySelector('.verdalis-credit').textContent + ' ' + "
        "o.querySelector('.verdalis-stage img').naturalWidth)"
        "(document.querySelector('.verdalis-overlay'))"_s;
    QCOMPARE(evaluate(view, overlay).toString(), u"closed"_s);

    clickOn(window, u".verdalis-strip button:nth-child(2)"_s);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, overlay).toString(),
                              u"2 / 3 作者：乙 · CC BY · iNaturalist 90"_s, pageWait);
    // Key events for the page go to the view's focus proxy.
    QWidget* surface = view->focusProxy();
    const QString zoom = u"document.querySelector('.verdalis-stage img').style.transform"_s;
    QTest::keyClick(surface, Qt::Key_Plus);
    // Plus zooms the enlarged image to 1.5.
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(view, zoom).toString().contains(u"scale(1.5)"_s), pageWait);
    QTest::keyClick(surface, Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, overlay).toString(),
                              u"3 / 3 作者：丙 <b> · CC BY · iNaturalist 100"_s, pageWait);
    // Stepping to the next photo resets the zoom.
    QVERIFY(evaluate(view, zoom).toString().contains(u"scale(1)"_s));
    // Focus stays in the enlarged view.
    QCOMPARE(evaluate(view, u"document.activeElement.closest('.verdalis-overlay') !== null"_s).toBool(),
             true);

    const QPointer<QWidget> guard = window;
    // The first Esc closes only the enlarged view; the window stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, overlay).toString(), u"closed"_s, pageWait);
    QVERIFY(guard && guard->isVisible());
    // Back on the thumbnail it came from.
    QCOMPARE(evaluate(view, u"document.activeElement.getAttribute('aria-label')"_s).toString(),
             u"果 2 · 作者：乙 · CC BY · iNaturalist"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The second Esc closes the window, which the guard sees as null.
    QTRY_VERIFY_WITH_TIMEOUT(!guard, pageWait);
}

// A photo that cannot load, enlarged: the view says so.
void TestPhotoWindow::galleryOffline()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Binding to get a free port and closing at once leaves a photo address that refuses
    // connections.
    const QString address = u"http://127.0.0.1:%1/photos/cherry.jpg"_s.arg(closed.serverPort());
    closed.close();
    QVERIFY(
        m_program->catalogue.execute({u"insert into list values ('樱桃', '蔷薇科', '花', ?)"_s, {address}}));
    QWidget* window = click(u"樱桃"_s);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWebEngineView* view = viewOf(window);
    // The failed photo leaves no image in a body paragraph, so no widths are reported.
    QCOMPARE(loadedWidths(window), QString());
    // Enlarges the single thumbnail; the enlarged view must then show the failure line.
    clickOn(window, u".verdalis-strip button"_s);
    const QString offlineLine = u"(p => p.hidden ? '' : p.textContent)"
                                "(document.querySelector('.verdalis-overlay .verdalis-offline'))"_s;
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, offlineLine).toString(), PhotoPage::photoUnavailableText(),
                              pageWait);
    QCOMPARE(evaluate(view, u"document.querySelector('.verdalis-counter').textContent"_s).toString(),
             u"1 / 1"_s);
}

int main(int argc, char** argv)
{
    // Runs the test class under an Xvfb display started for it.
    return XvfbTest::runUnderXvfb<TestPhotoWindow>(argc, argv);
}

#include "tst_photowindow.moc"
