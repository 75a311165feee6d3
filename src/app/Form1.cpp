#include "Form1.h"

#include "ModResFiles.h"
#include "Settings.h"
#include "Twips.h"
#include "catalogue/CatalogueFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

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
    return CatalogueFile::prepare(CatalogueFile::livePath(directory), CatalogueFile::resourcePath(),
                                  Settings::connectString(), &dbPlant, error);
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
