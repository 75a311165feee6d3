// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "gui/support/Twips.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/SearchHelpWindow.h"
#include "gui/windows/TestProgram.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The help window is looked up by its object name, frmHelp. A null result is what the tests take
// to mean that no help window is open.
SearchHelpWindow* helpWindow()
{
    return openWindow<SearchHelpWindow>(u"frmHelp"_s);
}

// The main window's 说明, clicked.
void clickHelp(const LookupWindow* form)
{
    QTest::mouseClick(form->findChild<QPushButton*>(u"Command3"_s), Qt::LeftButton);
}

} // namespace

// Checks the search help window: its controls, its placement from the lookup window, the
// difference between hiding it with OK and closing it, and its keyboard and accessibility
// behaviour.
class TestSearchHelpWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void placement();
    void okHidesAndKeepsIt();
    void closingMainWindowUnloadsIt();
    void byKeyboard();
    void accessibleNames_data();
    void accessibleNames();
};

void TestSearchHelpWindow::cleanup()
{
    // Closes whatever help window a test left behind. qWait(0) lets the pending deletion run, so
    // the next test starts with none.
    if (SearchHelpWindow* help = helpWindow())
        help->close();
    QTest::qWait(0);
    QVERIFY(!helpWindow());
}

void TestSearchHelpWindow::window()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    clickHelp(&form);
    SearchHelpWindow* help = helpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));

    QCOMPARE(help->windowTitle(), u"查询说明"_s);
    verifyOwnFixedWindow(help, QSize(257, 143), QSize(400, 300));
    if (QTest::currentTestFailed())
        return;
}

void TestSearchHelpWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Each geometry is a twipsRect relative to the parent widget named in the row, because
    // geometry() is measured from that parent.
    QTest::newRow("Frame1") << u"Frame1"_s << u"frmHelp"_s << QString() << twipsRect(60, 90, 3675, 1425);
    // The runs of blanks inside the label texts are part of the expected text and must match
    // exactly.
    QTest::newRow("Label1(0)") << u"Label1_0"_s << u"Frame1"_s
                               << u"1.精确模式下，“*花”得到以“花”为    结尾的植物。“花*”则以“花”开头"_s
                               << twipsRect(150, 270, 3285, 435);
    QTest::newRow("Label1(1)") << u"Label1_1"_s << u"Frame1"_s
                               << u"2.按科名查询时，返回的结果并不是科名   而是植物中文名。"_s
                               << twipsRect(150, 780, 3285, 435);
    QTest::newRow("Command1") << u"Command1"_s << u"frmHelp"_s << u"确定"_s
                              << twipsRect(810, 1650, 2115, 375);
}

void TestSearchHelpWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    // The window is built with no parent, and delete-on-close is turned off, so closing can never
    // delete this stack object; it dies at the end of the scope.
    SearchHelpWindow help(nullptr);
    help.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* control = help.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    // Labels must match their text and wrap, and buttons must match their text. Anything else must
    // be the untitled group box.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->wordWrap());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
    } else {
        auto* frame = qobject_cast<QGroupBox*>(control);
        QVERIFY(frame);
        QVERIFY(frame->title().isEmpty());
    }
}

void TestSearchHelpWindow::placement()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.move(120, 80);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The main window's left plus 85 twips, its top plus 1650 twips.
    clickHelp(&form);
    QPointer<SearchHelpWindow> help = helpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The form is at (120, 80), so the help window lands 6 pixels right and 110 pixels down, at
    // (126, 190).
    QCOMPARE(help->frameGeometry().topLeft(), QPoint(126, 190));

    // Shown again while up: where the user put it, the same window.
    help->move(300, 330);
    clickHelp(&form);
    // A second click while the window is open reuses the same object rather than creating one.
    QCOMPARE(helpWindow(), help.data());
    QCOMPARE(help->frameGeometry().topLeft(), QPoint(300, 330));

    // Hidden and shown: still where it was, though the main window moved.
    help->hide();
    form.move(400, 200);
    clickHelp(&form);
    QCOMPARE(helpWindow(), help.data());
    QVERIFY(help->isVisible());
    QCOMPARE(help->frameGeometry().topLeft(), QPoint(300, 330));

    // Closed and shown: a new window, placed by the main window again.
    QVERIFY(help->close());
    // QTRY waits until the QPointer goes null, which shows that closing deletes the window.
    QTRY_VERIFY(!help);
    clickHelp(&form);
    help = helpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // The form is now at (400, 200), so the new window lands at 400 + 6 and 200 + 110, giving
    // (406, 310).
    QCOMPARE(help->frameGeometry().topLeft(), QPoint(406, 310));
}

void TestSearchHelpWindow::okHidesAndKeepsIt()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    clickHelp(&form);
    const QPointer<SearchHelpWindow> help = helpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    const QPoint place = help->pos();

    // OK only hides the window: the QPointer stays set, the lookup still finds it, and its
    // position is kept.
    QTest::mouseClick(help->findChild<QPushButton*>(u"Command1"_s), Qt::LeftButton);
    QTest::qWait(0);
    QVERIFY(help);
    QVERIFY(help->isHidden());
    QCOMPARE(helpWindow(), help.data());
    QCOMPARE(help->pos(), place);
}

void TestSearchHelpWindow::closingMainWindowUnloadsIt()
{
    TestProgram program;
    // The form is on the heap with delete-on-close, so closing it runs its full teardown, which
    // must take the hidden help window with it.
    auto* form = new LookupWindow(program.context);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    clickHelp(form);
    const QPointer<SearchHelpWindow> help = helpWindow();
    QVERIFY(help);
    help->hide();

    QVERIFY(form->close());
    QVERIFY(!helpWindow());
    // The lookup fails at once, but the object is deleted later, so this waits.
    QTRY_VERIFY(!help);
}

void TestSearchHelpWindow::byKeyboard()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // 说明 pressed with Space shows it; Esc there closes it, as its close button does.
    auto* helpButton = form.findChild<QPushButton*>(u"Command3"_s);
    // Tab focus gives the button keyboard focus, as if the user had tabbed to it, so that Space
    // presses it.
    helpButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(helpButton, Qt::Key_Space);
    const QPointer<SearchHelpWindow> help = helpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowActive(help));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == help);
    // The window opens with focus on its 确定 button, Command1.
    QCOMPARE(focused->objectName(), u"Command1"_s);
    QTest::keyClick(focused, Qt::Key_Escape);
    // Escape takes the window out of the lookup at once, but its deletion is awaited afterwards.
    QVERIFY(!helpWindow());
    QTRY_VERIFY(!help);

    // 确定 by keyboard hides it, as its click does. Without a window manager the main
    // window is activated by hand.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(helpButton, Qt::Key_Space);
    const QPointer<SearchHelpWindow> again = helpWindow();
    // A fresh press after the close must build a new object, not return the deleted one.
    QVERIFY(again && again != help);
    QVERIFY(QTest::qWaitForWindowActive(again));
    // Space on the focused 确定 hides the window. The lookup then still returns the same object.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(again->isHidden());
    QCOMPARE(helpWindow(), again.data());
}

void TestSearchHelpWindow::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<bool>("described");

    QTest::newRow("frmHelp") << u"frmHelp"_s << QAccessible::Window << u"查询说明"_s << false;
    // Frame1 has no title, yet its accessible name is the window's title.
    QTest::newRow("Frame1") << u"Frame1"_s << QAccessible::Grouping << u"查询说明"_s << false;
    QTest::newRow("Label1(1)") << u"Label1_1"_s << QAccessible::StaticText
                               << u"2.按科名查询时，返回的结果并不是科名   而是植物中文名。"_s << false;
    QTest::newRow("Command1") << u"Command1"_s << QAccessible::Button << u"确定"_s << true;
}

void TestSearchHelpWindow::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(bool, described);

    SearchHelpWindow help(nullptr);
    help.setAttribute(Qt::WA_DeleteOnClose, false);
    // findChild searches only children, so the window itself is matched by its own object name.
    QWidget* widget = name == help.objectName() ? &help : help.findChild<QWidget*>(name);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    // Only the presence of a description is checked, not its wording.
    QCOMPARE(!accessible->text(QAccessible::Description).isEmpty(), described);
}

QTEST_MAIN(TestSearchHelpWindow)
#include "tst_searchhelpwindow.moc"
