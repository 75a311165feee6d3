#include "windows/PhotoViewer.h"

#include "browser/WebBrowser.h"
#include "photopage/PhotoPage.h"
#include "settings/Settings.h"
#include "windows/Form1.h"

#include <QComboBox>
#include <QEventLoop>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace PhotoViewer {

namespace {

// Where every photo window opens, in screen pixels.
constexpr int windowLeft = 330;
constexpr int windowTop = 20;
constexpr int windowWidth = 600;
constexpr int windowHeight = 700;
// A blank page is ready at once; the first one also starts the web engine.
constexpr int readyLimitMs = 30000;

void reportFailure(const char* what, const QString& error)
{
    std::fprintf(stderr, "verdalis: %s: %s\n", what, error.toUtf8().constData());
}

QString clickedName(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Serves events until the browser is complete or closed, or the limit passes.
void waitUntilReady(const QPointer<WebBrowser>& browser)
{
    if (!browser || browser->ReadyState() == WebBrowser::Complete)
        return;
    QEventLoop loop;
    QObject::connect(browser, &WebBrowser::readyStateChanged, &loop, [&loop](int state) {
        if (state == WebBrowser::Complete)
            loop.quit();
    });
    QObject::connect(browser, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(readyLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void showPhotos(Form1* form, const QString& name)
{
    // No lookup of the list's: a list still being filled goes on, its walk reading a
    // result set of its own while the page replaces the shared one.
    // All rows now: whatever the events served below change, the page stays this one.
    QList<PhotoPage::Row> rows;
    QString error;
    if (!PhotoPage::readRows(form->dbPlant, name, &form->rsPlant, &rows, &error))
        reportFailure("the plant's photos cannot be read", error);
    QString text;
    if (!PhotoPage::pageText(form->dbPlant, rows, Settings().photoBase(), &text, &error))
        reportFailure("a photo's credit cannot be read", error);
    const QString title = PhotoPage::windowTitle(name, rows);
    form->cmboKE->setEditText(rows.isEmpty() ? QString() : rows.first().family);

    QPointer<WebBrowser> browser = WebBrowser::create();
    browser->setLeft(windowLeft);
    browser->setTop(windowTop);
    browser->setHeight(windowHeight);
    browser->setWidth(windowWidth);
    browser->setAddressBar(false);
    browser->setToolBar(0);
    browser->Navigate(u"about:blank"_s);
    browser->setVisible(true);
    waitUntilReady(browser);
    if (!browser)
        return;
    WebDocument document = browser->Document();
    document.setTitle(title);
    document.body().insertAdjacentHTML(u"BeforeEnd"_s, text);
}

void listFamilyPlants(Form1* form, const QString& family)
{
    form->lookups.begin();
    QStringList names;
    QString error;
    if (!PhotoPage::plantsOfFamily(form->dbPlant, family, &form->rsPlant, &names, &error))
        reportFailure("the family's plants cannot be listed", error);
    form->List->clear();
    form->List->addItems(names);
    form->blnNameList = true;
}

} // namespace

void resultListClicked(Form1* form)
{
    const QString name = clickedName(form->List);
    if (form->blnNameList)
        showPhotos(form, name);
    else
        listFamilyPlants(form, name);
}

} // namespace PhotoViewer
