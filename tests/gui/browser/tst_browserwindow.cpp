// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebBrowser.h"
#include "support/XvfbTest.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

// Browser windows of their own get their outer rectangle, frame included, with a
// window manager that frames them after they show and without one.
class TestBrowserWindow final : public QObject
{
    Q_OBJECT

public:
    explicit TestBrowserWindow(const QString& home) { m_browserProfile.emplace(home + u"/browser"_s); }

private Q_SLOTS:
    void cleanup();
    void cleanupTestCase();
    void outerGeometry_data();
    void outerGeometry();
    void profileGoesWithItsWindows();

private:
    bool startWindowManager();
    void stopWindowManager();
    // Made with the first window, once openbox runs: making it starts the web engine.
    std::optional<BrowserProfile> m_browserProfile;
    QProcess m_windowManager;
    QPointer<QWebEngineView> m_view;
};

// openbox on the test's display, once it has taken over the screen.
bool TestBrowserWindow::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    const QString xprop = QStandardPaths::findExecutable(u"xprop"_s);
    if (openbox.isEmpty() || xprop.isEmpty())
        return false;
    m_windowManager.start(openbox, {u"--sm-disable"_s});
    if (!m_windowManager.waitForStarted(10000))
        return false;
    return QTest::qWaitFor(
        [&] {
            QProcess check;
            check.start(xprop, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            return check.waitForFinished(10000) && check.readAllStandardOutput().contains("window id");
        },
        60000);
}

void TestBrowserWindow::cleanup()
{
    delete m_view;
}

void TestBrowserWindow::cleanupTestCase()
{
    stopWindowManager();
}

void TestBrowserWindow::stopWindowManager()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(10000))
            m_windowManager.kill();
        m_windowManager.waitForFinished(10000);
    }
}

void TestBrowserWindow::outerGeometry_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("photoPage"); // else a link window
    QTest::addColumn<QRect>("outer");

    // The window manager's rows first, with one window manager for them all: one
    // started after this process has shown a window can leave the next new window
    // unmapped, whatever its size.
    for (const bool windowManager : {true, false}) {
        const char* under = windowManager ? "openbox" : "no window manager";
        QTest::addRow("photo page, %s", under) << windowManager << true << QRect(330, 20, 600, 700);
        QTest::addRow("link window, %s", under) << windowManager << false << QRect(20, 50, 900, 600);
    }
}

void TestBrowserWindow::outerGeometry()
{
    QFETCH(bool, windowManager);
    QFETCH(bool, photoPage);
    QFETCH(QRect, outer);
    if (!windowManager)
        stopWindowManager();
    else if (m_windowManager.state() == QProcess::NotRunning)
        QVERIFY2(startWindowManager(), "openbox did not start (packages openbox, x11-utils)");

    WebBrowser* browser = nullptr;
    if (photoPage) {
        // As the photo page sets it up: sized and navigated before it shows.
        browser = WebBrowser::create(m_browserProfile->profile());
        browser->setPlace(outer);
        browser->navigate(u"about:blank"_s);
        browser->setVisible(true);
    } else {
        browser = WebBrowser::openLinkWindow(m_browserProfile->profile(), u"about:blank"_s);
    }
    m_view = browser->view();
    QVERIFY(QTest::qWaitForWindowExposed(m_view, 20000));
    if (windowManager) // else the test shows nothing
        QTRY_VERIFY_WITH_TIMEOUT(m_view->frameGeometry() != m_view->geometry(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->frameGeometry(), outer, 20000);
    // And it stays so: a late word from the window manager changes nothing.
    QTest::qWait(300);
    QCOMPARE(m_view->frameGeometry(), outer);
}

// Last: the profile's end closes the browser windows still open on it, then deletes it.
void TestBrowserWindow::profileGoesWithItsWindows()
{
    const QPointer<QWebEngineProfile> profile = m_browserProfile->profile();
    const QPointer<QWebEngineView> window = WebBrowser::openLinkWindow(profile, u"about:blank"_s)->view();
    QVERIFY(QTest::qWaitForWindowExposed(window, 20000));
    m_browserProfile.reset();
    QVERIFY(!window);
    QVERIFY(!profile);
}

int main(int argc, char** argv)
{
    return XvfbTest::runUnderXvfb<TestBrowserWindow>(argc, argv);
}

#include "tst_browserwindow.moc"
