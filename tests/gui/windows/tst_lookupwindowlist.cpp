// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The result list beyond its names: the mark of the plants with photos, copying names
// by key and by the list's menu, and exporting the listed plants, on a small catalogue
// built as the program's is.
#include "core/lookup/PlantExport.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/PhotoRunWindow.h"
#include "gui/windows/TestProgram.h"
#include "support/BuiltCatalogue.h"
#include "support/Files.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one checklist row: the five given values go into fixed slots of a 15-column row, the rest
// stay empty, and slot 7 takes the first word of the Latin name, so "Chrysanthemum morifolium"
// puts "Chrysanthemum" there and an empty Latin name leaves it empty.
QStringList plant(const QString& name, const QString& latin, const QString& family,
                  const QString& familyLatin, const QString& pinyin)
{
    return {QString(), name,        QString(), latin,
            family,    familyLatin, QString(), latin.section(u' ', 0, 0),
            pinyin,    QString(),   QString(), QString(),
            QString(), QString(),   QString()};
}

// Builds one eight-column photo row from name, family, image path and Latin name, with the same
// fixed values in the fifth and sixth columns of every row.
QStringList photo(const QString& name, const QString& family, const QString& path, const QString& latin)
{
    return {name, family, QString(), path, u"https://example.org/"_s, u"PD"_s, QString(), latin};
}

// Two plants named 野百合: only the one of 豆科 has a photo, and its photo page is the
// name's. 无名草 is known from a photo without a Latin name.
const QList<QStringList> checklist = {
    plant(u"菊花"_s, u"Chrysanthemum morifolium"_s, u"菊科"_s, u"Asteraceae"_s, u"jú huā"_s),
    plant(u"野菊"_s, u"Chrysanthemum indicum"_s, u"菊科"_s, u"Asteraceae"_s, u"yě jú"_s),
    plant(u"菊芋"_s, u"Helianthus tuberosus"_s, u"菊科"_s, u"Asteraceae"_s, u"jú yù"_s),
    plant(u"建兰"_s, u"Cymbidium ensifolium"_s, u"兰科"_s, u"Orchidaceae"_s, u"jiàn lán"_s),
    plant(u"野百合"_s, u"Lilium brownii"_s, u"百合科"_s, u"Liliaceae"_s, u"yě bǎi hé"_s),
    plant(u"野百合"_s, u"Crotalaria sessiliflora"_s, u"豆科"_s, u"Fabaceae"_s, u"yě bǎi hé"_s),
};

// Five photo rows: two for 菊花, one each for 菊芋 and the 豆科 野百合, and one for 无名草, which matches no
// checklist plant; initTestCase expects the build to warn about that single row.
const QList<QStringList> photos = {
    photo(u"菊花"_s, u"菊科"_s, u"a/1.jpg"_s, u"Chrysanthemum morifolium"_s),
    photo(u"菊花"_s, u"菊科"_s, u"a/2.jpg"_s, u"Chrysanthemum morifolium"_s),
    photo(u"菊芋"_s, u"菊科"_s, u"a/3.jpg"_s, u"Helianthus tuberosus"_s),
    photo(u"野百合"_s, u"豆科"_s, u"a/4.jpg"_s, u"Crotalaria sessiliflora"_s),
    photo(u"无名草"_s, u"菊科"_s, u"a/5.jpg"_s, QString()),
};

// Thin wrapper around the shared listedNames helper, so that the comparisons below read as
// items(list).
QStringList items(const QListView* list)
{
    return listedNames(list);
}

// The items with the mark; screen readers read what it means on the same items (a
// list item's accessible description is its description role).
QStringList marked(const QListView* list)
{
    QStringList out;
    for (int i = 0; i < rowCount(list); ++i) {
        const QModelIndex item = list->model()->index(i, 0);
        const QString text = item.data().toString();
        // An item is told when its accessible description equals the window's photo-mark meaning,
        // checked separately from whether it carries an icon.
        const bool told =
            item.data(Qt::AccessibleDescriptionRole).toString() == LookupWindow::photoMarkMeaning();
        // A non-null decoration icon is the mark. A mismatch is written into the returned name,
        // such as "菊花 (not told)" or "野菊 (told, not marked)", so a failing QCOMPARE shows which
        // half is missing.
        if (!item.data(Qt::DecorationRole).value<QIcon>().isNull())
            out << text + (told ? QString() : u" (not told)"_s);
        else if (told)
            out << text + u" (told, not marked)"_s;
    }
    return out;
}

// The list's menu, once it is up.
QMenu* openMenu()
{
    // Stays null if no popup appears before qWaitFor gives up, and the function then returns
    // nullptr.
    QMenu* menu = nullptr;
    // Polls with QTest's default timeout until some popup is active and visible, since the menu
    // may open only after the triggering event is processed.
    const bool up = QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    // A popup with another object name counts as no menu, so callers' QVERIFY(menu) also fails
    // when the wrong popup opened.
    return up && menu->objectName() == u"ListMenu"_s ? menu : nullptr;
}

// Texts of visible, non-separator actions in menu order; enabledOnly also drops disabled ones,
// giving the "shown" and "enabled" columns of menu_data.
QStringList shownActions(const QMenu* menu, bool enabledOnly)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator() && (action->isEnabled() || !enabledOnly))
            out << action->text();
    }
    return out;
}

} // namespace

// Tests the lookup window's result list. init gives each test a fresh copy of the catalogue built
// once in initTestCase, plus a new window, and cleanup tears both down.
class TestLookupWindowList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void findByPinyin();
    void marks_data();
    void marks();
    void marksFollowTheCatalogue();
    void markIsExplained();
    void copyKey_data();
    void copyKey();
    void menu_data();
    void menu();
    void menuCopies_data();
    void menuCopies();
    void exportList();
    void photosOnly();
    void windowAnswersDuringLongWork();

private:
    bool settled();
    void list(const QString& how);
    void searchName(const QString& keyword);
    void openMenuBy(const QString& opener, int row);

    // Holds the config directory, the built catalogue and the per-test copy for the whole run.
    QTemporaryDir m_dir;
    std::unique_ptr<TestProgram> m_program;
    // Created from m_program's context, so it is reset before m_program in cleanup.
    std::unique_ptr<LookupWindow> m_form;
    // Handles to the window's controls; they must be fetched again whenever m_form is replaced, as
    // photosOnly does.
    MainWindowControls m_ui;
};

void TestLookupWindowList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The settings the list's menu writes, in a file of this test's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
    QString error;
    // Registered before the build because the build itself emits the warning for the 无名草 photo
    // row; an unexpected warning would otherwise be reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^1 photo row\\(s\\) name no plant"_s));
    QVERIFY2(BuiltCatalogue::build(m_dir.filePath(u"built.dat"_s), checklist, photos, &error),
             qPrintable(error));
}

void TestLookupWindowList::init()
{
    // Each test works on a copy, so the rows written by marksFollowTheCatalogue and
    // windowAnswersDuringLongWork never reach another test.
    const QString path = m_dir.filePath(u"db.dat"_s);
    // QFile::copy does not overwrite an existing file, so the previous test's copy is removed
    // first.
    QFile::remove(path);
    QVERIFY(QFile::copy(m_dir.filePath(u"built.dat"_s), path));
    m_program = std::make_unique<TestProgram>(m_dir.path());
    QString error;
    QVERIFY2(m_program->catalogue.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // A known clipboard value lets copyKey's "nothing selected" row prove that Ctrl+C left the
    // clipboard alone.
    QGuiApplication::clipboard()->setText(u"earlier"_s);
}

void TestLookupWindowList::cleanup()
{
    // Closes a menu left open by a failed test, so the next test's openMenu cannot pick it up.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    m_form.reset();
    m_program.reset();
}

bool TestLookupWindowList::settled()
{
    // Waits up to 10 s for the window's lookups to stop walking; it returns false on timeout, so
    // callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return !m_form->lookups().isWalking(); }, 10000);
}

void TestLookupWindowList::searchName(const QString& keyword)
{
    // Focus is given with a mouse reason, as when a user clicks into the box.
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    commitText(m_ui.nameBox, keyword);
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QVERIFY(settled());
}

// Fills the list as a user does: a name search, a family chosen from the family box,
// a family search, or a family search and a click on the family found.
void TestLookupWindowList::list(const QString& how)
{
    // The keyword is everything after the first space: "click 豆" gives "豆", and "family 菊科" gives
    // "菊科".
    const QString keyword = how.section(u' ', 1);
    if (how.startsWith(u"search "_s)) {
        searchName(keyword);
    } else if (how.startsWith(u"family "_s)) {
        m_ui.familyBox->setFocus(Qt::MouseFocusReason);
        // The family box fills in after the window opens, so this waits for it before looking the
        // family up.
        QTRY_VERIFY(m_ui.familyBox->count() > 0);
        // findText returns -1 for a family that is not in the box; that index is passed on
        // unchanged.
        m_form->onFamilyChosen(m_ui.familyBox->findText(keyword));
    } else {
        // Both "families" and "click" type the keyword into the family box and search, which lists
        // families rather than plants.
        m_ui.familyBox->setFocus(Qt::MouseFocusReason);
        commitText(m_ui.familyBox, keyword);
        QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
        QVERIFY(settled());
        // For "click", the first listed family is clicked at its row's centre, which lists that
        // family's plants and starts another lookup.
        if (how.startsWith(u"click "_s))
            QTest::mouseClick(m_ui.list->viewport(), Qt::LeftButton, {},
                              m_ui.list->visualRect(m_ui.list->model()->index(0, 0)).center());
    }
    // Covers the family-box and click paths, whose lookups start after the earlier waits.
    QVERIFY(settled());
}

void TestLookupWindowList::findByPinyin()
{
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    // Toneless pinyin typed key by key into the line edit must find 菊花, whose stored pinyin is "jú
    // huā".
    QTest::keyClicks(m_ui.nameBox->lineEdit(), u"juhua"_s);
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), QStringList{u"菊花"_s});
    QCOMPARE(marked(m_ui.list), QStringList{u"菊花"_s});
    QCOMPARE(m_form->listContent(), LookupWindow::ListContent::Plants);
}

void TestLookupWindowList::marks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("marked");

    // 野菊 is listed but has no photo row, so it is the only unmarked name.
    QTest::newRow("name search") << u"search 菊"_s << QStringList{u"菊花"_s, u"菊芋"_s, u"野菊"_s}
                                 << QStringList{u"菊花"_s, u"菊芋"_s};
    // Choosing the family lists 无名草 too, a plant known only from its photo row, and marks it.
    QTest::newRow("family box") << u"family 菊科"_s
                                << QStringList{u"菊花"_s, u"菊芋"_s, u"无名草"_s, u"野菊"_s}
                                << QStringList{u"菊花"_s, u"菊芋"_s, u"无名草"_s};
    // The name's photo page shows the photo of the other plant of that name.
    QTest::newRow("a name of two plants")
        << u"family 百合科"_s << QStringList{u"野百合"_s} << QStringList{u"野百合"_s};
    // A family search lists families, and none of them carries the mark.
    QTest::newRow("families are not marked") << u"families 菊"_s << QStringList{u"菊科"_s} << QStringList{};
    // "豆" finds 豆科; clicking it lists its one plant, which has a photo of its own.
    QTest::newRow("a listed family's plants")
        << u"click 豆"_s << QStringList{u"野百合"_s} << QStringList{u"野百合"_s};
}

void TestLookupWindowList::marks()
{
    QFETCH(QString, how);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, marked);
    list(how);
    QCOMPARE(items(m_ui.list), listed);
    // Qualified with :: because the fetched local named marked hides the helper of the same name.
    QCOMPARE(::marked(m_ui.list), marked);
}

void TestLookupWindowList::marksFollowTheCatalogue()
{
    searchName(u"菊"_s);
    QCOMPARE(marked(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s}));

    // Another program adds a photo of 野菊 and takes away 菊芋's: the next lookup shows it.
    {
        // A second connection to the same file plays the other program, while the window keeps its
        // own connection open.
        Database other;
        QString error;
        QVERIFY2(other.open(m_program->catalogue.path(), Database::OpenMode::ReadWrite, &error),
                 qPrintable(error));
        // Gives 野菊 a photo path; the expectations below show the next search marking it.
        QVERIFY2(
            other.execute({u"update list set URL = ? where 中文名 = ?"_s, {u"b/1.jpg"_s, u"野菊"_s}}, &error),
            qPrintable(error));
        // Removes 菊芋's rows and adds one whose URL field is 暂无照片; the expectations show that such
        // a row does not mark the plant.
        QVERIFY2(other.execute({u"delete from list where 中文名 = ?"_s, {u"菊芋"_s}}, &error),
                 qPrintable(error));
        QVERIFY2(other.execute({u"insert into list values (?, ?, ?, ?)"_s,
                                {u"菊芋"_s, u"菊科"_s, u"暂无照片"_s, u""_s}},
                               &error),
                 qPrintable(error));
    }
    QCOMPARE(marked(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s})); // until then the list stays
    // Only a new lookup reads the changed rows.
    searchName(u"菊"_s);
    QCOMPARE(items(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s, u"野菊"_s}));
    // The names listed are unchanged because they come from the checklist; only the marks moved.
    QCOMPARE(marked(m_ui.list), (QStringList{u"菊花"_s, u"野菊"_s}));
}

void TestLookupWindowList::markIsExplained()
{
    // The tool tip shows the mark itself: a picture of the list's mark size.
    const QRegularExpressionMatch image =
        QRegularExpression(u"<img src=\"data:image/png;base64,([^\"]+)\" width=\"(\\d+)\""_s)
            .match(m_ui.list->toolTip());
    // The tool tip must embed a base64 PNG in an img tag; group 1 is the image data and group 2
    // its width.
    QVERIFY2(image.hasMatch(), qPrintable(m_ui.list->toolTip()));
    QVERIFY(m_ui.list->toolTip().contains(u"标记的植物有照片"_s));
    // The pictured mark has the width of the list's icons, so it looks like the mark in the list.
    QCOMPARE(image.captured(2).toInt(), m_ui.list->iconSize().width());
    // Decodes the embedded data to check that it really is a readable PNG.
    const QImage picture = QImage::fromData(QByteArray::fromBase64(image.captured(1).toLatin1()), "PNG");
    QVERIFY(!picture.isNull());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_ui.list);
    QVERIFY(accessible);
    // Screen readers get the same explanation at the start of the list's accessible description.
    QVERIFY(accessible->text(QAccessible::Description).startsWith(LookupWindow::photoMarkHint()));
}

void TestLookupWindowList::copyKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("copied");
    // Row 1 of the name search for 菊 is 菊芋.
    QTest::newRow("plant") << u"search 菊"_s << 1 << u"菊芋"_s;
    QTest::newRow("family") << u"families 菊"_s << 0 << u"菊科"_s;
    // Row -1 means no item is selected, and the clipboard must keep the value set in init.
    QTest::newRow("nothing selected") << u"search 菊"_s << -1 << u"earlier"_s;
}

void TestLookupWindowList::copyKey()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(QString, copied);
    list(how);
    m_ui.list->setFocus(Qt::TabFocusReason);
    // Selects the given row and makes it current, as a click would.
    if (row >= 0)
        setCurrentRow(m_ui.list, row);
    else
        setCurrentRow(m_ui.list, 0, QItemSelectionModel::Clear); // current, not selected
    // Ctrl+C on the list copies the selected item's text, either a plant name or a family name.
    QTest::keyClick(m_ui.list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

// Opens the list's menu at item `row` (-1: below the items) as a user does.
void TestLookupWindowList::openMenuBy(const QString& opener, int row)
{
    m_ui.list->setFocus(Qt::TabFocusReason);
    if (opener == u"right click"_s) {
        // Row -1 aims 5 px above the viewport's bottom-left corner, below the few items of these
        // small lists.
        const QPoint at = row >= 0 ? m_ui.list->visualRect(m_ui.list->model()->index(row, 0)).center()
                                   : QPoint(5, m_ui.list->viewport()->height() - 5);
        // The click goes to the window handle at the point mapped into the form, so it travels the
        // normal mouse path to the list instead of being sent straight to it.
        QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {},
                          m_ui.list->viewport()->mapTo(m_form.get(), at));
        // A right click sets no row beforehand; menu() checks afterwards which row is current.
        return;
    }
    // Keyboard openers act on the current item, so the row is made current first.
    if (row >= 0)
        setCurrentRow(m_ui.list, row);
    if (opener == u"Shift+F10"_s) {
        QTest::keyClick(m_ui.list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        // What the window sends the focused control on the menu key.
        const QPoint at = m_ui.list->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        // A Keyboard-reason event at the centre of the cursor rectangle, with the matching global
        // point.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, m_ui.list->mapToGlobal(at));
        QApplication::sendEvent(m_ui.list, &key);
    }
}

void TestLookupWindowList::menu_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("enabled");

    // The photo runs are for a list of plants: a list of families shows them disabled.
    const QStringList runs{PhotoRunWindow::fetchEntryText(), PhotoRunWindow::downloadEntryText()};
    // The full plant menu, in its order, followed by the two photo-run entries.
    const QStringList plantMenu = QStringList{u"复制中文名"_s, u"复制学名"_s, u"复制中文名和学名"_s,
                                              u"导出…"_s, u"只列出有照片的植物"_s} +
                                  runs;
    const QStringList familyMenu = QStringList{u"复制科名"_s} + runs;
    // All three ways of opening the menu on the first plant must show the same menu with every
    // entry enabled.
    for (const QString& opener : {u"right click"_s, u"menu key"_s, u"Shift+F10"_s})
        QTest::addRow("plant, %s", qPrintable(opener))
            << u"search 菊"_s << opener << 0 << plantMenu << plantMenu;
    // Row 2 of the 菊科 listing is 无名草, which has no Latin name, so both entries that copy the Latin
    // name are disabled.
    QTest::newRow("plant without a Latin name")
        << u"family 菊科"_s << u"right click"_s << 2 << plantMenu
        << QStringList{u"复制中文名"_s, u"导出…"_s, u"只列出有照片的植物"_s} + runs;
    // With no item under the pointer, every copy entry is disabled while export, the filter and
    // the runs stay usable.
    QTest::newRow("below the plants") << u"search 菊"_s << u"right click"_s << -1 << plantMenu
                                      << QStringList{u"导出…"_s, u"只列出有照片的植物"_s} + runs;
    // A family list offers only the family-name copy; the runs are shown but disabled.
    QTest::newRow("family") << u"families 菊"_s << u"right click"_s << 0 << familyMenu
                            << QStringList{u"复制科名"_s};
    QTest::newRow("family, menu key")
        << u"families 菊"_s << u"menu key"_s << 0 << familyMenu << QStringList{u"复制科名"_s};
}

void TestLookupWindowList::menu()
{
    QFETCH(QString, how);
    QFETCH(QString, opener);
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, enabled);
    list(how);
    // Kept to prove below that opening the menu did not change the list.
    const QStringList listed = items(m_ui.list);
    openMenuBy(opener, row);
    QMenu* menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(shownActions(menu, false), shown);
    QCOMPARE(shownActions(menu, true), enabled);
    // Opening it opened nothing else, and the list is as it was.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Exactly one visible top-level widget besides the menu, the lookup window itself, so opening
    // the menu opened no other window such as a photo run.
    QCOMPARE(
        std::count_if(windows.cbegin(), windows.cend(),
                      [](const QWidget* w) { return w->isVisible() && w->objectName() != u"ListMenu"_s; }),
        1);
    QCOMPARE(items(m_ui.list), listed);
    // For row -1 there is no row to check; otherwise the right click or the keyboard opener leaves
    // that row current.
    if (row >= 0)
        QCOMPARE(currentRow(m_ui.list), row);
}

void TestLookupWindowList::menuCopies_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("copied");
    QTest::newRow("name") << u"search 菊"_s << u"CopyName"_s << u"菊花"_s;
    QTest::newRow("Latin name") << u"search 菊"_s << u"CopyLatinName"_s << u"Chrysanthemum morifolium"_s;
    QTest::newRow("both") << u"search 菊"_s << u"CopyNameAndLatinName"_s
                          << u"菊花 Chrysanthemum morifolium"_s;
    QTest::newRow("family") << u"families 菊"_s << u"CopyFamilyName"_s << u"菊科"_s;
}

void TestLookupWindowList::menuCopies()
{
    QFETCH(QString, how);
    QFETCH(QString, action);
    QFETCH(QString, copied);
    list(how);
    openMenuBy(u"right click"_s, 0);
    QMenu* menu = openMenu();
    QVERIFY(menu);
    // Actions are found by object name, so the test does not depend on their texts.
    auto* chosen = menu->findChild<QAction*>(action);
    QVERIFY(chosen);
    QVERIFY(chosen->isVisible() && chosen->isEnabled());
    // Another item selected while the menu is up changes nothing: the copy is of the
    // item the menu was opened on.
    setCurrentRow(m_ui.list, rowCount(m_ui.list) - 1);
    chosen->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestLookupWindowList::exportList()
{
    QTemporaryDir folder;
    QStringList suggested;
    QString answer;
    // Replaces the save dialog: every suggested path is recorded, and the returned answer is the
    // chosen path, with an empty answer acting as a cancel.
    m_form->setSavePathChooser([&](QWidget* parent, const QString& path) {
        // QCOMPARE returns from the function it is in, so it sits in a void lambda inside the
        // chooser, which has to return a QString.
        [&] { QCOMPARE(parent, m_form.get()); }();
        suggested << path;
        return answer;
    });
    // A failing QVERIFY here leaves only this lambda; the test is still marked failed.
    const auto exportByMenu = [&] {
        openMenuBy(u"right click"_s, 0);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        auto* action = menu->findChild<QAction*>(u"ExportList"_s);
        QVERIFY(action);
        action->trigger();
        // Triggering an action directly does not close the menu, so it is closed by hand.
        menu->close();
    };
    auto* statusLabel = m_form->findChild<QLabel*>(u"lblSta"_s);

    // Cancelled: nothing written, nothing said.
    searchName(u"菊"_s);
    const QString status = statusLabel->text();
    exportByMenu();
    // With no earlier export, the suggestion is 植物列表.csv in the home directory.
    QCOMPARE(suggested, QStringList{QDir::home().filePath(u"植物列表.csv"_s)});
    // A cancelled export leaves the status line as the search left it.
    QCOMPARE(statusLabel->text(), status);

    // The listed plants in their order, and the note beside them.
    answer = folder.filePath(u"菊.csv"_s);
    exportByMenu();
    // A byte prefix, then a header and one CRLF-ended row per listed plant in list order, with the
    // photo count last: 2, 1 and 0 as in the photo rows.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "中文名,学名,科名,科拉丁名,照片数\r\n"
                                "菊花,Chrysanthemum morifolium,菊科,Asteraceae,2\r\n"
                                "菊芋,Helianthus tuberosus,菊科,Asteraceae,1\r\n"
                                "野菊,Chrysanthemum indicum,菊科,Asteraceae,0\r\n";
    // QTRY because the export finishes after the action returns.
    QTRY_COMPARE(statusLabel->text(), LookupWindow::exportedText(3, answer));
    QCOMPARE(readAll(answer), expected);
    // A note file named after the export, with 来源 before .txt, is written next to it, listing the
    // photo source.
    QCOMPARE(readAll(folder.filePath(u"菊.来源.txt"_s)),
             PlantExport::sourceNote(u"菊.csv"_s, {u"Wikimedia Commons"_s}));

    // The next export suggests the folder of the last one.
    list(u"family 菊科"_s);
    answer = folder.filePath(u"菊科.csv"_s);
    exportByMenu();
    // The second suggestion keeps the default file name but uses the folder of the previous
    // export.
    QCOMPARE(suggested.last(), folder.filePath(u"植物列表.csv"_s));
    QTRY_COMPARE(statusLabel->text(), LookupWindow::exportedText(4, answer));
    // 无名草 has empty Latin and family-Latin fields and one photo.
    QVERIFY(readAll(answer).endsWith("无名草,,菊科,,1\r\n野菊,Chrysanthemum indicum,菊科,Asteraceae,0\r\n"));

    // A folder that is gone: the status line says so and names the file.
    answer = folder.filePath(u"gone/菊.csv"_s);
    exportByMenu();
    // The status text starts with the failure text and names the file in native separators, so a
    // user can see which path failed.
    QTRY_VERIFY2(statusLabel->text().startsWith(LookupWindow::exportFailedText(QString())),
                 qPrintable(statusLabel->text()));
    QVERIFY(statusLabel->text().contains(QDir::toNativeSeparators(answer)));
}

void TestLookupWindowList::windowAnswersDuringLongWork()
{
    // A long search and an export of what it found run off the window's thread: each
    // call returns before its work is done, and a timer of the window's thread fires
    // while it runs.
    QVERIFY(m_program->catalogue.execute({u"begin"_s, {}}));
    for (int i = 0; i < 30000; ++i)
        QVERIFY(m_program->catalogue.execute(
            {u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(m_program->catalogue.execute({u"commit"_s, {}}));
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, this, [&] { ++ticks; });
    // A zero-interval timer fires on every pass of the event loop, so ticks counts passes made
    // while work runs.
    ticking.start(0);

    m_ui.nameBox->setEditText(u"植物*"_s);
    m_form->search();
    // Still walking right after search() returns shows that the lookup runs asynchronously.
    QVERIFY(m_form->lookups().isWalking());
    // Reset so that only ticks during the wait are counted.
    ticks = 0;
    QVERIFY(settled());
    QVERIFY(ticks > 0);
    QCOMPARE(rowCount(m_ui.list), 30000);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"植物.csv"_s);
    m_form->setSavePathChooser([&](QWidget*, const QString&) { return path; });
    auto* statusLabel = m_form->findChild<QLabel*>(u"lblSta"_s);
    const QString searched = statusLabel->text();
    openMenuBy(u"right click"_s, 0);
    QMenu* menu = openMenu();
    QVERIFY(menu);
    menu->findChild<QAction*>(u"ExportList"_s)->trigger();
    menu->close();
    // Unchanged right after the trigger, so the export did not finish synchronously.
    QCOMPARE(statusLabel->text(), searched);
    ticks = 0;
    // Writing 30000 rows gets up to 30 s.
    QTRY_COMPARE_WITH_TIMEOUT(statusLabel->text(), LookupWindow::exportedText(30000, path), 30000);
    QVERIFY(ticks > 0);
}

void TestLookupWindowList::photosOnly()
{
    // Removes the settings file that the filter toggle writes, so the setting cannot carry into
    // later tests.
    const auto cleanup = qScopeGuard([this] { QFile::remove(m_program->settings.fileName()); });
    // Opens the menu on a row (-1: below the items), flips the checkable PhotosOnly entry and
    // waits for the lookup it reruns.
    const auto toggle = [this](int row) {
        openMenuBy(u"right click"_s, row);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        auto* entry = menu->findChild<QAction*>(u"PhotosOnly"_s);
        QVERIFY(entry && entry->isVisible() && entry->isEnabled() && entry->isCheckable());
        entry->trigger();
        menu->close();
        QVERIFY(settled());
    };
    // Yields an empty string when the list has no accessible interface, so the contains checks
    // simply fail.
    const auto description = [this] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_ui.list);
        return accessible ? accessible->text(QAccessible::Description) : QString();
    };
    const QString filterOn = u"只列出有照片的植物：已打开"_s;
    QVERIFY(!m_program->settings.photosOnly());
    searchName(u"菊"_s);
    QCOMPARE(items(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s, u"野菊"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QVERIFY(!description().contains(filterOn));

    // On: the search's plants with photos, counted as such.
    toggle(0);
    QCOMPARE(items(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到2种有照片的植物 - 支持中国自由软件"_s);
    QVERIFY2(description().contains(filterOn), qPrintable(description()));
    // A fresh Settings read from the file shows the choice was written to disk, not only held in
    // memory.
    QVERIFY(Settings(m_program->settings.fileName()).photosOnly());

    // Kept: the next window starts with it. A search that finds no plant with photos
    // still has the menu that turns it off.
    m_form.reset();
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QVERIFY(description().contains(filterOn));
    // 野菊 has no photo, so the filtered search lists nothing.
    searchName(u"野菊"_s);
    QCOMPARE(items(m_ui.list), QStringList{});
    QCOMPARE(m_ui.statusLabel->text(), u"找到0种有照片的植物 - 支持中国自由软件"_s);
    // With an empty list the menu is opened below the items, and the toggle must still be offered
    // there.
    toggle(-1);
    QCOMPARE(items(m_ui.list), QStringList{u"野菊"_s});
    QCOMPARE(m_ui.statusLabel->text(), u"找到1种植物 - 支持中国自由软件"_s);
    QVERIFY(!description().contains(filterOn));
    QVERIFY(!Settings(m_program->settings.fileName()).photosOnly());

    // A family's plants are filtered too.
    list(u"family 菊科"_s);
    QCOMPARE(items(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s, u"无名草"_s, u"野菊"_s}));
    toggle(0);
    QCOMPARE(items(m_ui.list), (QStringList{u"菊花"_s, u"菊芋"_s, u"无名草"_s}));
    // With the filter on, every item listed carries the mark.
    QCOMPARE(marked(m_ui.list), items(m_ui.list));
    QVERIFY(Settings(m_program->settings.fileName()).photosOnly());
}

// Creates the application object and runs the test slots in declaration order.
QTEST_MAIN(TestLookupWindowList)
#include "tst_lookupwindowlist.moc"
