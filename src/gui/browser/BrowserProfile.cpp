// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "BrowserProfile.h"

#include "gui/browser/LocalPhotoScheme.h"
#include "gui/browser/WebBrowser.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Once the last browser window has gone, and the web engine has let go of what it
// held for it, what the heap freed goes back to the system: otherwise the program
// keeps the size of its busiest moment. Every window's close starts the wait again
// (WebBrowser::create finds the timer by its name).
void returnFreedMemory(QWebEngineProfile* profile)
{
    auto* wait = new QTimer(profile);
    wait->setObjectName(u"returnFreedMemory"_s);
    wait->setSingleShot(true);
    wait->setInterval(3000);
    QObject::connect(wait, &QTimer::timeout, wait, [] {
#ifdef __GLIBC__
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool browserLeft = std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
            return window->property("verdalisBrowserWindow").toBool();
        });
        if (!browserLeft)
            malloc_trim(0);
#endif
    });
}

} // namespace

BrowserProfile::~BrowserProfile()
{
    servePhotos(nullptr, QString());
    if (!m_profile)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* view = qobject_cast<QWebEngineView*>(window);
        if (view && view->findChild<WebBrowser*>(QString(), Qt::FindDirectChildrenOnly) &&
            view->page()->profile() == m_profile)
            delete view;
    }
    delete m_profile;
}

QWebEngineProfile* BrowserProfile::profile()
{
    if (!m_profile) {
        // A named profile keeps its cache and storage on disk, unlike the default one.
        m_profile = new QWebEngineProfile(u"verdalis"_s);
        m_profile->setPersistentStoragePath(m_directory + u"/storage"_s);
        m_profile->setCachePath(m_directory + u"/cache"_s);
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        returnFreedMemory(m_profile);
        m_photoScheme = new LocalPhotoScheme(m_profile);
        m_profile->installUrlSchemeHandler(LocalPhotos::scheme().toUtf8(), m_photoScheme);
        giveAccess();
    }
    return m_profile;
}

void BrowserProfile::servePhotos(Database* catalogue, const QString& dataFolder)
{
    m_catalogue = catalogue;
    m_dataFolder = dataFolder;
    giveAccess();
}

void BrowserProfile::giveAccess()
{
    if (m_photoScheme) {
        m_photoScheme->setAccess(m_catalogue ? std::make_unique<LocalPhotoAccess>(*m_catalogue, m_dataFolder)
                                             : nullptr);
    }
}
