// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "WebBrowser.h"

#include "gui/browser/LocalPhotoScheme.h"

#include <QApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The call `function(a[0], a[1], ...)` with the arguments as one JSON array: the
// values reach the page as strings, whatever quotes or markup they hold.
QString scriptCall(const QString& body, const QStringList& arguments)
{
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    return u"(function (a) { "_s + body + u" })("_s + QString::fromUtf8(json) + u");"_s;
}

void runScript(QWebEngineView* view, const QString& script)
{
    // A world of our own: the page's scripts cannot have redefined what we call.
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

// How far down and right each window of a cascade is from the one before.
constexpr int cascadeStep = 30;

// `place` shrunk to `area` where it is larger, and moved as little as it takes to lie
// inside it.
QRect fitted(QRect place, const QRect& area)
{
    place.setSize(place.size().boundedTo(area.size()));
    place.moveLeft(qBound(area.left(), place.left(), area.left() + area.width() - place.width()));
    place.moveTop(qBound(area.top(), place.top(), area.top() + area.height() - place.height()));
    return place;
}

// The first place of a cascade from `first` that no window holds: down and right a
// step at a time while the next step stays inside `area`, then a new round from
// `first` moved right one step per round, as window managers cascade. With every
// place taken, or no round that fits, `first` itself.
QRect cascaded(const QRect& first, const QRect& area, const QList<QPoint>& taken)
{
    // Without a screen there is no edge: step on until a place is free.
    if (area.isEmpty()) {
        QRect place = first;
        while (taken.contains(place.topLeft()))
            place.translate(cascadeStep, cascadeStep);
        return place;
    }
    for (QRect round = first; area.contains(round); round.translate(cascadeStep, 0)) {
        for (QRect place = round; area.contains(place); place.translate(cascadeStep, cascadeStep)) {
            if (!taken.contains(place.topLeft()))
                return place;
        }
    }
    return first;
}

} // namespace

WebBody::WebBody(QWebEngineView* view) : m_view(view) {}

void WebBody::insertAdjacentHTML(const QString& where, const QString& html)
{
    if (!m_view)
        return;
    runScript(m_view,
              scriptCall(u"(document.body || document.documentElement).insertAdjacentHTML(a[0], a[1]);"_s,
                         {where, html}));
}

WebDocument::WebDocument(QWebEngineView* view) : m_view(view) {}

WebBody WebDocument::body() const
{
    return WebBody(m_view);
}

void WebDocument::setTitle(const QString& title)
{
    if (!m_view)
        return;
    // The caption at once; the page's title follows when its script has run.
    if (m_view->isWindow())
        m_view->setWindowTitle(title);
    runScript(m_view, scriptCall(u"document.title = a[0];"_s, {title}));
}

void WebBrowser::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LocalPhotoScheme::registerScheme();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Photo pages are still pictures and text: drawn without the graphics card they
    // cost a fraction of the memory (no GL context and buffers per window in this
    // process, no software GL compiler under a virtual display), and one renderer
    // process serves every page instead of one each. A user's own settings stand.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-background-networking --disable-gpu --renderer-process-limit=1");
    }
}

WebBrowser::WebBrowser(QWebEngineView* view) : QObject(view), m_view(view)
{
    connect(view, &QWebEngineView::loadStarted, this, [this] { setReadyState(Loading); });
    connect(view, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (m_readyState != Complete && progress > 0 && progress < 100)
            setReadyState(Interactive);
    });
    connect(view, &QWebEngineView::loadFinished, this, [this] { setReadyState(Complete); });
    // A link with a target of its own ("_blank") or a script's window.open: a window
    // of our own, as every link of the program gets.
    connect(view->page(), &QWebEnginePage::newWindowRequested, this,
            [view](const QWebEngineNewWindowRequest& request) {
                openLinkWindow(view->page()->profile(), request.requestedUrl().toString(QUrl::FullyEncoded));
            });
    if (view->isWindow())
        view->installEventFilter(this);
}

WebBrowser* WebBrowser::create(QWebEngineProfile* profile)
{
    auto* view = new QWebEngineView(profile);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setProperty("verdalisBrowserWindow", true);
    if (auto* wait = profile->findChild<QTimer*>(u"returnFreedMemory"_s, Qt::FindDirectChildrenOnly))
        connect(view, &QObject::destroyed, wait, qOverload<>(&QTimer::start));
    connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
    // Esc closes what the page has open over it (a photo page's enlarged photo) and
    // else the window, as its close button does; the page never sees the key itself.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), view), &QShortcut::activated, view, [view] {
        const QPointer<QWebEngineView> window(view);
        view->page()->runJavaScript(u"!!(window.verdalisGallery && window.verdalisGallery.escape())"_s,
                                    QWebEngineScript::ApplicationWorld,
                                    [window](const QVariant& closedOverlay) {
                                        if (window && !closedOverlay.toBool())
                                            window->close();
                                    });
    });
    return new WebBrowser(view);
}

WebBrowser* WebBrowser::create(QWebEngineView* view, QWebEngineProfile* profile)
{
    if (view->page()->profile() != profile)
        view->setPage(new QWebEnginePage(profile, view));
    return new WebBrowser(view);
}

WebBrowser* WebBrowser::openLinkWindow(QWebEngineProfile* profile, const QString& address)
{
    WebBrowser* browser = create(profile);
    // Someone else's page: none of this computer's photos.
    LocalPhotoScheme::keepOut(browser->view()->page());
    browser->setPlace(QRect(20, 50, 900, 600));
    browser->setVisible(true);
    browser->navigate(address);
    return browser;
}

QWidget* WebBrowser::window() const
{
    return m_view->window();
}

void WebBrowser::setPlace(const QRect& place)
{
    if (!m_view->isWindow())
        return m_view->setGeometry(place);
    const QScreen* screen = QGuiApplication::screenAt(place.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect outer = area.isEmpty() ? place : fitted(place, area);

    // A browser window still where it opened holds that step of the cascade; one the
    // user moved away leaves it free.
    QList<QPoint> taken;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window != m_view && window->isVisible() && window->property("verdalisBrowserWindow").toBool())
            taken.append(window->frameGeometry().topLeft());
    }
    setOuter(cascaded(outer, area, taken));
}

void WebBrowser::setOuter(const QRect& outer)
{
    m_outer = outer;
    m_outerSet = true;
    applyOuter();
}

void WebBrowser::applyOuter()
{
    // The frame is the window manager's, what is left is ours. Before the window
    // manager has framed the window its frame counts as none.
    const QRect frame = m_view->frameGeometry();
    const QRect inner = m_view->geometry();
    m_fittedFrame = QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                             frame.right() - inner.right(), frame.bottom() - inner.bottom());
    m_view->move(m_outer.topLeft()); // a window's position is its frame's
    m_view->resize(qMax(0, m_outer.width() - m_fittedFrame.left() - m_fittedFrame.right()),
                   qMax(0, m_outer.height() - m_fittedFrame.top() - m_fittedFrame.bottom()));
}

bool WebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // The frame becomes known only after the window is shown, with the first move or
    // resize the window manager reports. Fit the window to it once; a window manager
    // that never reports a frame leaves the window as set. Later the user's.
    if (watched == m_view && !m_framed && m_outerSet &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        const QRect frame = m_view->frameGeometry();
        const QRect inner = m_view->geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        if (!margins.isNull()) {
            m_framed = true;
            if (margins != m_fittedFrame || frame != m_outer)
                applyOuter();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WebBrowser::setVisible(bool visible)
{
    m_view->setVisible(visible);
}

void WebBrowser::navigate(const QString& url)
{
    setReadyState(Loading);
    m_view->setUrl(QUrl::fromUserInput(url));
}

WebDocument WebBrowser::document() const
{
    return WebDocument(m_view);
}

void WebBrowser::whenLoaded(QObject* context, int limitMs, std::function<void()> then)
{
    // The timer is both connections' context: it goes with `context`, and once the
    // first of the two has run, it goes and takes the other along.
    auto* limit = new QTimer(context);
    limit->setSingleShot(true);
    auto done = std::make_shared<bool>(false);
    const auto finish = [limit, done, then = std::move(then)] {
        if (*done)
            return;
        *done = true;
        limit->stop();
        limit->deleteLater();
        then();
    };
    connect(m_view, &QWebEngineView::loadFinished, limit, finish);
    connect(limit, &QTimer::timeout, limit, finish);
    limit->start(limitMs);
}

void WebBrowser::setReadyState(int state)
{
    m_readyState = state;
}
