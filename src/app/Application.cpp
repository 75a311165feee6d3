// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Application.h"

#include "app/InstanceGuard.h"
#include "app/PhotoViewer.h"
#include "core/catalogue/CatalogueFile.h"
#include "core/support/Logging.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/support/ErrorLine.h"
#include "gui/support/InProcessPhotoPages.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/support/ProgramContext.h"
#include "gui/support/ProgramResources.h"
#include "gui/windows/LookupWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QThread>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The windows are laid out for a Song (Ming) face at 9 points, whose lines are far
// shorter than those of the usual sans-serif CJK faces: with one of those, labels
// would lose their second line. Use a Song face where the system has one.
void useSongFace()
{
    const QStringList families = QFontDatabase::families();
    for (const QString& song : {u"SimSun"_s, u"AR PL UMing CN"_s, u"AR PL UMing TW"_s}) {
        if (families.contains(song)) {
            QApplication::setFont(QFont(song, 9));
            return;
        }
    }
}

// A start that cannot go on: one line where the program was started, then a window.
int refuseStart(const QString& error)
{
    // The line goes out first: the window waits for the user.
    printErrorLine(error);
    QMessageBox::critical(nullptr, u"Verdalis"_s, error);
    return 1;
}

// What another start on the same catalogue asks for: the window in front, as a new
// window would be.
void bringForward(QWidget* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

// Calls `closed` once the window has closed; a close the window refused does not count.
class CloseWatcher final : public QObject
{
public:
    CloseWatcher(QWidget* window, std::function<void()> closed)
        : m_window(window), m_closed(std::move(closed))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window's own handler has yet to take or refuse the close.
        if (watched == m_window && event->type() == QEvent::Close) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_window->isVisible())
                        m_closed();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* const m_window;
    const std::function<void()> m_closed;
};

} // namespace

Application::Application(StartOptions options) : m_options(std::move(options)) {}

Application::~Application() = default;

bool Application::findCatalogue(QString* error)
{
    if (!CatalogueFile::systemDirectory(&m_dataDirectory, error))
        return false;
    m_cataloguePath =
        m_options.catalogue.isEmpty() ? CatalogueFile::livePath(m_dataDirectory) : m_options.catalogue;
    return true;
}

bool Application::openCatalogue(QString* error, bool* upgradeDue)
{
    if (!findCatalogue(error))
        return false;
    // A catalogue the user names is theirs: one that is missing is an error, never a
    // copy of the bundled one.
    const QString resource = m_options.catalogue.isEmpty() ? CatalogueFile::resourcePath() : QString();
    return CatalogueFile::prepare(m_cataloguePath, resource, &m_catalogue, error, m_options.check,
                                  upgradeDue ? CatalogueFile::Upgrade::Later : CatalogueFile::Upgrade::Now,
                                  upgradeDue);
}

bool Application::prepare(QString* error)
{
    bool upgradeDue = false;
    if (!openCatalogue(error, &upgradeDue))
        return false;
    m_browserProfile = std::make_unique<BrowserProfile>(m_dataDirectory + u"/browser"_s);
    m_browserProfile->servePhotos(&m_catalogue, m_dataDirectory);
    // Its own connection to the file: it serves the photo pages still open once the
    // main window has closed and the catalogue with it.
    m_photoSearch = std::make_unique<OnlinePhotoSearch>(m_cataloguePath, m_settings,
                                                        QCoreApplication::applicationVersion());
    // The photo pages go to a viewer process, which ends with its last window: the web
    // engine's memory goes with it. Here only when the viewer cannot run.
    m_pagesHere = std::make_unique<InProcessPhotoPages>(m_catalogue, m_settings, m_browserProfile.get(),
                                                        m_photoSearch.get());
    m_photoViewer = std::make_unique<PhotoViewer>(
        m_options.viewerProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_options.viewerProgram,
        QStringList{u"--photo-viewer"_s, u"--catalogue"_s, m_cataloguePath} + m_options.qtArguments,
        m_pagesHere.get(), m_photoSearch.get());
    m_context =
        std::make_unique<ProgramContext>(m_dataDirectory, m_settings, m_catalogue, m_browserProfile.get(),
                                         m_photoSearch.get(), m_photoViewer.get());
    m_mainWindow = std::make_unique<LookupWindow>(*m_context);
    m_mainWindow->noteReadOnlyCatalogue();
    const QStringList& leftovers = m_catalogue.blockingLeftovers();
    if (!leftovers.isEmpty()) {
        m_leftoversWarning = std::make_unique<QMessageBox>(
            QMessageBox::Warning, u"Verdalis"_s, leftoversText(m_cataloguePath, leftovers), QMessageBox::Ok);
        m_leftoversWarning->setObjectName(u"LeftoversWarning"_s);
    }
    // The window shows at once; its lookups wait for the upgrade, run off its thread.
    if (upgradeDue) {
        m_mainWindow->upgradeFirst(
            [resource = CatalogueFile::resourcePath()](Database& catalogue, QString* why) {
                return CatalogueFile::upgrade(catalogue, resource, why);
            });
    }
    return true;
}

QString Application::leftoversText(const QString& catalogue, const QStringList& files)
{
    QStringList names;
    for (const QString& file : files)
        names.append(QDir::toNativeSeparators(file));
    return u"植物目录文件 %1 现在只能读取：可以查询，但不会记住搜索。原因是 %2 属于别的用户，"
           u"当前用户无法写入。请在所有使用该目录文件的程序（Verdalis、verdalis-photos）都退出后删除 %2，"
           u"下次启动即可恢复。"_s.arg(QDir::toNativeSeparators(catalogue), names.join(u"、"_s));
}

void Application::useProgramLook()
{
    useSongFace();
    // Every window of the program, the main window first, shows the leaf.
    QApplication::setWindowIcon(ProgramResources::programIcon());
}

int Application::run()
{
    useProgramLook();
    QString error;
    if (!findCatalogue(&error))
        return refuseStart(error);
    m_guard = std::make_unique<InstanceGuard>(m_cataloguePath);
    if (m_guard->claim() == InstanceGuard::Role::Second)
        return handOver(*m_guard);
    if (!prepare(&error)) {
        // A start that failed is no copy to hand over to.
        m_guard->release();
        return refuseStart(error);
    }
    LookupWindow* window = m_mainWindow.get();
    QObject::connect(m_guard.get(), &InstanceGuard::activationRequested, window,
                     [window] { bringForward(window); });
    m_closeWatcher = std::make_unique<CloseWatcher>(window, [this] { endLookups(); });
    // The closed window goes, and with it what it holds of the catalogue, once no lookup
    // of its is under way: a lookup serves the window's events as it walks, so the window
    // may have closed in the middle of one. The outermost event loop waits for events
    // only when none is.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     m_closeWatcher.get(), [this] {
                         if (m_mainWindowClosed && m_mainWindow && QThread::currentThread()->loopLevel() <= 1)
                             releaseCatalogue();
                     });
    window->show();
    if (m_leftoversWarning)
        m_leftoversWarning->show();
    return QApplication::exec();
}

void Application::endLookups()
{
    // A later start is a program of its own from now on, with a main window of its own.
    m_guard->release();
    m_mainWindowClosed = true;
}

void Application::releaseCatalogue()
{
    m_mainWindow.reset();
    // Every result set went with the window: the file is closed now, not later.
    m_catalogue.close();
    qCInfo(lcCatalogue).noquote() << m_cataloguePath << "closed: the main window has closed";
}

int Application::handOver(InstanceGuard& guard)
{
    QString error;
    // The check asked for is still made, here: SQLite lets this start read the file
    // the running copy has open.
    if (m_options.check == Database::Check::Full) {
        if (!openCatalogue(&error))
            return refuseStart(error);
        m_catalogue.close();
    }
    if (!guard.handOver(&error))
        return refuseStart(error);
    return 0;
}
