// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "core/catalogue/CatalogueFile.h"
#include "gui/support/ProgramResources.h"
#include "gui/support/Twips.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/SearchHelpWindow.h"
#include "gui/windows/SponsorshipWindow.h"
#include "gui/windows/TestProgram.h"
#include "gui/windows/WindowTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace WindowTest;

namespace {

// Markup, a comma, a semicolon and a backslash, which the credit shows as they are.
const QString oddSource = u"<b>维基</b>, 共享;资源\\"_s;

// Everything written to the standard error stream while it lives, taken by fd 2 itself.
class StandardErrorCapture final
{
public:
    // Flushes stdio first so output buffered before the capture goes to the real stream. Then it
    // keeps a duplicate of fd 2 and points fd 2 at the temporary file, so anything written through
    // the descriptor lands in the file, not only what goes through stdio.
    StandardErrorCapture()
    {
        // When the temporary file cannot be opened, nothing is redirected and m_saved stays -1, so
        // restore() leaves fd 2 as it was.
        if (!m_file.open())
            return;
        std::fflush(stderr);
        // The saved duplicate is what restore() puts back on fd 2; without it the real stream
        // could not be reattached.
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    // Restoring twice does no harm: after programLines() has restored, m_saved is -1 and restore()
    // returns at once.
    ~StandardErrorCapture() { restore(); }

    // Restores fd 2 before reading, so the read sees everything written during the capture and
    // later failure messages of the test reach the real stream.
    QStringList programLines()
    {
        restore();
        // Writes through fd 2 move the offset past what they wrote, so the read must start from
        // the beginning of the file.
        m_file.seek(0);
        // SkipEmptyParts drops the empty piece after the last newline, so "verdalis: x\n" gives
        // one line, not two.
        const QStringList lines = QString::fromUtf8(m_file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Only lines starting "verdalis: " count, so other messages written meanwhile do not
        // change the count pictureNotWritable checks.
        return lines.filter(QRegularExpression(u"^verdalis: "_s));
    }

private:
    // m_saved below zero means fd 2 was never redirected or is already back, so there is nothing
    // to do.
    void restore()
    {
        if (m_saved < 0)
            return;
        // A second flush, so what stdio buffered while redirected still lands in the file and not
        // on the real stream after the switch back.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        // Marks the capture as over, which makes the destructor's call a no-op.
        m_saved = -1;
    }

    // The file fd 2 points at while capturing; programLines() reads it back.
    QTemporaryFile m_file;
    // -1 while fd 2 is not redirected.
    int m_saved = -1;
};

// The About window, named frmAbout, if one is open and not closing; nullptr otherwise, which is
// what cleanup and the closing tests check for.
AboutWindow* aboutWindow()
{
    return openWindow<AboutWindow>(u"frmAbout"_s);
}

// The sponsorship window, named frmFree, found the same way, so one that is closing counts as
// gone.
SponsorshipWindow* sponsorshipWindow()
{
    return openWindow<SponsorshipWindow>(u"frmFree"_s);
}

// Whether there is a sponsorship window and it is up, as 关于 sees it.
bool sponsorshipUp()
{
    // Both conditions are needed: a hidden sponsorship window still exists but is not up.
    const SponsorshipWindow* free = sponsorshipWindow();
    return free && free->isUp();
}

// Looks only at direct children, so a widget of the same name deeper in the window is not found;
// nullptr when there is no such child or it is of another type.
template <typename Control = QWidget>
Control* control(const QWidget* window, const QString& name)
{
    return window->findChild<Control*>(name, Qt::FindDirectChildrenOnly);
}

// Clicks a button of `window` as the user does.
void click(const QWidget* window, const QString& button)
{
    // QTest clicks at the middle of the button when no position is given.
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

// Shows the About window as the main window's 关于 does.
AboutWindow* showAbout(LookupWindow* form)
{
    // Command2 on the main window is its 关于 button; the About window is then looked up by its
    // object name.
    click(form, u"Command2"_s);
    AboutWindow* about = aboutWindow();
    // nullptr when no About window appeared or it was not exposed within QTest's default wait, so
    // callers can QVERIFY the result.
    return about && QTest::qWaitForWindowExposed(about) ? about : nullptr;
}

// "bare" means a point on no control at all; any other target is a widget's object name, searched
// at any depth, and the point is its centre in window coordinates.
QPoint pointOf(AboutWindow* about, const QString& target)
{
    if (target == u"bare"_s)
        return barePoint(about);
    return centreOf(about->findChild<QWidget*>(target));
}

// `control` shows all it holds, inside the window, over no other control.
void verifyWholeAndApart(const AboutWindow* about, const QWidget* control)
{
    // Checks the control's rectangle lies wholly inside the window's own rectangle.
    QVERIFY(about->rect().contains(control->geometry()));
    // For a word-wrapped label, heightForWidth at its width is the height its text needs; more
    // than its height means lines are cut off. The failure message gives the needed height.
    if (control->hasHeightForWidth())
        QVERIFY2(control->heightForWidth(control->width()) <= control->height(),
                 qPrintable(QString::number(control->heightForWidth(control->width()))));
    // Siblings that are windows of their own or hidden are skipped, since they cannot cover the
    // control.
    const QList<QWidget*> others = about->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* other : others) {
        if (other != control && !other->isWindow() && other->isVisible())
            QVERIFY2(!other->geometry().intersects(control->geometry()), qPrintable(other->objectName()));
    }
}

// One letter per label lbl1_0 to lbl1_4: g for pure green, k for black, ? for any other colour.
// With the pointer on the home page link only, for example, it gives "kgkkk".
QString labelColours(const AboutWindow* about)
{
    QString letters;
    for (int i = 0; i < 5; ++i) {
        const QLabel* label = control<QLabel>(about, u"lbl1_%1"_s.arg(i));
        const QColor colour = textColour(label);
        letters += colour == QColor(0, 255, 0) ? u'g' : colour == QColor(0, 0, 0) ? u'k' : u'?';
    }
    return letters;
}

} // namespace

// Tests the About window reached from the main window's 关于: its size and controls, link colours
// and cursor under the pointer, clicks, keyboard and screen reader use, and the sponsorship window
// its button opens. One TestProgram made in initTestCase serves every test function.
class TestAboutWindow final : public QObject
{
    Q_OBJECT

public:
    // home is the folder under which initTestCase writes the local pages and where the data folder
    // is expected.
    explicit TestAboutWindow(const QString& home) : m_home(home) {}

public Q_SLOTS:
    // Takes the addresses the chat button opens.
    void openChat(const QUrl& url) { m_chats.append(url); }

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void plantNamesCreditFits();
    void morePhotosAndOnlineLookups();
    void loadPlacesAndWritesPicture();
    void pictureNotWritable();
    void hover_data();
    void hover();
    void clicks_data();
    void clicks();
    void chatButton();
    void sponsorshipShownAndHidden();
    void closingMainWindowUnloadsAll();
    void escapeCloses_data();
    void escapeCloses();
    void accessibleNames_data();
    void accessibleNames();
    void tabReachesTheLinks();
    void linksByKeyboard_data();
    void linksByKeyboard();
    void focusFrameByKeyboard();
    void darkScheme_data();
    void darkScheme();

private:
    QString m_home;
    // The data folder as this test expects it; initTestCase checks the program finds the same.
    QString m_dataDirectory;
    // Declared before m_program, so it is destroyed after it: TestProgram's destructor still calls
    // servePhotos on this profile.
    std::unique_ptr<BrowserProfile> m_browserProfile;
    std::unique_ptr<TestProgram> m_program;
    // File URLs of the local pages; the home page label and the browser windows are compared
    // against them.
    QString m_makerPage;
    QString m_sourcePage;
    // Addresses handed to openChat; tests clear it before they click.
    QList<QUrl> m_chats;
};

void TestAboutWindow::initTestCase()
{
    // Must equal the folder CatalogueFile::systemDirectory reports further down, or the test stops
    // there.
    m_dataDirectory = m_home + u"/XDG_DATA_HOME/Verdalis/Verdalis"_s;
    // Local pages: the links open real browser windows, and no test goes on line.
    QVERIFY(QDir().mkpath(m_home + u"/pages"_s));
    // Local file URLs, so the windows the links open load pages without a network.
    m_makerPage = QUrl::fromLocalFile(m_home + u"/pages/maker.html"_s).toString();
    m_sourcePage = QUrl::fromLocalFile(m_home + u"/pages/commons.html"_s).toString();
    QVERIFY(writeFile(m_home + u"/pages/maker.html"_s, "<title>maker</title>"_ba));
    QVERIFY(writeFile(m_home + u"/pages/commons.html"_s, "<title>commons</title>"_ba));
    // All settings are written before TestProgram is made below; controls() expects the home page
    // label to show this address and lbl1_3 to show oddSource.
    setSetting(u"about/home_page"_s, m_makerPage);
    setSetting(u"about/photo_source_home_page"_s, m_sourcePage);
    // The account and nickname end up in the chat address chatButton checks; the nickname's space,
    // & and = test its encoding.
    setSetting(u"about/messaging_account"_s, u"12345"_s);
    setSetting(u"about/photo_source"_s, oddSource);
    setSetting(u"about/messaging_nickname"_s, u"绿 叶&Co=1"_s);
    // The payment page's address also points at a local file.
    setSetting(u"sponsorship/payment_home_page"_s,
               QUrl::fromLocalFile(m_home + u"/pages/pay.html"_s).toString());

    // The data folder as the program finds it.
    QString dataDirectory;
    QString error;
    QVERIFY2(CatalogueFile::systemDirectory(&dataDirectory, &error), qPrintable(error));
    QCOMPARE(dataDirectory, m_dataDirectory);
    // The profile comes before the program, which gets a pointer to it and serves photos through
    // it.
    m_browserProfile = std::make_unique<BrowserProfile>(dataDirectory + u"/browser"_s);
    // Passing a catalogue file makes photoSearch non-null, which morePhotosAndOnlineLookups relies
    // on for setConsent.
    m_program =
        std::make_unique<TestProgram>(dataDirectory, m_browserProfile.get(), dataDirectory + u"/db.dat"_s);
}

// Runs after each test function and each data row, so every one starts with no About, sponsorship,
// search help or browser windows.
void TestAboutWindow::cleanup()
{
    // The casts give the braced list one element type; windows that are not open come back as
    // nullptr and are skipped.
    for (QWidget* window : {static_cast<QWidget*>(aboutWindow()), static_cast<QWidget*>(sponsorshipWindow()),
                            static_cast<QWidget*>(openWindow<SearchHelpWindow>(u"frmHelp"_s))}) {
        if (window)
            window->close();
    }
    // Closes each visible browser window, then lets the event loop run once.
    closeBrowserWindows();
    // These fail the next row at once if a window outlived its close.
    QVERIFY(!aboutWindow());
    QVERIFY(!sponsorshipWindow());
    QVERIFY(!sponsorshipUp());
}

void TestAboutWindow::window()
{
    // The main window lives on the stack; the About window is its child, as checked below, so it
    // goes when the main window does.
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);

    QCOMPARE(about->windowTitle(), u"关于"_s);
    // A dialog of the main window: no task bar entry of its own.
    QCOMPARE(about->parentWidget(), &form);
    QCOMPARE(about->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = about->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // 3900 by 3690 twips: taller than it was (1725) by the plant names' credit, the
    // photos' sources and the check box of online lookups.
    QCOMPARE(about->size(), QSize(260, 246));
    // A fixed size: the resize must leave it as it was.
    about->resize(500, 300);
    QCOMPARE(about->size(), QSize(260, 246));
    // Sorted by width so the comparison does not depend on the order the icon lists its sizes in.
    QList<QSize> sizes = about->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}));
}

void TestAboutWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Each rectangle is given in twips as the window lays it out; twipsRect gives the pixel
    // rectangle the control must have.
    QTest::newRow("lbl1(0)") << u"lbl1_0"_s << "QLabel"_ba << u"Verdalis V1.0"_s
                             << twipsRect(870, 180, 2235, 165);
    // Filled in from the settings.
    QTest::newRow("lbl1(1)") << u"lbl1_1"_s << "QLabel"_ba << u"maker"_s << twipsRect(870, 390, 2985, 225);
    QTest::newRow("lbl1(2)") << u"lbl1_2"_s << "QLabel"_ba << u"数据库图片连接来自"_s
                             << twipsRect(870, 810, 1635, 165);
    QTest::newRow("lbl1(3)") << u"lbl1_3"_s << "QLabel"_ba << oddSource << twipsRect(2550, 810, 1185, 165);
    QTest::newRow("lbl1(4)") << u"lbl1_4"_s << "QLabel"_ba << u"照片版板归照片作者所有."_s
                             << twipsRect(870, 1050, 2865, 165);
    // The two picture labels carry no text, hence the empty strings.
    QTest::newRow("img1") << u"img1"_s << "QLabel"_ba << QString() << twipsRect(870, 1290, 1005, 345);
    QTest::newRow("Command2") << u"Command2"_s << "QPushButton"_ba << u"支持中国自由软件"_s
                              << twipsRect(2070, 1290, 1665, 345);
    QTest::newRow("Image1") << u"Image1"_s << "QLabel"_ba << QString() << twipsRect(60, 60, 720, 720);
    QTest::newRow("lblPlantNames")
        << u"lblPlantNames"_s << "QLabel"_ba
        << u"植物名称来自《中国植物物种名录2023版》\n（中国科学院植物科学数据中心）"_s
        << twipsRect(60, 1710, 3780, 540);
    // The expected text comes from AboutWindow itself, so only the place is fixed here.
    QTest::newRow("lblMorePhotos") << u"lblMorePhotos"_s << "QLabel"_ba << AboutWindow::morePhotosText()
                                   << twipsRect(60, 2250, 3780, 1080);
    QTest::newRow("chkOnlineLookups")
        << u"chkOnlineLookups"_s << "QCheckBox"_ba << u"允许在线查找照片"_s << twipsRect(60, 3330, 3780, 300);
}

void TestAboutWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    // The address is swapped in here since the data rows cannot know it.
    if (text == u"maker"_s)
        text = m_makerPage;

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // A direct child only, as the window's own controls are.
    auto* control = about->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    // Compares the exact class name, so a subclass of the expected class fails.
    QCOMPARE(QByteArray(control->metaObject()->className()), className);
    QCOMPARE(control->geometry(), geometry);
    // Buttons, the check box included, are checked by text only; every other row is a label.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QCOMPARE(button->text(), text);
        return;
    }
    // Every row that is not a button names "QLabel", which the class check above has confirmed.
    auto* label = static_cast<QLabel*>(control);
    QCOMPARE(label->text(), text);
    // Only oddSource has a '<'; its label must show the markup as text.
    if (text.contains(u'<'))
        QVERIFY(showsPlainText(label));
    if (name == u"lbl1_1"_s) {
        // The home page link: 10.5 point, not bold, in whichever CJK, SimSun or 宋体 family the
        // system resolves, as QFontInfo reports it.
        QCOMPARE(label->font().pointSizeF(), 10.5);
        QVERIFY(!label->font().bold());
        const QString family = QFontInfo(label->font()).family();
        QVERIFY2(family.contains(u"CJK"_s) || family.contains(u"SimSun"_s) || family == u"宋体"_s,
                 qPrintable(family));
    } else if (name == u"img1"_s) {
        // The chat picture is shown at its own size and must be the program's chat button picture.
        QVERIFY(!label->hasScaledContents());
        QVERIFY(label->pixmap().toImage() == ProgramResources::chatButtonPicture().toImage());
    } else if (name == u"Image1"_s) {
        // Compared in device independent pixels, so a high-density pixmap still counts as 48 by
        // 48.
        QCOMPARE(label->pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
    }
}

void TestAboutWindow::plantNamesCreditFits()
{
    // The credit of the plant names: whole, inside the window, over no other control.
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    const auto* credit = control<QLabel>(about, u"lblPlantNames"_s);
    QVERIFY(credit);
    // Whatever plantNamesCredit returns, the catalogue's name and its data centre must appear in
    // it.
    QCOMPARE(credit->text(), AboutWindow::plantNamesCredit());
    QVERIFY(credit->text().contains(u"中国植物物种名录2023版"_s));
    QVERIFY(credit->text().contains(u"中国科学院植物科学数据中心"_s));
    QCOMPARE(credit->toolTip(), u"DOI 10.12282/plantdata.1390"_s);
    // Plain text so nothing in it is read as markup; word wrap lets it take two lines, which
    // verifyWholeAndApart then checks fit.
    QCOMPARE(credit->textFormat(), Qt::PlainText);
    QVERIFY(credit->wordWrap());
    verifyWholeAndApart(about, credit);
}

void TestAboutWindow::morePhotosAndOnlineLookups()
{
    // Both sources and the three ways to more photos, whole, over no other control.
    setSetting(u"photos/online_lookups"_s, QString());
    // The online lookups setting was cleared just above, so the check box starts from the
    // unanswered state.
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    const auto* text = control<QLabel>(about, u"lblMorePhotos"_s);
    QVERIFY(text);
    // Each part is checked alone so a failure names the missing one.
    for (const QString& part : {u"维基共享资源"_s, u"iNaturalist"_s, u"在线查找公开照片"_s, u"在这两处查找"_s,
                                u"右键菜单"_s, u"verdalis-photos"_s})
        QVERIFY2(text->text().contains(part), qPrintable(part));
    verifyWholeAndApart(about, text);
    auto* allow = control<QCheckBox>(about, u"chkOnlineLookups"_s);
    QVERIFY(allow);
    verifyWholeAndApart(about, allow);

    // Not yet answered: not allowed, and the check box says the question is still to come.
    QVERIFY(allow->isEnabled());
    QVERIFY(!allow->isChecked());
    QVERIFY(allow->accessibleDescription().contains(u"尚未选择"_s));
    // On its box, at the left: the check box takes clicks on its box and text.
    const QPoint box(8, allow->height() / 2);
    // x = 8 is on the box at the left; the first click allows, the second refuses, so a click
    // toggles between the two answers.
    QTest::mouseClick(allow, Qt::LeftButton, {}, box);
    QCOMPARE(m_program->settings.onlineLookups(), Settings::OnlineLookups::Allowed);
    QTest::mouseClick(allow, Qt::LeftButton, {}, box);
    QCOMPARE(m_program->settings.onlineLookups(), Settings::OnlineLookups::Refused);
    // Once answered either way, the description no longer says the question is still to come.
    QVERIFY(!allow->accessibleDescription().contains(u"尚未选择"_s));
    // An answer given on a photo page shows here at once.
    QVERIFY(m_program->photoSearch->setConsent(Settings::OnlineLookups::Allowed));
    // The check box follows a consent given elsewhere with no events processed in between.
    QVERIFY(allow->isChecked());
    // Cleared again so later tests and later runs start unanswered.
    setSetting(u"photos/online_lookups"_s, QString());
}

void TestAboutWindow::loadPlacesAndWritesPicture()
{
    LookupWindow form(m_program->context);
    // Placed before showing, so the About window's place can be worked out from it.
    form.move(100, 60);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString picturePath = m_dataDirectory + u"/A.dat"_s;
    // The picture the About window writes comes from this resource; the GIF header confirms it was
    // read.
    const QByteArray picture = readAll(u":/GIF/101"_s);
    QVERIFY(picture.startsWith("GIF89a"));
    // Removed first, so finding it afterwards shows the About window wrote it.
    QFile::remove(picturePath);

    // The main window's left plus 70 twips, its top plus 1850 twips.
    QPointer<AboutWindow> about = showAbout(&form);
    QVERIFY(about);
    // 70 twips is about 4.7 pixels and 1850 about 123.3, so from (100, 60) the window lands at
    // (105, 183).
    QCOMPARE(about->frameGeometry().topLeft(), QPoint(105, 183));
    // Loading writes the picture into the data folder.
    QVERIFY(readAll(picturePath) == picture);

    // Hidden and shown again: not loaded again, so neither moved nor written.
    QVERIFY(writeFile(picturePath, "not the picture"_ba));
    // Hidden, not closed: the object lives on, and the main window moves meanwhile.
    about->hide();
    form.move(300, 200);
    // The same object comes back, and the checks after show it kept its place and left the file
    // alone.
    QCOMPARE(showAbout(&form), about.data());
    QCOMPARE(about->frameGeometry().topLeft(), QPoint(105, 183));
    QCOMPARE(readAll(picturePath), "not the picture"_ba);

    // Closed: the next one loads, by where the main window is now.
    QVERIFY(about->close());
    // QTRY because the window is deleted later, when the event loop runs; the QPointer turns null
    // then.
    QTRY_VERIFY(!about);
    about = showAbout(&form);
    QVERIFY(about);
    // From the main window's new place (300, 200): 300 + 5 and 200 + 123.
    QCOMPARE(about->frameGeometry().topLeft(), QPoint(305, 323));
    QVERIFY(readAll(picturePath) == picture);
}

void TestAboutWindow::pictureNotWritable()
{
    // A folder where the file should go: it cannot be written.
    const QString picturePath = m_dataDirectory + u"/A.dat"_s;
    QFile::remove(picturePath);
    // A folder at the picture's path makes writing the file fail.
    QVERIFY(QDir().mkpath(picturePath));
    // The guard removes the folder even when a check fails, so later tests can write the picture.
    const auto removeFolder = qScopeGuard([&] { QDir(picturePath).removeRecursively(); });

    LookupWindow form(m_program->context);
    form.show();
    QStringList lines;
    AboutWindow* about = nullptr;
    {
        // The capture ends with this block, so fd 2 is back before any failure message of the
        // checks below is printed.
        StandardErrorCapture capture;
        about = showAbout(&form);
        lines = capture.programLines();
    }
    QVERIFY(about);
    // Exactly one program message, and it names the path that could not be written.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(picturePath), qPrintable(lines.first()));

    // The window works all the same.
    QVERIFY(about->isVisible());
    const QLabel* homePage = control<QLabel>(about, u"lbl1_1"_s);
    // Pointing at the home page link still turns it green.
    QTest::mouseMove(about->windowHandle(), centreOf(homePage));
    QCOMPARE(textColour(homePage), QColor(0, 255, 0));
    // The button still brings up the sponsorship window.
    click(about, u"Command2"_s);
    QVERIFY(sponsorshipWindow());
    QVERIFY(sponsorshipUp());
}

void TestAboutWindow::hover_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QString>("colours"); // lbl1(0..4): g green, k black
    QTest::addColumn<bool>("hand");

    // Per these rows a link stays green until the pointer reaches bare surface; moving onto
    // another control, even plain text, keeps it green and the hand cursor shown.
    QTest::newRow("home page") << QStringList{u"lbl1_1"_s} << u"kgkkk"_s << true;
    QTest::newRow("photo source") << QStringList{u"lbl1_3"_s} << u"kkkgk"_s << true;
    QTest::newRow("both links") << QStringList{u"lbl1_1"_s, u"lbl1_3"_s} << u"kgkgk"_s << true;
    // Bare surface undoes everything: all labels black and the arrow cursor back.
    QTest::newRow("link, then bare surface")
        << QStringList{u"lbl1_1"_s, u"lbl1_3"_s, u"bare"_s} << u"kkkkk"_s << false;
    QTest::newRow("link, then chat picture") << QStringList{u"lbl1_3"_s, u"img1"_s} << u"kkkgk"_s << true;
    QTest::newRow("link, then button") << QStringList{u"lbl1_1"_s, u"Command2"_s} << u"kgkkk"_s << true;
    QTest::newRow("link, then plain label") << QStringList{u"lbl1_1"_s, u"lbl1_2"_s} << u"kgkkk"_s << true;
    QTest::newRow("link, then icon") << QStringList{u"lbl1_3"_s, u"Image1"_s} << u"kkkgk"_s << true;
    // The chat picture brings the hand cursor but colours no label.
    QTest::newRow("chat picture") << QStringList{u"img1"_s} << u"kkkkk"_s << true;
    QTest::newRow("chat picture, then bare surface")
        << QStringList{u"img1"_s, u"bare"_s} << u"kkkkk"_s << false;
    // Plain labels neither colour anything nor change the cursor.
    QTest::newRow("plain labels") << QStringList{u"lbl1_0"_s, u"lbl1_2"_s, u"lbl1_4"_s} << u"kkkkk"_s
                                  << false;
}

void TestAboutWindow::hover()
{
    QFETCH(QStringList, moves);
    QFETCH(QString, colours);
    QFETCH(bool, hand);

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // The icon takes no part, and a move to where the pointer already is counts for
    // nothing: the rows start from it, and never from the last row's end.
    QTest::mouseMove(about->windowHandle(), centreOf(control(about, u"Image1"_s)));
    for (const QString& target : std::as_const(moves)) {
        const QPoint point = pointOf(about, target);
        // The point must lie inside the window; this also catches barePoint's (-1, -1) when no
        // bare point exists.
        QVERIFY2(about->rect().contains(point), qPrintable(target));
        QTest::mouseMove(about->windowHandle(), point);
    }
    QCOMPARE(labelColours(about), colours);
    if (hand) {
        // The hand is a bitmap cursor with its hot spot at (13, 4), drawn from the program's own
        // hand cursor picture.
        QCOMPARE(about->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(about->cursor().hotSpot(), QPoint(13, 4));
        QVERIFY(about->cursor().pixmap().toImage() == ProgramResources::handCursor().pixmap().toImage());
    } else {
        QCOMPARE(about->cursor().shape(), Qt::ArrowCursor);
    }
}

void TestAboutWindow::clicks_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<QString>("opens"); // "maker", "source" or nothing

    QTest::newRow("home page") << u"lbl1_1"_s << u"lbl1_1"_s << u"maker"_s;
    QTest::newRow("photo source") << u"lbl1_3"_s << u"lbl1_3"_s << u"source"_s;
    QTest::newRow("name") << u"lbl1_0"_s << u"lbl1_0"_s << QString();
    QTest::newRow("photos come from") << u"lbl1_2"_s << u"lbl1_2"_s << QString();
    QTest::newRow("rights") << u"lbl1_4"_s << u"lbl1_4"_s << QString();
    // Pressing on a link and releasing off it opens nothing.
    QTest::newRow("pressed on a link, released off it") << u"lbl1_1"_s << u"bare"_s << QString();
}

void TestAboutWindow::clicks()
{
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(QString, opens);

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // Press and release are sent separately so they can land on different targets.
    QTest::mousePress(about->windowHandle(), Qt::LeftButton, {}, pointOf(about, pressOn));
    QTest::mouseRelease(about->windowHandle(), Qt::LeftButton, {}, pointOf(about, releaseOn));

    // A browser window is made and shown by the click itself, or not at all.
    const QList<QWebEngineView*> windows = browserWindows();
    // Checked right after the release with no wait, so the window must already exist when the
    // click returns.
    QCOMPARE(windows.size(), opens.isEmpty() ? 0 : 1);
    if (opens.isEmpty())
        return;
    QWebEngineView* browser = windows.first();
    // The link window's outer rectangle, frame included, is (20, 50) at 900 by 600.
    QCOMPARE(browser->frameGeometry(), QRect(20, 50, 900, 600));
    const QString address = opens == u"maker"_s ? m_makerPage : m_sourcePage;
    // Loading is asynchronous, so the address and title are awaited for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(browser->url(), QUrl(address), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(browser->title(), opens == u"maker"_s ? u"maker"_s : u"commons"_s, 20000);
    // Opening a link leaves the About window up.
    QVERIFY(about->isVisible());
}

void TestAboutWindow::chatButton()
{
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    m_chats.clear();
    // The tencent scheme is routed to openChat, a public slot called by name, so no outside
    // program starts; the guard removes the handler even if a check fails.
    QDesktopServices::setUrlHandler(u"tencent"_s, this, "openChat");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"tencent"_s); });

    QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, centreOf(control(about, u"img1"_s)));
    QCOMPARE(m_chats.size(), 1);
    const QUrl chat = m_chats.first();
    // The nickname's space, & and = are percent-encoded, so the & does not split the query, and
    // its Chinese letters go out as percent-encoded UTF-8.
    QCOMPARE(chat.toEncoded(),
             "tencent://message/?uin=12345&Site=%E7%BB%BF%20%E5%8F%B6%26Co%3D1&Menu=yes"_ba);
    const QUrlQuery query(chat);
    QCOMPARE(query.queryItemValue(u"uin"_s, QUrl::FullyDecoded), u"12345"_s);
    QCOMPARE(query.queryItemValue(u"Site"_s, QUrl::FullyDecoded), u"绿 叶&Co=1"_s);
    QCOMPARE(query.queryItemValue(u"Menu"_s), u"yes"_s);
    // The chat goes through the URL handler only; no browser window opens.
    QVERIFY(browserWindows().isEmpty());
}

void TestAboutWindow::sponsorshipShownAndHidden()
{
    LookupWindow form(m_program->context);
    form.show();
    QPointer<AboutWindow> about = showAbout(&form);
    QVERIFY(about);
    QVERIFY(!sponsorshipUp());

    // The About window's button: the sponsorship window instead of this one.
    click(about, u"Command2"_s);
    // The sponsorship window is found by name once the About window's button has been clicked.
    QPointer<SponsorshipWindow> free = sponsorshipWindow();
    QVERIFY(free);
    QVERIFY(free->isVisible());
    QVERIFY(sponsorshipUp());
    // The About window hides when the sponsorship window comes up.
    QVERIFY(about->isHidden());
    // Moved by (7, 9) so that showing it again can prove it returns where it was left.
    free->move(free->pos() + QPoint(7, 9));
    const QPoint place = free->pos();

    // 关于 while it is up puts it away, and shows nothing.
    click(&form, u"Command2"_s);
    QVERIFY(!sponsorshipUp());
    // Put away only: the same object, hidden.
    QCOMPARE(sponsorshipWindow(), free.data());
    QVERIFY(free->isHidden());
    QVERIFY(about->isHidden());

    // 关于 again: the same About window; its button: the same sponsorship window, where it was.
    QCOMPARE(showAbout(&form), about.data());
    QVERIFY(about->isVisible());
    QVERIFY(!sponsorshipUp());
    click(about, u"Command2"_s);
    QCOMPARE(sponsorshipWindow(), free.data());
    QVERIFY(free->isVisible());
    QCOMPARE(free->pos(), place);
    QVERIFY(sponsorshipUp());

    // Its close button closes it for good.
    QVERIFY(free->close());
    // isUp turns false as soon as close returns, and the window is no longer found although it is
    // deleted only later.
    QVERIFY(!free->isUp());
    QVERIFY(!sponsorshipWindow());
    QTRY_VERIFY(!free);
    QCOMPARE(showAbout(&form), about.data());
    QVERIFY(about->isVisible());
}

void TestAboutWindow::closingMainWindowUnloadsAll()
{
    // On the heap with WA_DeleteOnClose, so closing it deletes it and the windows that go with it.
    auto* form = new LookupWindow(m_program->context);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    const QPointer<AboutWindow> about = showAbout(form);
    QVERIFY(about);
    click(about, u"Command2"_s);
    const QPointer<SponsorshipWindow> free = sponsorshipWindow();
    QVERIFY(free);
    // Command3 on the main window brings up the search help window.
    click(form, u"Command3"_s);
    const QPointer<SearchHelpWindow> help = openWindow<SearchHelpWindow>(u"frmHelp"_s);
    QVERIFY(help);
    QVERIFY(sponsorshipUp());

    // Right after the close none of the three windows is found any more; the QTRY below waits for
    // all three to be deleted.
    QVERIFY(form->close());
    QVERIFY(!aboutWindow());
    QVERIFY(!sponsorshipWindow());
    QVERIFY(!openWindow<SearchHelpWindow>(u"frmHelp"_s));
    QVERIFY(!free || !free->isUp());
    QTRY_VERIFY(!about && !free && !help);
}

void TestAboutWindow::escapeCloses_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus"); // a control of the window, else where the focus goes
    QTest::newRow("About") << u"about"_s << QString();
    QTest::newRow("About, on a link") << u"about"_s << u"lbl1_1"_s;
    QTest::newRow("sponsorship") << u"sponsorship"_s << QString();
    // WebBro is the page inside the sponsorship window.
    QTest::newRow("sponsorship, on its page") << u"sponsorship"_s << u"WebBro"_s;
    QTest::newRow("link window") << u"link"_s << QString();
}

void TestAboutWindow::escapeCloses()
{
    // Esc in the window, whatever has the focus there, does what its close button does.
    QFETCH(QString, window);
    QFETCH(QString, focus);
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // A QPointer so the window's deletion can be seen after Esc.
    QPointer<QWidget> shown = about;
    if (window == u"sponsorship"_s) {
        click(about, u"Command2"_s);
        shown = sponsorshipWindow();
    } else if (window == u"link"_s) {
        // A click on the home page link is what makes the link window here.
        QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, pointOf(about, u"lbl1_1"_s));
        QCOMPARE(browserWindows().size(), 1);
        shown = browserWindows().first();
    }
    QVERIFY(shown);
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    if (!focus.isEmpty())
        shown->findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == shown);
    // The focus may sit on a child of the named control, such as the surface inside a web view, so
    // the parent's name counts too.
    if (!focus.isEmpty())
        QVERIFY(focused->objectName() == focus || focused->parentWidget()->objectName() == focus);

    // Esc goes to whatever has the focus, not to the window itself.
    QTest::keyClick(focused, Qt::Key_Escape);
    QTRY_VERIFY(!shown);
    if (window == u"about"_s)
        QVERIFY(!aboutWindow());
    if (window == u"sponsorship"_s) {
        QVERIFY(!sponsorshipWindow());
        QVERIFY(!sponsorshipUp());
    }
    // No row may leave a browser window behind, the link window's row included.
    QVERIFY(browserWindows().isEmpty());
}

void TestAboutWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description"); // what it holds; "maker", "source": that page's address

    // The window itself is a row, matched by its own object name.
    QTest::newRow("frmAbout") << u"frmAbout"_s << QAccessible::Dialog << u"关于"_s << QString();
    QTest::newRow("lbl1(0)") << u"lbl1_0"_s << QAccessible::StaticText << u"Verdalis V1.0"_s << QString();
    QTest::newRow("lbl1(1)") << u"lbl1_1"_s << QAccessible::Link << u"作者主页"_s << u"maker"_s;
    QTest::newRow("lbl1(2)") << u"lbl1_2"_s << QAccessible::StaticText << u"数据库图片连接来自"_s
                             << QString();
    QTest::newRow("lbl1(3)") << u"lbl1_3"_s << QAccessible::Link << u"照片来源："_s + oddSource
                             << u"source"_s;
    QTest::newRow("lbl1(4)") << u"lbl1_4"_s << QAccessible::StaticText << u"照片版板归照片作者所有."_s
                             << QString();
    QTest::newRow("img1") << u"img1"_s << QAccessible::Link << u"即时通信聊天"_s << u"聊天"_s;
    QTest::newRow("Command2") << u"Command2"_s << QAccessible::Button << u"支持中国自由软件"_s << u"赞助"_s;
    QTest::newRow("Image1") << u"Image1"_s << QAccessible::Graphic << u"Verdalis 图标"_s << QString();
    // The accessible name runs the credit's two lines together without a line break; the
    // description carries the DOI.
    QTest::newRow("lblPlantNames")
        << u"lblPlantNames"_s << QAccessible::StaticText
        << u"植物名称来自《中国植物物种名录2023版》（中国科学院植物科学数据中心）"_s
        << u"DOI 10.12282/plantdata.1390"_s;
}

void TestAboutWindow::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);
    // The page addresses are only known at run time, so they replace their placeholders here.
    if (description == u"maker"_s)
        description = m_makerPage;
    else if (description == u"source"_s)
        description = m_sourcePage;

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // The window's own row uses the window; every other row names a direct child.
    QWidget* widget = name == about->objectName() ? about : control(about, name);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    const QString described = accessible->text(QAccessible::Description);
    // An empty expectation means no description at all; otherwise the description need only
    // contain the text.
    QVERIFY2(description.isEmpty() ? described.isEmpty() : described.contains(description),
             qPrintable(described));
    // Every link is focusable, marked linked and offers the press action that linksByKeyboard
    // uses.
    if (role == QAccessible::Link) {
        QVERIFY(accessible->state().focusable);
        QVERIFY(accessible->state().linked);
        QVERIFY(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

void TestAboutWindow::tabReachesTheLinks()
{
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    about->activateWindow(); // no window manager does it
    QVERIFY(QTest::qWaitForWindowActive(about));

    // The focus starts on the button, as before; Tab goes round in reading order.
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Five Tabs give six names; coming back to Command2 at the end shows the round has exactly
    // five stops.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, (QStringList{u"Command2"_s, u"chkOnlineLookups"_s, u"lbl1_1"_s, u"lbl1_3"_s, u"img1"_s,
                                   u"Command2"_s}));

    // A click on a link takes no focus: the mouse works as it did.
    m_chats.clear();
    QDesktopServices::setUrlHandler(u"tencent"_s, this, "openChat");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"tencent"_s); });
    // A click on the chat picture leaves the focus on Command2.
    QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, centreOf(control(about, u"img1"_s)));
    QCOMPARE(m_chats.size(), 1);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Command2"_s);
}

void TestAboutWindow::linksByKeyboard_data()
{
    QTest::addColumn<QString>("link");
    // An empty sequence picks the screen reader's press action instead of a key.
    QTest::addColumn<QKeySequence>("key"); // none: a screen reader's press action
    QTest::addColumn<QString>("opens");    // "maker", "source" or "chat"

    QTest::newRow("home page, Return") << u"lbl1_1"_s << QKeySequence(Qt::Key_Return) << u"maker"_s;
    QTest::newRow("photo source, Space") << u"lbl1_3"_s << QKeySequence(Qt::Key_Space) << u"source"_s;
    QTest::newRow("chat, keypad Enter")
        << u"img1"_s << QKeySequence(Qt::Key_Enter | Qt::KeypadModifier) << u"chat"_s;
    QTest::newRow("home page, pressed by a screen reader") << u"lbl1_1"_s << QKeySequence() << u"maker"_s;
    QTest::newRow("chat, pressed by a screen reader") << u"img1"_s << QKeySequence() << u"chat"_s;
}

void TestAboutWindow::linksByKeyboard()
{
    QFETCH(QString, link);
    QFETCH(QKeySequence, key);
    QFETCH(QString, opens);

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    about->activateWindow(); // no window manager does it
    QVERIFY(QTest::qWaitForWindowActive(about));
    m_chats.clear();
    QDesktopServices::setUrlHandler(u"tencent"_s, this, "openChat");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"tencent"_s); });

    QWidget* target = control(about, link);
    // From Command2, img1 is the fourth stop, so four Tabs reach any of the links; the loop stops
    // once the target has the focus.
    for (int i = 0; i < 4 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    // No key: the link is pressed through its accessibility interface, as a screen reader would.
    if (key.isEmpty())
        QAccessible::queryAccessibleInterface(target)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    else
        QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());

    // What a click opens, once.
    QCOMPARE(m_chats.size(), opens == u"chat"_s ? 1 : 0);
    const QList<QWebEngineView*> windows = browserWindows();
    QCOMPARE(windows.size(), opens == u"chat"_s ? 0 : 1);
    if (!windows.isEmpty()) {
        // The link window opens at the same outer rectangle as after a mouse click.
        QCOMPARE(windows.first()->frameGeometry(), QRect(20, 50, 900, 600));
        QTRY_COMPARE_WITH_TIMEOUT(windows.first()->url(),
                                  QUrl(opens == u"maker"_s ? m_makerPage : m_sourcePage), 20000);
    }
    QVERIFY(about->isVisible());
}

void TestAboutWindow::focusFrameByKeyboard()
{
    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    about->activateWindow(); // no window manager does it
    QVERIFY(QTest::qWaitForWindowActive(about));
    QWidget* homePage = control(about, u"lbl1_1"_s);
    // The label as it looks without the focus, to compare against.
    const QImage plain = homePage->grab().toImage();

    // Tab puts the focus there (past the check box below the button), and a frame
    // shows it; the colours stay the pointer's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Two Tabs: Command2, then the check box, then the home page link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), homePage);
    // Any pixel change counts as the focus frame.
    QVERIFY(homePage->grab().toImage() != plain);
    // The focus colours nothing; only the pointer turns a link green.
    QCOMPARE(labelColours(about), u"kkkkk"_s);
    QTest::keyClick(homePage, Qt::Key_Tab);
    // Tabbing away gives back exactly the unfocused look.
    QVERIFY(homePage->grab().toImage() == plain);
}

void TestAboutWindow::darkScheme_data()
{
    QTest::addColumn<QStringList>("moves");
    // p is DarkScheme::text(), the light text colour of the dark palette.
    QTest::addColumn<QString>("colours"); // lbl1(0..4): g green, p the palette's text colour

    QTest::newRow("never pointed at") << QStringList{} << u"ppppp"_s;
    QTest::newRow("home page") << QStringList{u"lbl1_1"_s} << u"pgppp"_s;
    QTest::newRow("home page, then bare surface") << QStringList{u"lbl1_1"_s, u"bare"_s} << u"ppppp"_s;
    QTest::newRow("both links, then bare surface")
        << QStringList{u"lbl1_1"_s, u"lbl1_3"_s, u"bare"_s} << u"ppppp"_s;
}

void TestAboutWindow::darkScheme()
{
    // A dark scheme's text is light: a label no longer pointed at takes it, not black.
    QFETCH(QStringList, moves);
    QFETCH(QString, colours);
    // Declared before the main window, so the main window is destroyed first and the palette comes
    // back only after.
    const DarkScheme dark;

    LookupWindow form(m_program->context);
    form.show();
    AboutWindow* about = showAbout(&form);
    QVERIFY(about);
    // Starts from the icon, which takes no part, as hover does.
    QTest::mouseMove(about->windowHandle(), centreOf(control(about, u"Image1"_s)));
    for (const QString& target : std::as_const(moves))
        QTest::mouseMove(about->windowHandle(), pointOf(about, target));
    QString letters;
    for (int i = 0; i < 5; ++i) {
        const QColor colour = textColour(control(about, u"lbl1_%1"_s.arg(i)));
        // Only exact colours match; anything between green and the scheme's text shows as ?.
        letters += colour == QColor(0, 255, 0) ? u'g' : colour == DarkScheme::text() ? u'p' : u'?';
    }
    QCOMPARE(letters, colours);
}

int main(int argc, char** argv)
{
    // XvfbTest::runUnderXvfb makes and runs the test object, whose constructor takes the home
    // folder.
    return runUnderXvfb<TestAboutWindow>(argc, argv);
}

#include "tst_aboutwindow.moc"
