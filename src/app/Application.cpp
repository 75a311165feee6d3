// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/Application.h"

#include "app/InstanceGuard.h"
#include "browser/BrowserProfile.h"
#include "catalogue/CatalogueFile.h"
#include "support/ErrorLine.h"
#include "support/ProgramContext.h"
#include "support/ProgramResources.h"
#include "windows/LookupWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>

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
    return CatalogueFile::prepare(
        m_cataloguePath, resource, m_settings.connectString(), &m_catalogue, error, m_options.check,
        upgradeDue ? CatalogueFile::Upgrade::Later : CatalogueFile::Upgrade::Now, upgradeDue);
}

bool Application::prepare(QString* error)
{
    bool upgradeDue = false;
    if (!openCatalogue(error, &upgradeDue))
        return false;
    m_browserProfile = std::make_unique<BrowserProfile>(m_dataDirectory + u"/browser"_s);
    m_context =
        std::make_unique<ProgramContext>(m_dataDirectory, m_settings, m_catalogue, m_browserProfile.get());
    m_mainWindow = std::make_unique<LookupWindow>(*m_context);
    m_mainWindow->noteReadOnlyCatalogue();
    // The window shows at once; its lookups wait for the upgrade, run off its thread.
    if (upgradeDue) {
        m_mainWindow->upgradeFirst(
            [resource = CatalogueFile::resourcePath()](Database& catalogue, QString* why) {
                return CatalogueFile::upgrade(catalogue, resource, why);
            });
    }
    return true;
}

int Application::run()
{
    useSongFace();
    // Every window of the program, the main window first, shows the leaf.
    QApplication::setWindowIcon(ProgramResources::programIcon());
    QString error;
    if (!findCatalogue(&error))
        return refuseStart(error);
    InstanceGuard guard(m_cataloguePath);
    if (guard.claim() == InstanceGuard::Role::Second)
        return handOver(guard);
    if (!prepare(&error)) {
        // A start that failed is no copy to hand over to.
        guard.release();
        return refuseStart(error);
    }
    LookupWindow* window = m_mainWindow.get();
    QObject::connect(&guard, &InstanceGuard::activationRequested, window, [window] { bringForward(window); });
    window->show();
    return QApplication::exec();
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
