/*
 * Lets other code drive a QWebEngineView as a small browser object. WebBrowser moves, sizes and
 * shows the view, navigates it, and turns its load signals into a ready state of Loading,
 * Interactive and Complete, sending readyStateChanged only when the state changes. WebDocument and
 * WebBody run page scripts in the application world, with their arguments passed as one JSON
 * array. Every view gets the one named profile that profile() makes on first use, whose cache and
 * storage live under a browser folder. When the application is about to quit, top-level browser
 * windows are deleted before the profile. prepareApplication sets an application attribute that Qt
 * reads when the application object is built, so it must be called before that.
 */
#include "WebBrowser.h"

#include "app/ModResFiles.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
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
    // For body "document.title = a[0];" and arguments {"Hi"}, the script is (function (a) {
    // document.title = a[0]; })(["Hi"]);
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
    // When this gives an empty path, the application's data location is used instead.
    QString base = ModResFiles::strSysDir();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base + u"/browser"_s;
}

// Made once by profile(), with no parent, and shared by every view.
QWebEngineProfile* sharedProfile = nullptr;

// Browser windows still open when the program quits go first: no page may outlive
// the web engine's teardown of its profile.
void deleteBrowserWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Only top-level views that have a WebBrowser as a direct child are deleted, meaning those
        // made by create(); deleting a view also deletes its WebBrowser. Views placed inside other
        // windows are not top-level, so they are left alone.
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
    // Falls back to the document element when the page has no body yet.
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
        // sharedProfile is the connection's context, so the connection lasts as long as the
        // profile does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedProfile, &deleteBrowserWindows);
    }
    return sharedProfile;
}

// The WebBrowser is a child of the view, so it is deleted with it; the lambdas use this as their
// context, so they stop when it goes.
WebBrowser::WebBrowser(QWebEngineView* view) : QObject(view), m_view(view)
{
    connect(view, &QWebEngineView::loadStarted, this, [this] { setReadyState(Loading); });
    connect(view, &QWebEngineView::loadProgress, this, [this](int progress) {
        // Only progress strictly between 0 and 100 counts as Interactive: 0 stays Loading, and 100
        // waits for loadFinished. Repeated progress signals emit only once, because setReadyState
        // ignores an unchanged state.
        if (m_readyState != Complete && progress > 0 && progress < 100)
            setReadyState(Interactive);
    });
    // Complete follows loadFinished whether or not the load succeeded.
    connect(view, &QWebEngineView::loadFinished, this, [this] { setReadyState(Complete); });
}

WebBrowser* WebBrowser::create()
{
    // Made with no parent, so the view is its own window and deletes itself when closed.
    auto* view = new QWebEngineView(profile());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setProperty("verdalisBrowserWindow", true);
    // The window caption follows the page's title.
    connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
    return new WebBrowser(view);
}

WebBrowser* WebBrowser::create(QWebEngineView* view)
{
    // A view on another profile gets a new page on the shared one, owned by the view.
    if (view->page()->profile() != profile())
        view->setPage(new QWebEnginePage(profile(), view));
    return new WebBrowser(view);
}

QWidget* WebBrowser::window() const
{
    return m_view->window();
}

void WebBrowser::setLeft(int x)
{
    m_view->move(x, m_view->pos().y());
}

void WebBrowser::setTop(int y)
{
    m_view->move(m_view->pos().x(), y);
}

void WebBrowser::setWidth(int width)
{
    // The frame is the window manager's; what is left is ours.
    const int frame = m_view->isWindow() ? m_view->frameGeometry().width() - m_view->width() : 0;
    m_view->resize(qMax(0, width - frame), m_view->height());
}

void WebBrowser::setHeight(int height)
{
    const int frame = m_view->isWindow() ? m_view->frameGeometry().height() - m_view->height() : 0;
    m_view->resize(m_view->width(), qMax(0, height - frame));
}

// Accepted and ignored; the view has no address bar or toolbar to change.
void WebBrowser::setAddressBar(bool) {}

void WebBrowser::setToolBar(int) {}

void WebBrowser::setVisible(bool visible)
{
    m_view->setVisible(visible);
}

void WebBrowser::Navigate(const QString& url)
{
    // The state is Loading at once, before loadStarted arrives, so a caller that checks right
    // after this sees the load under way.
    setReadyState(Loading);
    // fromUserInput gives a bare host name a scheme and turns a local path into a file address.
    m_view->setUrl(QUrl::fromUserInput(url));
}

WebDocument WebBrowser::Document() const
{
    return WebDocument(m_view);
}

// Emits only on a real change, so repeated signals from the view do not repeat readyStateChanged.
void WebBrowser::setReadyState(int state)
{
    if (state == m_readyState)
        return;
    m_readyState = state;
    Q_EMIT readyStateChanged(state);
}
