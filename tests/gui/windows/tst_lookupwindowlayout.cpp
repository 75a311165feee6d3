// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main window's controls, their layout and tab order, what a click on its
// background does, and what closing it takes along.
#include "core/catalogue/CatalogueFile.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/TestProgram.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the text a control shows: a button's label (radio buttons included, as they are buttons
// too), a combo box's current text or a label's text. Any other widget, such as the list, gives an
// empty string, which is why the List row of controls_data expects a null text.
QString controlText(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return box->currentText();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return QString();
}

// The control of `window` (its direct child) that `widget` is part of.
QWidget* controlOf(const LookupWindow& window, QWidget* widget)
{
    // Climbs the parents until it reaches a direct child of the window, because childAt and
    // focusWidget return inner parts such as a combo box's text field. It gives null when the
    // widget is null or lies outside the window.
    while (widget && widget->parentWidget() != &window)
        widget = widget->parentWidget();
    return widget;
}

// Searches direct children only, so a widget of the same name nested deeper is never found. It
// gives null when the name or the type does not match, which each caller checks or relies on.
template <typename Control = QWidget>
Control* control(const LookupWindow& window, const QString& name)
{
    return window.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
}

// Refuses to close, as a window with unsaved work might.
class RefusingWindow final : public QWidget
{
protected:
    // Ignoring the event keeps this window open, so closeTakesOtherWindows can check that the main
    // window still closes when another window declines.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Counts the Close events that reach the object it watches. It never consumes them: the base
// filter returns false, so the watched widget still handles each one.
class CloseCounter final : public QObject
{
public:
    explicit CloseCounter(int* count) : m_count(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++*m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    // Points at the caller's counter, which must outlive the filter; in closeTakesOtherWindows
    // both are locals, and the counter is declared after the count, so it is destroyed first.
    int* m_count;
};

} // namespace

// Each test builds its own TestProgram and LookupWindow on the stack, so nothing carries from one
// test to the next except the environment and names set in initTestCase.
class TestLookupWindowLayout final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void controls_data();
    void controls();
    void window();
    void tabOrder();
    void comboBoxesKeepTheirLists();
    void backgroundClick_data();
    void backgroundClick();
    void closeTakesOtherWindows();
    void readOnlyCatalogue();
    void accessibleNames_data();
    void accessibleNames();
    void boxesKeepTheirNames_data();
    void boxesKeepTheirNames();

private:
    // Holds the data and config homes for the whole run; it lives as long as the test object, so
    // anything written under those homes is removed afterwards.
    QTemporaryDir m_home;
};

void TestLookupWindowLayout::initTestCase()
{
    // Checked first, since both environment paths below are built from this directory's path.
    QVERIFY(m_home.isValid());
    // Pointing the XDG homes into the temporary directory, with fixed organization and application
    // names, makes every standard location the window looks up resolve inside the test's own
    // directory rather than the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
}

// One row per control: its object name, its exact class name, the text it shows and its geometry
// in the window's coordinates.
void TestLookupWindowLayout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Pixels: the twips of the layout divided by 15, rounded.
    QTest::newRow("Command1") << u"Command1"_s << "QPushButton"_ba << u"查询"_s << QRect(180, 54, 81, 21);
    // A null text, since controlText has nothing to read from a list view.
    QTest::newRow("List") << u"List"_s << "QListView"_ba << QString() << QRect(2, 50, 169, 196);
    QTest::newRow("Cobo") << u"Cobo"_s << "QComboBox"_ba << u"中文名"_s << QRect(2, 4, 169, 20);
    QTest::newRow("cmboKE") << u"cmboKE"_s << "QComboBox"_ba << u"科名"_s << QRect(2, 28, 169, 20);
    QTest::newRow("Command2") << u"Command2"_s << "QPushButton"_ba << u"关于"_s << QRect(180, 110, 81, 21);
    // Empty at start: the status line says nothing until a search or a note sets it.
    QTest::newRow("lblSta") << u"lblSta"_s << "QLabel"_ba << QString() << QRect(4, 248, 253, 13);
    QTest::newRow("Command3") << u"Command3"_s << "QPushButton"_ba << u"说明"_s << QRect(180, 82, 81, 21);
    QTest::newRow("Opt1") << u"Opt1"_s << "QRadioButton"_ba << u"模湖"_s << QRect(190, 6, 45, 17);
    QTest::newRow("Opt2") << u"Opt2"_s << "QRadioButton"_ba << u"精确"_s << QRect(190, 28, 45, 17);
}

// The class name is compared exactly, so a subclass would fail. The checks that each control is
// enabled and visible also mean both boxes start enabled.
void TestLookupWindowLayout::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    TestProgram program;
    LookupWindow window(program.context);
    window.show();
    // Exposed rather than active: geometry and visibility need the window mapped, not focused.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* found = control(window, name);
    QVERIFY(found);
    QCOMPARE(QByteArray(found->metaObject()->className()), className);
    QCOMPARE(controlText(found), text);
    QCOMPARE(found->geometry(), geometry);
    QVERIFY(found->isEnabled());
    QVERIFY(found->isVisible());
    // QApplication::font(widget) gives the default font for the widget's class, so this fails if
    // the window sets its own font on a control.
    QCOMPARE(found->font(), QApplication::font(found));
}

void TestLookupWindowLayout::window()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* fuzzy = control<QRadioButton>(form, u"Opt1"_s);
    auto* exact = control<QRadioButton>(form, u"Opt2"_s);

    QCOMPARE(form.windowTitle(), u"Verdalis"_s);
    // The position and size are fixed; the resize below shows that the size cannot change.
    QCOMPARE(form.geometry(), QRect(171, 254, 268, 261));

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Asking for 500 by 400 still yields 268 by 261, because the minimum size equals the maximum,
    // which makes the window fixed-size along with the missing maximize button.
    form.resize(500, 400);
    QCOMPARE(form.size(), QSize(268, 261));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    // Nothing is selected or listed yet, and no box has had the focus.
    QCOMPARE(QApplication::focusWidget(), control(form, u"Command1"_s));
    // The fuzzy option is the one checked by default.
    QVERIFY(fuzzy->isChecked());
    QVERIFY(!exact->isChecked());
    QCOMPARE(rowCount(control<QListView>(form, u"List"_s)), 0);
    QCOMPARE(control<QComboBox>(form, u"Cobo"_s)->count(), 0);
    QCOMPARE(control<QComboBox>(form, u"cmboKE"_s)->count(), 0);
    QVERIFY(control<QLabel>(form, u"lblSta"_s)->text().isEmpty());
    // isWalking false means no lookup is running, and no names have been listed yet.
    QVERIFY(!form.lookups().isWalking() && form.lookups().listedNames().isEmpty());
    // The content starts as Families even though the list is still empty.
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Families);

    // The two options exclude each other.
    QTest::mouseClick(exact, Qt::LeftButton);
    // One click moves the check, since both buttons share a parent and radio buttons are
    // auto-exclusive within it.
    QVERIFY(exact->isChecked());
    QVERIFY(!fuzzy->isChecked());
}

// Checks the static focus chain first, then how the Tab key actually moves through it, which
// differs because some controls are skipped.
void TestLookupWindowLayout::tabOrder()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // As one reads the window: row by row, left to right, the status line last.
    const QStringList expected{u"Cobo"_s,     u"Opt1"_s,     u"Opt2"_s,     u"cmboKE"_s, u"List"_s,
                               u"Command1"_s, u"Command3"_s, u"Command2"_s, u"lblSta"_s};
    // Walks the chain from the widget after the form until it comes back to the form, naming each
    // widget by its control. Consecutive repeats collapse, so a box and its text field, which both
    // take part in the chain, give one "Cobo".
    QStringList chain;
    for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        const QString name = controlOf(form, w)->objectName();
        if (chain.isEmpty() || chain.last() != name)
            chain.append(name);
    }
    QCOMPARE(chain, expected);

    // The keyboard follows the chain from 查询, where it starts, passing over the label
    // and over the family box, which entering the name box disables, and enters the
    // options at the one selected.
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Six Tabs from Command1 give Command3, Command2, Cobo, Opt1, List and Command1 again, seven
    // names counting the start.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(controlOf(form, QApplication::focusWidget())->objectName());
    }
    QCOMPARE(visited, (QStringList{u"Command1"_s, u"Command3"_s, u"Command2"_s, u"Cobo"_s, u"Opt1"_s,
                                   u"List"_s, u"Command1"_s}));
}

// An editable QComboBox by default adds the typed text as a new item on Return; comparing the
// counts fails if the window leaves that policy in place.
void TestLookupWindowLayout::comboBoxesKeepTheirLists()
{
    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    for (QComboBox* box : {control<QComboBox>(form, u"Cobo"_s), control<QComboBox>(form, u"cmboKE"_s)}) {
        QVERIFY(box->isEditable());
        box->setFocus(); // fills the box's list
        // Counted after the focus has filled the list, so the comparison below sees only what
        // Return adds.
        const int items = box->count();
        box->lineEdit()->selectAll();
        // Chinese text comes through the input method.
        commitText(box, u"兰科"_s);
        QTest::keyClick(box, Qt::Key_Return);
        // The typed text stays as the box's text even though no item is added.
        QCOMPARE(box->currentText(), u"兰科"_s);
        QCOMPARE(box->count(), items);
    }
}

// Each row gives both boxes' enabled state before the click, where and how to click, and the state
// expected after it.
void TestLookupWindowLayout::backgroundClick_data()
{
    QTest::addColumn<bool>("nameBefore");
    QTest::addColumn<bool>("familyBefore");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("nameAfter");
    QTest::addColumn<bool>("familyAfter");

    // Targets: "background", a control's name, "<box>.edit" (its text field) or
    // "<box>.arrow" (the box itself, beside the text field).
    QTest::newRow("background at start") << true << true << u"background"_s << u"left"_s << false << false;
    // A background click flips each box: both on gives both off, and both off gives both on.
    QTest::newRow("background, both off") << false << false << u"background"_s << u"left"_s << true << true;
    QTest::newRow("background, name on") << true << false << u"background"_s << u"left"_s << false << true;
    QTest::newRow("background, family on") << false << true << u"background"_s << u"left"_s << true << false;
    QTest::newRow("background, right button")
        << true << true << u"background"_s << u"right"_s << false << false;
    QTest::newRow("background, double click")
        << true << true << u"background"_s << u"double"_s << false << false;
    // Clicks on a disabled box's text field or arrow flip the boxes as a background click does:
    // name on and family off become name off and family on.
    QTest::newRow("disabled family text") << true << false << u"cmboKE.edit"_s << u"left"_s << false << true;
    QTest::newRow("disabled family arrow")
        << true << false << u"cmboKE.arrow"_s << u"left"_s << false << true;
    QTest::newRow("disabled name text") << false << false << u"Cobo.edit"_s << u"left"_s << true << true;
    // The label is not background: with both on or both off, clicking it leaves the boxes as they
    // were.
    QTest::newRow("label") << true << true << u"lblSta"_s << u"left"_s << true << true;
    QTest::newRow("label, both off") << false << false << u"lblSta"_s << u"left"_s << false << false;
    QTest::newRow("button") << true << true << u"Command1"_s << u"left"_s << true << true;
    QTest::newRow("button, right button") << true << true << u"Command2"_s << u"right"_s << true << true;
    QTest::newRow("option, right button") << true << true << u"Opt2"_s << u"right"_s << true << true;
    QTest::newRow("list") << true << true << u"List"_s << u"left"_s << true << true;
    // A click into the enabled name box flips nothing, since the box's own handler takes it.
    QTest::newRow("enabled name text") << true << false << u"Cobo.edit"_s << u"left"_s << true << false;
}

void TestLookupWindowLayout::backgroundClick()
{
    QFETCH(bool, nameBefore);
    QFETCH(bool, familyBefore);
    QFETCH(QString, target);
    QFETCH(QString, click);
    QFETCH(bool, nameAfter);
    QFETCH(bool, familyAfter);

    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* nameBox = control<QComboBox>(form, u"Cobo"_s);
    auto* familyBox = control<QComboBox>(form, u"cmboKE"_s);
    nameBox->setEnabled(nameBefore);
    familyBox->setEnabled(familyBefore);

    // The buttons end at y = 131 (110 + 21) and the list at x = 171, so (220, 180) lies on no
    // control, which the else branch checks.
    QPoint point(220, 180); // right of the list, below the buttons
    if (target != u"background"_s) {
        // "cmboKE.arrow" splits into "cmboKE" and "arrow"; a plain name gives an empty part, which
        // takes the geometry-centre branch.
        const QString name = target.section(u'.', 0, 0);
        const QString part = target.section(u'.', 1);
        auto* widget = control(form, name);
        QVERIFY(widget);
        if (part == u"edit"_s) {
            const QLineEdit* edit = qobject_cast<QComboBox*>(widget)->lineEdit();
            point = edit->mapTo(&form, edit->rect().center());
        } else if (part == u"arrow"_s) {
            // For cmboKE at (2, 28, 169, 20) this is (165, 10) inside the box, mapped to (167, 38)
            // in the window.
            point = widget->mapTo(&form, QPoint(widget->width() - 4, widget->height() / 2));
        } else {
            // A direct child's geometry is already in the window's coordinates.
            point = widget->geometry().center();
        }
        // The point lies on the part meant, not on a neighbour.
        QWidget* hit = form.childAt(point);
        QCOMPARE(controlOf(form, hit), widget);
        // Only an "edit" target may land on the text field, so an "arrow" target really hits the
        // box beside it.
        QCOMPARE(part == u"edit"_s, qobject_cast<QLineEdit*>(hit) != nullptr);
    } else {
        QVERIFY(!form.childAt(point));
    }

    // Clicking through the QWindow delivers the event to whatever lies at the point, the form
    // itself for the background, rather than to a chosen widget.
    QWindow* window = form.windowHandle();
    if (click == u"double"_s)
        QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    else
        QTest::mouseClick(window, click == u"right"_s ? Qt::RightButton : Qt::LeftButton, {}, point);

    // Checked first for every row; the remaining checks are skipped where a control's own handler
    // may change more.
    QCOMPARE(nameBox->isEnabled(), nameAfter);
    QCOMPARE(familyBox->isEnabled(), familyAfter);
    // Enabled controls have handlers of their own (the search, entering a box).
    if (target == u"Command1"_s || (target == u"Cobo.edit"_s && nameBefore))
        return;
    // Only the boxes' state changes.
    QCOMPARE(nameBox->currentText(), u"中文名"_s);
    // The boxes keep their caption texts, so no box was entered and nothing was searched.
    QCOMPARE(familyBox->currentText(), u"科名"_s);
    // The list stays empty, the fuzzy option checked and the status line silent.
    QCOMPARE(rowCount(control<QListView>(form, u"List"_s)), 0);
    QVERIFY(control<QRadioButton>(form, u"Opt1"_s)->isChecked());
    QVERIFY(control<QLabel>(form, u"lblSta"_s)->text().isEmpty());
    for (const QString& name : {u"Command1"_s, u"List"_s, u"Command2"_s, u"Command3"_s})
        QVERIFY(control(form, name)->isEnabled());
}

// The form is made on the heap with WA_DeleteOnClose, so closing it deletes it later; the other
// windows show which ones its close takes along.
void TestLookupWindowLayout::closeTakesOtherWindows()
{
    TestProgram program;
    auto* form = new LookupWindow(program.context);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QWidget plain;
    plain.show();
    QWidget hidden;
    RefusingWindow refusing;
    refusing.show();
    QWidget browser;
    // Windows marked with this property stay open, and so does a dialog whose parent is one of
    // them.
    browser.setProperty("verdalisBrowserWindow", true);
    browser.show();
    QWidget browserDialog(&browser, Qt::Dialog);
    browserDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    // The hidden window was never shown, yet it must get exactly one Close event, so closing the
    // form reaches hidden windows too.
    int hiddenCloses = 0;
    CloseCounter counter(&hiddenCloses);
    hidden.installEventFilter(&counter);

    // QPointer turns null once the form is deleted; deletion on close is deferred, so QTRY_VERIFY
    // waits for it.
    const QPointer<LookupWindow> guard(form);
    QVERIFY(form->close()); // not held up by the window that refuses
    QVERIFY(!plain.isVisible());
    QCOMPARE(hiddenCloses, 1);
    QVERIFY(refusing.isVisible());
    QVERIFY(browser.isVisible());
    QVERIFY(browserDialog.isVisible());
    QTRY_VERIFY(!guard);
}

void TestLookupWindowLayout::readOnlyCatalogue()
{
    // Root may write any file: the catalogue is opened read-only as SQLite opens a
    // file it may not write.
    QTemporaryDir dir;
    // The writable handle lives only inside the braces, so it is destroyed before the read-only
    // open below.
    const QString path = CatalogueFile::livePath(dir.path());
    {
        Database writable;
        QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), &writable, nullptr));
    }
    TestProgram program;
    LookupWindow form(program.context);
    auto* nameBox = control<QComboBox>(form, u"Cobo"_s);
    auto* statusLabel = control<QLabel>(form, u"lblSta"_s);
    QString error;
    QVERIFY2(program.catalogue.open(path, Database::OpenMode::ReadOnly, &error), qPrintable(error));
    // Noting the read-only state puts its text on the status line straight away.
    form.noteReadOnlyCatalogue();
    QCOMPARE(statusLabel->text(), LookupWindow::readOnlyText());

    form.onNameBoxEntered();
    // Nine items: the catalogue's keywords with the clearing item last, at index 8, which
    // onHistoryChosen(8) then chooses.
    QCOMPARE(nameBox->count(), 9);
    form.onHistoryChosen(8);
    // Nothing was deleted, so the list keeps its keywords, and the user is told why.
    QCOMPARE(nameBox->count(), 9);
    QCOMPARE(nameBox->itemText(0), u"花*"_s);
    // The edit text is emptied even though nothing could be deleted.
    QCOMPARE(nameBox->currentText(), QString());
    QCOMPARE(statusLabel->text(), LookupWindow::readOnlyText());
    form.onNameBoxEntered();
    // Entering the box again reads the keywords back, and there are still nine.
    QCOMPARE(nameBox->count(), 9);

    // A search works; its keyword cannot be written, and the user is told so.
    nameBox->setEditText(u"菊"_s);
    form.search();
    // Waits until the lookup has finished before the status and history are read.
    QTRY_VERIFY(!form.lookups().isWalking());
    QTRY_COMPARE(statusLabel->text(), LookupWindow::readOnlyText());
    // historyWritten reports that the write step ran; the count staying at 9 below shows no
    // keyword was added.
    QVERIFY(form.lookups().historyWritten());
    form.onNameBoxEntered();
    QCOMPARE(nameBox->count(), 9);
}

void TestLookupWindowLayout::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<bool>("described");

    // The window itself has a name but no description.
    QTest::newRow("Form1") << u"Form1"_s << QAccessible::Window << u"Verdalis"_s << false;
    QTest::newRow("Cobo") << u"Cobo"_s << QAccessible::ComboBox << u"中文名"_s << true;
    QTest::newRow("Opt1") << u"Opt1"_s << QAccessible::RadioButton << u"模糊"_s << true;
    QTest::newRow("Opt2") << u"Opt2"_s << QAccessible::RadioButton << u"精确"_s << true;
    QTest::newRow("cmboKE") << u"cmboKE"_s << QAccessible::ComboBox << u"科名"_s << true;
    QTest::newRow("List") << u"List"_s << QAccessible::List << u"查询结果"_s << true;
    QTest::newRow("Command1") << u"Command1"_s << QAccessible::Button << u"查询"_s << true;
    QTest::newRow("Command3") << u"Command3"_s << QAccessible::Button << u"说明"_s << true;
    QTest::newRow("Command2") << u"Command2"_s << QAccessible::Button << u"关于"_s << true;
    // Its description is what it says, nothing yet.
    QTest::newRow("lblSta") << u"lblSta"_s << QAccessible::StaticText << u"状态"_s << false;
}

// Each control is looked up through Qt's accessibility layer, as a screen reader would see it.
void TestLookupWindowLayout::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, accessibleName);
    QFETCH(bool, described);

    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window is matched by its own object name, since control() finds only children.
    QWidget* widget = name == form.objectName() ? &form : control(form, name);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(!accessible->text(QAccessible::Description).isEmpty(), described);
    // The window's accessible parent is the application and each control's is the window, so the
    // controls sit directly under it in the tree.
    QCOMPARE(accessible->parent()->object(), widget == &form ? static_cast<QObject*>(qApp) : &form);
}

void TestLookupWindowLayout::boxesKeepTheirNames_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("name box") << u"Cobo"_s << u"中文名"_s;
    QTest::newRow("family box") << u"cmboKE"_s << u"科名"_s;
}

void TestLookupWindowLayout::boxesKeepTheirNames()
{
    // Qt names a box by its text on Linux: entering a box empties it, and so it went
    // nameless. The name is what the box is, the text its value.
    QFETCH(QString, box);
    // Each box must be named by its caption, whatever text it holds.
    QFETCH(QString, accessibleName);

    TestProgram program;
    LookupWindow form(program.context);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* combo = control<QComboBox>(form, box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
    QVERIFY(accessible);
    // At start the value equals the name, because the box shows its caption as its text.
    QCOMPARE(accessible->text(QAccessible::Value), accessibleName); // the box's text at start
    // The hint must end the description, appear as the tooltip and include the switch key's text,
    // so a user hears which key swaps the boxes.
    QVERIFY(accessible->text(QAccessible::Description).endsWith(LookupWindow::keysHint()));
    QCOMPARE(combo->toolTip(), LookupWindow::keysHint());
    QVERIFY(LookupWindow::keysHint().contains(LookupWindow::switchBoxesKey().toString()));

    combo->setFocus(Qt::TabFocusReason); // entering it empties it
    // After entering, the name stays while the value follows the now empty text.
    QCOMPARE(combo->currentText(), QString());
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Value), QString());
    QVERIFY(accessible->state().focused);
    QVERIFY(accessible->state().editable);

    // Committed as an input method would, since Chinese text arrives that way.
    commitText(combo, u"兰"_s);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Value), u"兰"_s);

    // Its list and its text field, as Qt's own box has them.
    QCOMPARE(accessible->childCount(), 2);
    // The list comes first and the text field second, and indexOfChild finds the text field at
    // index 1.
    QCOMPARE(accessible->child(0)->object(), combo->view());
    QCOMPARE(accessible->child(1)->object(), combo->lineEdit());
    QCOMPARE(accessible->indexOfChild(accessible->child(1)), 1);
    // The box offers the show-menu action, so assistive tools can open its list.
    QVERIFY(accessible->actionInterface());
    QVERIFY(
        accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

// QTEST_MAIN builds the QApplication that widgets need; the moc include is required because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestLookupWindowLayout)
#include "tst_lookupwindowlayout.moc"
