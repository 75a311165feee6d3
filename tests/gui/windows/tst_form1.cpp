/*
 * Exercises the Form1 window under Qt Test: its controls and tab chain, its fixed-size window and
 * starting state, its editable boxes, how clicks toggle the two boxes' enabled state, how closing
 * it closes other top-level windows, and how it loads or refuses a catalogue. initTestCase points
 * the XDG data and config homes into a temporary directory and sets the application names, so
 * every later test that resolves storage paths stays inside m_home. Data-driven tests pair a _data
 * function with a test that QFETCHes each column once per row. Each test builds its own Form1, so
 * no form state carries from one test to the next.
 */
#include "app/ModResFiles.h"
#include "catalogue/CatalogueFile.h"
#include "support/Files.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the text a control shows: a push or radio button's caption, a combo box's current text or
// a label's text; any other widget, such as the list, gives an empty string, matching the empty
// text in the List row.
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

// The control of `form` (its direct child) that `widget` is part of.
QWidget* controlOf(const Form1& form, QWidget* widget)
{
    // Climbs parents until it reaches a direct child of the form, so a combo box's inner line edit
    // maps to the box itself; a widget outside the form, or null, ends the loop at null.
    while (widget && widget->parentWidget() != &form)
        widget = widget->parentWidget();
    return widget;
}

// Refuses to close, as a window with unsaved work might.
class RefusingWindow final : public QWidget
{
protected:
    // Ignoring the event makes close() fail and leaves the window visible, which
    // closeTakesOtherWindows checks.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Counts Close events reaching whatever it filters, showing a close request sent to a widget that
// was never shown, whose visibility could not reveal it.
class CloseCounter final : public QObject
{
public:
    explicit CloseCounter(int* count) : m_count(count) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++*m_count;
        // Returns the base result, which is false, so the event is never consumed and still
        // reaches the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    // The caller's counter; it must outlive the filter.
    int* m_count;
};

} // namespace

// Qt Test runs each private slot as a test, calling foo_data before foo and running foo once per
// row.
class TestForm1 final : public QObject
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
    void loadWritesCatalogue();
    void loadRejectsBadCatalogue_data();
    void loadRejectsBadCatalogue();
    void readOnlyCatalogue();

private:
    // Holds the data and config homes for the whole run and is removed when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

void TestForm1::initTestCase()
{
    QVERIFY(m_home.isValid());
    // These must be set before any Form1 exists: QStandardPaths builds the application data
    // directory from XDG_DATA_HOME plus the organisation and application names, giving
    // m_home/data/Verdalis/Verdalis as loadWritesCatalogue expects.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    QCoreApplication::setOrganizationName(u"Verdalis"_s);
    QCoreApplication::setApplicationName(u"Verdalis"_s);
}

void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");

    // Pixels: the twips of the layout divided by 15, rounded.
    QTest::newRow("Command1") << u"Command1"_s << "QPushButton"_ba << u"查询"_s << QRect(180, 54, 81, 21);
    // No text is expected because controlText returns an empty string for a list widget.
    QTest::newRow("List") << u"List"_s << "QListWidget"_ba << QString() << QRect(2, 50, 169, 196);
    QTest::newRow("Cobo") << u"Cobo"_s << "QComboBox"_ba << u"中文名"_s << QRect(2, 4, 169, 20);
    QTest::newRow("cmboKE") << u"cmboKE"_s << "QComboBox"_ba << u"科名"_s << QRect(2, 28, 169, 20);
    QTest::newRow("Command2") << u"Command2"_s << "QPushButton"_ba << u"关于"_s << QRect(180, 110, 81, 21);
    QTest::newRow("lblSta") << u"lblSta"_s << "QLabel"_ba << QString() << QRect(4, 248, 253, 13);
    QTest::newRow("Command3") << u"Command3"_s << "QPushButton"_ba << u"说明"_s << QRect(180, 82, 81, 21);
    QTest::newRow("Opt1") << u"Opt1"_s << "QRadioButton"_ba << u"模湖"_s << QRect(190, 6, 45, 17);
    QTest::newRow("Opt2") << u"Opt2"_s << "QRadioButton"_ba << u"精确"_s << QRect(190, 28, 45, 17);
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Searching only direct children also proves the control sits straight on the form, so its
    // geometry is in form coordinates as the table gives.
    auto* control = form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(control);
    QCOMPARE(QByteArray(control->metaObject()->className()), className);
    QCOMPARE(controlText(control), text);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isEnabled());
    QVERIFY(control->isVisible());
    QCOMPARE(control->font(), QApplication::font(control));

    // The public members are these same controls.
    const QHash<QString, QWidget*> members{
        {u"Command1"_s, form.Command1}, {u"List"_s, form.List},         {u"Cobo"_s, form.Cobo},
        {u"cmboKE"_s, form.cmboKE},     {u"Command2"_s, form.Command2}, {u"lblSta"_s, form.lblSta},
        {u"Command3"_s, form.Command3}, {u"Opt1"_s, form.Opt1},         {u"Opt2"_s, form.Opt2}};
    // A name missing from the hash would give nullptr here and fail, since the control found is
    // non-null.
    QCOMPARE(members.value(name), control);
}

void TestForm1::window()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.windowTitle(), u"Verdalis"_s);
    QCOMPARE(form.geometry(), QRect(171, 254, 268, 261));

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The resize is refused because the minimum and maximum sizes are equal, so the size stays
    // 268×261.
    form.resize(500, 400);
    QCOMPARE(form.size(), QSize(268, 261));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    // Nothing is selected or listed yet, and no box has had the focus.
    QCOMPARE(QApplication::focusWidget(), form.Command1);
    QVERIFY(form.Opt1->isChecked());
    QVERIFY(!form.Opt2->isChecked());
    QCOMPARE(form.List->count(), 0);
    QCOMPARE(form.Cobo->count(), 0);
    QCOMPARE(form.cmboKE->count(), 0);
    QVERIFY(form.lblSta->text().isEmpty());
    // Neither the record set nor the name-list flag is set until the user acts.
    QVERIFY(!form.rsPlant);
    QVERIFY(!form.blnNameList);

    // The two options exclude each other.
    QTest::mouseClick(form.Opt2, Qt::LeftButton);
    QVERIFY(form.Opt2->isChecked());
    QVERIFY(!form.Opt1->isChecked());
}

void TestForm1::tabOrder()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QStringList expected{u"Command1"_s, u"List"_s,     u"Cobo"_s, u"cmboKE"_s, u"Command2"_s,
                               u"lblSta"_s,   u"Command3"_s, u"Opt1"_s, u"Opt2"_s};
    QStringList chain;
    // Walks the focus chain from the form back to itself; inner widgets such as a box's line edit
    // map to their control, and repeats in a row collapse, so each control appears once.
    for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        const QString name = controlOf(form, w)->objectName();
        if (chain.isEmpty() || chain.last() != name)
            chain.append(name);
    }
    QCOMPARE(chain, expected);

    // The keyboard follows the chain, passing over the label and over the family
    // box, which entering the name box disables, and enters the options at the one
    // selected.
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Six Tab presses from Command1 give seven names, the last wrapping round to Command1; cmboKE
    // and Opt2 are never reached.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Focus may land on a box's inner line edit, so the name comes from the control holding
        // it.
        visited.append(controlOf(form, QApplication::focusWidget())->objectName());
    }
    QCOMPARE(visited, (QStringList{u"Command1"_s, u"List"_s, u"Cobo"_s, u"Command2"_s, u"Command3"_s,
                                   u"Opt1"_s, u"Command1"_s}));
}

void TestForm1::comboBoxesKeepTheirLists()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    for (QComboBox* box : {form.Cobo, form.cmboKE}) {
        QVERIFY(box->isEditable());
        box->setFocus(); // fills the box's list
        const int items = box->count();
        // Selecting all makes the committed string replace the box's text rather than join it.
        box->lineEdit()->selectAll();
        // Chinese text comes through the input method.
        QInputMethodEvent typed;
        typed.setCommitString(u"兰科"_s);
        QApplication::sendEvent(box->lineEdit(), &typed);
        // Return on an editable QComboBox normally inserts the text as a new item, so an unchanged
        // count means the typed text was not added to the list.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->currentText(), u"兰科"_s);
        QCOMPARE(box->count(), items);
    }
}

void TestForm1::backgroundClick_data()
{
    // Each row gives the boxes' enabled states before the click, what is clicked and how, and the
    // states expected after. A background click flips each box: true,true becomes false,false and
    // true,false becomes false,true, whatever the button or a double click. A click on a disabled
    // box's parts acts like the background, while the label, buttons, list and options change
    // nothing.
    QTest::addColumn<bool>("nameBefore");
    QTest::addColumn<bool>("familyBefore");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("nameAfter");
    QTest::addColumn<bool>("familyAfter");

    // Targets: "background", a control's name, "<box>.edit" (its text field) or
    // "<box>.arrow" (the box itself, beside the text field).
    QTest::newRow("background at start") << true << true << u"background"_s << u"left"_s << false << false;
    QTest::newRow("background, both off") << false << false << u"background"_s << u"left"_s << true << true;
    QTest::newRow("background, name on") << true << false << u"background"_s << u"left"_s << false << true;
    QTest::newRow("background, family on") << false << true << u"background"_s << u"left"_s << true << false;
    QTest::newRow("background, right button")
        << true << true << u"background"_s << u"right"_s << false << false;
    QTest::newRow("background, double click")
        << true << true << u"background"_s << u"double"_s << false << false;
    QTest::newRow("disabled family text") << true << false << u"cmboKE.edit"_s << u"left"_s << false << true;
    QTest::newRow("disabled family arrow")
        << true << false << u"cmboKE.arrow"_s << u"left"_s << false << true;
    QTest::newRow("disabled name text") << false << false << u"Cobo.edit"_s << u"left"_s << true << true;
    QTest::newRow("label") << true << true << u"lblSta"_s << u"left"_s << true << true;
    QTest::newRow("label, both off") << false << false << u"lblSta"_s << u"left"_s << false << false;
    QTest::newRow("button") << true << true << u"Command1"_s << u"left"_s << true << true;
    QTest::newRow("button, right button") << true << true << u"Command2"_s << u"right"_s << true << true;
    QTest::newRow("option, right button") << true << true << u"Opt2"_s << u"right"_s << true << true;
    QTest::newRow("list") << true << true << u"List"_s << u"left"_s << true << true;
    QTest::newRow("enabled name text") << true << false << u"Cobo.edit"_s << u"left"_s << true << false;
}

void TestForm1::backgroundClick()
{
    QFETCH(bool, nameBefore);
    QFETCH(bool, familyBefore);
    QFETCH(QString, target);
    QFETCH(QString, click);
    QFETCH(bool, nameAfter);
    QFETCH(bool, familyAfter);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Cobo->setEnabled(nameBefore);
    form.cmboKE->setEnabled(familyBefore);

    // Kept clear of every control, as the check further down confirms.
    QPoint point(220, 180); // right of the list, below the buttons
    if (target != u"background"_s) {
        // "cmboKE.arrow" splits into "cmboKE" and "arrow"; a plain name gives an empty part and
        // takes the centre branch.
        const QString name = target.section(u'.', 0, 0);
        const QString part = target.section(u'.', 1);
        auto* control = form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(control);
        if (part == u"edit"_s) {
            const QLineEdit* edit = qobject_cast<QComboBox*>(control)->lineEdit();
            point = edit->mapTo(&form, edit->rect().center());
        } else if (part == u"arrow"_s) {
            // Four pixels in from the right edge at mid-height lies inside the box but outside its
            // line edit: for a 169×20 box, (165, 10) in box coordinates.
            point = control->mapTo(&form, QPoint(control->width() - 4, control->height() / 2));
        } else {
            point = control->geometry().center();
        }
        // The point lies on the part meant, not on a neighbour.
        QWidget* hit = form.childAt(point);
        QCOMPARE(controlOf(form, hit), control);
        // Edit targets must hit a QLineEdit and every other target must not; childAt ignores
        // whether the widget is enabled.
        QCOMPARE(part == u"edit"_s, qobject_cast<QLineEdit*>(hit) != nullptr);
    } else {
        QVERIFY(!form.childAt(point));
    }

    // Clicking through the window handle lets Qt pick the receiver from the point, as for a real
    // click, rather than the test choosing it.
    QWindow* window = form.windowHandle();
    if (click == u"double"_s)
        QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    else
        QTest::mouseClick(window, click == u"right"_s ? Qt::RightButton : Qt::LeftButton, {}, point);

    QCOMPARE(form.Cobo->isEnabled(), nameAfter);
    QCOMPARE(form.cmboKE->isEnabled(), familyAfter);
    // Enabled controls have handlers of their own (the search, entering a box).
    if (target == u"Command1"_s || (target == u"Cobo.edit"_s && nameBefore))
        return;
    // Only the boxes' state changes.
    QCOMPARE(form.Cobo->currentText(), u"中文名"_s);
    QCOMPARE(form.cmboKE->currentText(), u"科名"_s);
    QCOMPARE(form.List->count(), 0);
    QVERIFY(form.Opt1->isChecked());
    QVERIFY(form.lblSta->text().isEmpty());
    for (QWidget* control : {static_cast<QWidget*>(form.Command1), static_cast<QWidget*>(form.List),
                             static_cast<QWidget*>(form.Command2), static_cast<QWidget*>(form.Command3)})
        QVERIFY(control->isEnabled());
}

void TestForm1::closeTakesOtherWindows()
{
    // Made on the heap with WA_DeleteOnClose, so a successful close deletes it; the QPointer below
    // sees that deletion.
    auto* form = new Form1;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QWidget plain;
    plain.show();
    QWidget hidden;
    RefusingWindow refusing;
    refusing.show();
    QWidget browser;
    // The property marks this window and its dialog as ones that closing the form must leave open.
    browser.setProperty("verdalisBrowserWindow", true);
    browser.show();
    // A parented widget with the Dialog flag is still its own top-level window.
    QWidget browserDialog(&browser, Qt::Dialog);
    browserDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    int hiddenCloses = 0;
    CloseCounter counter(&hiddenCloses);
    // Never shown, so counting Close events is the only way to see the form asked it to close.
    hidden.installEventFilter(&counter);

    const QPointer<Form1> guard(form);
    QVERIFY(form->close()); // not held up by the window that refuses
    QVERIFY(!plain.isVisible());
    // Exactly one request, even though the widget is not visible.
    QCOMPARE(hiddenCloses, 1);
    QVERIFY(refusing.isVisible());
    QVERIFY(browser.isVisible());
    QVERIFY(browserDialog.isVisible());
    // WA_DeleteOnClose deletes through deleteLater, so QTRY_VERIFY spins the event loop until the
    // pointer clears.
    QTRY_VERIFY(!guard);
}

void TestForm1::loadWritesCatalogue()
{
    Form1 form;
    QString error;
    QVERIFY2(form.Load(&error), qPrintable(error));

    const QString directory = m_home.filePath(u"data/Verdalis/Verdalis"_s);
    QCOMPARE(ModResFiles::strSysDir(), directory);
    // The file built beside the test binary; the resource copy and the copy written to the data
    // directory must both match it byte for byte.
    const QByteArray bundled = readAll(QStringLiteral(VERDALIS_BINARY_DIR "/resources/db.dat"));
    QVERIFY(!bundled.isEmpty());
    QVERIFY(readAll(CatalogueFile::resourcePath()) == bundled);
    QVERIFY(readAll(directory + u"/db.dat"_s) == bundled);
    QVERIFY(form.dbPlant.isOpen());
    QVERIFY(!form.rsPlant);
    QCOMPARE(form.lblSta->text(), QString()); // nothing to say of a writable catalogue
}

void TestForm1::loadRejectsBadCatalogue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One file that is not a database and one empty file.
    QTest::newRow("not a database") << "Verdalis plant list\n1\t2\t3\n"_ba;
    QTest::newRow("empty") << QByteArray();
}

void TestForm1::loadRejectsBadCatalogue()
{
    QFETCH(QByteArray, bytes);

    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // A fresh data home for each row; the scope guard restores the old value on every exit,
    // including a failed QVERIFY returning early.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });

    const QString directory = dataHome.filePath(u"Verdalis/Verdalis"_s);
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + u"/db.dat"_s;
    // Placed at the data-directory path where loadWritesCatalogue shows Load writes the catalogue.
    QVERIFY(writeFile(path, bytes));

    Form1 form;
    QString error;
    QVERIFY(!form.Load(&error));
    // The message must name the failing file, and the file is left in place with its bytes
    // unchanged.
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!form.dbPlant.isOpen());
    QVERIFY(QFile::exists(path));
    QCOMPARE(readAll(path), bytes);
}

void TestForm1::readOnlyCatalogue()
{
    // Root may write any file: the catalogue is opened read-only as SQLite opens a
    // file it may not write.
    QTemporaryDir dir;
    const QString path = CatalogueFile::livePath(dir.path());
    {
        // Kept in its own scope so this Database is destroyed before the form opens the same file.
        Database writable;
        QVERIFY(CatalogueFile::prepare(path, CatalogueFile::resourcePath(), {}, &writable, nullptr));
    }
    Form1 form;
    QString error;
    QVERIFY2(form.dbPlant.open(path, false, true, {}, &error), qPrintable(error));
    // Sets the status label to readOnlyText, which stays there through the clicks below.
    form.noteReadOnlyCatalogue();
    QCOMPARE(form.lblSta->text(), Form1::readOnlyText());

    form.Cobo_GotFocus();
    // Taking the focus fills the list with nine keywords.
    QCOMPARE(form.Cobo->count(), 9);
    // Index 8 is the last of the nine items.
    form.Cobo_Click(8);
    // Nothing was deleted, so the list keeps its keywords, and the user is told why.
    QCOMPARE(form.Cobo->count(), 9);
    QCOMPARE(form.Cobo->itemText(0), u"花*"_s);
    // The box's text is left empty after the click.
    QCOMPARE(form.Cobo->currentText(), QString());
    QCOMPARE(form.lblSta->text(), Form1::readOnlyText());
    form.Cobo_GotFocus();
    QCOMPARE(form.Cobo->count(), 9);
}

// QTEST_MAIN builds a QApplication and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
