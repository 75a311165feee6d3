// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "browser/BrowserProfile.h"

#include "browser/WebBrowser.h"

QWebEngineProfile* BrowserProfile::profile()
{
    if (!m_profile)
        m_profile = WebBrowser::createProfile(m_directory);
    return m_profile;
}
