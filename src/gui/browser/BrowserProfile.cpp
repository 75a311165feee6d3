#include "browser/BrowserProfile.h"

#include "browser/WebBrowser.h"

QWebEngineProfile* BrowserProfile::profile()
{
    if (!m_profile)
        m_profile = WebBrowser::createProfile(m_directory);
    return m_profile;
}
