// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main window by keyboard alone: Enter searches, Enter and Space open a listed
// item, the switch key does what a click on the background does, and Tab enters the
// boxes as a click does. Every key goes to the focused widget, as the keyboard's do.
#include "core/lookup/SearchHistory.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/TestProgram.h"
#include "support/TestCatalogue.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<ListRow> fixtureRows = {
    {u"白兰"_s, u"木兰科"_s, u"花"_s, u"a/1.jpg"_s}, {u"兰"_s, u"兰科"_s, u"花"_s, u"a/2.jpg"_s},
    {u"野百合"_s, u"百合科"_s, u""_s, u"a/3.jpg"_s}, {u"菊花"_s, u"菊科"_s, u"花"_s, u"a/5.jpg"_s},
    {u"紫玉兰"_s, u"木兰科"_s, u""_s, u"a/6.jpg"_s},
};

QStringList items(const QListView* list)
{
    return listedNames(list);
}

// The control of the main window that has the focus (a box's text field counts as the box).
QString focusedControl(const LookupWindow& window)
{
    QWidget* widget = QApplication::focusWidget();
    while (widget && widget->parentWidget() != &window)
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

// Presses each key of `keys` on whatever has the focus at that moment.
void press(const QKeySequence& keys)
{
    for (uint i = 0; i < static_cast<uint>(keys.count()); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, keys[i].key(), keys[i].keyboardModifiers());
    }
}

} // namespace

class TestLookupWindowKeys final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void enterSearches_data();
    void enterSearches();
    void enterInAnOpenListChooses();
    void resultKeys_data();
    void resultKeys();
    void switchKey_data();
    void switchKey();
    void keyboardReachesAListedRow_data();
    void keyboardReachesAListedRow();
    void familyLookupByKeyboardAlone();

private:
    void type(const QString& text);
    QStringList history();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<LookupWindow> m_form;
    MainWindowControls m_ui;
};

void TestLookupWindowKeys::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TestProgram>(m_dir->path());
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, &m_program->catalogue, &error),
             qPrintable(error));
    QVERIFY(
        m_program->catalogue.execute({u"insert into 搜索历史 values ('花', '2008-03-28 12:00:37')"_s, {}}));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestLookupWindowKeys::cleanup()
{
    m_form.reset();
    m_program.reset();
    m_dir.reset();
}

// Types into the focused box as an input method does (Chinese comes that way).
void TestLookupWindowKeys::type(const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    QVERIFY(box);
    box->lineEdit()->selectAll();
    commitText(box, text);
}

QStringList TestLookupWindowKeys::history()
{
    QStringList out;
    SearchHistory::keywords(m_program->catalogue, &out);
    return out;
}

void TestLookupWindowKeys::enterSearches_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("recorded");

    const QKeySequence keypadEnter(Qt::Key_Enter | Qt::KeypadModifier);
    QTest::newRow("Return in the name box")
        << u"Cobo"_s << QKeySequence(Qt::Key_Return) << u"兰"_s
        << QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s} << u"找到3种植物 - 支持中国自由软件"_s << u"兰"_s;
    QTest::newRow("keypad Enter in the name box")
        << u"Cobo"_s << keypadEnter << u"野*"_s << QStringList{u"野百合"_s}
        << u"找到1种植物 - 支持中国自由软件"_s << u"野*"_s;
    // A family search lists families, and records the name box as it stands.
    QTest::newRow("Return in the family box")
        << u"cmboKE"_s << QKeySequence(Qt::Key_Return) << u"兰"_s << QStringList{u"木兰科"_s, u"兰科"_s}
        << u"找到3种植物 - 支持中国自由软件"_s << u"中文名"_s;
    QTest::newRow("keypad Enter in the family box")
        << u"cmboKE"_s << keypadEnter << u"菊"_s << QStringList{u"菊科"_s}
        << u"找到1种植物 - 支持中国自由软件"_s << u"中文名"_s;
    // Typed as an item of the box's list names it: searched all the same, not chosen.
    QTest::newRow("a family's whole name")
        << u"cmboKE"_s << QKeySequence(Qt::Key_Return) << u"兰科"_s << QStringList{u"木兰科"_s, u"兰科"_s}
        << u"找到3种植物 - 支持中国自由软件"_s << u"中文名"_s;
    QTest::newRow("a keyword of the history")
        << u"Cobo"_s << QKeySequence(Qt::Key_Return) << u"花"_s << QStringList{u"菊花"_s}
        << u"找到1种植物 - 支持中国自由软件"_s << u"花"_s;
}

void TestLookupWindowKeys::enterSearches()
{
    QFETCH(QString, box);
    QFETCH(QKeySequence, key);
    QFETCH(QString, keyword);
    QFETCH(QStringList, listed);
    QFETCH(QString, status);
    QFETCH(QString, recorded);

    m_form->showResults({u"earlier"_s}, LookupWindow::ListContent::Plants);
    m_form->findChild<QComboBox*>(box)->setFocus(Qt::TabFocusReason);
    type(keyword);
    press(key);
    QTRY_COMPARE(m_ui.statusLabel->text(), status);
    QCOMPARE(items(m_ui.list), listed);
    // A screen reader reads it as the status line's description; its name stays.
    QAccessibleInterface* statusLine = QAccessible::queryAccessibleInterface(m_ui.statusLabel);
    QCOMPARE(statusLine->text(QAccessible::Name), u"状态"_s);
    QCOMPARE(statusLine->text(QAccessible::Description), status);
    QVERIFY(m_ui.nameBox->isEnabled() && m_ui.familyBox->isEnabled());
    QTRY_COMPARE(history().value(0), recorded);
    QCOMPARE(focusedControl(*m_form), box);
}

void TestLookupWindowKeys::enterInAnOpenListChooses()
{
    m_ui.familyBox->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(m_ui.familyBox->count(), 5);
    press(QKeySequence(Qt::AltModifier | Qt::Key_Down)); // opens the box's list
    QTRY_VERIFY(m_ui.familyBox->view()->isVisible());
    press(QKeySequence(Qt::Key_Down, Qt::Key_Return));
    QTRY_VERIFY(!m_ui.familyBox->view()->isVisible());
    QCOMPARE(m_ui.familyBox->currentText(), u"兰科"_s);
    QTRY_COMPARE(items(m_ui.list), QStringList{u"兰"_s});
    // Chosen, not searched: nothing said, nothing recorded.
    QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);
    QCOMPARE(history(), QStringList{u"花"_s});
}

void TestLookupWindowKeys::resultKeys_data()
{
    QTest::addColumn<int>("current"); // -1: none
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QStringList>("listed");

    const QStringList families{u"木兰科"_s, u"兰科"_s};
    const QStringList magnolias{u"白兰"_s, u"紫玉兰"_s};
    QTest::newRow("Return") << 1 << true << QKeySequence(Qt::Key_Return) << QStringList{u"兰"_s};
    QTest::newRow("keypad Enter") << 0 << true << QKeySequence(Qt::Key_Enter | Qt::KeypadModifier)
                                  << magnolias;
    QTest::newRow("Space") << 1 << true << QKeySequence(Qt::Key_Space) << QStringList{u"兰"_s};
    QTest::newRow("arrow, then Return")
        << -1 << false << QKeySequence(Qt::Key_Down, Qt::Key_Return) << magnolias;
    // Tab into the list makes its first item current, unselected: a click would select it.
    QTest::newRow("current, not selected") << 0 << false << QKeySequence(Qt::Key_Space) << magnolias;
    QTest::newRow("no current item") << -1 << false << QKeySequence(Qt::Key_Return) << families;
}

void TestLookupWindowKeys::resultKeys()
{
    QFETCH(int, current);
    QFETCH(bool, selected);
    QFETCH(QKeySequence, keys);
    QFETCH(QStringList, listed);

    m_form->showResults({u"木兰科"_s, u"兰科"_s}, LookupWindow::ListContent::Families);
    m_ui.list->setFocus(Qt::TabFocusReason);
    setCurrentRow(m_ui.list, current,
                  selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
    press(keys);
    QTRY_VERIFY(!m_form->lookups().isWalking());
    QCOMPARE(items(m_ui.list), listed);
    const bool opened = listed != QStringList{u"木兰科"_s, u"兰科"_s};
    QCOMPARE(m_form->listContent(),
             opened ? LookupWindow::ListContent::Plants : LookupWindow::ListContent::Families);
    QCOMPARE(focusedControl(*m_form), u"List"_s);
}

void TestLookupWindowKeys::switchKey_data()
{
    QTest::addColumn<QString>("focus"); // the control focused by Tab first
    QTest::addColumn<bool>("nameBefore");
    QTest::addColumn<bool>("familyBefore");
    QTest::addColumn<bool>("nameAfter");
    QTest::addColumn<bool>("familyAfter");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("on 查询, at start") << u"Command1"_s << true << true << false << false << u"Command1"_s;
    QTest::newRow("on 查询, both off") << u"Command1"_s << false << false << true << true << u"Command1"_s;
    QTest::newRow("in the list") << u"List"_s << true << false << false << true << u"List"_s;
    // Entering a box disables the other; the focus goes on into the box the key enabled,
    // which enters it as Tab would.
    QTest::newRow("in the name box") << u"Cobo"_s << true << true << false << true << u"cmboKE"_s;
    QTest::newRow("in the family box") << u"cmboKE"_s << true << true << true << false << u"Cobo"_s;
}

void TestLookupWindowKeys::switchKey()
{
    QFETCH(QString, focus);
    QFETCH(bool, nameBefore);
    QFETCH(bool, familyBefore);
    QFETCH(bool, nameAfter);
    QFETCH(bool, familyAfter);
    QFETCH(QString, focusAfter);

    m_ui.nameBox->setEnabled(nameBefore);
    m_ui.familyBox->setEnabled(familyBefore);
    m_form->findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
    const int listedNames = m_ui.nameBox->count();
    const int listedFamilies = m_ui.familyBox->count();
    const QString status = m_ui.statusLabel->text();

    press(LookupWindow::switchBoxesKey());
    QCOMPARE(m_ui.nameBox->isEnabled(), nameAfter);
    QCOMPARE(m_ui.familyBox->isEnabled(), familyAfter);
    QCOMPARE(focusedControl(*m_form), focusAfter);
    QCOMPARE(rowCount(m_ui.list), 0);
    if (focusAfter == u"cmboKE"_s) {
        QTRY_COMPARE(m_ui.familyBox->count(), 5); // four families and the summary item
        QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);
        return;
    }
    if (focusAfter == u"Cobo"_s) {
        QCOMPARE(m_ui.nameBox->count(), 2); // 花 and the clearing item
        QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);
        return;
    }
    // Only the boxes' state changed: neither box was entered.
    QCOMPARE(m_ui.nameBox->count(), listedNames);
    QCOMPARE(m_ui.familyBox->count(), listedFamilies);
    QCOMPARE(m_ui.statusLabel->text(), status);
}

void TestLookupWindowKeys::keyboardReachesAListedRow_data()
{
    QTest::addColumn<int>("searches");
    QTest::newRow("the first list") << 1;
    // The list had a current row before it was emptied and filled again.
    QTest::newRow("a list filled again") << 2;
}

void TestLookupWindowKeys::keyboardReachesAListedRow()
{
    // Tab into the list: its first row is current and selected, so that the copy key
    // copies it and the menu offers its copies.
    QFETCH(int, searches);
    m_ui.nameBox->setFocus(Qt::TabFocusReason);
    type(u"兰"_s);
    for (int i = 0; i < searches; ++i) {
        press(QKeySequence(Qt::Key_Return));
        QTRY_COMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}));
        if (i == 0 && searches > 1) {
            m_ui.list->setFocus(Qt::TabFocusReason);
            m_ui.nameBox->setFocus(Qt::MouseFocusReason);
            type(u"兰"_s);
        }
    }
    m_ui.searchButton->setFocus(Qt::TabFocusReason);
    press(QKeySequence(Qt::ShiftModifier | Qt::Key_Backtab));
    QCOMPARE(focusedControl(*m_form), u"List"_s);
    QCOMPARE(currentRow(m_ui.list), 0);
    QGuiApplication::clipboard()->clear();
    press(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"白兰"_s);

    press(QKeySequence(Qt::ShiftModifier | Qt::Key_F10));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) && menu->isVisible());
    const auto* copyName = menu->findChild<QAction*>(u"CopyName"_s);
    QVERIFY(copyName && copyName->isVisible() && copyName->isEnabled());
    menu->close();
}

void TestLookupWindowKeys::familyLookupByKeyboardAlone()
{
    // From 查询, where the focus starts, back to the family box: entering it by Tab
    // lists the families and disables the name box, as a click into it does.
    QCOMPARE(focusedControl(*m_form), u"Command1"_s);
    press(QKeySequence(Qt::ShiftModifier | Qt::Key_Backtab, Qt::ShiftModifier | Qt::Key_Backtab));
    QCOMPARE(focusedControl(*m_form), u"cmboKE"_s);
    QTRY_COMPARE(m_ui.familyBox->count(), 5); // four families and the summary item
    QVERIFY(!m_ui.nameBox->isEnabled());
    QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);

    // The arrows choose a family from the list; its plants are listed.
    press(QKeySequence(Qt::Key_Down));
    QCOMPARE(m_ui.familyBox->currentText(), u"木兰科"_s);
    QTRY_COMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"紫玉兰"_s}));

    // The switch key: the name box is the one searched now, and the focus goes into it:
    // entering it lists the history and disables the family box.
    press(LookupWindow::switchBoxesKey());
    QVERIFY(m_ui.nameBox->isEnabled());
    QVERIFY(!m_ui.familyBox->isEnabled());
    QCOMPARE(focusedControl(*m_form), u"Cobo"_s);
    QCOMPARE(m_ui.nameBox->count(), 2); // 花 and the clearing item
    QVERIFY(!m_ui.familyBox->isEnabled());
    type(u"菊"_s);
    press(QKeySequence(Qt::Key_Return));
    QTRY_COMPARE(m_ui.statusLabel->text(), u"找到1种植物 - 支持中国自由软件"_s);
    QCOMPARE(items(m_ui.list), QStringList{u"菊花"_s});
    QTRY_COMPARE(history().value(0), u"菊"_s);
}

QTEST_MAIN(TestLookupWindowKeys)
#include "tst_lookupwindowkeys.moc"
