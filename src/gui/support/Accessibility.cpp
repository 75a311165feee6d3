// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

using namespace Qt::Literals::StringLiterals;

namespace {

// Which of the program's interfaces a widget gets, kept on the widget itself.
constexpr char interfaceProperty[] = "verdalisAccessible";
const QString namedBoxKind = u"namedBox"_s;
const QString linkKind = u"link"_s;
const QString windowKind = u"window"_s;

// A window of the program's own: a frame or a dialog, named by its title. Its menus
// that are up come after its controls: Qt lists a popup neither among the program's
// windows nor among its parent's children, which leaves a screen reader without it.
class ProgramWindow final : public QAccessibleWidget
{
public:
    explicit ProgramWindow(QWidget* window)
        : QAccessibleWidget(window,
                            window->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window)
    {}

    int childCount() const override
    {
        return QAccessibleWidget::childCount() + static_cast<int>(openMenus().size());
    }

    QAccessibleInterface* child(int index) const override
    {
        const int controls = QAccessibleWidget::childCount();
        if (index < controls)
            return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = openMenus();
        return index - controls < menus.size()
                   ? QAccessible::queryAccessibleInterface(menus.at(index - controls))
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int index = QAccessibleWidget::indexOfChild(child);
        if (index >= 0 || !child)
            return index;
        const qsizetype menu = openMenus().indexOf(qobject_cast<QMenu*>(child->object()));
        return menu < 0 ? -1 : QAccessibleWidget::childCount() + static_cast<int>(menu);
    }

private:
    QList<QMenu*> openMenus() const
    {
        QList<QMenu*> menus;
        for (QObject* child : widget()->children()) {
            if (auto* menu = qobject_cast<QMenu*>(child); menu && menu->isVisible())
                menus.append(menu);
        }
        return menus;
    }
};

class NamedBox final : public QAccessibleWidget
{
public:
    explicit NamedBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? box()->currentText() : QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = box()->isEditable();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        return state;
    }

    // Its list, then its text field, as Qt's own box interface has them.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QLineEdit* edit = box()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

void activate(QLabel* label)
{
    Q_EMIT label->linkActivated(label->text());
}

class LinkLabel final : public QAccessibleWidget
{
public:
    explicit LinkLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            activate(static_cast<QLabel*>(object()));
        else
            QAccessibleWidget::doAction(action);
    }
};

// Asked for each class of an object, the most derived first: it answers the first.
QAccessibleInterface* programInterface(const QString& /*className*/, QObject* object)
{
    const QString kind = object ? object->property(interfaceProperty).toString() : QString();
    if (kind.isEmpty())
        return nullptr;
    if (auto* box = qobject_cast<QComboBox*>(object); box && kind == namedBoxKind)
        return new NamedBox(box);
    if (auto* label = qobject_cast<QLabel*>(object); label && kind == linkKind)
        return new LinkLabel(label);
    if (auto* window = qobject_cast<QWidget*>(object); window && kind == windowKind)
        return new ProgramWindow(window);
    return nullptr;
}

// Gives `widget` the program's interface of `kind`. Qt may have made one of its own
// already (a label announces each new text, and that makes one): that one goes.
template <typename Interface>
void useInterface(QWidget* widget, const QString& kind)
{
    widget->setProperty(interfaceProperty, kind);
    QAccessible::installFactory(programInterface); // once: Qt ignores it when it has it
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<Interface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// The keys that press a link, and the focus frame it shows.
class LinkKeys final : public QObject
{
public:
    explicit LinkKeys(QLabel* label) : QObject(label) { label->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                                key->key() == Qt::Key_Space)) {
                if (!key->isAutoRepeat())
                    activate(label);
                return true;
            }
        } else if (event->type() == QEvent::Paint && label->hasFocus() &&
                   label->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            // The label paints itself first; the frame goes over it. Only when the
            // keyboard moved the focus, as buttons show theirs.
            static_cast<QObject*>(label)->event(event);
            QPainter painter(label);
            QStyleOptionFocusRect option;
            option.initFrom(label);
            option.backgroundColor = label->palette().color(QPalette::Window);
            label->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, label);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace Accessibility {

void describe(QWidget* control, const QString& name, const QString& description)
{
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

void nameBox(QComboBox* box, const QString& name, const QString& description)
{
    describe(box, name, description);
    useInterface<NamedBox>(box, namedBoxKind);
}

void markWindow(QWidget* window)
{
    useInterface<ProgramWindow>(window, windowKind);
}

void makeLink(QLabel* label, const QString& name, const QString& description)
{
    describe(label, name, description);
    // Tab only: a click keeps doing what it did, and takes no focus.
    label->setFocusPolicy(Qt::TabFocus);
    new LinkKeys(label);
    useInterface<LinkLabel>(label, linkKind);
}

} // namespace Accessibility
