// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main window's photo pages in the photo viewer, a process of its own (the real
// program run as --photo-viewer), under an Xvfb of the test's own: the pages of one run
// go to one viewer, which ends with its last window, and the next page starts another;
// photos a page finds online (a local stand-in for iNaturalist) mark the plant in the
// main window's list.
#include "CommonsServer.h"
#include "InaturalistServer.h"
#include "app/Application.h"
#include "app/PhotoViewer.h"
#include "core/photopage/PhotoPage.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/windows/LookupWindow.h"
#include "gui/windows/LookupWindowModel.h"
#include "support/OtherProcesses.h"
#include "support/SettingsFile.h"
#include "support/TestCatalogue.h"
#include "support/XvfbTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int pageWait = 60000;

// The browser windows of this process.
qsizetype browserWindowsHere()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::count_if(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return window->property("verdalisBrowserWindow").toBool() && window->isVisible();
    });
}

} // namespace

class TestPhotoViewer final : public QObject
{
    Q_OBJECT

public:
    explicit TestPhotoViewer(QString home) : m_home(std::move(home)) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void pagesGoToOneViewerThatEndsWithThem();
    void photosFoundMarkThePlant();
    void answerGoesBothWays();
    void withoutViewerThePageOpensHere_data();
    void withoutViewerThePageOpensHere();
    void viewerOutlivesItsInput_data();
    void viewerOutlivesItsInput();

private:
    void startProgram(const QString& viewerProgram);
    // Lists `plant` and opens its page as a click does.
    void open(const QString& plant);
    bool hasMark(const QString& plant) const;
    // Esc in each of the viewer's windows, and the viewer gone.
    bool closeViewerWindows();

    QString m_home;
    QString m_catalogue;
    std::unique_ptr<InaturalistServer> m_server;
    // Asked after iNaturalist: it knows no category of the plant.
    std::unique_ptr<CommonsServer> m_commons;
    std::unique_ptr<Application> m_application;
    LookupWindow* m_form = nullptr;
    PhotoViewer* m_viewer = nullptr;
};

void TestPhotoViewer::init()
{
    m_server = std::make_unique<InaturalistServer>();
    QVERIFY(m_server->listen());
    m_server->serveRosaChinensis();
    SettingsFile::setValue(u"photos/inaturalist_api"_s, m_server->api().toString());
    m_commons = std::make_unique<CommonsServer>();
    QVERIFY(m_commons->listen());
    m_commons->category(u"Rosa chinensis"_s, {CommonsServer::fixture(u"no-category.json"_s)});
    SettingsFile::setValue(u"photos/commons_api"_s, m_commons->api().toString());
    SettingsFile::setValue(u"photos/online_lookups"_s, QString());

    // A catalogue of the test's own, named as --catalogue names one: the viewer reads it.
    const QString path =
        QDir(m_home).filePath(u"db-%1.dat"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(path);
    {
        Database catalogue;
        QString error;
        QVERIFY2(
            createTestCatalogue(path,
                                {{u"月季花"_s, u"蔷薇科"_s, u"暂无照片"_s, u""_s},
                                 {u"银杏"_s, u"银杏科"_s, u"暂无照片"_s, u""_s},
                                 {u"莲"_s, u"睡莲科"_s, u"花"_s, m_server->address(u"/photos/lotus.jpg"_s)}},
                                &catalogue, &error),
            qPrintable(error));
        QVERIFY(catalogue.execute({u"insert into plant_names (中文名, 科名, latin_name) values (?, ?, ?)"_s,
                                   {u"月季花"_s, u"蔷薇科"_s, u"Rosa chinensis"_s}}));
    }
    m_catalogue = path;
    startProgram(QStringLiteral(VERDALIS_EXECUTABLE));
}

void TestPhotoViewer::startProgram(const QString& viewerProgram)
{
    if (m_application) {
        m_application.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    StartOptions options;
    options.catalogue = m_catalogue;
    options.viewerProgram = viewerProgram;
    m_application = std::make_unique<Application>(options);
    QString error;
    QVERIFY2(m_application->prepare(&error), qPrintable(error));
    m_form = m_application->mainWindow();
    m_viewer = m_application->photoViewer();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPhotoViewer::cleanup()
{
    if (m_viewer && m_viewer->processId() != 0)
        closeViewerWindows();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->property("verdalisBrowserWindow").toBool())
            window->close();
    }
    QTRY_COMPARE(browserWindowsHere(), 0);
    m_application.reset();
    m_server.reset();
    m_commons.reset();
}

void TestPhotoViewer::open(const QString& plant)
{
    m_form->showResults({plant}, LookupWindow::ListContent::Plants);
    auto* list = m_form->findChild<QListView*>(u"List"_s);
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    m_form->onResultClicked();
}

bool TestPhotoViewer::hasMark(const QString& plant) const
{
    const QAbstractItemModel* model = m_form->findChild<QListView*>(u"List"_s)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == plant)
            return index.data(LookupWindowModel::HasPhotosRole).toBool();
    }
    return false;
}

bool TestPhotoViewer::closeViewerWindows()
{
    for (const QString& window : OtherProcesses::shownWindows(m_viewer->processId()))
        OtherProcesses::pressEscape(window);
    return QTest::qWaitFor([this] { return m_viewer->processId() == 0; }, pageWait);
}

// Each page opens at once in the one viewer, none in this process, whose web engine
// never starts; closing the last page ends the viewer, and the next page starts another.
void TestPhotoViewer::pagesGoToOneViewerThatEndsWithThem()
{
    QSignalSpy started(m_viewer, &PhotoViewer::started);
    QSignalSpy shown(m_viewer, &PhotoViewer::pageShown);
    QSignalSpy ended(m_viewer, &PhotoViewer::ended);

    open(u"银杏"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, pageWait);
    QCOMPARE(shown.first().first().toString(), u"银杏"_s);
    QCOMPARE(started.size(), 1);
    const qint64 viewer = m_viewer->processId();
    QCOMPARE(started.first().first().toLongLong(), viewer);
    QCOMPARE(m_form->findChild<QComboBox*>(u"cmboKE"_s)->currentText(), u"银杏科"_s);
    QTRY_COMPARE_WITH_TIMEOUT(OtherProcesses::shownWindows(viewer).size(), 1, pageWait);
    QByteArray title;
    QVERIFY(
        OtherProcesses::xdotool({u"getwindowname"_s, OtherProcesses::shownWindows(viewer).first()}, &title));
    QVERIFY2(QString::fromUtf8(title).contains(u"银杏"_s), title.constData());
    QCOMPARE(browserWindowsHere(), 0);
    // The web engine's processes are the viewer's, none this process's.
    const QHash<qint64, QString> children = OtherProcesses::childrenOf(QCoreApplication::applicationPid());
    QVERIFY(children.contains(viewer));
    QVERIFY2(!children.values().join(u' ').contains(u"QtWebEngine"_s),
             qPrintable(children.values().join(u' ')));
    QVERIFY(OtherProcesses::childrenOf(viewer).values().contains(u"QtWebEngineProc"_s));

    open(u"莲"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, pageWait);
    QCOMPARE(shown.last().first().toString(), u"莲"_s);
    QCOMPARE(started.size(), 1);
    QCOMPARE(m_viewer->processId(), viewer);
    QTRY_COMPARE_WITH_TIMEOUT(OtherProcesses::shownWindows(viewer).size(), 2, pageWait);
    QCOMPARE(m_form->findChild<QComboBox*>(u"cmboKE"_s)->currentText(), u"睡莲科"_s);

    QVERIFY(closeViewerWindows());
    QCOMPARE(ended.size(), 1);
    QVERIFY(!QFileInfo::exists(u"/proc/%1/stat"_s.arg(viewer)));

    open(u"月季花"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, pageWait);
    QCOMPARE(shown.last().first().toString(), u"月季花"_s);
    QCOMPARE(started.size(), 2);
    QVERIFY(m_viewer->processId() != 0 && m_viewer->processId() != viewer);
    QCOMPARE(browserWindowsHere(), 0);
}

// The lookup a page in the viewer runs stores photos in the catalogue, and the main
// window's list marks the plant at once.
void TestPhotoViewer::photosFoundMarkThePlant()
{
    SettingsFile::setValue(u"photos/online_lookups"_s, u"allowed"_s);
    QSignalSpy shown(m_viewer, &PhotoViewer::pageShown);
    QSignalSpy added(m_viewer, &PhotoViewer::photosAdded);
    open(u"月季花"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, pageWait);
    QVERIFY(!hasMark(u"月季花"_s));
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = OtherProcesses::shownWindows(m_viewer->processId())).isEmpty(),
                             pageWait);

    // The page's one link is its lookup button: the keyboard reaches it, Enter follows it.
    QVERIFY(OtherProcesses::xdotool(
        {u"windowfocus"_s, u"--sync"_s, windows.first(), u"key"_s, u"Tab"_s, u"Return"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, pageWait);
    QCOMPARE(added.first().first().toString(), u"月季花"_s);
    QVERIFY(m_server->requests("/v1/taxa") > 0);
    QVERIFY(hasMark(u"月季花"_s));
}

// The answer on online lookups given in a page's dialog reaches this process's windows,
// and one given here (the About window's check box) the viewer's pages.
void TestPhotoViewer::answerGoesBothWays()
{
    OnlinePhotoSearch* search = m_application->photoSearch();
    QSignalSpy answered(search, &OnlinePhotoSearch::consentChanged);
    QSignalSpy shown(m_viewer, &PhotoViewer::pageShown);
    QSignalSpy added(m_viewer, &PhotoViewer::photosAdded);
    open(u"月季花"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, pageWait);
    QStringList windows;
    QTRY_COMPARE_WITH_TIMEOUT((windows = OtherProcesses::shownWindows(m_viewer->processId())).size(), 1,
                              pageWait);
    // The button asks first; Enter takes the dialog's default, 不允许.
    QVERIFY(OtherProcesses::xdotool(
        {u"windowfocus"_s, u"--sync"_s, windows.first(), u"key"_s, u"Tab"_s, u"Return"_s}));
    QStringList withDialog;
    QTRY_COMPARE_WITH_TIMEOUT((withDialog = OtherProcesses::shownWindows(m_viewer->processId())).size(), 2,
                              pageWait);
    withDialog.removeAll(windows.first());
    QVERIFY(
        OtherProcesses::xdotool({u"windowfocus"_s, u"--sync"_s, withDialog.first(), u"key"_s, u"Return"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, pageWait);
    QCOMPARE(answered.first().first().value<Settings::OnlineLookups>(), Settings::OnlineLookups::Refused);
    QCOMPARE(search->consent(), Settings::OnlineLookups::Refused);

    // Allowed here: the viewer's next page offers the lookup, and it runs without asking.
    QVERIFY(search->setConsent(Settings::OnlineLookups::Allowed));
    open(u"月季花"_s);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, pageWait);
    QStringList next;
    QTRY_COMPARE_WITH_TIMEOUT((next = OtherProcesses::shownWindows(m_viewer->processId())).size(), 2,
                              pageWait);
    next.removeAll(windows.first());
    QVERIFY(OtherProcesses::xdotool(
        {u"windowfocus"_s, u"--sync"_s, next.first(), u"key"_s, u"Tab"_s, u"Return"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, pageWait);
    QVERIFY(hasMark(u"月季花"_s));
}

void TestPhotoViewer::withoutViewerThePageOpensHere_data()
{
    QTest::addColumn<QString>("program");
    // What lcPhotos says first, when not on the line that says where the page goes.
    QTest::addColumn<QString>("said");
    QTest::newRow("no such program") << QDir(m_home).filePath(u"missing/verdalis"_s) << QString();
    QTest::newRow("a viewer that fails") << u"/bin/false"_s << u"the photo viewer ended with status 1"_s;
}

// A viewer that cannot run loses no page: it opens in this process, and the next one
// tries a viewer again.
void TestPhotoViewer::withoutViewerThePageOpensHere()
{
    QFETCH(QString, program);
    QFETCH(QString, said);
    startProgram(program);
    if (!said.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(said));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the page of 银杏 opens in this process"_s));
    open(u"银杏"_s);
    QTRY_COMPARE_WITH_TIMEOUT(browserWindowsHere(), 1, pageWait);
    QCOMPARE(m_viewer->processId(), 0);
    QCOMPARE(m_form->findChild<QComboBox*>(u"cmboKE"_s)->currentText(), u"银杏科"_s);
}

void TestPhotoViewer::viewerOutlivesItsInput_data()
{
    QTest::addColumn<bool>("pageOpen");
    QTest::newRow("no page open: it ends at once") << false;
    QTest::newRow("a page open: it ends with the page") << true;
}

// The main process gone (killed, say), the viewer's input ends: it keeps the pages it
// shows and ends with the last of them, never later.
void TestPhotoViewer::viewerOutlivesItsInput()
{
    QFETCH(bool, pageOpen);
    QProcess viewer;
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(QStringLiteral(VERDALIS_EXECUTABLE), {u"--photo-viewer"_s, u"--catalogue"_s, m_catalogue});
    QVERIFY2(viewer.waitForStarted(pageWait), qPrintable(viewer.errorString()));
    if (pageOpen) {
        viewer.write("{\"open\":\"银杏\",\"request\":1}\n");
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += viewer.readAllStandardOutput()).contains("{\"shown\":\"银杏\"}"),
                                 pageWait);
        QVERIFY2(said.startsWith("{\"opened\":1}\n"), said.constData());
    }
    viewer.closeWriteChannel();
    if (pageOpen) {
        QVERIFY(!viewer.waitForFinished(2000));
        QStringList windows;
        QTRY_COMPARE_WITH_TIMEOUT((windows = OtherProcesses::shownWindows(viewer.processId())).size(), 1,
                                  pageWait);
        QVERIFY(OtherProcesses::pressEscape(windows.first()));
    }
    QVERIFY(viewer.waitForFinished(pageWait));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

int main(int argc, char** argv)
{
    return XvfbTest::runUnderXvfb<TestPhotoViewer>(argc, argv);
}

#include "tst_photoviewer.moc"
