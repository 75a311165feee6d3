// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Photos for the whole list, from the list's menu: the run window says what it will
// do, runs against a local stand-in for the photo servers, and the list's marks follow.
#include "CommonsServer.h"
#include "InaturalistServer.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/LookupWindowModel.h"
#include "gui/windows/PhotoRunWindow.h"
#include "gui/windows/TestProgram.h"
#include "photos/fetch/PhotoDownloadRun.h"
#include "support/BuiltCatalogue.h"
#include "support/SettingsFile.h"
#include "support/StoredPhotos.h"
#include "support/XvfbTest.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Twelve plants named 植物01…植物12 of 某科, with a Latin name each, and 建兰.
QList<QStringList> checklist()
{
    QList<QStringList> plants;
    for (int i = 1; i <= 12; ++i)
        plants.append(BuiltCatalogue::plant(QString::number(i), u"植物%1"_s.arg(i, 2, 10, QChar(u'0')),
                                            u"Planta species%1"_s.arg(i), u"某科"_s));
    plants.append(BuiltCatalogue::plant(u"13"_s, u"建兰"_s, u"Cymbidium ensifolium"_s, u"兰科"_s));
    return plants;
}

QByteArray searchOf(int plant)
{
    return "/v1/taxa?q=Planta species" + QByteArray::number(plant) + "&rank=species,variety,subspecies";
}

// 植物NN for NN from `first` to `last`.
QStringList plantNames(int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << u"植物%1"_s.arg(i, 2, 10, QChar(u'0'));
    return names;
}

// The listed plants with the photo mark.
QStringList marked(const QListView* list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex item = list->model()->index(row, 0);
        if (item.data(LookupWindowModel::HasPhotosRole).toBool())
            names << item.data().toString();
    }
    return names;
}

} // namespace

class TestPhotoRunWindow final : public QObject
{
    Q_OBJECT

public:
    explicit TestPhotoRunWindow(const QString& home) : m_home(home) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void downloadsTheListsPhotos();
    void nothingToDownload();
    void fetchCancelsAndGoesOn();

private:
    bool settled();
    // Requests for plant `plant`'s name, whatever runs asked.
    int searches(int plant) const;
    void searchName(const QString& keyword);
    // The run window, opened from the list's menu entry `entry`.
    PhotoRunWindow* openRun(const QString& entry);
    // Waits for the window to say what it would do; whether it may start.
    bool planned(PhotoRunWindow* window);
    template <typename Control>
    static Control* control(PhotoRunWindow* window, const QString& name)
    {
        return window->findChild<Control*>(name);
    }

    QString m_home;
    QTemporaryDir m_dir;
    InaturalistServer m_server;
    CommonsServer m_commons;
    std::unique_ptr<TestProgram> m_program;
    std::unique_ptr<LookupWindow> m_form;
    MainWindowControls m_ui;
};

void TestPhotoRunWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen());
    QVERIFY(m_commons.listen());
    QString error;
    QVERIFY2(BuiltCatalogue::build(m_dir.filePath(u"built.dat"_s), checklist(), {}, &error),
             qPrintable(error));
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    // The windows ask the stand-ins, as the settings say.
    SettingsFile::setValue(u"photos/inaturalist_api"_s, m_server.api().toString());
    SettingsFile::setValue(u"photos/commons_api"_s, m_commons.api().toString());
}

void TestPhotoRunWindow::init()
{
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/db.dat"_s;
    QFile::remove(path);
    QVERIFY(QFile::copy(m_dir.filePath(u"built.dat"_s), path));
    m_program = std::make_unique<TestProgram>(folder);
    QString error;
    QVERIFY2(m_program->catalogue.open(path, Database::OpenMode::ReadWrite, &error), qPrintable(error));
    m_form = std::make_unique<LookupWindow>(m_program->context);
    m_ui = MainWindowControls::of(*m_form);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestPhotoRunWindow::cleanup()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    m_form.reset();
    m_program.reset();
}

bool TestPhotoRunWindow::settled()
{
    return QTest::qWaitFor([&] { return !m_form->lookups().isWalking(); }, 10000);
}

void TestPhotoRunWindow::searchName(const QString& keyword)
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_ui.nameBox->setFocus(Qt::MouseFocusReason);
    commitText(m_ui.nameBox, keyword);
    QTest::mouseClick(m_ui.searchButton, Qt::LeftButton);
    QVERIFY(settled());
}

PhotoRunWindow* TestPhotoRunWindow::openRun(const QString& entry)
{
    // The menu as the menu key opens it, and its entry chosen.
    m_ui.list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_ui.list, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }))
        return nullptr;
    QAction* action = menu->findChild<QAction*>(entry);
    if (!action || !action->isEnabled())
        return nullptr;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    PhotoRunWindow* window = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        window = openWindow<PhotoRunWindow>(u"PhotoRunWindow"_s);
        return window && window->isVisible();
    });
    return opened ? window : nullptr;
}

bool TestPhotoRunWindow::planned(PhotoRunWindow* window)
{
    auto* plan = control<QLabel>(window, u"PlanLabel"_s);
    return QTest::qWaitFor([&] { return plan->text() != PhotoRunWindow::planningText(); }, 10000) &&
           control<QPushButton>(window, u"StartButton"_s)->isEnabled();
}

// The listed plants' photos (and only theirs) are kept at the page's size; the window
// says how many there are and what they come to, then sums up what it saved.
void TestPhotoRunWindow::downloadsTheListsPhotos()
{
    m_server.image("/dl/1.png");
    m_server.image("/dl/2.png");
    m_server.image("/dl/3.png");
    QVERIFY(
        StoredPhotos::store(m_program->catalogue.path(), {{u"植物01"_s, m_server.address(u"/dl/1.png"_s)},
                                                          {u"植物02"_s, m_server.address(u"/dl/2.png"_s)},
                                                          {u"建兰"_s, m_server.address(u"/dl/3.png"_s)}}));
    searchName(u"植物"_s);
    QCOMPARE(rowCount(m_ui.list), 12);
    PhotoRunWindow* window = openRun(u"DownloadListPhotos"_s);
    QVERIFY(window);
    QCOMPARE(window->kind(), PhotoRunWindow::Kind::Download);
    QVERIFY(planned(window));
    const QString plan = control<QLabel>(window, u"PlanLabel"_s)->text();
    QVERIFY2(plan.contains(u"12 种植物"_s) && plan.contains(u"2 张照片"_s) && plan.contains(u"（估计）"_s) &&
                 plan.contains(u"不到 1 分钟"_s),
             qPrintable(plan));

    QTest::mouseClick(control<QPushButton>(window, u"StartButton"_s), Qt::LeftButton);
    QVERIFY(window->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 20000);
    const QString summary = control<QLabel>(window, u"SummaryLabel"_s)->text();
    QVERIFY2(summary.startsWith(u"保存了 2 张照片"_s), qPrintable(summary));
    QCOMPARE(QDir(m_program->context.dataDirectory() + u"/photos"_s).entryList(QDir::Files).size(), 2);
    QCOMPARE(m_server.requests("/dl/3.png"), 0);
    // Nothing is left to do: the window says so, and starts nothing.
    QTRY_VERIFY(control<QLabel>(window, u"PlanLabel"_s)->text().contains(u"没有要下载的"_s));
    QVERIFY(!control<QPushButton>(window, u"StartButton"_s)->isEnabled());
}

void TestPhotoRunWindow::nothingToDownload()
{
    searchName(u"植物"_s);
    PhotoRunWindow* window = openRun(u"DownloadListPhotos"_s);
    QVERIFY(window);
    QVERIFY(!planned(window));
    QVERIFY2(control<QLabel>(window, u"PlanLabel"_s)->text().contains(u"没有要下载的"_s),
             qPrintable(control<QLabel>(window, u"PlanLabel"_s)->text()));
}

int TestPhotoRunWindow::searches(int plant) const
{
    const QByteArray search = searchOf(plant);
    int count = 0;
    for (const InaturalistServer::Request& request : m_server.received())
        count += QByteArray::fromPercentEncoding(request.target) == search ? 1 : 0;
    return count;
}

// Finding photos for the twelve listed plants: cancelled while the eleventh plant's
// search waits, it asks the details of the eleven found in one request and stores them
// (their marks shown), Commons not asked yet; started again, it goes on with the rest
// and asks no plant twice, then Commons for what iNaturalist left (all but 植物05 have
// no category there). While it runs, a second entry of the menu brings its window forward.
void TestPhotoRunWindow::fetchCancelsAndGoesOn()
{
    for (int plant = 1; plant <= 12; ++plant) {
        if (plant == 11)
            continue;
        const QByteArray id = QByteArray::number(100 + plant);
        m_server.json(searchOf(plant), "{\"total_results\":1,\"results\":[{\"id\":" + id +
                                           ",\"name\":\"Planta species" + QByteArray::number(plant) +
                                           "\",\"is_active\":true}]}");
    }
    // The details of the plants found come in one request, as the run asks them.
    const auto details = [this](int first, int last) {
        QByteArray ids;
        QByteArray results;
        for (int plant = first; plant <= last; ++plant) {
            const QByteArray id = QByteArray::number(100 + plant);
            ids += (ids.isEmpty() ? "" : ",") + id;
            results += QByteArray(results.isEmpty() ? "" : ",") + "{\"id\":" + id +
                       ",\"taxon_photos\":[{\"photo\":{\"id\":" + id +
                       "1,\"license_code\":\"cc-by\",\"attribution\":\"(c) Tester, some rights reserved\","
                       "\"medium_url\":\"" +
                       m_server.address(u"/photos/%1/medium.jpg"_s.arg(plant)).toUtf8() + "\"}}]}";
        }
        m_server.json("/v1/taxa/" + ids, "{\"total_results\":" + QByteArray::number(last - first + 1) +
                                             ",\"results\":[" + results + "]}");
    };
    details(1, 11);
    details(12, 12);
    // The eleventh plant's search is answered after a pause the server asks for: the
    // test cancels meanwhile.
    InaturalistServer::Answer busy;
    busy.status = 503;
    busy.headers = {{"Retry-After", "5"}};
    InaturalistServer::Answer found;
    found.body = "{\"total_results\":1,\"results\":[{\"id\":111,\"name\":\"Planta species11\","
                 "\"is_active\":true}]}";
    m_server.answerInTurn(searchOf(11), {busy, found});
    for (int plant = 1; plant <= 12; ++plant)
        m_commons.category(
            u"Planta species%1"_s.arg(plant),
            {CommonsServer::fixture(plant == 5 ? u"category-rosa-chinensis.json"_s : u"no-category.json"_s)});
    searchName(u"植物"_s);
    PhotoRunWindow* window = openRun(u"FetchListPhotos"_s);
    QVERIFY(window);
    QCOMPARE(window->kind(), PhotoRunWindow::Kind::Fetch);
    QVERIFY(planned(window));
    QVERIFY2(control<QLabel>(window, u"PlanLabel"_s)
                 ->text()
                 .contains(u"要查找 12 种植物（iNaturalist 12 种，Wikimedia Commons 最多 12 种）"_s),
             qPrintable(control<QLabel>(window, u"PlanLabel"_s)->text()));

    QTest::mouseClick(control<QPushButton>(window, u"StartButton"_s), Qt::LeftButton);
    // Ten plants found; the eleventh's search waits for its answer.
    QTRY_VERIFY_WITH_TIMEOUT(searches(11) == 1, 20000);
    // The main window stays usable, and the other entry brings the run forward.
    QCOMPARE(openRun(u"DownloadListPhotos"_s), window);
    QCOMPARE(window->kind(), PhotoRunWindow::Kind::Fetch);
    QVERIFY(window->isRunning());

    QTest::mouseClick(control<QPushButton>(window, u"CancelButton"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 20000);
    QString summary = control<QLabel>(window, u"SummaryLabel"_s)->text();
    QVERIFY2(summary.startsWith(u"已取消"_s) && summary.contains(u"iNaturalist：查找了 11 种植物"_s) &&
                 !summary.contains(u"Commons"_s),
             qPrintable(summary));
    QTRY_COMPARE(marked(m_ui.list), plantNames(1, 11));
    QCOMPARE(m_commons.server().requests(), 0);

    QVERIFY(planned(window));
    QTRY_VERIFY(control<QLabel>(window, u"PlanLabel"_s)
                    ->text()
                    .contains(u"要查找 12 种植物（iNaturalist 1 种，Wikimedia Commons 最多 12 种）"_s));
    QTest::mouseClick(control<QPushButton>(window, u"StartButton"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 20000);
    summary = control<QLabel>(window, u"SummaryLabel"_s)->text();
    QVERIFY2(summary.startsWith(u"iNaturalist：查找了 1 种植物"_s) &&
                 summary.contains(u"Wikimedia Commons：查找了 12 种植物（没有其中 11 种"_s) &&
                 summary.contains(u"加入了 4 张照片"_s),
             qPrintable(summary));
    QCOMPARE(m_commons.categoryRequests(u"Planta species5"_s), 1);
    QTRY_COMPARE(marked(m_ui.list), plantNames(1, 12));
    // Once each; the eleventh's twice, its first answer asking for a pause.
    for (int plant = 1; plant <= 12; ++plant)
        QCOMPARE(searches(plant), plant == 11 ? 2 : 1);
}

int main(int argc, char** argv)
{
    return XvfbTest::runUnderXvfb<TestPhotoRunWindow>(argc, argv);
}

#include "tst_photorunwindow.moc"
