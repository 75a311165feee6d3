// The main window's lookups as a user drives them: entering the boxes, choosing
// from their lists, searching, and the history they leave.
#include "lookup/SearchHistory.h"
#include "support/TestCatalogue.h"
#include "windows/Form1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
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

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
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
    void otherEventsAreNoEntering();

private:
    void type(QComboBox* box, const QString& text);
    QStringList history();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
};

void TestLookupWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_form = std::make_unique<Form1>();
    QString error;
    QVERIFY2(createTestCatalogue(m_dir->filePath(u"db.dat"_s), fixtureRows, &m_form->dbPlant, &error),
             qPrintable(error));
    QVERIFY(m_form->dbPlant.execute({u"insert into 搜索历史 values ('花', '2008-03-28 12:00:37'), "
                                     "('*花', '2008-03-28 12:03:37'), ('花*', '2008-03-28 12:03:50')"_s,
                                     {}}));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestLookupWindow::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void TestLookupWindow::type(QComboBox* box, const QString& text)
{
    box->lineEdit()->selectAll();
    QInputMethodEvent typed; // Chinese comes through the input method
    typed.setCommitString(text);
    QApplication::sendEvent(box->lineEdit(), &typed);
}

QStringList TestLookupWindow::history()
{
    QStringList out;
    SearchHistory::keywords(m_form->dbPlant, &out);
    return out;
}

void TestLookupWindow::enteringTheFamilyBox()
{
    Form1& form = *m_form;
    form.Cobo->setEditText(u"*花"_s);
    QVERIFY(form.Opt2->isChecked());
    for (int pass = 0; pass < 2; ++pass) {
        form.Command1->setFocus();
        form.cmboKE->setFocus(Qt::MouseFocusReason);
        QCOMPARE(form.lblSta->text(), u"Verdalis"_s);
        QCOMPARE(form.Cobo->currentText(), u"中文名"_s);
        QVERIFY(!form.Cobo->isEnabled());
        QVERIFY(form.Opt1->isChecked());
        // 兰科 is listed although 木兰科 came before it; the summary item is last.
        QCOMPARE(items(form.cmboKE),
                 (QStringList{u"木兰科"_s, u"兰科"_s, u"百合科"_s, u"豆科"_s, u"菊科"_s, u"==共有5科=="_s}));
        QCOMPARE(form.cmboKE->currentText(), QString());
        form.Cobo->setEnabled(true);
    }
}

void TestLookupWindow::whatCountsAsEnteringABox()
{
    Form1& form = *m_form;
    auto focus = [&](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(form.cmboKE, &event);
    };
    // Clicked while the window was inactive: the focus comes as the window activates.
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCOMPARE(form.cmboKE->count(), 6);
    form.cmboKE->setEditText(u"菊科"_s);
    // Its own list opening and closing, and leaving the window and coming back, are no entering.
    focus(QEvent::FocusOut, Qt::PopupFocusReason);
    focus(QEvent::FocusIn, Qt::PopupFocusReason);
    focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCOMPARE(form.cmboKE->currentText(), u"菊科"_s);
    focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCOMPARE(form.cmboKE->currentText(), QString());
}

void TestLookupWindow::choosingFamiliesWithTheArrowKeys()
{
    Form1& form = *m_form;
    form.cmboKE->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.cmboKE, Qt::Key_Down);
    QCOMPARE(form.cmboKE->currentText(), u"木兰科"_s);
    QCOMPARE(items(form.List), (QStringList{u"白兰"_s, u"紫玉兰"_s}));
    QVERIFY(form.blnNameList);
    QTest::keyClick(form.cmboKE, Qt::Key_Down);
    QCOMPARE(items(form.List), QStringList{u"兰"_s});
    QCOMPARE(form.lblSta->text(), u"Verdalis"_s);

    form.blnNameList = false;
    for (int i = form.cmboKE->currentIndex(); i < form.cmboKE->count() - 1; ++i)
        QTest::keyClick(form.cmboKE, Qt::Key_Down); // on to the summary item, which names no family
    QCOMPARE(form.cmboKE->currentText(), u"==共有5科=="_s);
    QCOMPARE(items(form.List), QStringList{});
    QVERIFY(form.blnNameList);
}

void TestLookupWindow::enteringTheNameBox()
{
    Form1& form = *m_form;
    form.cmboKE->setEditText(u"菊科"_s);
    form.Cobo->setFocus(Qt::MouseFocusReason);
    QCOMPARE(form.lblSta->text(), u"Verdalis"_s);
    QVERIFY(!form.cmboKE->isEnabled());
    QCOMPARE(form.cmboKE->currentText(), u"科名"_s);
    QCOMPARE(items(form.Cobo), (QStringList{u"花*"_s, u"*花"_s, u"花"_s, u"...清空列表"_s}));
    QCOMPARE(form.Cobo->currentText(), QString());
    QVERIFY(form.Opt1->isChecked());
}

void TestLookupWindow::nameBoxSelectsTheMode()
{
    Form1& form = *m_form;
    form.Cobo->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form.Cobo->lineEdit(), u"ab*"_s);
    QVERIFY(form.Opt2->isChecked());
    QTest::keyClick(form.Cobo->lineEdit(), Qt::Key_Backspace);
    QVERIFY(form.Opt1->isChecked());

    form.Cobo->setEditText(QString());
    QTest::keyClick(form.Cobo, Qt::Key_Down); // 花*
    QCOMPARE(form.Cobo->currentText(), u"花*"_s);
    QVERIFY(form.Opt2->isChecked());
    QTest::keyClick(form.Cobo, Qt::Key_Down); // *花
    QTest::keyClick(form.Cobo, Qt::Key_Down); // 花
    QCOMPARE(form.Cobo->currentText(), u"花"_s);
    QVERIFY(form.Opt1->isChecked());
}

void TestLookupWindow::clearingTheHistory()
{
    Form1& form = *m_form;
    form.Cobo->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(form.Cobo, Qt::Key_Down); // moving onto the last item is choosing it
    QCOMPARE(form.Cobo->count(), 0);
    QCOMPARE(form.Cobo->currentText(), QString());
    QCOMPARE(history(), QStringList{});

    form.Command1->setFocus();
    form.Cobo->setFocus(Qt::MouseFocusReason);
    QCOMPARE(items(form.Cobo), QStringList{u"...清空列表"_s});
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
    Form1& form = *m_form;
    form.List->addItem(u"earlier"_s);
    if (!keyword.isNull()) {
        form.Cobo->setFocus(Qt::MouseFocusReason);
        type(form.Cobo, keyword);
        if (keyword == u"兰["_s)
            form.Opt2->setChecked(true); // an unclosed bracket: the engine rejects the pattern
    }
    const QStringList before = history();
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(items(form.List), listed);
    QCOMPARE(form.lblSta->text(), status);
    QVERIFY(form.blnNameList);
    QVERIFY(form.Cobo->isEnabled() && form.cmboKE->isEnabled());
    const QString recorded = keyword.isNull() ? u"中文名"_s : keyword;
    QCOMPARE(history(), QStringList{recorded} + before);
}

void TestLookupWindow::emptyBoxAsksForAKeyword()
{
    Form1& form = *m_form;
    form.List->addItem(u"earlier"_s);
    form.cmboKE->setFocus(Qt::MouseFocusReason); // empties the family box, disables the name box
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(form.lblSta->text(), u"请填写关键字"_s);
    QVERIFY(form.Cobo->isEnabled());
    QCOMPARE(items(form.List), QStringList{u"earlier"_s});
    QCOMPARE(history().size(), 3);
}

void TestLookupWindow::familySearchRecordsTheNameBox()
{
    Form1& form = *m_form;
    form.cmboKE->setFocus(Qt::MouseFocusReason);
    type(form.cmboKE, u"兰"_s);
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(items(form.List), (QStringList{u"木兰科"_s, u"兰科"_s}));
    QCOMPARE(form.lblSta->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QVERIFY(!form.blnNameList);
    QCOMPARE(history().first(), u"中文名"_s);
}

void TestLookupWindow::newerSearchSupersedesARunningOne()
{
    // A second search started while the first walks (as a click would be, while the
    // window is served) decides the list, the status and the history alone.
    Form1& form = *m_form;
    form.lookups.setYieldInterval(0);
    form.Cobo->setEditText(u"*"_s);
    QTimer::singleShot(0, &form, [&form] {
        form.Cobo->setEditText(u"兰"_s);
        form.Command1_Click();
    });
    form.Command1_Click();
    QCOMPARE(items(form.List), (QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}));
    QCOMPARE(form.lblSta->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QCOMPARE(history(), (QStringList{u"兰"_s, u"花*"_s, u"*花"_s, u"花"_s}));
}

void TestLookupWindow::newerSearchSupersedesOneFillingItsList()
{
    // Long result lists are filled a part at a time, serving the window between
    // parts: a search started then takes over as well.
    Form1& form = *m_form;
    QVERIFY(form.dbPlant.execute({u"begin"_s, {}}));
    for (int i = 0; i < 6000; ++i)
        QVERIFY(
            form.dbPlant.execute({u"insert into list values (?, '试科', '', '')"_s, {u"植物%1"_s.arg(i)}}));
    QVERIFY(form.dbPlant.execute({u"commit"_s, {}}));

    form.lookups.setYieldInterval(0);
    int yields = 0;
    form.lookups.setYieldHook([&] {
        // The walk serves the window once a row; the next serve is between two parts.
        if (++yields == 6001) {
            form.Cobo->setEditText(u"植物1*"_s);
            form.Command1_Click();
        }
    });
    form.Cobo->setEditText(u"植物*"_s);
    form.Command1_Click();
    QVERIFY(yields > 6001);
    QCOMPARE(form.List->count(), 1111); // 植物1, 植物10-19, 植物100-199, 植物1000-1999
    QCOMPARE(form.lblSta->text(), u"找到1111种植物 - 支持中国自由软件"_s);
    QCOMPARE(history().mid(0, 2), (QStringList{u"植物1*"_s, u"花*"_s}));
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
    Form1& form = *m_form;
    form.lookups.setYieldInterval(0);
    int yields = 0;
    form.lookups.setYieldHook([&] {
        if (++yields != 1)
            return;
        form.Cobo->setFocus(Qt::MouseFocusReason);
        if (clear)
            form.Cobo_Click(form.Cobo->count() - 1);
    });
    form.Cobo->setEditText(u"兰"_s);
    form.Command1_Click();
    QVERIFY(yields > 1);
    QCOMPARE(form.Cobo->currentText(), QString());
    QCOMPARE(items(form.List), (QStringList{u"白兰"_s, u"兰"_s, u"紫玉兰"_s}));
    QCOMPARE(form.lblSta->text(), u"找到3种植物 - 支持中国自由软件"_s);
    QCOMPARE(history(), recorded);
}

void TestLookupWindow::otherEventsAreNoEntering()
{
    // The boxes' filter sees every event they get, most of them no focus events, and
    // must not take one for a focus event (a build with -fsanitize=vptr stops there).
    Form1& form = *m_form;
    const QPointF at(5, 5);
    std::unique_ptr<QEvent> events[] = {
        std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier),
        std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier),
        std::make_unique<QHoverEvent>(QEvent::HoverEnter, at, at, QPointF(-1, -1)),
        std::make_unique<QEvent>(QEvent::User),
    };
    for (const auto& event : events) {
        for (QComboBox* box : {form.cmboKE, form.Cobo})
            QApplication::sendEvent(box, event.get());
    }
    QCOMPARE(form.cmboKE->count() + form.Cobo->count(), 0);
    QCOMPARE(form.lblSta->text(), QString());
    QVERIFY(form.Cobo->isEnabled() && form.cmboKE->isEnabled());
}

QTEST_MAIN(TestLookupWindow)
#include "tst_lookupwindow.moc"
