// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoWindow.h"

#include "core/photopage/PhotoPage.h"
#include "gui/browser/WebBrowser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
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

// Run once the page's text is in: the gallery (resources/photopage/gallery.js) with
// its styles. A photo that cannot be loaded (no network, gone from its server) gives
// way to a line that says so, rather than showing as a broken image. Ours, not the
// page's: the text carries no script of its own.
QString galleryScript()
{
    const auto resource = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QJsonObject texts{{u"unavailable"_s, PhotoPage::photoUnavailableText()}};
    const QByteArray arguments = QJsonDocument(QJsonArray{texts, resource(u":/photopage/gallery.css"_s)})
                                     .toJson(QJsonDocument::Compact);
    return resource(u":/photopage/gallery.js"_s) + u".apply(null, "_s + QString::fromUtf8(arguments) +
           u");"_s;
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
    // Every page is a blank one with no access to files: photos on this computer come
    // through the program's own scheme (LocalPhotos).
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
    m_browser->view()->page()->runJavaScript(galleryScript(), QWebEngineScript::ApplicationWorld);
    m_filled = true;
    Q_EMIT filled();
}
