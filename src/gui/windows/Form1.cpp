#include "windows/Form1.h"

#include "app/ModResFiles.h"
#include "catalogue/CatalogueFile.h"
#include "lookup/FamilyBrowser.h"
#include "lookup/PlantSearch.h"
#include "lookup/SearchHistory.h"
#include "settings/Settings.h"
#include "support/Twips.h"
#include "windows/FrmAbout.h"
#include "windows/FrmFree.h"
#include "windows/FrmHelp.h"
#include "windows/PhotoViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>

#include <cstdio>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

template <typename Control>
Control* place(QWidget* window, const QString& name, const QRect& geometry)
{
    auto* control = new Control(window);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

QComboBox* placeComboBox(QWidget* window, const QString& name, const QRect& geometry, const QString& text)
{
    auto* box = place<QComboBox>(window, name, geometry);
    box->setEditable(true);
    // Enter must not add the typed text to the list, and the list is filled by
    // the lookups, so no completion of what is typed either.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setEditText(text);
    return box;
}

// Windows that show a page stay open after the main window closes; so do the
// windows they own.
bool belongsToBrowser(const QWidget* window)
{
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w->property("verdalisBrowserWindow").toBool())
            return true;
    }
    return false;
}

// Fills a box's list without touching its edit text, which stays empty: adding the
// first item would otherwise put that item's text in the box.
void fillList(QComboBox* box, const QStringList& items)
{
    const QSignalBlocker blocker(box);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void clearBox(QComboBox* box)
{
    box->clear();
    box->setEditText(QString());
}

// Lookups that fail tell the user through what they list; the reason is for whoever
// runs the program from a terminal.
void reportFailure(const char* what, const QString& error)
{
    std::fprintf(stderr, "verdalis: %s: %s\n", what, error.toUtf8().constData());
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Verdalis"_s);

    Command1 = place<QPushButton>(this, u"Command1"_s, twipsRect(2700, 810, 1215, 315));
    Command1->setText(u"查询"_s);
    List = place<QListWidget>(this, u"List"_s, twipsRect(30, 750, 2535, 2940));
    // One line of text an item: the view need not measure each of tens of thousands.
    List->setUniformItemSizes(true);
    Cobo = placeComboBox(this, u"Cobo"_s, twipsRect(30, 60, 2535, 300), u"中文名"_s);
    cmboKE = placeComboBox(this, u"cmboKE"_s, twipsRect(30, 420, 2535, 300), u"科名"_s);
    Command2 = place<QPushButton>(this, u"Command2"_s, twipsRect(2700, 1650, 1215, 315));
    Command2->setText(u"关于"_s);
    lblSta = place<QLabel>(this, u"lblSta"_s, twipsRect(60, 3720, 3795, 195));
    Command3 = place<QPushButton>(this, u"Command3"_s, twipsRect(2700, 1230, 1215, 315));
    Command3->setText(u"说明"_s);
    // Both option buttons have this window as parent, so they exclude each other.
    Opt1 = place<QRadioButton>(this, u"Opt1"_s, twipsRect(2850, 90, 675, 255));
    Opt1->setText(u"模湖"_s);
    Opt1->setChecked(true);
    Opt2 = place<QRadioButton>(this, u"Opt2"_s, twipsRect(2850, 420, 675, 255));
    Opt2->setText(u"精确"_s);

    const QList<QWidget*> tabOrder{Command1, List, Cobo, cmboKE, Command2, lblSta, Command3, Opt1, Opt2};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Not the first box: its focus starts a lookup.
    Command1->setFocus();

    // The walks over the catalogue serve the window between rows, so it stays
    // responsive; whatever a user does meanwhile may begin a newer lookup.
    lookups.setYieldHook([] { QCoreApplication::processEvents(); });
    cmboKE->installEventFilter(this);
    Cobo->installEventFilter(this);
    connect(cmboKE, &QComboBox::activated, this, &Form1::cmboKE_Click);
    connect(Cobo, &QComboBox::activated, this, &Form1::Cobo_Click);
    connect(Cobo, &QComboBox::editTextChanged, this, &Form1::Cobo_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(List, &QListWidget::itemClicked, this, [this] { PhotoViewer::resultListClicked(this); });
    // 关于 puts away the sponsorship window when it is up, else shows the About window.
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (ModResFiles::blnFreeShown()) {
            if (FrmFree* free = FrmFree::loaded())
                free->hide();
            ModResFiles::blnFreeShown() = false;
        } else {
            FrmAbout::instance(this)->show();
        }
    });
    connect(Command3, &QPushButton::clicked, this, [this] { FrmHelp::instance(this)->show(); });

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    setGeometry(twipsRect(2565, 3810, 4020, 3915).translated(origin));
    setFixedSize(size());
}

Form1::~Form1() = default;

bool Form1::Load(QString* error)
{
    QString& directory = ModResFiles::strSysDir();
    if (!CatalogueFile::systemDirectory(&directory, error))
        return false;
    if (!CatalogueFile::prepare(CatalogueFile::livePath(directory), CatalogueFile::resourcePath(),
                                Settings().connectString(), &dbPlant, error))
        return false;
    noteReadOnlyCatalogue();
    return true;
}

void Form1::noteReadOnlyCatalogue()
{
    // Said once, where the window says everything else; it stays until a box is
    // entered. The lookups themselves work as ever.
    if (dbPlant.isReadOnly())
        lblSta->setText(readOnlyText());
}

QString Form1::readOnlyText()
{
    return u"目录文件只读：可以查询，但不会记住搜索"_s;
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched != cmboKE && watched != Cobo) || (type != QEvent::FocusIn && type != QEvent::FocusOut))
        return QWidget::eventFilter(watched, event);
    const auto* focus = static_cast<QFocusEvent*>(event);
    if (type == QEvent::FocusOut && focus->reason() == Qt::ActiveWindowFocusReason) {
        m_focusedAtDeactivation = watched;
    } else if (type == QEvent::FocusIn) {
        // Opening a box's own list is no entering, and neither is coming back to the
        // window with the box focused as before. A box clicked while the window was
        // inactive gets its focus only as the window activates: that one counts.
        const bool returning =
            focus->reason() == Qt::ActiveWindowFocusReason && watched == m_focusedAtDeactivation;
        m_focusedAtDeactivation = nullptr;
        if (focus->reason() != Qt::PopupFocusReason && !returning) {
            if (watched == cmboKE)
                cmboKE_GotFocus();
            else
                Cobo_GotFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::cmboKE_GotFocus()
{
    lblSta->setText(u"Verdalis"_s);
    Cobo->setEditText(u"中文名"_s); // runs Cobo_Change when the text was another
    Cobo->setEnabled(false);
    clearBox(cmboKE);

    auto ticket = lookups.begin();
    QStringList families;
    QString error;
    const WalkStatus status = FamilyBrowser::listFamilies(dbPlant, ticket, &families, &error);
    if (status == WalkStatus::Superseded)
        return;
    if (status == WalkStatus::Failed)
        reportFailure("the family list is incomplete", error);
    fillList(cmboKE, families << FamilyBrowser::summaryItem(families.size()));
}

void Form1::cmboKE_Click(int index)
{
    auto ticket = lookups.begin();
    if (!clearResultList(ticket))
        return;
    QStringList names;
    QString error;
    const WalkStatus status =
        FamilyBrowser::listPlants(dbPlant, ticket, cmboKE->itemText(index), &rsPlant, &names, &error);
    if (status == WalkStatus::Superseded || !fillResultList(ticket, names))
        return;
    blnNameList = true;
}

bool Form1::clearResultList(LookupTicket& ticket)
{
    // Tens of thousands of items take a while to go as well: a part at a time.
    constexpr int part = 5000;
    while (List->count() > part) {
        List->model()->removeRows(List->count() - part, part);
        if (!ticket.keepGoing())
            return false;
    }
    List->clear();
    return true;
}

bool Form1::fillResultList(LookupTicket& ticket, const QStringList& items)
{
    // A search can find tens of thousands of plants: list them a part at a time and
    // serve the window between parts, as the walk did.
    constexpr qsizetype part = 2000;
    for (qsizetype first = 0; first < items.size(); first += part) {
        if (first > 0 && !ticket.keepGoing())
            return false;
        List->addItems(items.mid(first, part));
    }
    return true;
}

void Form1::Cobo_GotFocus()
{
    lblSta->setText(u"Verdalis"_s);
    cmboKE->setEnabled(false);
    cmboKE->setEditText(u"科名"_s);
    clearBox(Cobo);

    QStringList keywords;
    QString error;
    if (!SearchHistory::keywords(dbPlant, &keywords, &error))
        reportFailure("the search history cannot be read", error);
    fillList(Cobo, keywords << SearchHistory::clearItem());
}

void Form1::Cobo_Change(const QString& text)
{
    (SearchHistory::selectsExactMode(text) ? Opt2 : Opt1)->setChecked(true);
}

void Form1::Cobo_Click(int index)
{
    const QString text = Cobo->itemText(index);
    if (SearchHistory::clearsHistory(text)) {
        QString error;
        if (SearchHistory::clear(dbPlant, &error)) {
            clearBox(Cobo);
            return;
        }
        // The list keeps what is still stored.
        reportFailure("the search history cannot be cleared", error);
        Cobo->setEditText(QString());
        lblSta->setText(dbPlant.isReadOnly() ? readOnlyText() : u"搜索历史未能清空"_s);
        return;
    }
    Cobo_Change(text);
}

void Form1::Command1_Click()
{
    SearchRequest request{Cobo->currentText(), cmboKE->currentText(), Cobo->isEnabled(), cmboKE->isEnabled(),
                          Opt1->isChecked()};
    if (PlantSearch::lacksKeyword(request)) {
        lblSta->setText(PlantSearch::keywordMissingText());
        Cobo->setEnabled(true);
        return;
    }
    auto ticket = lookups.begin();
    if (!clearResultList(ticket))
        return;
    SearchResult result;
    QString error;
    if (PlantSearch::search(dbPlant, ticket, request, &rsPlant, &result, &error) == WalkStatus::Superseded ||
        !fillResultList(ticket, result.items))
        return;
    if (result.nameList)
        blnNameList = *result.nameList;
    lblSta->setText(PlantSearch::foundText(result.plantCount));

    // The name box's text as the search found it, whichever box was searched: the walk
    // served the window, and entering the name box or clearing the history meanwhile
    // empties it. Never empty here: a search needs both boxes filled.
    if (!SearchHistory::record(dbPlant, request.nameText, QDateTime::currentDateTime(), &error))
        reportFailure("the search was not recorded", error);
    Cobo->setEnabled(true);
    cmboKE->setEnabled(true);
    lblSta->setText(lblSta->text() + PlantSearch::closingSuffix());
}

bool Form1::isBackground(const QPoint& position) const
{
    // Disabled controls pass their mouse events on to the window, and so do some
    // enabled ones (the label, a button's margin): only the former are background.
    QWidget* child = childAt(position);
    if (!child)
        return true;
    while (child->parentWidget() != this)
        child = child->parentWidget();
    return !child->isEnabled();
}

void Form1::mousePressEvent(QMouseEvent* event)
{
    m_backgroundPress = isBackground(event->position().toPoint()) ? event->button() : Qt::NoButton;
    event->accept();
}

void Form1::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is not another click.
    m_backgroundPress = Qt::NoButton;
    event->accept();
}

void Form1::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_backgroundPress != Qt::NoButton && event->button() == m_backgroundPress &&
                       rect().contains(event->position().toPoint());
    if (event->button() == m_backgroundPress)
        m_backgroundPress = Qt::NoButton;
    event->accept();
    if (click)
        backgroundClicked();
}

void Form1::backgroundClicked()
{
    // Qt hands the focus of a control it disables on to the next one, which may be
    // the other box: that would count as entering it and start its lookup. Let the
    // focus go nowhere instead, as it does when the box is disabled on Windows.
    if (QWidget* focused = focusWidget();
        focused && (focused == cmboKE || focused == Cobo || cmboKE->isAncestorOf(focused) ||
                    Cobo->isAncestorOf(focused)))
        focused->clearFocus();
    cmboKE->setEnabled(!cmboKE->isEnabled());
    Cobo->setEnabled(!Cobo->isEnabled());
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Guarded: closing one window may delete others.
    QList<QPointer<QWidget>> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all)
        windows.append(window);
    for (const QPointer<QWidget>& window : std::as_const(windows)) {
        if (!window || window == this || belongsToBrowser(window))
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        window->close();
    }
    event->accept();
}
