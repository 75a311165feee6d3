// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "windows/PhotoWindow.h"

#include "browser/WebBrowser.h"
#include "photopage/PhotoPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRect>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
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

// Run once the page's text is in: a photo that cannot be loaded (no network, gone
// from its server) gives way to a line that says so, rather than showing as a broken
// image. Error events do not bubble, so it listens on the document as they go down;
// the images that failed before it ran are complete with no width. Ours, not the
// page's: the text carries no script of its own.
QString unavailablePhotoScript()
{
    const QByteArray text =
        QJsonDocument(QJsonArray{PhotoPage::photoUnavailableText()}).toJson(QJsonDocument::Compact);
    return u"(function (text) {"
           "  const replace = image => {"
           "    if (image.parentNode) image.parentNode.replaceChild(document.createTextNode(text), image);"
           "  };"
           "  document.addEventListener('error', event => {"
           "    if (event.target.tagName === 'IMG') replace(event.target);"
           "  }, true);"
           "  for (const image of Array.from(document.images)) {"
           "    if (image.complete && image.naturalWidth === 0) replace(image);"
           "  }"
           "})("_s +
           QString::fromUtf8(text) + u"[0]);"_s;
}

} // namespace

PhotoWindow::PhotoWindow(WebBrowser* browser) : QObject(browser->view()), m_browser(browser)
{
    // A link of the page (a photo's credit) would take the window away from the
    // page, which cannot be loaded again: it opens in a link window of its own, as
    // every link of the program does, and the page stays.
    QWebEnginePage* page = browser->view()->page();
    connect(page, &QWebEnginePage::navigationRequested, this, [page](QWebEngineNavigationRequest& request) {
        if (request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation ||
            !request.isMainFrame())
            return;
        request.reject();
        WebBrowser::openLinkWindow(page->profile(), request.url().toString(QUrl::FullyEncoded));
    });
}

PhotoWindow* PhotoWindow::open(QWebEngineProfile* profile, const QString& title, const QString& pageText)
{
    WebBrowser* browser = WebBrowser::create(profile);
    auto* window = new PhotoWindow(browser);
    browser->setPlace(QRect(windowLeft, windowTop, windowWidth, windowHeight));
    // Photos on this computer (the user's own, copies kept for use offline) load only
    // into a page of this computer; the others load into any.
    if (pageText.contains(u"src=\"file:"_s, Qt::CaseInsensitive)) {
        // Such a page still shows the photos of the web beside them; the page runs no
        // script of anyone else's, all its text being escaped.
        browser->view()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        browser->view()->setHtml(QString(), QUrl(u"file:///"_s));
    } else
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
    // After the text, in the same world: scripts run in the order they are given.
    m_browser->view()->page()->runJavaScript(unavailablePhotoScript(), QWebEngineScript::ApplicationWorld);
    m_filled = true;
    Q_EMIT filled();
}
