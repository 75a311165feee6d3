/*
 * Tests the sponsorship window FrmFree as Form1 opens it: its window settings, the place and text
 * of each control, the running account text in Text1, how the pointer recolours labels and pauses
 * the text, right-click selection, the embedded page and its picture link, and the payment button.
 * initTestCase writes two local pages, the picture file and the sponsorship settings once. init
 * resets the account before each test, and cleanup closes the window and any browser windows it
 * opened. Tests open the window through loadFree or loadStill. loadStill cuts the timer off from
 * T1_Timer, so a test can call T1_Timer itself to step the text one place at a time.
 */
#include "app/ModResFiles.h"
#include "catalogue/CatalogueFile.h"
#include "gui/windows/WindowTestSupport.h"
#include "support/Twips.h"
#include "windows/Form1.h"
#include "windows/FrmFree.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace WindowTest;

namespace {

// Set as the account by init before every test. It is expected in Label1(3), in the marquee rows,
// and as the text the pointer test sees while the running text is paused.
const QString defaultAccount = u"verdalis@mail.example.com"_s;
// Markup, commas, a semicolon and a backslash, which the step shows as they are.
const QString oddHost = u"<i>www.alipay.com</i>, pay ,x;y\\z"_s;

// Returns null when the window is never exposed, so each caller must QVERIFY the result before
// using it.
FrmFree* loadFree(Form1* form)
{
    // Fetching the instance does not load it; window() checks that the timer is idle and
    // blnFreeShown is false until show is called.
    FrmFree* free = FrmFree::instance(form);
    free->show();
    return QTest::qWaitForWindowExposed(free) ? free : nullptr;
}

// Loaded with the running text stepped by the test alone: Load starts the timer
// before it waits for the page, and how many ticks that wait sees is the machine's.
FrmFree* loadStill(Form1* form)
{
    FrmFree* free = FrmFree::instance(form);
    // The timer stays active, and marquee checks this, but its ticks no longer reach T1_Timer.
    // Text1 therefore stays empty until the test steps it by hand.
    QObject::disconnect(free->T1, &QTimer::timeout, free, &FrmFree::T1_Timer);
    free->show();
    return QTest::qWaitForWindowExposed(free) ? free : nullptr;
}

// A point on the frame itself, between its labels.
QPoint framePoint(FrmFree* free)
{
    // Scans row by row from (2, 2) for the first pixel whose topmost child is Frame1 itself rather
    // than a label on it. It returns (-1, -1) when there is none, which pointer() catches with its
    // rect().contains check.
    for (int y = 2; y < free->height(); ++y) {
        for (int x = 2; x < free->width(); ++x) {
            if (free->childAt(x, y) == free->Frame1)
                return {x, y};
        }
    }
    return {-1, -1};
}

// Maps a row's target to a point: "bare" and "frame" are special names, and anything else is the
// object name of a child, whose centre is used.
QPoint pointOf(FrmFree* free, const QString& target)
{
    if (target == u"bare"_s)
        return barePoint(free);
    if (target == u"frame"_s)
        return framePoint(free);
    return centreOf(free->findChild<QWidget*>(target));
}

// Label1(0..5) then Label2: g green, b blue, k black.
QString labelColours(const FrmFree* free)
{
    // Seven letters, one per label. For example, "kkkgkkk" means only Label1(3) is green.
    QString letters;
    QList<const QLabel*> labels(free->Label1.cbegin(), free->Label1.cend());
    labels.append(free->Label2);
    for (const QLabel* label : std::as_const(labels)) {
        const QColor colour = textColour(label);
        // Any other colour gives '?', so an unexpected colour makes the comparison fail rather
        // than pass as black.
        letters += colour == QColor(0, 255, 0)   ? u'g'
                   : colour == QColor(0, 0, 255) ? u'b'
                   : colour == QColor(0, 0, 0)   ? u'k'
                                                 : u'?';
    }
    return letters;
}

} // namespace

// m_home is the directory under which initTestCase writes the test pages; the two page fields hold
// the URLs it stores in the settings.
class TestFrmFree final : public QObject
{
    Q_OBJECT

public:
    explicit TestFrmFree(const QString& home) : m_home(home) {}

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

private:
    QString m_home;
    QString m_payPage;
    QString m_securePayPage;
};

void TestFrmFree::initTestCase()
{
    QVERIFY(QDir().mkpath(m_home + u"/pages"_s));
    QVERIFY(writeFile(m_home + u"/pages/pay.html"_s, "<title>pay</title>"_ba));
    QVERIFY(writeFile(m_home + u"/pages/secure.html"_s, "<title>secure</title>"_ba));
    // A file URL string, the same form the settings hold, so paymentButton can compare the opened
    // window's url against it.
    m_payPage = QUrl::fromLocalFile(m_home + u"/pages/pay.html"_s).toString();
    // Quotes and an ampersand: the link is markup, the address must come through it.
    m_securePayPage = QUrl::fromLocalFile(m_home + u"/pages/secure.html"_s).toString() + u"?a=1&b=\"2\""_s;
    // The page Command2 opens, which paymentButton checks; the secure page is the picture's link,
    // and the host is appended to Label1(0) after "1.登陆 ".
    setSetting(u"sponsorship/payment_home_page"_s, m_payPage);
    setSetting(u"sponsorship/payment_secure_home_page"_s, m_securePayPage);
    setSetting(u"sponsorship/payment_host"_s, oddHost);

    // Where the About window puts the picture when it loads.
    QString error;
    // Fills strSysDir, and on failure puts the reason in error, which becomes the failure message.
    QVERIFY2(CatalogueFile::systemDirectory(&ModResFiles::strSysDir(), &error), qPrintable(error));
    // The GIF resource is written as A.dat; pageShowsPicture expects a 212 by 190 image decoded
    // from this file.
    QVERIFY(writeFile(ModResFiles::strSysDir() + u"/A.dat"_s, readAll(u":/GIF/101"_s)));
}

void TestFrmFree::init()
{
    // Reset every time because marquee sets a different account for each row.
    setSetting(u"sponsorship/account"_s, defaultAccount);
}

void TestFrmFree::cleanup()
{
    // Closing must both unload the window and clear the shown flag, so the next test gets a fresh
    // instance rather than this one.
    if (FrmFree* free = FrmFree::loaded())
        free->close();
    closeBrowserWindows();
    QVERIFY(!FrmFree::loaded());
    QVERIFY(!ModResFiles::blnFreeShown());
}

void TestFrmFree::window()
{
    Form1 form;
    form.show();
    FrmFree* free = FrmFree::instance(&form);
    // Before show the window is not loaded: no running text and no shown flag.
    QVERIFY(!free->T1->isActive());
    QVERIFY(!ModResFiles::blnFreeShown());
    free->show();
    QVERIFY(QTest::qWaitForWindowExposed(free));

    QCOMPARE(free->windowTitle(), u"支持中国自由软件 - 你的支持，是我的最大动力"_s);
    // A window of its own, with its own task bar entry.
    QVERIFY(!free->parentWidget());
    QCOMPARE(free->windowType(), Qt::Window);
    const Qt::WindowFlags flags = free->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(free->size(), QSize(454, 248));
    // The resize is ignored; the window keeps its fixed size.
    free->resize(600, 400);
    QCOMPARE(free->size(), QSize(454, 248));
    QList<QSize> sizes = free->windowIcon().availableSizes();
    // Sorted by width so the check does not depend on the order in which the icon lists its sizes.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}));

    // Loaded: the running text runs, and the window counts as shown until it is closed.
    QVERIFY(free->T1->isActive());
    QCOMPARE(free->T1->interval(), 100);
    // With the timer connected, a real tick writes a 25-character stretch of the running text into
    // Text1.
    QTRY_COMPARE_WITH_TIMEOUT(free->Text1->text().size(), 25, 20000);
    QVERIFY(ModResFiles::blnFreeShown());
    // Hiding keeps the shown flag set; only close clears it.
    free->hide();
    QVERIFY(ModResFiles::blnFreeShown());
    // The guard becomes null once the window is deleted. QTRY_VERIFY allows that deletion to
    // happen later in the event loop.
    const QPointer<FrmFree> guard(free);
    QVERIFY(free->close());
    QVERIFY(!ModResFiles::blnFreeShown());
    QVERIFY(!FrmFree::loaded());
    QTRY_VERIFY(!guard);
}

void TestFrmFree::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Geometry is given in twips and converted by twipsRect. The row names use the Label1(n) form,
    // while the object names use Label1_n.
    QTest::newRow("Frame1") << u"Frame1"_s << u"frmFree"_s << QString() << twipsRect(30, -30, 2685, 2625);
    QTest::newRow("Label2") << u"Label2"_s << u"Frame1"_s
                            << u"如果您认为这款软件对您有用，可以通过支付宝给我们支持"_s
                            << twipsRect(120, 240, 2475, 405);
    QTest::newRow("Label1(5)") << u"Label1_5"_s << u"Frame1"_s << u"赞助流程:"_s
                               << twipsRect(900, 750, 945, 255);
    QTest::newRow("Label1(0)") << u"Label1_0"_s << u"Frame1"_s << u"1.登陆 "_s + oddHost
                               << twipsRect(90, 1020, 1995, 225);
    QTest::newRow("Label1(1)") << u"Label1_1"_s << u"Frame1"_s << u"2.点击 我要付款"_s
                               << twipsRect(90, 1305, 1695, 225);
    QTest::newRow("Label1(2)") << u"Label1_2"_s << u"Frame1"_s << u"3.直接给“亲朋好友”付款"_s
                               << twipsRect(90, 1605, 2205, 225);
    QTest::newRow("Label1(3)") << u"Label1_3"_s << u"Frame1"_s << u"4."_s + defaultAccount
                               << twipsRect(90, 1890, 2415, 225);
    QTest::newRow("Label1(4)") << u"Label1_4"_s << u"Frame1"_s << u"5.付款成功"_s
                               << twipsRect(90, 2190, 1305, 225);
    QTest::newRow("Text1") << u"Text1"_s << u"frmFree"_s << QString() << twipsRect(30, 2700, 2685, 270);
    QTest::newRow("Command2") << u"Command2"_s << u"frmFree"_s << u"支持中国自由软件"_s
                              << twipsRect(30, 3180, 2685, 375);
    QTest::newRow("WebBro") << u"WebBro"_s << u"frmFree"_s << QString() << twipsRect(2760, 60, 4005, 3615);
}

void TestFrmFree::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    Form1 form;
    form.show();
    FrmFree* free = loadStill(&form);
    QVERIFY(free);
    auto* control = free->findChild<QWidget*>(name);
    QVERIFY(control);
    // The main window's object name is frmFree, so top-level controls report it as their parent.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        // Only Label1(0) carries markup, through oddHost. It must show the characters as written
        // rather than render them.
        if (text.contains(u'<'))
            QVERIFY(showsPlainText(label));
        if (label == free->Label2)
            QVERIFY(label->wordWrap());
        else
            QCOMPARE(free->Label1.value(name.back().digitValue()), label);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button, free->Command2);
        QCOMPARE(button->text(), text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit, free->Text1);
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        // Empty until the first step of the running text.
        QCOMPARE(edit->text(), QString());
    } else if (auto* view = qobject_cast<QWebEngineView*>(control)) {
        QVERIFY(free->WebBro);
        QCOMPARE(free->WebBro->view(), view);
    } else {
        // The only remaining control is Frame1, a group box with no title.
        QCOMPARE(control, free->Frame1);
        QVERIFY(free->Frame1->title().isEmpty());
    }
}

void TestFrmFree::placement()
{
    Form1 form;
    form.move(100, 60);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Left 100 and width 268 are the numbers used below to place the sponsorship window.
    QCOMPARE(form.frameGeometry(), QRect(100, 60, 268, 261));

    // Beside the main window's right edge: Left = Form1.Left + Form1.Width, Top = Form1.Top + 50 twips.
    QPointer<FrmFree> free = loadFree(&form);
    QVERIFY(free);
    // Left 100 + 268 = 368. The 50 twips come out here as 3 pixels: 60 + 3 = 63.
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(368, 63));

    // Showing again after a hide does not place the window again, so it stays at (368, 63) even
    // though the main window has moved.
    free->hide();
    form.move(200, 150);
    free->show();
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(368, 63));

    QVERIFY(free->close());
    QTRY_VERIFY(!free);
    // Loading after a close places the window from the main window's new position: 200 + 268 = 468
    // and 150 + 3 = 153.
    free = loadFree(&form);
    QVERIFY(free);
    QCOMPARE(free->frameGeometry().topLeft(), QPoint(468, 153));
}

void TestFrmFree::marquee_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");

    const QString a = defaultAccount;
    QTest::newRow("before the first tick") << a << 0 << 57 << QString();
    QTest::newRow("first tick: characters 2 to 26") << a << 1 << 57 << u"受赞助支付宝帐号< verdalis@mail.e"_s;
    QTest::newRow("second tick") << a << 2 << 57 << u"赞助支付宝帐号< verdalis@mail.ex"_s;
    // The account starts at character 12, after nine Chinese characters and "< ", so 11 ticks put
    // it exactly in the window.
    QTest::newRow("the account in front") << a << 11 << 57 << a;
    QTest::newRow("wrapping round") << a << 50 << 57 << u"     < 接受赞助支付宝帐号< verdali"_s;
    // After 57 ticks the window starts at character 58, which wraps to character 1, the same place
    // as before the first tick plus one turn.
    QTest::newRow("a full turn") << a << 57 << 57 << u"接受赞助支付宝帐号< verdalis@mail."_s;
    QTest::newRow("a turn and a tick") << a << 58 << 57 << u"受赞助支付宝帐号< verdalis@mail.e"_s;
    QTest::newRow("short account, a full turn")
        << u"a@b.cn"_s << 38 << 38 << u"接受赞助支付宝帐号< a@b.cn <      "_s;
}

void TestFrmFree::marquee()
{
    QFETCH(QString, account);
    QFETCH(int, ticks);
    QFETCH(int, length);
    QFETCH(QString, text);
    setSetting(u"sponsorship/account"_s, account);

    Form1 form;
    form.show();
    FrmFree* free = loadStill(&form);
    QVERIFY(free);
    // The timer still runs even though it no longer drives Text1.
    QVERIFY(free->T1->isActive());
    QCOMPARE(free->lngMarqueeLen, length);
    QCOMPARE(free->strMarquee.size(), length);
    for (int i = 0; i < ticks; ++i)
        free->T1_Timer();
    QCOMPARE(free->Text1->text(), text);
    // Stepping rotates the text without changing its length.
    QCOMPARE(free->strMarquee.size(), length);
}

void TestFrmFree::pointer_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("showsAccount"); // else still the running text
    QTest::addColumn<QString>("colours");   // Label1(0..5), Label2

    // Hovering a Label1 entry turns it green, and hovering Label2 turns it blue. Moving to another
    // label does not reset the last one: in "kgkkkkb", Label1(1) is still green after the pointer
    // passes on to Label2.
    QTest::newRow("a step") << QStringList{u"Label1_3"_s} << true << false << u"kkkgkkk"_s;
    QTest::newRow("the heading") << QStringList{u"Label1_5"_s} << true << false << u"kkkkkgk"_s;
    QTest::newRow("the appeal") << QStringList{u"Label2"_s} << true << false << u"kkkkkkb"_s;
    QTest::newRow("the frame puts all back")
        << QStringList{u"Label1_0"_s, u"Label1_4"_s, u"Label2"_s, u"frame"_s} << true << false
        << u"kkkkkkk"_s;
    QTest::newRow("the bare surface leaves them")
        << QStringList{u"Label1_1"_s, u"Label2"_s, u"bare"_s} << true << false << u"kgkkkkb"_s;
    // Over Text1 the timer stops and Text1 shows the account. Only the bare surface or the frame
    // restarts the timer, and the account stays shown because no tick comes afterwards.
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

void TestFrmFree::pointer()
{
    QFETCH(QStringList, moves);
    QFETCH(bool, running);
    QFETCH(bool, showsAccount);
    QFETCH(QString, colours);

    Form1 form;
    form.show();
    FrmFree* free = loadFree(&form);
    QVERIFY(free);
    // One step, so Text1 holds 25 characters to compare against later.
    free->T1_Timer();
    // Only whether it runs is seen here, never a step of its own.
    free->T1->setInterval(std::chrono::hours(24));
    const QString running1 = free->Text1->text();
    QCOMPARE(running1.size(), 25);

    // The button takes no part, and a move to where the pointer already is counts
    // for nothing: the rows start from it, and never from the last row's end.
    QTest::mouseMove(free->windowHandle(), centreOf(free->Command2));

    for (const QString& target : std::as_const(moves)) {
        const QPoint point = pointOf(free, target);
        // Catches a target with no point inside the window, such as framePoint's (-1, -1).
        QVERIFY2(free->rect().contains(point), qPrintable(target));
        QTest::mouseMove(free->windowHandle(), point);
    }
    QCOMPARE(free->T1->isActive(), running);
    QCOMPARE(free->Text1->text(), showsAccount ? defaultAccount : running1);
    QCOMPARE(labelColours(free), colours);
}

void TestFrmFree::rightButtonSelectsAll()
{
    Form1 form;
    form.show();
    FrmFree* free = loadFree(&form);
    QVERIFY(free);
    // A step first, so Text1 has text to select.
    free->T1_Timer();
    QVERIFY(!free->Text1->hasSelectedText());

    // A left click must not select anything. The right press alone selects the whole text, and the
    // release keeps that selection.
    QTest::mousePress(free->Text1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(free->Text1, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!free->Text1->hasSelectedText());
    QTest::mousePress(free->Text1, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(free->Text1->selectedText(), free->Text1->text());
    QTest::mouseRelease(free->Text1, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(free->Text1->selectedText(), free->Text1->text());
}

void TestFrmFree::pageShowsPicture()
{
    Form1 form;
    form.show();
    FrmFree* free = loadFree(&form);
    QVERIFY(free);
    QVERIFY(free->WebBro);
    // Complete as soon as loadFree returns, so loading waits for the page.
    QCOMPARE(free->WebBro->ReadyState(), int(WebBrowser::Complete));
    QWebEngineView* view = free->WebBro->view();

    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, u"document.images.length"_s).toInt(), 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(evaluate(view, u"document.images[0].complete"_s).toBool(), 30000);
    // Decoded from the very file the About window wrote, named as it was written.
    QCOMPARE(evaluate(view, u"document.images[0].naturalWidth"_s).toInt(), 212);
    QCOMPARE(evaluate(view, u"document.images[0].naturalHeight"_s).toInt(), 190);
    // The image comes from the file URL of A.dat in the system directory, compared in its fully
    // encoded form.
    QCOMPARE(evaluate(view, u"document.images[0].src"_s).toString(),
             QUrl::fromLocalFile(ModResFiles::strSysDir() + u"/A.dat"_s).toString(QUrl::FullyEncoded));
    // The picture is the link to the payment service.
    QCOMPARE(evaluate(view, u"document.images[0].parentNode.getAttribute('href')"_s).toString(),
             m_securePayPage);
    QCOMPARE(evaluate(view, u"document.images[0].parentNode.target"_s).toString(), u"_blank"_s);
    // The page's table is given a width of 231.
    QCOMPARE(evaluate(view, u"document.querySelector('table').getAttribute('width')"_s).toString(), u"231"_s);
}

void TestFrmFree::paymentButton()
{
    Form1 form;
    form.show();
    FrmFree* free = loadFree(&form);
    QVERIFY(free);
    // No browser window exists yet, so the one counted after the click is the one the button
    // opened.
    QVERIFY(browserWindows().isEmpty());

    QTest::mouseClick(free->Command2, Qt::LeftButton);
    const QList<QWebEngineView*> windows = browserWindows();
    QCOMPARE(windows.size(), 1);
    // The new window opens at (20, 50) with a size of 900 by 600.
    QCOMPARE(windows.first()->frameGeometry(), QRect(20, 50, 900, 600));
    QTRY_COMPARE_WITH_TIMEOUT(windows.first()->url(), QUrl(m_payPage), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(windows.first()->title(), u"pay"_s, 20000);
    // The sponsorship window stays open after the button opens the page.
    QVERIFY(free->isVisible());
}

void TestFrmFree::pictureOpensSecurePage()
{
    Form1 form;
    form.show();
    FrmFree* free = loadFree(&form);
    QVERIFY(free);
    QWebEngineView* view = free->WebBro->view();
    QTRY_VERIFY_WITH_TIMEOUT(
        evaluate(view, u"document.images.length == 1 && document.images[0].complete"_s).toBool(), 30000);
    // The image's centre in page coordinates, returned as a two-element list [x, y].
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
    QTest::mouseMove(surface, centre);
    QTest::mouseClick(surface, Qt::LeftButton, {}, centre);

    // The image's link targets _blank, so the click must open one new browser window rather than
    // navigate this view.
    QTRY_COMPARE_WITH_TIMEOUT(browserWindows().size(), 1, 20000);
    QWebEngineView* opened = browserWindows().first();
    QTRY_COMPARE_WITH_TIMEOUT(opened->frameGeometry(), QRect(20, 50, 900, 600), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(opened->url(), QUrl(m_securePayPage), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(opened->title(), u"secure"_s, 20000);
    // The page itself stays as it was.
    QCOMPARE(evaluate(view, u"document.images.length"_s).toInt(), 1);
}

int main(int argc, char** argv)
{
    return runUnderXvfb<TestFrmFree>(argc, argv);
}

#include "tst_frmfree.moc"
