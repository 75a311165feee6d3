// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main window's lookups as a user drives them: entering the boxes, choosing
// from their lists, searching, and the history they leave.
#include "core/catalogue/Database.h"
#include "core/lookup/SearchHistory.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/TestProgram.h"
#include "support/TestCatalogue.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<ListRow> fixtureRows = {
    {u"白兰"_s, u"木兰科"_s, u"花"_s, u"a/1.jpg"_s}, {u"兰"_s, u"兰科"_s, u"花"_s, u"a/2.jpg"_s},
    {u"野百合"_s, u"百合科"_s, u""_s, u"a/3.jpg"_s}, {u"野百合"_s, u"豆科"_s, u""_s, u"a/4.jpg"_s},
    {u"菊花"_s, u"菊科"_s, u"花"_s, u"a/5.jpg"_s},   {u"紫玉兰"_s, u"木兰科"_s, u""_s, u"a/6.jpg"_s},
};

QStringList items(const QListView* list)
{
    return listedNames(list);
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestLookupWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void enteringTheFamilyBox();
    void whatCountsAsEnteringABox();
    void choosingFamiliesWithTheArrowKeys();
    void enteringTheNameBox();
    void nameBoxSelectsTheMode();
    void clearingTheHistory();
    void search_data();
    void search();
    void emptyBoxAsksForAKeyword();
    void familySearchRecordsTheNameBox();
    void newerSearchSupersedesARunningOne();
    void newerSearchSupersedesOneFillingItsList();
    void searchRecordsItsOwnKeyword_data();
    void searchRecordsItsOwnKeyword();
    void searchesDuringABusyFileAreAllKept();
    void lookupsWaitForTheUpgrade();
    void otherEventsAreNoEntering();

private:
    void type(QComboBox* box, const QString& text);
    // Waits for the lookup under way to list all it found.
    bool settled();
    QStringList history();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<LookupWindow> m_form;
    MainWindowControls m_ui;
};

void TestLookupWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TestProgram>(m_dir->path());
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, &m_program->catalogue, &error),
             qPrintable(error));
    QVERIFY(m_program->catalogue.execute({u"insert into 搜索历史 values ('花', '2008-03-28 12:00:37'), "
                                          "('*花', '2008-03-28 12:03:37'), ('花*', '2008-03-28 12:03:50')"_s,
                                          {}}));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestLookupWindow::cleanup()
{
    m_form.reset();
    m_program.reset();
    m_dir.reset();
}

void TestLookupWindow::type(QComboBox* box, const QString& text)
{
    box->lineEdit()->selectAll();
    commitText(box, text);
}

bool TestLookupWindow::settled()
{
    return QTest::qWaitFor([&] { return !m_form->lookups().isWalking(); }, 10000);
}

QStringList TestLookupWindow::history()
{
    QStringList out;
    SearchHistory::keywords(m_program->catalogue, &out);
    return out;
}

void TestLookupWindow::enteringTheFamilyBox()
{
    m_ui.nameBox->setEditText(u"*花"_s);
    QVERIFY(m_ui.exact->isChecked());
    for (int pass = 0; pass < 2; ++pass) {
        m_ui.searchButton->setFocus();
        m_ui.familyBox->setFocus(Qt::MouseFocusReason);
        QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);
        QCOMPARE(m_ui.nameBox->currentText(), u"中文名"_s);
        QVERIFY(!m_ui.nameBox->isEnabled());
        QVERIFY(m_ui.fuzzy->isChecked());
        // 兰科 is listed although 木兰科 came before it; the summary item is last.
        QTRY_COMPARE(items(m_ui.familyBox), (QStringList{u"木兰科"_s, u"兰科"_s, u"百合科"_s, u"豆科"_s,
                                                         u"菊科"_s, u"==共有5科=="_s}));
        QCOMPARE(m_ui.familyBox->currentText(), QString());
        m_ui.nameBox->setEnabled(true);
    }
}

void TestLookupWindow::whatCountsAsEnteringABox()
{
    auto focus = [&](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(m_ui.familyBox, &event);
    };
    // Clicked while the window was inactive: the focus comes as the window activates.
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QTRY_COMPARE(m_ui.familyBox->count(), 6);
    m_ui.familyBox->setEditText(u"菊科"_s);
    // Its own list opening and closing, and leaving the window and coming back, are no entering.
    focus(QEvent::FocusOut, Qt::PopupFocusReason);
    focus(QEvent::FocusIn, Qt::PopupFocusReason);
    focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCOMPARE(m_ui.familyBox->currentText(), u"菊科"_s);
    focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCOMPARE(m_ui.familyBox->currentText(), QString());
}

void TestLookupWindow::choosingFamiliesWithTheArrowKeys()
{
    LookupWindow& form = *m_form;
    m_ui.familyBox->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(m_ui.familyBox->count(), 6);
    QTest::keyClick(m_ui.familyBox, Qt::Key_Down);
    QCOMPARE(m_ui.familyBox->currentText(), u"木兰科"_s);
    QTRY_COMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"紫玉兰"_s}));
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Plants);
    QTest::keyClick(m_ui.familyBox, Qt::Key_Down);
    QTRY_COMPARE(items(m_ui.list), QStringList{u"兰"_s});
    QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);

    form.showResults(items(m_ui.list), LookupWindow::ListContent::Families);
    for (int i = m_ui.familyBox->currentIndex(); i < m_ui.familyBox->count() - 1; ++i)
        QTest::keyClick(m_ui.familyBox, Qt::Key_Down); // on to the summary item, which names no family
    QCOMPARE(m_ui.familyBox->currentText(), u"==共有5科=="_s);
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), QStringList{});
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Plants);
}

void TestLookupWindow::enteringTheNameBox()
{
    m_ui.familyBox->setEditText(u"菊科"_s);
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    QCOMPARE(m_ui.statusLabel->text(), u"Verdalis"_s);
    QVERIFY(!m_ui.familyBox->isEnabled());
    QCOMPARE(m_ui.familyBox->currentText(), u"科名"_s);
    QCOMPARE(items(m_ui.nameBox), (QStringList{u"花*"_s, u"*花"_s, u"花"_s, u"...清空列表"_s}));
    QCOMPARE(m_ui.nameBox->currentText(), QString());
    QVERIFY(m_ui.fuzzy->isChecked());
}

void TestLookupWindow::nameBoxSelectsTheMode()
{
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(m_ui.nameBox->lineEdit(), u"ab*"_s);
    QVERIFY(m_ui.exact->isChecked());
    QTest::keyClick(m_ui.nameBox->lineEdit(), Qt::Key_Backspace);
    QVERIFY(m_ui.fuzzy->isChecked());

    m_ui.nameBox->setEditText(QString());
    QTest::keyClick(m_ui.nameBox, Qt::Key_Down); // 花*
    QCOMPARE(m_ui.nameBox->currentText(), u"花*"_s);
    QVERIFY(m_ui.exact->isChecked());
    QTest::keyClick(m_ui.nameBox, Qt::Key_Down); // *花
    QTest::keyClick(m_ui.nameBox, Qt::Key_Down); // 花
    QCOMPARE(m_ui.nameBox->currentText(), u"花"_s);
    QVERIFY(m_ui.fuzzy->isChecked());
}

void TestLookupWindow::clearingTheHistory()
{
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(m_ui.nameBox, Qt::Key_Down); // moving onto the last item is choosing it
    QCOMPARE(m_ui.nameBox->count(), 0);
    QCOMPARE(m_ui.nameBox->currentText(), QString());
    QTRY_COMPARE(history(), QStringList{});

    m_ui.searchButton->setFocus();
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    QCOMPARE(items(m_ui.nameBox), QStringList{u"...清空列表"_s});
}

void TestLookupWindow::search_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("status");
    QTest::newRow("right after start") << QString() << QStringList{} << u"找到0种植物 - 支持中国自由软件"_s;
    QTest::newRow("fuzzy") << u"兰"_s << QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}
                           << u"找到3种植物 - 支持中国自由软件"_s;
    QTest::newRow("exact, star at the end")
        << u"野*"_s << QStringList{u"野百合"_s} << u"找到1种植物 - 支持中国自由软件"_s;
    QTest::newRow("exact, no star: whole name")
        << u"兰["_s << QStringList{} << u"找到0种植物 - 支持中国自由软件"_s;
    QTest::newRow("quote") << u"兰'"_s << QStringList{} << u"找到0种植物 - 支持中国自由软件"_s;
}

void TestLookupWindow::search()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, listed);
    QFETCH(QString, status);
    LookupWindow& form = *m_form;
    form.showResults({u"earlier"_s}, LookupWindow::ListContent::Families);
    if (!keyword.isNull()) {
        m_ui.nameBox->setFocus(Qt::MouseFocusReason);
        type(m_ui.nameBox, keyword);
        if (keyword == u"兰["_s)
            m_ui.exact->setChecked(true); // an unclosed bracket: the engine rejects the pattern
    }
    const QStringList before = history();
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), listed);
    QCOMPARE(m_ui.statusLabel->text(), status);
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Plants);
    QVERIFY(m_ui.nameBox->isEnabled() && m_ui.familyBox->isEnabled());
    const QString recorded = keyword.isNull() ? u"中文名"_s : keyword;
    QTRY_COMPARE(history(), QStringList{recorded} + before);
}

void TestLookupWindow::emptyBoxAsksForAKeyword()
{
    m_form->showResults({u"earlier"_s}, LookupWindow::ListContent::Plants);
    m_ui.familyBox->setFocus(Qt::MouseFocusReason); // empties the family box, disables the name box
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QCOMPARE(m_ui.statusLabel->text(), u"请填写关键字"_s);
    QVERIFY(m_ui.nameBox->isEnabled());
    QCOMPARE(items(m_ui.list), QStringList{u"earlier"_s});
    QCOMPARE(history().size(), 3);
}

void TestLookupWindow::familySearchRecordsTheNameBox()
{
    LookupWindow& form = *m_form;
    m_ui.familyBox->setFocus(Qt::MouseFocusReason);
    type(m_ui.familyBox, u"兰"_s);
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), (QStringList{u"木兰科"_s, u"兰科"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QCOMPARE(form.listContent(), LookupWindow::ListContent::Families);
    QTRY_COMPARE(history().value(0), u"中文名"_s);
}

void TestLookupWindow::newerSearchSupersedesARunningOne()
{
    // A second search started before the first has listed anything (as a click would
    // be, while the first walks) decides the list, the status and the history alone.
    LookupWindow& form = *m_form;
    m_ui.nameBox->setEditText(u"*"_s);
    form.search();
    m_ui.nameBox->setEditText(u"兰"_s);
    form.search();
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QTRY_COMPARE(history(), (QStringList{u"兰"_s, u"花*"_s, u"*花"_s, u"花"_s}));
}

void TestLookupWindow::newerSearchSupersedesOneFillingItsList()
{
    // Long result lists arrive a part at a time: a search started once the first part
    // is listed takes over as well.
    LookupWindow& form = *m_form;
    QVERIFY(m_program->catalogue.execute({u"begin"_s, {}}));
    for (int i = 0; i < 6000; ++i)
        QVERIFY(m_program->catalogue.execute(
            {u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(m_program->catalogue.execute({u"commit"_s, {}}));

    int parts = 0;
    connect(&form.lookups(), &Lookups::listed, this, [&] {
        if (++parts != 1)
            return;
        QVERIFY(rowCount(m_ui.list) > 0);
        m_ui.nameBox->setEditText(u"植物1*"_s);
        form.search();
    });
    m_ui.nameBox->setEditText(u"植物*"_s);
    form.search();
    QVERIFY(settled());
    QVERIFY(parts > 1);
    QCOMPARE(rowCount(m_ui.list), 1111); // 植物1, 植物10-19, 植物100-199, 植物1000-1999
    QCOMPARE(m_ui.statusLabel->text(), u"找到1111种植物 - 支持中国自由软件"_s);
    QTRY_COMPARE(history().mid(0, 2), (QStringList{u"植物1*"_s, u"花*"_s}));
}

void TestLookupWindow::searchRecordsItsOwnKeyword_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QStringList>("recorded");
    QTest::newRow("name box entered") << false << QStringList{u"兰"_s, u"花*"_s, u"*花"_s, u"花"_s};
    QTest::newRow("history cleared") << true << QStringList{u"兰"_s};
}

void TestLookupWindow::searchRecordsItsOwnKeyword()
{
    // Both empty the name box while the search walks; the search still records the
    // keyword it was started with, and that alone.
    QFETCH(bool, clear);
    QFETCH(QStringList, recorded);
    LookupWindow& form = *m_form;
    m_ui.nameBox->setEditText(u"兰"_s);
    form.search();
    QVERIFY(form.lookups().isWalking());
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    if (clear)
        form.onHistoryChosen(m_ui.nameBox->count() - 1);
    QVERIFY(settled());
    QCOMPARE(m_ui.nameBox->currentText(), QString());
    QCOMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QTRY_COMPARE(history(), recorded);
}

void TestLookupWindow::searchesDuringABusyFileAreAllKept()
{
    // Another connection holds the write lock (an import writing): every search still
    // lists what it found and frees the boxes at once, and its keyword waits to be
    // written, in order, until the file is free.
    Database importing;
    QVERIFY(importing.open(m_program->catalogue.path(), Database::OpenMode::ReadWrite));
    QVERIFY(importing.execute({u"BEGIN IMMEDIATE"_s, {}}));
    const QStringList keywords{u"兰"_s, u"菊"_s, u"花"_s, u"野*"_s, u"兰"_s};
    for (const QString& keyword : keywords) {
        m_ui.nameBox->setFocus(Qt::MouseFocusReason);
        type(m_ui.nameBox, keyword);
        QTest::keyClick(m_ui.nameBox, Qt::Key_Return);
        QVERIFY(settled());
        QCOMPARE(m_ui.statusLabel->text().endsWith(u" - 支持中国自由软件"_s), true);
        QVERIFY(m_ui.nameBox->isEnabled() && m_ui.familyBox->isEnabled());
    }
    // The name box lists them already, newest first.
    m_ui.searchButton->setFocus();
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    const QStringList listed{u"兰"_s, u"野*"_s, u"花"_s, u"菊"_s, u"花*"_s, u"*花"_s, u"...清空列表"_s};
    QCOMPARE(items(m_ui.nameBox), listed);
    QCOMPARE(history(), (QStringList{u"花*"_s, u"*花"_s, u"花"_s}));
    // Held well past a write's wait for the lock: the keywords wait all the same.
    QTest::qWait(1000);
    QVERIFY(!m_form->lookups().historyWritten());
    QVERIFY(importing.execute({u"COMMIT"_s, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->lookups().historyWritten(), 20000);
    QCOMPARE(history(), listed.mid(0, listed.size() - 1));
}

void TestLookupWindow::lookupsWaitForTheUpgrade()
{
    // The start-up upgrade runs off the window's thread: the window answers meanwhile,
    // a search waits for it (and says so), then finds what it brought in.
    QSemaphore upgrading;
    const auto freed = qScopeGuard([&] { upgrading.release(); }); // also when a check fails
    m_form->upgradeFirst([&](Database& catalogue, QString* error) {
        upgrading.acquire();
        return catalogue.execute({u"insert into list values ('新兰', '兰科', '', '')"_s, {}}, error);
    });
    QCOMPARE(m_ui.statusLabel->text(), LookupWindow::upgradingText());
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    type(m_ui.nameBox, u"兰"_s);
    QTest::keyClick(m_ui.nameBox, Qt::Key_Return);
    QCOMPARE(m_ui.statusLabel->text(), LookupWindow::upgradingText());
    QVERIFY(m_form->lookups().isWalking());
    QCOMPARE(rowCount(m_ui.list), 0);
    upgrading.release();
    QVERIFY(settled());
    QCOMPARE(items(m_ui.list), (QStringList{u"白兰"_s, u"兰"_s, u"新兰"_s, u"紫玉兰"_s}));
    QCOMPARE(m_ui.statusLabel->text(), u"找到4种植物 - 支持中国自由软件"_s);
}

void TestLookupWindow::otherEventsAreNoEntering()
{
    // The boxes' filter sees every event they get, most of them no focus events, and
    // must not take one for a focus event (a build with -fsanitize=vptr stops there).
    const QPointF at(5, 5);
    std::unique_ptr<QEvent> events[] = {
        std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier),
        std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier),
        std::make_unique<QHoverEvent>(QEvent::HoverEnter, at, at, QPointF(-1, -1)),
        std::make_unique<QEvent>(QEvent::User),
    };
    for (const auto& event : events) {
        for (QComboBox* box : {m_ui.familyBox, m_ui.nameBox})
            QApplication::sendEvent(box, event.get());
    }
    QCOMPARE(m_ui.familyBox->count() + m_ui.nameBox->count(), 0);
    QCOMPARE(m_ui.statusLabel->text(), QString());
    QVERIFY(m_ui.nameBox->isEnabled() && m_ui.familyBox->isEnabled());
}

QTEST_MAIN(TestLookupWindow)
#include "tst_lookupwindow.moc"
