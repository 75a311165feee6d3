// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoWindow.h"

#include "core/photopage/PhotoPage.h"
#include "core/support/Logging.h"
#include "gui/browser/WebBrowser.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/windows/OnlineLookupConsent.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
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

PhotoWindow::PhotoWindow(WebBrowser* browser, Lookup lookup)
    : QObject(browser->view()), m_browser(browser), m_search(lookup.search), m_plant(lookup.plant),
      m_photos(lookup.photos)
{
    // A link of the page (a photo's credit) would take the window away from the
    // page, which cannot be loaded again: it opens in a link window of its own, as
    // every link of the program does, and the page stays. The lookup button's address
    // is the window's request, only from a click on the page itself; it names nothing
    // the window acts on.
    QWebEnginePage* page = browser->view()->page();
    connect(page, &QWebEnginePage::navigationRequested, this,
            [this, page](QWebEngineNavigationRequest& request) {
                const bool ours = request.url() == QUrl(PhotoPage::findPhotosAddress());
                if (ours)
                    request.reject();
                if (request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation ||
                    !request.isMainFrame())
                    return;
                if (ours) {
                    onFindPhotos();
                    return;
                }
                request.reject();
                WebBrowser::openLinkWindow(page->profile(), request.url().toString(QUrl::FullyEncoded));
            });
    if (m_search) {
        connect(m_search, &OnlinePhotoSearch::searched, this, &PhotoWindow::onSearched);
        // Refused in the About window: the button goes from the pages open.
        connect(m_search, &OnlinePhotoSearch::consentChanged, this, [this](Settings::OnlineLookups answer) {
            if (answer == Settings::OnlineLookups::Refused && !m_searching)
                showBlock(false, QString());
        });
    }
}

PhotoWindow* PhotoWindow::open(QWebEngineProfile* profile, const QString& title, const QString& pageText,
                               const Lookup& lookup)
{
    WebBrowser* browser = WebBrowser::create(profile);
    auto* window = new PhotoWindow(browser, lookup);
    browser->setPlace(QRect(windowLeft, windowTop, windowWidth, windowHeight));
    // Every page is a blank one with no access to files: photos on this computer come
    // through the program's own scheme (LocalPhotos).
    browser->navigate(u"about:blank"_s);
    browser->setVisible(true);
    browser->whenLoaded(window, readyLimitMs, [window, title, pageText] { window->fill(title, pageText); });
    return window;
}

PhotoWindow* PhotoWindow::open(QWebEngineProfile* profile, const QString& title, const QString& pageText)
{
    return open(profile, title, pageText, Lookup());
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

void PhotoWindow::onFindPhotos()
{
    if (!m_search || m_asking || m_searching)
        return;
    switch (m_search->consent()) {
    case Settings::OnlineLookups::Allowed:
        startLookup();
        return;
    case Settings::OnlineLookups::Refused:
        showBlock(false, QString());
        return;
    case Settings::OnlineLookups::Unasked:
        break;
    }
    m_asking = true;
    OnlineLookupConsent* dialog = OnlineLookupConsent::ask(m_browser->window());
    connect(dialog, &OnlineLookupConsent::answered, this, [this](Settings::OnlineLookups answer) {
        m_asking = false;
        if (answer == Settings::OnlineLookups::Unasked)
            return;
        // A refusal takes the button away (consentChanged).
        QString error;
        if (!m_search->setConsent(answer, &error))
            qCWarning(lcPhotos).noquote()
                << "the answer on online lookups is not kept for the next run:" << error;
        if (answer == Settings::OnlineLookups::Allowed)
            startLookup();
    });
}

void PhotoWindow::startLookup()
{
    m_searching = true;
    showBlock(false, PhotoPage::searchingText());
    m_search->find(m_plant);
}

void PhotoWindow::onSearched(const QString& plant, int added, const QString& failure)
{
    if (plant != m_plant || !m_searching)
        return;
    m_searching = false;
    if (added == 0 && !failure.isEmpty()) {
        showBlock(true, failure);
        return;
    }
    if (added == 0) {
        showBlock(false, PhotoPage::noneFoundText());
        return;
    }
    // Photos from one service, while another failed: both are said.
    const QString note =
        failure.isEmpty() ? PhotoPage::foundText(added) : PhotoPage::foundText(added) + u"。"_s + failure;
    QString title;
    QString text;
    QString error;
    if (!m_search->page(plant, false, note, &title, &text, &error)) {
        showBlock(false, error);
        return;
    }
    m_filled = false;
    m_browser->navigate(u"about:blank"_s);
    m_browser->whenLoaded(this, readyLimitMs, [this, title, text, note] {
        fill(title, text);
        Q_EMIT lookupNoted(note);
    });
}

void PhotoWindow::showBlock(bool offer, const QString& note)
{
    const QString block = PhotoPage::lookupBlock(
        m_photos, m_search ? m_search->consent() : Settings::OnlineLookups::Refused, offer, note);
    const QByteArray arguments =
        QJsonDocument(QJsonArray{PhotoPage::lookupBlockId(), block}).toJson(QJsonDocument::Compact);
    m_browser->view()->page()->runJavaScript(
        u"(function (id, html) { const block = document.getElementById(id); if (block) block.outerHTML = "
        u"html; })"
        u".apply(null, "_s +
            QString::fromUtf8(arguments) + u");"_s,
        QWebEngineScript::ApplicationWorld, [window = QPointer<PhotoWindow>(this), note](const QVariant&) {
            if (window)
                Q_EMIT window->lookupNoted(note);
        });
}
