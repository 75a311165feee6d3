// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "BrowserProfile.h"

#include "gui/browser/LocalPhotoScheme.h"
#include "gui/browser/WebBrowser.h"

#include <QWebEngineProfile>

QWebEngineProfile* BrowserProfile::profile()
{
    if (!m_profile) {
        m_profile = WebBrowser::createProfile(m_directory);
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
