// A click on the result list of a real main window: photo pages in real browser
// windows under an Xvfb of the test's own, their photos served from 127.0.0.1.
#include "browser/WebBrowser.h"
#include "catalogue/ResultSet.h"
#include "lookup/SearchHistory.h"
#include "support/SettingsFile.h"
#include "support/TestCatalogue.h"
#include "support/XvfbTest.h"
#include "windows/Form1.h"
#include "windows/PhotoViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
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
    // Connects accept with Qt::UniqueConnection, so calling listen again after close (as
    // photoSeenOnceShowsOffline does to reopen the same port) does not handle each new connection
    // twice. A port of 0 lets the system choose a free port.
    bool listen(quint16 port = 0)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &PhotoServer::accept, Qt::UniqueConnection);
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    void close() { m_server.close(); }
    // Returns the bound port, which address builds on. Reopening the same port after close keeps
    // addresses taken earlier valid, including the photos/base setting written once in
    // initTestCase.
    quint16 port() const { return m_server.serverPort(); }
    QString address(const QString& path) const { return u"http://127.0.0.1:%1/"_s.arg(port()) + path; }

    // Registers a body under a path (no leading slash) together with the Content-Type to send with
    // it. Adding the same path again replaces the earlier entry.
    void add(const QByteArray& path, const QByteArray& type, const QByteArray& bytes)
    {
        m_files.insert(path, {type, bytes});
    }
    // Counts every request by its parsed path, whether or not a file was served. A path never
    // asked for gives 0.
    int requests(const QByteArray& path) const { return m_requests.value(path); }

private:
    // Drains every pending connection in one loop, since one newConnection signal can stand for
    // several. Each socket gets its own buffer, held by shared_ptr because the lambda copy stored
    // in the connection must keep it alive after accept returns. Using the socket as the context
    // object ends the connection with the socket, and deleteLater on disconnect frees it.
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // Header chunks pile up across readyRead calls until the blank line ending the
                // headers arrives; no request body is ever read.
                if (buffer->contains("\r\n\r\n"))
                    respond(socket, *buffer);
            });
        }
    }

    void respond(QTcpSocket* socket, const QByteArray& request)
    {
        // Splits the request line: "GET /photos/lily.jpg HTTP/1.1" gives three parts, and dropping
        // the leading slash leaves "photos/lily.jpg", the form used by add. A line without exactly
        // three parts yields an empty path, which is still counted and gets a 404.
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray path = line.size() == 3 ? line.at(1).mid(1) : QByteArray();
        ++m_requests[path];
        const auto file = m_files.constFind(path);
        QByteArray reply;
        // Only a GET of a registered path gets 200; every other method or path gets an empty 404.
        if (line.value(0) == "GET" && file != m_files.cend()) {
            // The day-long public Cache-Control lets the browser's disk cache keep the photo,
            // which photoSeenOnceShowsOffline needs once the server is closed. Connection: close
            // matches serving one request per socket.
            reply = "HTTP/1.1 200 OK\r\nContent-Type: " + file->first +
                    "\r\nCache-Control: public, max-age=86400\r\nContent-Length: " +
                    QByteArray::number(file->second.size()) + "\r\nConnection: close\r\n\r\n" + file->second;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(reply);
        // disconnectFromHost closes only after pending data is written, so the whole reply goes
        // out; the disconnected signal then deletes the socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Maps a path to its Content-Type and body.
    QHash<QByteArray, std::pair<QByteArray, QByteArray>> m_files;
    QHash<QByteArray, int> m_requests;
};

// Fills an image of the given size and draws a darker ellipse inset by a sixth on each side (a
// 40x30 image is inset 6 and 5 pixels), then encodes it in the given format. Tests tell photos
// apart by natural width, so every size used here is distinct.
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

// Keeps only visible top-level widgets that carry the verdalisBrowserWindow property. A closed
// window therefore stops counting before it is deleted.
QList<QWidget*> browserWindows()
{
    QList<QWidget*> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all) {
        if (window->property("verdalisBrowserWindow").toBool() && window->isVisible())
            windows.append(window);
    }
    return windows;
}

// Returns null when the window holds no WebBrowser.
QWebEngineView* viewOf(QWidget* window)
{
    auto* browser = window->findChild<WebBrowser*>();
    return browser ? browser->view() : nullptr;
}

// Milliseconds allowed for a page to load or a polled script to settle.
constexpr int pageWait = 30000;

} // namespace

// Each test builds a fresh main window and catalogue in init and removes it, along with every
// browser window, in cleanup. The server and cache settings live for the whole run.
class TestPhotoViewer final : public QObject
{
    Q_OBJECT

public:
    explicit TestPhotoViewer(QString home) : m_home(std::move(home)) {}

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

private:
    QWidget* click(const QString& name, bool select = true);
    QString html(QWidget* window);
    QString loadedWidths(QWidget* window);

    // Folder that the browser cache must lie under and that holds each test's catalogue file.
    QString m_home;
    PhotoServer m_server;
    // Owned here so that cleanup can destroy it before closing the browser windows that outlive
    // it.
    std::unique_ptr<Form1> m_form;
};

void TestPhotoViewer::initTestCase()
{
    // Windows must be real X windows so exposure and frame geometry can be checked.
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(m_server.listen());
    // Widths 40, 64 and 50 let loadedWidths name which photos loaded. The expected pages show that
    // a bare file name such as lotus-1.png resolves under the photos/base address set below.
    m_server.add("photos/lotus-1.png", "image/png", photo(40, 30, QColor(0xd9, 0x6b, 0x8c), "PNG"));
    m_server.add("other/lotus-2.jpg", "image/jpeg", photo(64, 48, QColor(0x4f, 0x8a, 0x3c), "JPEG"));
    m_server.add("photos/lily.jpg", "image/jpeg", photo(50, 50, QColor(0x3c, 0x6e, 0xa8), "JPEG"));
    SettingsFile::setValue(u"photos/base"_s, m_server.address(u"photos/"_s));

    // The browser keeps what it caches with the program's data, on disk.
    QWebEngineProfile* profile = WebBrowser::profile();
    // The cache has to persist on disk under the test's home, or a photo seen once could not load
    // with the server closed.
    QVERIFY(!profile->isOffTheRecord());
    QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
    QVERIFY2(profile->cachePath().startsWith(m_home), qPrintable(profile->cachePath()));
}

void TestPhotoViewer::init()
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
    // Created before the catalogue because createTestCatalogue fills its dbPlant.
    m_form = std::make_unique<Form1>();
    const QString path =
        QDir(m_home).filePath(u"db-%1.dat"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    // Removes a file left by an earlier run so the catalogue holds exactly these rows.
    QFile::remove(path);
    QString error;
    QVERIFY2(createTestCatalogue(path, rows, &m_form->dbPlant, &error), qPrintable(error));
    // Gives lotus-1.png the license, author and source that the expected page joins with " · "
    // into that image's title.
    QVERIFY(m_form->dbPlant.execute({u"insert into photo_sources values (?, ?, ?, ?, ?, ?)"_s,
                                     {u"lotus-1.png"_s, QString(), u"CC BY-SA 3.0"_s, u"张三"_s,
                                      u"Wikimedia Commons"_s, u"Nelumbo nucifera"_s}}));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestPhotoViewer::cleanup()
{
    // Destroys the main window first. Browser windows outlive it, so they are closed next and the
    // test waits until none is visible. Flushing deferred deletes then frees them before the next
    // test counts windows.
    m_form.reset();
    for (QWidget* window : browserWindows())
        window->close();
    QTRY_VERIFY(browserWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lists `name` alone as a plant name and clicks it; returns the window that opened.
QWidget* TestPhotoViewer::click(const QString& name, bool select)
{
    // With blnNameList true, resultListClicked treats the item as a plant name rather than a
    // family.
    m_form->List->clear();
    m_form->List->addItem(name);
    m_form->blnNameList = true;
    if (select)
        m_form->List->setCurrentRow(0);
    // Taken before the click, so the new window can be found as the one not in this list; when
    // none appears, null is returned.
    const QList<QWidget*> before = browserWindows();
    PhotoViewer::resultListClicked(m_form.get());
    QWidget* opened = nullptr;
    for (QWidget* window : browserWindows()) {
        if (!before.contains(window))
            opened = opened ? nullptr : window; // exactly one
    }
    return opened;
}

QString TestPhotoViewer::html(QWidget* window)
{
    // Returns the body as the browser serialises it, not the HTML the program built.
    return evaluate(viewOf(window), u"document.body.innerHTML"_s).toString();
}

// Each image's natural width once every one has loaded or failed (0 for a failure).
QString TestPhotoViewer::loadedWidths(QWidget* window)
{
    // complete is true for both loaded and broken images, and a broken one has naturalWidth 0. A
    // page with no images passes every() on an empty array and joins to "", which is why rows
    // without photos expect an empty string.
    const QString script = u"Array.from(document.images).every(i => i.complete) ? "
                           "Array.from(document.images).map(i => i.naturalWidth).join(',') : 'loading'"_s;
    QString widths;
    const bool settled = QTest::qWaitFor(
        [&] {
            widths = evaluate(viewOf(window), script).toString();
            return widths != u"loading"_s;
        },
        pageWait);
    // "still loading" matches no expected value, so a timeout fails the comparison with a readable
    // value.
    return settled ? widths : u"still loading"_s;
}

void TestPhotoViewer::clickOpensPhotoPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("title");
    // Text the family box must show after the click; empty when the name has no rows or nothing is
    // selected.
    QTest::addColumn<QString>("familyBox");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("widths");

    const QString lotus1 = m_server.address(u"photos/lotus-1.png"_s);
    const QString lotus2 = m_server.address(u"other/lotus-2.jpg"_s);
    // The page as the browser keeps it: it reads CR LF as LF and tag names in lower case.
    QTest::newRow("plant with photos")
        << u"莲"_s << true << u"莲-睡莲科"_s << u"睡莲科"_s
        << u"<p>&lt;花&gt;</p>\n<p><img src=\""_s + lotus1 +
               u"\" title=\"CC BY-SA 3.0 · 张三 · Wikimedia Commons\"></p>\n<p>&nbsp;</p>\n"
               "<p>&lt;&gt;</p>\n<p><img src=\""_s +
               lotus2 +
               u"\"></p>\n<p>&nbsp;</p>\n"
               "<p>&lt;果 &amp; \"籽\"&gt;</p>\n<p>&nbsp;</p>\n"_s
        << u"40,64"_s;
    // The caption <b>白</b> is escaped, then wrapped in the escaped angle brackets that every
    // caption gets.
    QTest::newRow("markup in a caption stays text")
        << u"白睡莲"_s << true << u"白睡莲-睡莲科"_s << u"睡莲科"_s
        << u"<p>&lt;&lt;b&gt;白&lt;/b&gt;&gt;</p>\n<p>&nbsp;</p>\n"_s << QString();
    QTest::newRow("plant without photo") << u"菊花"_s << true << u"菊花-菊科"_s << u"菊科"_s
                                         << u"<p>&lt;暂无照片&gt;</p>\n<p>&nbsp;</p>\n"_s << QString();
    // A name with no rows still opens a window, titled with the name, a dash and an empty family.
    QTest::newRow("name without rows") << u"荷"_s << true << u"荷-"_s << QString() << QString() << QString();
    // With nothing selected, both name and family are empty, leaving only the dash as the title.
    QTest::newRow("no item selected") << u"莲"_s << false << u"-"_s << QString() << QString() << QString();
}

void TestPhotoViewer::clickOpensPhotoPage()
{
    QFETCH(QString, name);
    QFETCH(bool, selected);
    QFETCH(QString, title);
    QFETCH(QString, familyBox);
    QFETCH(QString, html);
    QFETCH(QString, widths);

    // Set beforehand to show that the click leaves the status untouched.
    m_form->lblSta->setText(u"找到1种植物"_s);
    // A photo page is no lookup of the list's: one still walking when the click comes goes on.
    const LookupTicket running = m_form->lookups.begin();
    QWidget* window = click(name, selected);
    QVERIFY(window);
    QVERIFY(running.isCurrent());
    // The click leaves rsPlant read to its end.
    QVERIFY(m_form->rsPlant && m_form->rsPlant->atEnd());
    QCOMPARE(m_form->cmboKE->currentText(), familyBox);
    QCOMPARE(m_form->blnNameList, true);
    QCOMPARE(m_form->lblSta->text(), u"找到1种植物"_s);

    QCOMPARE(window->windowTitle(), title);
    // Every photo window opens at the same fixed frame.
    QCOMPARE(window->frameGeometry(), QRect(330, 20, 600, 700));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(this->html(window), html);
    QCOMPARE(evaluate(viewOf(window), u"document.title"_s).toString(), title);
    QCOMPARE(loadedWidths(window), widths);
}

void TestPhotoViewer::everyClickOpensAnotherWindow()
{
    // QPointer reads null if the window is deleted, so the later checks cannot reach a dangling
    // pointer.
    QPointer<QWidget> first = click(u"莲"_s);
    QVERIFY(first);
    QPointer<QWidget> second = click(u"莲"_s);
    QVERIFY(second);
    QVERIFY(first != second);
    QCOMPARE(browserWindows().size(), 2);
    for (QWidget* window : {first.data(), second.data()}) {
        QCOMPARE(window->windowTitle(), u"莲-睡莲科"_s);
        QCOMPARE(window->frameGeometry(), QRect(330, 20, 600, 700));
        QCOMPARE(loadedWidths(window), u"40,64"_s);
    }

    // Closing the main window leaves the pages open.
    m_form->close();
    // Both pages must still be visible after the main window closes.
    QVERIFY(first && first->isVisible() && second && second->isVisible());
}

void TestPhotoViewer::familyDrillDown()
{
    // A family search by the main window itself: the list then holds families.
    m_form->Cobo->setEnabled(false);
    m_form->cmboKE->setEditText(u"睡莲"_s);
    m_form->Command1_Click();
    QCOMPARE(m_form->blnNameList, false);
    QCOMPARE(m_form->List->count(), 1);
    const QString status = m_form->lblSta->text();

    m_form->List->setCurrentRow(0);
    QCOMPARE(m_form->List->currentItem()->text(), u"睡莲科"_s);
    const ResultSet* searched = m_form->rsPlant.get();
    const LookupTicket running = m_form->lookups.begin();
    // A family click starts a lookup of its own: the earlier ticket stops being current, rsPlant
    // is replaced, and no window opens. The list then holds the family's plants in stored order
    // with no row selected, while the status and the family box text stay as they were.
    PhotoViewer::resultListClicked(m_form.get());
    QVERIFY(!running.isCurrent());
    QVERIFY(m_form->rsPlant && m_form->rsPlant.get() != searched);
    QVERIFY(browserWindows().isEmpty());
    QCOMPARE(m_form->blnNameList, true);
    QStringList listed;
    for (int row = 0; row < m_form->List->count(); ++row)
        listed.append(m_form->List->item(row)->text());
    QCOMPARE(listed, (QStringList{u"莲"_s, u"睡莲"_s, u"白睡莲"_s}));
    QCOMPARE(m_form->List->currentRow(), -1);
    QCOMPARE(m_form->lblSta->text(), status);
    QCOMPARE(m_form->cmboKE->currentText(), u"睡莲"_s);

    // The next click opens the plant's page.
    m_form->List->setCurrentRow(1);
    PhotoViewer::resultListClicked(m_form.get());
    const QList<QWidget*> windows = browserWindows();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first()->windowTitle(), u"睡莲-睡莲科"_s);
    QCOMPARE(loadedWidths(windows.first()), u"50,50"_s);
    QCOMPARE(m_form->cmboKE->currentText(), u"睡莲科"_s);

    // With no family selected the drill-down finds none.
    m_form->blnNameList = false;
    m_form->List->clearSelection();
    PhotoViewer::resultListClicked(m_form.get());
    QCOMPARE(m_form->List->count(), 0);
    QCOMPARE(m_form->blnNameList, true);
}

void TestPhotoViewer::photoPageLetsAListBeingFilledFinish_data()
{
    QTest::addColumn<bool>("search");   // else the family box's list of a family's plants
    QTest::addColumn<int>("clickAt");   // the yield the click comes at
    QTest::addColumn<QString>("title"); // of the page that opens
    // 5000 plants: one yield a row while walking, then one between two parts of 2000.
    QTest::newRow("search, filling its list") << true << 5001 << u"植物0-试科"_s;
    QTest::newRow("family's plants, filling the list") << false << 5002 << u"植物0-试科"_s;
    // The list is still empty then, so the click finds no plant; its page replaces the
    // shared result set all the same.
    QTest::newRow("search, walking") << true << 2500 << u"-"_s;
}

void TestPhotoViewer::photoPageLetsAListBeingFilledFinish()
{
    // A photo page lists nothing: a list being filled when it opens is filled in full.
    QFETCH(bool, search);
    QFETCH(int, clickAt);
    QFETCH(QString, title);
    Form1& form = *m_form;
    // One transaction keeps 5000 inserts fast.
    QVERIFY(form.dbPlant.execute({u"begin"_s, {}}));
    for (int i = 0; i < 5000; ++i)
        QVERIFY(
            form.dbPlant.execute({u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(form.dbPlant.execute({u"commit"_s, {}}));

    form.blnNameList = true;
    // An interval of 0 makes the hook run at every yield, so the yield count is the same on every
    // run.
    form.lookups.setYieldInterval(0);
    int yields = 0;
    QList<QWidget*> opened;
    form.lookups.setYieldHook([&] {
        // The click happens only at the clickAt-th yield, from inside the walk or the fill.
        if (++yields != clickAt)
            return;
        form.List->setCurrentRow(0);
        PhotoViewer::resultListClicked(&form);
        opened = browserWindows();
    });
    // The listing finishes before Command1_Click or cmboKE_Click returns; that is why the checks
    // below need no waiting.
    if (search) {
        form.Cobo->setEditText(u"植物*"_s);
        form.Command1_Click();
    } else {
        form.cmboKE->addItem(u"试科"_s);
        form.cmboKE_Click(0);
    }
    QVERIFY(yields >= clickAt);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first()->windowTitle(), title);
    // All 5000 rows are listed even though a page opened partway through.
    QCOMPARE(form.List->count(), 5000);
    QVERIFY(form.blnNameList);
    QCOMPARE(form.lblSta->text(), search ? u"找到5000种植物 - 支持中国自由软件"_s : QString());
    // Both input boxes are enabled again once the listing ends.
    QCOMPARE(form.Cobo->isEnabled() && form.cmboKE->isEnabled(), true);
    QStringList history;
    QVERIFY(SearchHistory::keywords(form.dbPlant, &history));
    // Only a search writes its keyword to the history; listing a family's plants writes none.
    QCOMPARE(history.value(0), search ? u"植物*"_s : QString());
}

void TestPhotoViewer::photoSeenOnceShowsOffline()
{
    QWidget* online = click(u"莲"_s);
    QVERIFY(online);
    QCOMPARE(loadedWidths(online), u"40,64"_s);
    // Requests seen while online; the server is closed below and no later request may reach it.
    const int asked = m_server.requests("photos/lotus-1.png");
    QVERIFY(asked > 0);
    online->close();

    // Reopening on the same port is needed because the photos/base setting and the catalogue rows
    // hold addresses with this port.
    const quint16 port = m_server.port();
    m_server.close();
    QWidget* offline = click(u"莲"_s);
    QVERIFY(offline);
    // Both photos still load, so they come from the disk cache.
    QCOMPARE(loadedWidths(offline), u"40,64"_s);
    QVERIFY(m_server.listen(port));
    QCOMPARE(m_server.requests("photos/lotus-1.png"), asked);
}

int main(int argc, char** argv)
{
    // Runs the test class under an Xvfb display started for it.
    return XvfbTest::runUnderXvfb<TestPhotoViewer>(argc, argv);
}

#include "tst_photoviewer.moc"
