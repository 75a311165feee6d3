// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/catalogue/CatalogueFile.h"
#include "gui/support/SingleWindow.h"
#include "gui/support/Twips.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/SponsorshipWindow.h"
#include "gui/windows/TestProgram.h"
#include "gui/windows/WindowTestSupport.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace WindowTest;

namespace {

// init writes this account before each test. The marquee, the fourth step label and the field
// shown on pause all come from it.
const QString defaultAccount = u"verdalis@mail.example.com"_s;
// Markup, commas, a semicolon and a backslash, which the step shows as they are.
const QString oddHost = u"<i>www.alipay.com</i>, pay ,x;y\\z"_s;

// T1 is the timer whose timeout drives advanceMarquee.
QTimer* marqueeTimer(const SponsorshipWindow* window)
{
    return window->findChild<QTimer*>(u"T1"_s);
}

// Text1 is the centred line edit that shows the current window of the running text.
QLineEdit* marqueeField(const SponsorshipWindow* window)
{
    return window->findChild<QLineEdit*>(u"Text1"_s);
}

// A point on the frame itself, between its labels.
QPoint framePoint(SponsorshipWindow* free)
{
    // Scans row by row from (2, 2) for the first point where the frame itself, and no label on it,
    // is the topmost child. If there is none, it returns (-1, -1), which the callers' containment
    // check rejects.
    const QWidget* frame = free->findChild<QWidget*>(u"Frame1"_s);
    for (int y = 2; y < free->height(); ++y) {
        for (int x = 2; x < free->width(); ++x) {
            if (free->childAt(x, y) == frame)
                return {x, y};
        }
    }
    return {-1, -1};
}

QPoint pointOf(SponsorshipWindow* free, const QString& target)
{
    // Besides a child's name, the rows may use "bare" for the window's own surface and "frame" for
    // the frame between its labels.
    if (target == u"bare"_s)
        return barePoint(free);
    if (target == u"frame"_s)
        return framePoint(free);
    return centreOf(free->findChild<QWidget*>(target));
}

// Label1(0..5) then Label2: g green, b blue, k black.
QString labelColours(const SponsorshipWindow* free)
{
    // Builds seven letters, one per label in the fixed order, with '?' for any colour other than
    // pure green, pure blue or black.
    QString letters;
    QList<const QLabel*> labels;
    for (int i = 0; i < 6; ++i)
        labels.append(free->findChild<QLabel*>(u"Label1_%1"_s.arg(i)));
    labels.append(free->findChild<QLabel*>(u"Label2"_s));
    for (const QLabel* label : std::as_const(labels)) {
        const QColor colour = textColour(label);
        letters += colour == QColor(0, 255, 0)   ? u'g'
                   : colour == QColor(0, 0, 255) ? u'b'
                   : colour == QColor(0, 0, 0)   ? u'k'
                                                 : u'?';
    }
    return letters;
}

} // namespace

class TestSponsorshipWindow final : public QObject
{
    Q_OBJECT

public:
    // The home directory under which the test pages are written.
    explicit TestSponsorshipWindow(const QString& home) : m_home(home) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void placement();
    void marquee_data();
    void marquee();
    void pointer_data();
    void pointer();
    void rightButtonSelectsAll();
    void pageShowsPicture();
    void paymentButton();
    void pictureOpensSecurePage();
    void accessibleNames_data();
    void accessibleNames();
    void darkScheme_data();
    void darkScheme();

private:
    // The window as the main window's holder makes it: a new one once the last was
    // closed. `still`: the running text is stepped by the test alone, as the window
    // starts its timer as it prepares, and how many ticks go by before it shows is
    // the machine's.
    SponsorshipWindow* sponsorshipWindow(LookupWindow* form, bool still = false);
    // Shows the window and waits for it to be exposed. It returns null if that wait fails, so
    // callers QVERIFY the result.
    SponsorshipWindow* showSponsorship(LookupWindow* form, bool still = false);

    QString m_home;
    QString m_dataDirectory;
    QString m_payPage;
    QString m_securePayPage;
    // m_program is given a raw pointer to this profile. Members die in reverse order, so declaring
    // the profile first keeps it alive until after the program is gone.
    std::unique_ptr<BrowserProfile> m_browserProfile;
    std::unique_ptr<TestProgram> m_program;
    // Holds the one sponsorship window. obtain calls the factory only when none is loaded, as the
    // lookup window's own holder does.
    SingleWindow<SponsorshipWindow> m_window;
};

SponsorshipWindow* TestSponsorshipWindow::sponsorshipWindow(LookupWindow* form, bool still)
{
    // The factory passes the form as the window's owner, which places it beside that form.
    SponsorshipWindow* free =
        m_window.obtain([&] { return new SponsorshipWindow(m_program->context, form); });
    if (still)
        QObject::disconnect(marqueeTimer(free), &QTimer::timeout, free, &SponsorshipWindow::advanceMarquee);
    return free;
}

SponsorshipWindow* TestSponsorshipWindow::showSponsorship(LookupWindow* form, bool still)
{
    SponsorshipWindow* free = sponsorshipWindow(form, still);
    free->show();
    return QTest::qWaitForWindowExposed(free) ? free : nullptr;
}

void TestSponsorshipWindow::initTestCase()
{
    // Two local pages stand in for the payment pages. They are reached through file URLs, so no
    // network is needed.
    QVERIFY(QDir().mkpath(m_home + u"/pages"_s));
    QVERIFY(writeFile(m_home + u"/pages/pay.html"_s, "<title>pay</title>"_ba));
    QVERIFY(writeFile(m_home + u"/pages/secure.html"_s, "<title>secure</title>"_ba));
    m_payPage = QUrl::fromLocalFile(m_home + u"/pages/pay.html"_s).toString();
    // Quotes and an ampersand: the link is markup, the address must come through it.
    m_securePayPage = QUrl::fromLocalFile(m_home + u"/pages/secure.html"_s).toString() + u"?a=1&b=\"2\""_s;
    setSetting(u"sponsorship/payment_home_page"_s, m_payPage);
    setSetting(u"sponsorship/payment_secure_home_page"_s, m_securePayPage);
    setSetting(u"sponsorship/payment_host"_s, oddHost);

    // Where the About window puts the picture when it loads.
    QString error;
    // systemDirectory fills in either the data directory or an error message. The sponsorship
    // picture is then copied out of the resource :/GIF/101 as A.dat.
    QVERIFY2(CatalogueFile::systemDirectory(&m_dataDirectory, &error), qPrintable(error));
    QVERIFY(writeFile(m_dataDirectory + u"/A.dat"_s, readAll(u":/GIF/101"_s)));
    // The program is built on that data directory and on a browser profile kept inside it.
    m_browserProfile = std::make_unique<BrowserProfile>(m_dataDirectory + u"/browser"_s);
    m_program = std::make_unique<TestProgram>(m_dataDirectory, m_browserProfile.get());
}

void TestSponsorshipWindow::init()
{
    // Runs before every test, because the marquee rows overwrite the account.
    setSetting(u"sponsorship/account"_s, defaultAccount);
}

void TestSponsorshipWindow::cleanup()
{
    // Closes whatever window the holder has loaded and checks that it no longer counts as up.
    // Browser windows opened by the payment tests are closed too.
    if (SponsorshipWindow* free = m_window.loaded()) {
        free->close();
        QVERIFY(!free->isUp());
    }
    closeBrowserWindows();
    QVERIFY(!openWindow<SponsorshipWindow>(u"frmFree"_s));
}

void TestSponsorshipWindow::window()
{
    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = sponsorshipWindow(&form);
    QTimer* timer = marqueeTimer(free);
    // Before it is shown, the window has neither started its timer nor counted as up.
    QVERIFY(!timer->isActive());
    QVERIFY(!free->isUp());
    free->show();
    QVERIFY(QTest::qWaitForWindowExposed(free));

    QCOMPARE(free->windowTitle(), u"支持中国自由软件 - 你的支持，是我的最大动力"_s);
    verifyOwnFixedWindow(free, QSize(454, 248), QSize(600, 400));
    if (QTest::currentTestFailed())
        return;

    // Loaded: the running text runs, and the window counts as shown until it is closed.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
    // The field reaches 25 characters after the first tick. The long timeout allows for however
    // slowly the machine runs the timer.
    QTRY_COMPARE_WITH_TIMEOUT(marqueeField(free)->text().size(), 25, 20000);
    QVERIFY(free->isUp());
    free->hide();
    // Hiding leaves the window counted as up; only close clears that, and then the object is
    // deleted later.
    QVERIFY(free->isUp());
    const QPointer<SponsorshipWindow> guard(free);
    QVERIFY(free->close());
    QVERIFY(!free->isUp());
    QVERIFY(!openWindow<SponsorshipWindow>(u"frmFree"_s));
    QTRY_VERIFY(!guard);
}

void TestSponsorshipWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // The frame starts 30 twips above the window's client area, so its y coordinate is negative.
    QTest::newRow("Frame1") << u"Frame1"_s << u"frmFree"_s << QString() << twipsRect(30, -30, 2685, 2625);
    QTest::newRow("Label2") << u"Label2"_s << u"Frame1"_s
                            << u"如果您认为这款软件对您有用，可以通过支付宝给我们支持"_s
                            << twipsRect(120, 240, 2475, 405);
    QTest::newRow("Label1(5)") << u"Label1_5"_s << u"Frame1"_s << u"赞助流程:"_s
                               << twipsRect(900, 750, 945, 255);
    // The host setting, with its markup, commas, semicolon and backslash, appears after "1.登陆 "
    // exactly as written.
    QTest::newRow("Label1(0)") << u"Label1_0"_s << u"Frame1"_s << u"1.登陆 "_s + oddHost
                               << twipsRect(90, 1020, 1995, 225);
    QTest::newRow("Label1(1)") << u"Label1_1"_s << u"Frame1"_s << u"2.点击 我要付款"_s
                               << twipsRect(90, 1305, 1695, 225);
    QTest::newRow("Label1(2)") << u"Label1_2"_s << u"Frame1"_s << u"3.直接给“亲朋好友”付款"_s
                               << twipsRect(90, 1605, 2205, 225);
    // The fourth step shows the account setting after "4.".
    QTest::newRow("Label1(3)") << u"Label1_3"_s << u"Frame1"_s << u"4."_s + defaultAccount
                               << twipsRect(90, 1890, 2415, 225);
    QTest::newRow("Label1(4)") << u"Label1_4"_s << u"Frame1"_s << u"5.付款成功"_s
                               << twipsRect(90, 2190, 1305, 225);
    QTest::newRow("Text1") << u"Text1"_s << u"frmFree"_s << QString() << twipsRect(30, 2700, 2685, 270);
    QTest::newRow("Command2") << u"Command2"_s << u"frmFree"_s << u"支持中国自由软件"_s
                              << twipsRect(30, 3180, 2685, 375);
    QTest::newRow("WebBro") << u"WebBro"_s << u"frmFree"_s << QString() << twipsRect(2760, 60, 4005, 3615);
}

void TestSponsorshipWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form, true);
    QVERIFY(free);
    auto* control = free->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        // Any label whose text holds '<' must show it as plain text, so markup from settings is
        // displayed, not rendered.
        if (text.contains(u'<'))
            QVERIFY(showsPlainText(label));
        if (name == u"Label2"_s)
            QVERIFY(label->wordWrap());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        // Empty until the first step of the running text.
        QCOMPARE(edit->text(), QString());
    } else if (auto* view = qobject_cast<QWebEngineView*>(control)) {
        const auto* browser = view->findChild<WebBrowser*>();
        QVERIFY(browser);
        QCOMPARE(browser->view(), view);
    } else {
        auto* frame = qobject_cast<QGroupBox*>(control);
        QVERIFY(frame);
        QVERIFY(frame->title().isEmpty());
    }
}

void TestSponsorshipWindow::placement()
{
    LookupWindow form(m_program->context);
    form.move(100, 60);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The form's frame is 268 pixels wide, which fixes the horizontal offset used below.
    QCOMPARE(form.frameGeometry(), QRect(100, 60, 268, 261));

    // Beside the main window's right edge: its left plus its width, its top plus 50 twips.
    QPointer<SponsorshipWindow> free = showSponsorship(&form);
    QVERIFY(free);
    // 100 + 268 gives 368, and 60 plus 50 twips, here 3 pixels, gives 63.
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(368, 63));

    free->hide();
    form.move(200, 150);
    free->show();
    // Hidden and then shown again, the window keeps its place even though the form moved.
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(368, 63));

    QVERIFY(free->close());
    QTRY_VERIFY(!free);
    free = showSponsorship(&form);
    QVERIFY(free);
    // A new window after the close is placed from the form's new position: 200 + 268 = 468 and 150
    // + 3 = 153.
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(468, 153));
}

void TestSponsorshipWindow::marquee_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");

    const QString a = defaultAccount;
    QTest::newRow("before the first tick") << a << 0 << 57 << QString();
    QTest::newRow("first tick: characters 2 to 26") << a << 1 << 57 << u"受赞助支付宝帐号< verdalis@mail.e"_s;
    QTest::newRow("second tick") << a << 2 << 57 << u"赞助支付宝帐号< verdalis@mail.ex"_s;
    QTest::newRow("the account in front") << a << 11 << 57 << a;
    QTest::newRow("wrapping round") << a << 50 << 57 << u"     < 接受赞助支付宝帐号< verdali"_s;
    QTest::newRow("a full turn") << a << 57 << 57 << u"接受赞助支付宝帐号< verdalis@mail."_s;
    QTest::newRow("a turn and a tick") << a << 58 << 57 << u"受赞助支付宝帐号< verdalis@mail.e"_s;
    QTest::newRow("short account, a full turn")
        << u"a@b.cn"_s << 38 << 38 << u"接受赞助支付宝帐号< a@b.cn <      "_s;
}

void TestSponsorshipWindow::marquee()
{
    QFETCH(QString, account);
    QFETCH(int, ticks);
    QFETCH(int, length);
    QFETCH(QString, text);
    setSetting(u"sponsorship/account"_s, account);

    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form, true);
    QVERIFY(free);
    QVERIFY(marqueeTimer(free)->isActive());
    // The length is checked before and after stepping, which shows that stepping only moves the
    // window over the text.
    QCOMPARE(free->marqueeText().size(), length);
    for (int i = 0; i < ticks; ++i)
        free->advanceMarquee();
    QCOMPARE(marqueeField(free)->text(), text);
    QCOMPARE(free->marqueeText().size(), length);
}

void TestSponsorshipWindow::pointer_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("showsAccount"); // else still the running text
    QTest::addColumn<QString>("colours");   // Label1(0..5), Label2

    // Pointing at a step label turns it green, and pointing at the appeal turns it blue. Colours
    // stay when the pointer reaches the bare surface, and only the frame turns them all back to
    // black.
    QTest::newRow("a step") << QStringList{u"Label1_3"_s} << true << false << u"kkkgkkk"_s;
    QTest::newRow("the heading") << QStringList{u"Label1_5"_s} << true << false << u"kkkkkgk"_s;
    QTest::newRow("the appeal") << QStringList{u"Label2"_s} << true << false << u"kkkkkkb"_s;
    QTest::newRow("the frame puts all back")
        << QStringList{u"Label1_0"_s, u"Label1_4"_s, u"Label2"_s, u"frame"_s} << true << false
        << u"kkkkkkk"_s;
    QTest::newRow("the bare surface leaves them")
        << QStringList{u"Label1_1"_s, u"Label2"_s, u"bare"_s} << true << false << u"kgkkkkb"_s;
    // Pointing at Text1 stops the timer and shows the account. The button, the page and the step
    // labels leave it paused, while the bare surface or the frame restarts the timer without
    // replacing the account.
    QTest::newRow("pause on the text") << QStringList{u"Text1"_s} << false << true << u"kkkkkkk"_s;
    QTest::newRow("paused, then the button")
        << QStringList{u"Text1"_s, u"Command2"_s} << false << true << u"kkkkkkk"_s;
    QTest::newRow("paused, then the page")
        << QStringList{u"Text1"_s, u"WebBro"_s} << false << true << u"kkkkkkk"_s;
    QTest::newRow("paused, then a step")
        << QStringList{u"Text1"_s, u"Label1_2"_s} << false << true << u"kkgkkkk"_s;
    QTest::newRow("resumed on the bare surface")
        << QStringList{u"Text1"_s, u"bare"_s} << true << true << u"kkkkkkk"_s;
    QTest::newRow("resumed on the frame")
        << QStringList{u"Text1"_s, u"frame"_s} << true << true << u"kkkkkkk"_s;
}

void TestSponsorshipWindow::pointer()
{
    QFETCH(QStringList, moves);
    QFETCH(bool, running);
    QFETCH(bool, showsAccount);
    QFETCH(QString, colours);

    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form);
    QVERIFY(free);
    QTimer* timer = marqueeTimer(free);
    QLineEdit* field = marqueeField(free);
    // One step fills the field, so there is a 25-character running text to compare against.
    free->advanceMarquee();
    // Only whether it runs is seen here, never a step of its own.
    timer->setInterval(std::chrono::hours(24));
    const QString running1 = field->text();
    QCOMPARE(running1.size(), 25);

    // The button takes no part, and a move to where the pointer already is counts
    // for nothing: the rows start from it, and never from the last row's end.
    QTest::mouseMove(free->windowHandle(), centreOf(free->findChild<QWidget*>(u"Command2"_s)));

    for (const QString& target : std::as_const(moves)) {
        const QPoint point = pointOf(free, target);
        // A target outside the window fails the row with its name, which also catches framePoint's
        // (-1, -1).
        QVERIFY2(free->rect().contains(point), qPrintable(target));
        QTest::mouseMove(free->windowHandle(), point);
    }
    QCOMPARE(timer->isActive(), running);
    // Running rows expect the text from before the moves, which shows that no step happened while
    // the pointer moved.
    QCOMPARE(field->text(), showsAccount ? defaultAccount : running1);
    QCOMPARE(labelColours(free), colours);
}

void TestSponsorshipWindow::rightButtonSelectsAll()
{
    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form);
    QVERIFY(free);
    QLineEdit* field = marqueeField(free);
    free->advanceMarquee();
    QVERIFY(!field->hasSelectedText());

    // A left click selects nothing. A right press selects the whole text at once, and the
    // selection stays after the release.
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!field->hasSelectedText());
    QTest::mousePress(field, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(field->selectedText(), field->text());
    QTest::mouseRelease(field, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(field->selectedText(), field->text());
}

void TestSponsorshipWindow::pageShowsPicture()
{
    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form);
    QVERIFY(free);
    auto* view = free->findChild<QWebEngineView*>(u"WebBro"_s);
    const auto* browser = view->findChild<WebBrowser*>();
    QVERIFY(browser);
    // The window shows at once; its page follows.
    QTRY_COMPARE_WITH_TIMEOUT(browser->readyState(), int(WebBrowser::Complete), 30000);

    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, u"document.images.length"_s).toInt(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(view, u"document.images[0].complete"_s).toBool(), 30000);
    // Decoded from the very file the About window wrote, named as it was written.
    QCOMPARE(evaluate(view, u"document.images[0].naturalWidth"_s).toInt(), 212);
    QCOMPARE(evaluate(view, u"document.images[0].naturalHeight"_s).toInt(), 190);
    // The src is the fully encoded file URL of A.dat, as written in initTestCase.
    QCOMPARE(evaluate(view, u"document.images[0].src"_s).toString(),
             QUrl::fromLocalFile(m_dataDirectory + u"/A.dat"_s).toString(QUrl::FullyEncoded));
    // The picture is the link to the payment service.
    QCOMPARE(evaluate(view, u"document.images[0].parentNode.getAttribute('href')"_s).toString(),
             m_securePayPage);
    QCOMPARE(evaluate(view, u"document.images[0].parentNode.target"_s).toString(), u"_blank"_s);
    // The table width of 231 comes from string101.
    QCOMPARE(evaluate(view, u"document.querySelector('table').getAttribute('width')"_s).toString(), u"231"_s);
}

void TestSponsorshipWindow::paymentButton()
{
    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form);
    QVERIFY(free);
    QVERIFY(browserWindows().isEmpty());

    QTest::mouseClick(free->findChild<QPushButton*>(u"Command2"_s), Qt::LeftButton);
    const QList<QWebEngineView*> windows = browserWindows();
    QCOMPARE(windows.size(), 1);
    // The button opens one browser window with a fixed frame at (20, 50, 900, 600) and loads the
    // pay page, while the sponsorship window stays visible.
    QCOMPARE(windows.first()->frameGeometry(), QRect(20, 50, 900, 600));
    QTRY_COMPARE_WITH_TIMEOUT(windows.first()->url(), QUrl(m_payPage), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(windows.first()->title(), u"pay"_s, 20000);
    QVERIFY(free->isVisible());
}

void TestSponsorshipWindow::pictureOpensSecurePage()
{
    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form);
    QVERIFY(free);
    auto* view = free->findChild<QWebEngineView*>(u"WebBro"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(view, u"document.images.length == 1 && document.images[0].complete"_s).toBool(), 30000);
    // The page computes the centre of the picture in viewport coordinates.
    const QVariantList box =
        evaluate(
            view,
            u"(r => [r.left + r.width / 2, r.top + r.height / 2])(document.images[0].getBoundingClientRect())"_s)
            .toList();
    QCOMPARE(box.size(), 2);
    QVERIFY(browserWindows().isEmpty());

    // A real click, as the mouse gives it to the page.
    QWidget* surface = view->focusProxy();
    QVERIFY(surface);
    const QPoint centre(box[0].toInt(), box[1].toInt());
    // The pointer moves first, so the page sees the hover before the press.
    QTest::mouseMove(surface, centre);
    QTest::mouseClick(surface, Qt::LeftButton, {}, centre);

    // The link's target is _blank, so the click opens a separate browser window with the fixed
    // frame, showing the secure page.
    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().size(), 1, 20000);
    QWebEngineView* opened = browserWindows().first();
    QTRY_COMPARE_WITH_TIMEOUT(opened->frameGeometry(), QRect(20, 50, 900, 600), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(opened->url(), QUrl(m_securePayPage), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(opened->title(), u"secure"_s, 20000);
    // The page itself stays as it was.
    QCOMPARE(evaluate(view, u"document.images.length"_s).toInt(), 1);
}

void TestSponsorshipWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<bool>("described");

    QTest::newRow("frmFree") << u"frmFree"_s << QAccessible::Window
                             << u"支持中国自由软件 - 你的支持，是我的最大动力"_s << false;
    // Frame1 has no title, yet it has an accessible name of its own.
    QTest::newRow("Frame1") << u"Frame1"_s << QAccessible::Grouping << u"赞助流程"_s << false;
    QTest::newRow("Label2") << u"Label2"_s << QAccessible::StaticText
                            << u"如果您认为这款软件对您有用，可以通过支付宝给我们支持"_s << false;
    QTest::newRow("Label1(3)") << u"Label1_3"_s << QAccessible::StaticText << u"4."_s + defaultAccount
                               << false;
    // Only Text1, Command2 and WebBro carry a description.
    QTest::newRow("Text1") << u"Text1"_s << QAccessible::EditableText << u"支付宝帐号"_s << true;
    QTest::newRow("Command2") << u"Command2"_s << QAccessible::Button << u"支持中国自由软件"_s << true;
    QTest::newRow("WebBro") << u"WebBro"_s << QAccessible::Client << u"赞助图片"_s << true;
}

void TestSponsorshipWindow::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(bool, described);

    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form, true);
    QVERIFY(free);
    // findChild searches only children, so the window itself is matched by its object name.
    QWidget* widget = name == free->objectName() ? free : free->findChild<QWidget*>(name);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(!accessible->text(QAccessible::Description).isEmpty(), described);
}

void TestSponsorshipWindow::darkScheme_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QString>("colours"); // Label1(0..5), Label2: g green, b blue, p the palette's text

    QTest::newRow("never pointed at") << QStringList{} << u"ppppppp"_s;
    QTest::newRow("a step") << QStringList{u"Label1_3"_s} << u"pppgppp"_s;
    QTest::newRow("the frame puts all back")
        << QStringList{u"Label1_0"_s, u"Label1_4"_s, u"Label2"_s, u"frame"_s} << u"ppppppp"_s;
}

void TestSponsorshipWindow::darkScheme()
{
    // A dark scheme's text is light: labels the frame puts back take it, not black.
    QFETCH(QStringList, moves);
    QFETCH(QString, colours);
    const DarkScheme dark;

    LookupWindow form(m_program->context);
    form.show();
    SponsorshipWindow* free = showSponsorship(&form, true);
    QVERIFY(free);
    // The pointer starts on the button, which takes no part, so the first listed move counts as a
    // change.
    QTest::mouseMove(free->windowHandle(), centreOf(free->findChild<QWidget*>(u"Command2"_s)));
    for (const QString& target : std::as_const(moves))
        QTest::mouseMove(free->windowHandle(), pointOf(free, target));
    QString letters;
    for (const QString& name : {u"Label1_0"_s, u"Label1_1"_s, u"Label1_2"_s, u"Label1_3"_s, u"Label1_4"_s,
                                u"Label1_5"_s, u"Label2"_s}) {
        const QColor colour = textColour(free->findChild<QLabel*>(name));
        // 'p' is the dark scheme's text colour, which the labels must show wherever they are
        // neither highlighted nor put back to black.
        letters += colour == QColor(0, 255, 0)    ? u'g'
                   : colour == QColor(0, 0, 255)  ? u'b'
                   : colour == DarkScheme::text() ? u'p'
                                                  : u'?';
    }
    QCOMPARE(letters, colours);
}

int main(int argc, char** argv)
{
    return runUnderXvfb<TestSponsorshipWindow>(argc, argv);
}

#include "tst_sponsorshipwindow.moc"
