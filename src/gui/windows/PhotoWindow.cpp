// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windows/PhotoWindow.h"

#include "browser/WebBrowser.h"

#include <QRect>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where a photo window opens, frame included, in screen pixels: the next step of a
// cascade when another is there, and always on the screen.
constexpr int windowLeft = 330;
constexpr int windowTop = 20;
constexpr int windowWidth = 600;
constexpr int windowHeight = 700;
// A blank page is ready at once; the first one also starts the web engine.
constexpr int readyLimitMs = 30000;

} // namespace

PhotoWindow::PhotoWindow(WebBrowser* browser) : QObject(browser->view()), m_browser(browser) {}

PhotoWindow* PhotoWindow::open(QWebEngineProfile* profile, const QString& title, const QString& pageText)
{
    WebBrowser* browser = WebBrowser::create(profile);
    auto* window = new PhotoWindow(browser);
    browser->setPlace(QRect(windowLeft, windowTop, windowWidth, windowHeight));
    browser->navigate(u"about:blank"_s);
    browser->setVisible(true);
    browser->whenLoaded(window, readyLimitMs, [window, title, pageText] { window->fill(title, pageText); });
    return window;
}

void PhotoWindow::fill(const QString& title, const QString& pageText)
{
    WebDocument document = m_browser->document();
    document.setTitle(title);
    document.body().insertAdjacentHTML(u"BeforeEnd"_s, pageText);
    m_filled = true;
    Q_EMIT filled();
}
