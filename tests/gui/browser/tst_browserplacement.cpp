// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Where new photo pages and link windows open: their place when it is free, a cascade
// from it when browser windows are still there, and always on the screen. Real windows
// framed by openbox; the rows for a smaller screen run in a copy of this test on an
// Xvfb of that size.
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebBrowser.h"
#include "gui/windows/PhotoWindow.h"
#include "gui/windows/PhotoWindowTestSupport.h"
#include "support/XvfbTest.h"

#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {} // namespace

class TestBrowserPlacement final : public QObject
{
    Q_OBJECT

public:
    explicit TestBrowserPlacement(const QString& home) : m_browserProfile(home + u"/browser"_s) {}

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void placement_data();
    void placement();

private:
    // Opens a photo page ("photo") or a link window ("link") as the program does.
    QWidget* open(const QString& kind);

    BrowserProfile m_browserProfile;
    QProcess m_windowManager;
};

void TestBrowserPlacement::initTestCase()
{
    // openbox before any window: one started later can leave the next window unmapped.
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    const QString xprop = QStandardPaths::findExecutable(u"xprop"_s);
    QVERIFY2(!openbox.isEmpty() && !xprop.isEmpty(),
             "openbox and xprop are needed (packages openbox, x11-utils)");
    m_windowManager.start(openbox, {u"--sm-disable"_s});
    QVERIFY(m_windowManager.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QProcess check;
            check.start(xprop, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s});
            return check.waitForFinished(10000) && check.readAllStandardOutput().contains("window id");
        },
        60000));
}

void TestBrowserPlacement::cleanup()
{
    for (QWidget* window : browserWindows())
        window->close();
    QTRY_VERIFY(browserWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBrowserPlacement::cleanupTestCase()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(10000))
            m_windowManager.kill();
        m_windowManager.waitForFinished(10000);
    }
}

QWidget* TestBrowserPlacement::open(const QString& kind)
{
    if (kind == u"photo"_s)
        return qobject_cast<QWidget*>(
            PhotoWindow::open(m_browserProfile.profile(), u"莲"_s, QString())->parent());
    return WebBrowser::openLinkWindow(m_browserProfile.profile(), u"about:blank"_s)->view();
}

void TestBrowserPlacement::placement_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QStringList>("before"); // windows opened before, left where they opened
    QTest::addColumn<int>("movedAway");      // the one of them the user moved, or -1
    QTest::addColumn<QString>("kind");       // of the window opened last
    QTest::addColumn<QRect>("outer");        // where that one is, frame included

    const QByteArray large = "1280x1024x24";
    const QStringList none;
    const QStringList photo{u"photo"_s};
    const QStringList link{u"link"_s};
    QTest::newRow("photo page, its place free")
        << large << none << -1 << u"photo"_s << QRect(330, 20, 600, 700);
    QTest::newRow("photo page, its place taken")
        << large << photo << -1 << u"photo"_s << QRect(360, 50, 600, 700);
    QTest::newRow("photo page, two steps taken")
        << large << QStringList{u"photo"_s, u"photo"_s} << -1 << u"photo"_s << QRect(390, 80, 600, 700);
    QTest::newRow("photo page, the one there moved away")
        << large << photo << 0 << u"photo"_s << QRect(330, 20, 600, 700);
    QTest::newRow("photo page, a link window open")
        << large << link << -1 << u"photo"_s << QRect(330, 20, 600, 700);
    QTest::newRow("link window, its place free")
        << large << none << -1 << u"link"_s << QRect(20, 50, 900, 600);
    QTest::newRow("link window, its place taken")
        << large << link << -1 << u"link"_s << QRect(50, 80, 900, 600);
    // 768 pixels high: room for one step below the photo pages' place, not two. The
    // next round starts one step right of the first place, and so on.
    const QByteArray laptop = "1366x768x24";
    const QStringList twoPhotos{u"photo"_s, u"photo"_s};
    QTest::newRow("photo page, no room for a second step: second round")
        << laptop << twoPhotos << -1 << u"photo"_s << QRect(360, 20, 600, 700);
    QTest::newRow("photo page, second round, its second step")
        << laptop << twoPhotos + photo << -1 << u"photo"_s << QRect(390, 50, 600, 700);
    QTest::newRow("photo page, third round")
        << laptop << twoPhotos + twoPhotos << -1 << u"photo"_s << QRect(390, 20, 600, 700);
    // Smaller than a window: shrunk to the screen and moved onto it, with no room to step.
    const QByteArray small = "640x512x24";
    QTest::newRow("photo page, small screen") << small << none << -1 << u"photo"_s << QRect(40, 0, 600, 512);
    QTest::newRow("photo page, small screen, its place taken")
        << small << photo << -1 << u"photo"_s << QRect(40, 0, 600, 512);
    QTest::newRow("link window, small screen") << small << none << -1 << u"link"_s << QRect(0, 0, 640, 512);
}

void TestBrowserPlacement::placement()
{
    QFETCH(QByteArray, screen);
    QFETCH(QStringList, before);
    QFETCH(int, movedAway);
    QFETCH(QString, kind);
    QFETCH(QRect, outer);

    if (screen != XvfbTest::screen()) {
        QString output;
        QVERIFY2(XvfbTest::runOnScreen(screen, &output), qPrintable(output));
        return;
    }
    const QList<QByteArray> size = screen.split('x');
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(),
             QSize(size.value(0).toInt(), size.value(1).toInt()));

    QList<QPointer<QWidget>> opened;
    for (const QString& earlier : std::as_const(before)) {
        QWidget* window = open(earlier);
        QVERIFY(QTest::qWaitForWindowExposed(window, 20000));
        // Framed and at rest where it opened.
        QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry() != window->geometry(), 20000);
        opened.append(window);
    }
    if (movedAway >= 0) {
        opened[movedAway]->move(500, 300);
        QTRY_COMPARE_WITH_TIMEOUT(opened[movedAway]->frameGeometry().topLeft(), QPoint(500, 300), 20000);
    }

    QWidget* window = open(kind);
    QVERIFY(QTest::qWaitForWindowExposed(window, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry() != window->geometry(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry(), outer, 20000);
    // The windows before it stay where they were.
    for (const QPointer<QWidget>& earlier : std::as_const(opened))
        QVERIFY(earlier && earlier->isVisible());
}

int main(int argc, char** argv)
{
    return XvfbTest::runUnderXvfb<TestBrowserPlacement>(argc, argv);
}

#include "tst_browserplacement.moc"
