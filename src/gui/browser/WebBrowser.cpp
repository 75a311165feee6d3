#include "browser/WebBrowser.h"

#include "app/ModResFiles.h"

#include <QApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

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

QString browserDirectory()
{
    QString base = ModResFiles::strSysDir();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base + u"/browser"_s;
}

QWebEngineProfile* sharedProfile = nullptr;

// Browser windows still open when the program quits go first: no page may outlive
// the web engine's teardown of its profile.
void deleteBrowserWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QWebEngineView*>(window) &&
            window->findChild<WebBrowser*>(QString(), Qt::FindDirectChildrenOnly))
            delete window;
    }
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
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking");
}

QWebEngineProfile* WebBrowser::profile()
{
    if (!sharedProfile) {
        // A named profile keeps its cache and storage on disk, unlike the default one.
        sharedProfile = new QWebEngineProfile(u"verdalis"_s);
        const QString directory = browserDirectory();
        sharedProfile->setPersistentStoragePath(directory + u"/storage"_s);
        sharedProfile->setCachePath(directory + u"/cache"_s);
        sharedProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedProfile, &deleteBrowserWindows);
    }
    return sharedProfile;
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
            [](const QWebEngineNewWindowRequest& request) {
                openLinkWindow(request.requestedUrl().toString(QUrl::FullyEncoded));
            });
    if (view->isWindow())
        view->installEventFilter(this);
}

WebBrowser* WebBrowser::create()
{
    auto* view = new QWebEngineView(profile());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setProperty("verdalisBrowserWindow", true);
    connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
    return new WebBrowser(view);
}

WebBrowser* WebBrowser::create(QWebEngineView* view)
{
    if (view->page()->profile() != profile())
        view->setPage(new QWebEnginePage(profile(), view));
    return new WebBrowser(view);
}

WebBrowser* WebBrowser::openLinkWindow(const QString& address)
{
    WebBrowser* browser = create();
    browser->setTop(50);
    browser->setLeft(20);
    browser->setWidth(900);
    browser->setHeight(600);
    browser->setVisible(true);
    browser->Navigate(address);
    return browser;
}

QWidget* WebBrowser::window() const
{
    return m_view->window();
}

void WebBrowser::setLeft(int x)
{
    if (!m_view->isWindow())
        return m_view->move(x, m_view->y());
    QRect outer = this->outer();
    outer.moveLeft(x);
    setOuter(outer);
}

void WebBrowser::setTop(int y)
{
    if (!m_view->isWindow())
        return m_view->move(m_view->x(), y);
    QRect outer = this->outer();
    outer.moveTop(y);
    setOuter(outer);
}

void WebBrowser::setWidth(int width)
{
    if (!m_view->isWindow())
        return m_view->resize(width, m_view->height());
    QRect outer = this->outer();
    outer.setWidth(width);
    setOuter(outer);
}

void WebBrowser::setHeight(int height)
{
    if (!m_view->isWindow())
        return m_view->resize(m_view->width(), height);
    QRect outer = this->outer();
    outer.setHeight(height);
    setOuter(outer);
}

QRect WebBrowser::outer() const
{
    return m_outerSet ? m_outer : m_view->frameGeometry();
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

void WebBrowser::setAddressBar(bool) {}

void WebBrowser::setToolBar(int) {}

void WebBrowser::setVisible(bool visible)
{
    m_view->setVisible(visible);
}

void WebBrowser::Navigate(const QString& url)
{
    setReadyState(Loading);
    m_view->setUrl(QUrl::fromUserInput(url));
}

WebDocument WebBrowser::Document() const
{
    return WebDocument(m_view);
}

void WebBrowser::setReadyState(int state)
{
    if (state == m_readyState)
        return;
    m_readyState = state;
    Q_EMIT readyStateChanged(state);
}
