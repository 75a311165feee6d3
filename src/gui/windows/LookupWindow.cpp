// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LookupWindow.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/FamilyBrowser.h"
#include "core/lookup/PlantExport.h"
#include "core/lookup/PlantSearch.h"
#include "core/lookup/SearchHistory.h"
#include "core/photopage/PhotoPage.h"
#include "core/settings/Settings.h"
#include "core/support/Logging.h"
#include "gui/support/Accessibility.h"
#include "gui/support/PhotoMark.h"
#include "gui/support/PhotoPages.h"
#include "gui/support/ProgramContext.h"
#include "gui/support/Twips.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/LookupWindowModel.h"
#include "gui/windows/SearchHelpWindow.h"
#include "gui/windows/SponsorshipWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolTip>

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

// Return or the keypad's Enter, alone.
bool isEnter(const QKeyEvent* key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

// Enter or Space open the current item of the result list.
bool opensItem(const QKeyEvent* key)
{
    return isEnter(key) || (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier);
}

// Fills a box's list, keeping what has been typed into it since it was emptied: the
// list arrives after the box was entered.
void fillListKeepingText(QComboBox* box, const QStringList& items)
{
    const QString typed = box->currentText();
    fillList(box, items);
    box->setEditText(typed);
}

// The key that opens a menu where there is no menu key, as on Windows.
bool opensMenu(const QKeyEvent* key)
{
    return key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

// The photo mark at the right end of its row: the names stay where they always were,
// one under the other, and the marks line up in a column of their own.
class MarkOnTheRightDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Right;
    }
};

QString chooseSavePathInDialog(QWidget* parent, const QString& suggestedPath)
{
    QFileDialog dialog(parent, u"导出植物列表"_s);
    dialog.setObjectName(u"ExportDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({u"CSV 文件 (*.csv)"_s, u"所有文件 (*)"_s});
    dialog.setDefaultSuffix(u"csv"_s);
    const QFileInfo suggested(suggestedPath);
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

LookupWindow::LookupWindow(const ProgramContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context), m_lookups(context.catalogue())
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Verdalis"_s);

    // Made in the order one reads the window, row by row and left to right, the status
    // line last: that order is the tab order, and the order screen readers list them in.
    // The two options are one stop, at the one selected.
    m_nameBox = placeComboBox(this, u"Cobo"_s, twipsRect(30, 60, 2535, 300), u"中文名"_s);
    // Both option buttons have this window as parent, so they exclude each other.
    m_fuzzyOption = place<QRadioButton>(this, u"Opt1"_s, twipsRect(2850, 90, 675, 255));
    m_fuzzyOption->setText(u"模湖"_s);
    m_fuzzyOption->setChecked(true);
    m_exactOption = place<QRadioButton>(this, u"Opt2"_s, twipsRect(2850, 420, 675, 255));
    m_exactOption->setText(u"精确"_s);
    m_familyBox = placeComboBox(this, u"cmboKE"_s, twipsRect(30, 420, 2535, 300), u"科名"_s);
    m_resultList = place<QListView>(this, u"List"_s, twipsRect(30, 750, 2535, 2940));
    m_resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line of text an item: the view need not measure each of tens of thousands.
    m_resultList->setUniformItemSizes(true);
    // The photo mark no taller than a line, so that marked rows are no taller than
    // the others (every row has the first one's height).
    const int markSize = m_resultList->fontMetrics().height();
    m_resultList->setIconSize(QSize(markSize, markSize));
    m_resultList->setItemDelegate(new MarkOnTheRightDelegate(m_resultList));
    const QPalette& palette = m_resultList->palette();
    m_resultModel = new LookupWindowModel(
        PhotoMark::icon(markSize, palette.color(QPalette::Text), palette.color(QPalette::HighlightedText)),
        photoMarkMeaning(), this);
    m_resultList->setModel(m_resultModel);
    m_searchButton = place<QPushButton>(this, u"Command1"_s, twipsRect(2700, 810, 1215, 315));
    m_searchButton->setText(u"查询"_s);
    m_helpButton = place<QPushButton>(this, u"Command3"_s, twipsRect(2700, 1230, 1215, 315));
    m_helpButton->setText(u"说明"_s);
    m_aboutButton = place<QPushButton>(this, u"Command2"_s, twipsRect(2700, 1650, 1215, 315));
    m_aboutButton->setText(u"关于"_s);
    m_statusLabel = place<QLabel>(this, u"lblSta"_s, twipsRect(60, 3720, 3795, 195));

    // Not the first box: its focus starts a lookup.
    m_searchButton->setFocus();

    // What each control is, for screen readers; the boxes say their keys on the
    // pointer as well.
    Accessibility::markWindow(this);
    Accessibility::nameBox(m_nameBox, u"中文名"_s, u"植物中文名的关键字。"_s + keysHint());
    Accessibility::nameBox(m_familyBox, u"科名"_s, u"科名的关键字。"_s + keysHint());
    m_nameBox->setToolTip(keysHint());
    m_familyBox->setToolTip(keysHint());
    Accessibility::describe(m_fuzzyOption, u"模糊"_s, u"名称中任何位置有关键字即算找到"_s);
    Accessibility::describe(m_exactOption, u"精确"_s,
                            u"关键字作为模式与整个名称比较：* 任意个字符，? 一个字符，# 一个数字"_s);
    m_resultList->setToolTip(u"<p style=\"white-space:pre\">带 "_s +
                             PhotoMark::html(markSize, QToolTip::palette().color(QPalette::ToolTipText)) +
                             u" 标记的植物有照片<br>右键或菜单键：复制名称、导出列表</p>"_s);
    Accessibility::describe(m_searchButton, u"查询"_s, u"按所用的框中的关键字查询"_s);
    Accessibility::describe(m_helpButton, u"说明"_s, u"打开查询说明"_s);
    Accessibility::describe(m_aboutButton, u"关于"_s, u"关于本程序"_s);
    // What it says goes in its description, which changes with it: the name stays.
    Accessibility::describe(m_statusLabel, u"状态"_s);

    // The lookups walk the catalogue on a thread of their own; what they find arrives a
    // part at a time, and whatever a user does meanwhile may begin a newer lookup.
    connect(&m_lookups, &Lookups::listed, this,
            [this](const ListedRows& rows, ListContent, const QString& status) { onListed(rows, status); });
    connect(&m_lookups, &Lookups::finished, this, &LookupWindow::onLookupFinished);
    connect(&m_lookups, &Lookups::familiesListed, this, [this](QStringList families) {
        fillListKeepingText(m_familyBox, families << FamilyBrowser::summaryItem(families.size()));
    });
    connect(&m_lookups, &Lookups::exported, this,
            [this](qsizetype plants, const QString& path) { setStatus(exportedText(plants, path)); });
    connect(&m_lookups, &Lookups::exportFailed, this,
            [this](const QString& reason) { setStatus(exportFailedText(reason)); });
    connect(&m_lookups, &Lookups::historyNotWritten, this, &LookupWindow::onHistoryNotWritten);
    // Photos a photo page found: the plant's mark shows in the list at once.
    if (PhotoPages* pages = context.photoPages())
        connect(pages, &PhotoPages::photosAdded, m_resultModel, &LookupWindowModel::markPhotos);
    connect(&m_lookups, &Lookups::marksRefreshed, m_resultModel, &LookupWindowModel::updateMarks);
    m_familyBox->installEventFilter(this);
    m_nameBox->installEventFilter(this);
    m_resultList->installEventFilter(this);
    m_resultList->viewport()->installEventFilter(this);
    connect(new QShortcut(switchBoxesKey(), this), &QShortcut::activated, this, &LookupWindow::switchBoxes);
    connect(m_familyBox, &QComboBox::activated, this, &LookupWindow::onFamilyChosen);
    connect(m_nameBox, &QComboBox::activated, this, &LookupWindow::onHistoryChosen);
    connect(m_nameBox, &QComboBox::editTextChanged, this, &LookupWindow::onNameEdited);
    connect(m_searchButton, &QPushButton::clicked, this, &LookupWindow::search);
    connect(m_resultList, &QListView::clicked, this, &LookupWindow::onResultClicked);
    connect(m_aboutButton, &QPushButton::clicked, this, &LookupWindow::onAboutClicked);
    connect(m_helpButton, &QPushButton::clicked, this, &LookupWindow::showSearchHelp);

    // The result list's menu: copies of the item's names, and the list as a file.
    // A popup of this window, not a window of its own: screen readers find it below the
    // window (Accessibility::markWindow lists it while it is up).
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(u"ListMenu"_s);
    Accessibility::describe(m_listMenu, u"查询结果菜单"_s);
    const auto addAction = [this](const QString& name, const QString& text, auto slot) {
        QAction* action = m_listMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_copyNameAction = addAction(u"CopyName"_s, u"复制中文名"_s, [this] { copyToClipboard(m_menuName); });
    // The key the list copies the name by; here it only says so.
    m_copyNameAction->setShortcut(QKeySequence::Copy);
    m_copyNameAction->setShortcutContext(Qt::WidgetShortcut);
    m_copyLatinAction =
        addAction(u"CopyLatinName"_s, u"复制学名"_s, [this] { copyToClipboard(m_menuLatin); });
    m_copyNameAndLatinAction = addAction(u"CopyNameAndLatinName"_s, u"复制中文名和学名"_s, [this] {
        copyToClipboard(PlantExport::nameAndLatin({m_menuName, m_menuLatin, {}, {}, 0}));
    });
    m_copyFamilyAction =
        addAction(u"CopyFamilyName"_s, u"复制科名"_s, [this] { copyToClipboard(m_menuName); });
    m_exportSeparator = m_listMenu->addSeparator();
    m_exportAction = addAction(u"ExportList"_s, u"导出…"_s, &LookupWindow::exportList);
    m_photosOnlyAction = addAction(u"PhotosOnly"_s, u"只列出有照片的植物"_s, &LookupWindow::setPhotosOnly);
    m_photosOnlyAction->setCheckable(true);
    m_photosOnlyAction->setChecked(m_context.settings().photosOnly());
    m_lookups.setPlantFilter(m_photosOnlyAction->isChecked() ? PlantFilter::WithPhotos : PlantFilter::All);
    describeList();
    // Photos for every listed plant: a family list's entries stay, disabled.
    m_listMenu->addSeparator();
    m_fetchPhotosAction = addAction(u"FetchListPhotos"_s, PhotoRunWindow::fetchEntryText(),
                                    [this] { openPhotoRun(PhotoRunWindow::Kind::Fetch); });
    m_downloadPhotosAction = addAction(u"DownloadListPhotos"_s, PhotoRunWindow::downloadEntryText(),
                                       [this] { openPhotoRun(PhotoRunWindow::Kind::Download); });
    m_chooseSavePath = chooseSavePathInDialog;

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    setGeometry(twipsRect(2565, 3810, 4020, 3915).translated(origin));
    setFixedSize(size());
}

LookupWindow::~LookupWindow()
{
    // Closing takes the focus from a box, and a box that loses it reports the item its
    // text names as chosen: no lookup may start while the members go.
    for (QComboBox* box : {m_nameBox, m_familyBox}) {
        box->removeEventFilter(this);
        box->disconnect(this);
    }
    m_resultList->removeEventFilter(this);
    m_resultList->viewport()->removeEventFilter(this);
}

void LookupWindow::noteReadOnlyCatalogue()
{
    // Said once, where the window says everything else; it stays until a box is
    // entered. The lookups themselves work as ever.
    if (m_context.catalogue().isReadOnly())
        setStatus(readOnlyText());
}

QString LookupWindow::keysHint()
{
    return u"回车键：查询；"_s + switchBoxesKey().toString(QKeySequence::NativeText) +
           u"：切换查询所用的框（同点击窗口空白处）"_s;
}

void LookupWindow::setStatus(const QString& text)
{
    // A screen reader hears of each change through the description.
    m_statusLabel->setText(text);
    m_statusLabel->setAccessibleDescription(text);
}

QString LookupWindow::readOnlyText()
{
    return u"目录文件只读：可以查询，但不会记住搜索"_s;
}

void LookupWindow::upgradeFirst(Lookups::Work upgrade)
{
    setStatus(upgradingText());
    m_lookups.runFirst(std::move(upgrade), [this](bool, const QString&) {
        if (m_statusLabel->text() == upgradingText())
            setStatus(QString());
    });
}

QString LookupWindow::upgradingText()
{
    return u"正在更新目录，查询将在更新完成后进行"_s;
}

void LookupWindow::noteWaitingForUpgrade()
{
    if (m_lookups.isHeld())
        setStatus(upgradingText());
}

void LookupWindow::showResults(const QStringList& items, ListContent content)
{
    m_resultModel->replace(m_lookups.setListed(items, content));
}

QString LookupWindow::photoMarkHint()
{
    return u"带相机标记的植物有照片"_s;
}

QString LookupWindow::photoMarkMeaning()
{
    return u"有照片"_s;
}

QString LookupWindow::exportedText(qsizetype plants, const QString& path)
{
    return u"已导出"_s + QString::number(plants) + u"种植物到 "_s + QFileInfo(path).fileName();
}

QString LookupWindow::exportFailedText(const QString& reason)
{
    return u"导出失败："_s + reason;
}

QString LookupWindow::suggestedExportName()
{
    return u"植物列表.csv"_s;
}

QKeySequence LookupWindow::switchBoxesKey()
{
    return QKeySequence(Qt::Key_F6);
}

bool LookupWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_familyBox || watched == m_nameBox) && type == QEvent::KeyPress &&
        isEnter(static_cast<QKeyEvent*>(event))) {
        // 查询, and nothing else: the box never sees the key, which would choose the
        // item of its list that the text names. Its list, when open, has the key instead.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            search();
        return true;
    }
    if (watched == m_resultList->viewport() && type == QEvent::ContextMenu) {
        // A right click: the press has made the item under the pointer the current one.
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        showListMenu(m_resultList->indexAt(menu->pos()).row(), menu->globalPos());
        return true;
    }
    if (watched == m_resultList && type == QEvent::FocusIn)
        makeARowCurrent(static_cast<QFocusEvent*>(event)->reason());
    if (watched == m_resultList && type == QEvent::ContextMenu) {
        showListMenuByKey(); // the menu key
        return true;
    }
    if (watched == m_resultList && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copyToClipboard(m_resultModel->name(selectedRow()));
            return true;
        }
        if (opensMenu(key)) {
            showListMenuByKey();
            return true;
        }
    }
    if (watched == m_resultList && type == QEvent::KeyPress && opensItem(static_cast<QKeyEvent*>(event))) {
        const QModelIndex current = m_resultList->currentIndex();
        if (!current.isValid())
            return QWidget::eventFilter(watched, event);
        // As a click: the item is selected, then opened. A held key opens it once.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            m_resultList->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
            onResultClicked();
        }
        return true;
    }
    if ((watched != m_familyBox && watched != m_nameBox) ||
        (type != QEvent::FocusIn && type != QEvent::FocusOut))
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
            if (watched == m_familyBox)
                onFamilyBoxEntered();
            else
                onNameBoxEntered();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LookupWindow::onFamilyBoxEntered()
{
    setStatus(u"Verdalis"_s);
    m_nameBox->setEditText(u"中文名"_s); // runs onNameEdited when the text was another
    m_nameBox->setEnabled(false);
    clearBox(m_familyBox);
    m_searching = false;
    m_lookups.listFamilies();
    noteWaitingForUpgrade();
}

void LookupWindow::onFamilyChosen(int index)
{
    m_searching = false;
    m_resultModel->clear();
    m_lookups.listFamilyPlants(m_familyBox->itemText(index), FamilyBrowser::PlantOrder::ByName);
    noteWaitingForUpgrade();
}

void LookupWindow::onListed(const ListedRows& rows, const QString& status)
{
    m_resultModel->append(rows);
    if (!status.isNull())
        setStatus(status);
}

void LookupWindow::onLookupFinished()
{
    if (!m_searching)
        return;
    m_searching = false;
    m_nameBox->setEnabled(true);
    m_familyBox->setEnabled(true);
}

void LookupWindow::onNameBoxEntered()
{
    setStatus(u"Verdalis"_s);
    m_familyBox->setEnabled(false);
    m_familyBox->setEditText(u"科名"_s);
    clearBox(m_nameBox);

    QStringList keywords;
    QString error;
    if (!m_lookups.historyKeywords(&keywords, &error))
        qCWarning(lcLookup).noquote() << "the search history cannot be read:" << error;
    fillList(m_nameBox, keywords << SearchHistory::clearItem());
}

void LookupWindow::onNameEdited(const QString& text)
{
    (SearchHistory::selectsExactMode(text) ? m_exactOption : m_fuzzyOption)->setChecked(true);
}

void LookupWindow::onHistoryChosen(int index)
{
    const QString text = m_nameBox->itemText(index);
    if (SearchHistory::clearsHistory(text)) {
        if (m_context.catalogue().isReadOnly()) {
            // Nothing can be deleted: the list keeps its keywords.
            m_nameBox->setEditText(QString());
            setStatus(readOnlyText());
            return;
        }
        m_lookups.clearHistory();
        clearBox(m_nameBox);
        return;
    }
    onNameEdited(text);
}

void LookupWindow::onHistoryNotWritten(bool readOnly, bool clearing)
{
    if (readOnly)
        setStatus(readOnlyText());
    else if (clearing)
        setStatus(u"搜索历史未能清空"_s);
}

void LookupWindow::search()
{
    const QString nameText = m_nameBox->currentText();
    const QString familyText = m_familyBox->currentText();
    if (PlantSearch::lacksKeyword(nameText, familyText)) {
        setStatus(PlantSearch::keywordMissingText());
        m_nameBox->setEnabled(true);
        return;
    }
    m_resultModel->clear();
    // The name box's text is what the history records, whichever box is searched.
    if (!m_nameBox->isEnabled() && !m_familyBox->isEnabled()) {
        // No box to search in: nothing is found, and the list keeps what it held.
        m_lookups.stop();
        m_lookups.setListed({}, m_lookups.listContent());
        setStatus(Lookups::foundStatus(0, m_lookups.plantFilter()));
        m_lookups.remember(nameText);
        m_searching = true;
        onLookupFinished();
        return;
    }
    const bool byName = m_nameBox->isEnabled();
    m_searching = true;
    m_lookups.search({byName ? SearchRequest::Field::Name : SearchRequest::Field::Family,
                      byName ? nameText : familyText,
                      m_fuzzyOption->isChecked() ? SearchRequest::Mode::Fuzzy : SearchRequest::Mode::Exact},
                     nameText);
    noteWaitingForUpgrade();
}

void LookupWindow::onResultClicked()
{
    const QString name = m_resultModel->name(selectedRow());
    if (listContent() == ListContent::Plants)
        openPhotoPage(name);
    else
        listFamilyPlants(name);
}

void LookupWindow::openPhotoPage(const QString& name)
{
    // No lookup of the list's: a list still being filled goes on. The family box takes
    // the plant's family; the page itself is read where it opens.
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString error;
    if (!PhotoPage::readRows(m_context.catalogue(), name, &plantRows, &rows, &error))
        qCWarning(lcPhotos).noquote() << "the plant's photos cannot be read:" << error;
    plantRows.reset();
    m_familyBox->setEditText(rows.isEmpty() ? QString() : rows.first().family);
    if (PhotoPages* pages = m_context.photoPages())
        pages->open(name);
}

void LookupWindow::listFamilyPlants(const QString& family)
{
    m_searching = false;
    m_resultModel->clear();
    m_lookups.listFamilyPlants(family, FamilyBrowser::PlantOrder::Stored);
    noteWaitingForUpgrade();
}

void LookupWindow::makeARowCurrent(Qt::FocusReason reason)
{
    // The keyboard reaching the list finds a row to copy, open or show the menu of: the
    // current one, else the first, selected. A click selects its own, and coming back
    // from the menu or another window leaves the list as it was.
    if (reason == Qt::MouseFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::ActiveWindowFocusReason || m_resultModel->rowCount() == 0 ||
        m_resultList->selectionModel()->hasSelection())
        return;
    const QModelIndex current = m_resultList->currentIndex();
    m_resultList->selectionModel()->setCurrentIndex(current.isValid() ? current : m_resultModel->index(0),
                                                    QItemSelectionModel::ClearAndSelect);
}

int LookupWindow::selectedRow() const
{
    const QModelIndex current = m_resultList->currentIndex();
    return current.isValid() && m_resultList->selectionModel()->isSelected(current) ? current.row() : -1;
}

void LookupWindow::showListMenuByKey()
{
    // At the selected item, as a right click on it; at the list's corner without one.
    const int row = selectedRow();
    const QRect rect = row >= 0 ? m_resultList->visualRect(m_resultModel->index(row)) : QRect();
    const QPoint at =
        row >= 0 && m_resultList->viewport()->rect().intersects(rect) ? rect.bottomLeft() : QPoint();
    showListMenu(row, m_resultList->viewport()->mapToGlobal(at));
}

void LookupWindow::showListMenu(int row, const QPoint& globalPosition)
{
    // With the filter on, an empty list of plants still has the menu that turns it off.
    if (m_resultModel->rowCount() == 0 &&
        !(m_photosOnlyAction->isChecked() && listContent() == ListContent::Plants))
        return;
    const bool plants = listContent() == ListContent::Plants;
    const bool onRow = row >= 0;
    m_menuName = m_resultModel->name(row);
    m_menuLatin = plants && onRow ? m_lookups.latinName(m_menuName) : QString();
    // Export is of plants: a family's plants are one click away, and export from there.
    m_copyNameAction->setVisible(plants);
    m_copyLatinAction->setVisible(plants);
    m_copyNameAndLatinAction->setVisible(plants);
    m_copyFamilyAction->setVisible(!plants);
    m_exportSeparator->setVisible(plants);
    m_exportAction->setVisible(plants);
    m_exportAction->setEnabled(m_resultModel->rowCount() > 0);
    m_photosOnlyAction->setVisible(plants);
    m_copyNameAction->setEnabled(onRow);
    m_copyLatinAction->setEnabled(!m_menuLatin.isEmpty());
    m_copyNameAndLatinAction->setEnabled(!m_menuLatin.isEmpty());
    m_copyFamilyAction->setEnabled(onRow);
    m_fetchPhotosAction->setEnabled(plants);
    m_downloadPhotosAction->setEnabled(plants);
    m_listMenu->popup(globalPosition);
}

void LookupWindow::copyToClipboard(const QString& text)
{
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void LookupWindow::exportList()
{
    if (listContent() != ListContent::Plants || m_resultModel->rowCount() == 0)
        return;
    const QString folder = m_exportFolder.isEmpty() ? QDir::homePath() : m_exportFolder;
    const QString path = m_chooseSavePath(this, QDir(folder).filePath(suggestedExportName()));
    if (path.isEmpty())
        return;
    m_exportFolder = QFileInfo(path).absolutePath();
    // Written off the window's thread: the status line says when it is done.
    m_lookups.exportList(path);
}

void LookupWindow::describeList()
{
    QString description = photoMarkHint() + u"。回车键或空格键：打开所选植物的照片页，或列出所选科的植物；"
                                            u"菜单键或 Shift+F10：复制名称、导出列表"_s;
    if (m_photosOnlyAction->isChecked())
        description += u"。只列出有照片的植物：已打开"_s;
    Accessibility::describe(m_resultList, u"查询结果"_s, description);
}

void LookupWindow::setPhotosOnly(bool on)
{
    if (!m_context.settings().setPhotosOnly(on))
        qCWarning(lcLookup).noquote()
            << "the list's filter cannot be kept in" << m_context.settings().fileName();
    m_lookups.setPlantFilter(on ? PlantFilter::WithPhotos : PlantFilter::All);
    describeList();
    // A list of plants is listed again as the filter now has it; families stay.
    if (m_lookups.relistPlants()) {
        m_resultModel->clear();
        noteWaitingForUpgrade();
    }
}

void LookupWindow::openPhotoRun(PhotoRunWindow::Kind kind)
{
    if (PhotoRunWindow* open = m_photoRunWindow.loaded()) {
        if (open->isRunning()) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
        // One that is not running gives way to the list as it is now.
        open->close();
    }
    if (listContent() != ListContent::Plants || m_lookups.listedNames().isEmpty())
        return;
    PhotoRunWindow* window = m_photoRunWindow.obtain([this, kind] {
        auto* made = new PhotoRunWindow(kind, m_context, m_lookups.listedNames(), this);
        // The marks of the plants that gain photos appear as they come.
        connect(made, &PhotoRunWindow::photosStored, &m_lookups, &Lookups::refreshMarks);
        return made;
    });
    window->show();
    window->raise();
    window->activateWindow();
}

void LookupWindow::onAboutClicked()
{
    // 关于 puts away the sponsorship window when it is up, else shows the About window.
    if (SponsorshipWindow* sponsorship = m_sponsorshipWindow.loaded(); sponsorship && sponsorship->isUp()) {
        sponsorship->putAway();
        return;
    }
    AboutWindow* about = m_aboutWindow.obtain([this] {
        auto* window = new AboutWindow(m_context, this);
        connect(window, &AboutWindow::sponsorshipRequested, this, &LookupWindow::showSponsorship);
        return window;
    });
    about->show();
}

void LookupWindow::showSearchHelp()
{
    m_searchHelpWindow.obtain([this] { return new SearchHelpWindow(this); })->show();
}

void LookupWindow::showSponsorship()
{
    m_sponsorshipWindow.obtain([this] { return new SponsorshipWindow(m_context, this); })->show();
}

bool LookupWindow::isBackground(const QPoint& position) const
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

void LookupWindow::mousePressEvent(QMouseEvent* event)
{
    m_backgroundPress = isBackground(event->position().toPoint()) ? event->button() : Qt::NoButton;
    event->accept();
}

void LookupWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is not another click.
    m_backgroundPress = Qt::NoButton;
    event->accept();
}

void LookupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_backgroundPress != Qt::NoButton && event->button() == m_backgroundPress &&
                       rect().contains(event->position().toPoint());
    if (event->button() == m_backgroundPress)
        m_backgroundPress = Qt::NoButton;
    event->accept();
    if (click)
        backgroundClicked();
}

void LookupWindow::switchBoxes()
{
    // The background click's switch. When a box had the focus, the keyboard goes on in
    // the box it enabled (entering it, as Tab would); to 查询 when it enabled both or none.
    QWidget* focused = focusWidget();
    const bool inBox = focused && (focused == m_familyBox || focused == m_nameBox ||
                                   m_familyBox->isAncestorOf(focused) || m_nameBox->isAncestorOf(focused));
    backgroundClicked();
    if (!inBox)
        return;
    if (m_nameBox->isEnabled() != m_familyBox->isEnabled())
        (m_nameBox->isEnabled() ? m_nameBox : m_familyBox)->setFocus(Qt::ShortcutFocusReason);
    else
        m_searchButton->setFocus(Qt::ShortcutFocusReason);
}

void LookupWindow::backgroundClicked()
{
    // Qt hands the focus of a control it disables on to the next one, which may be
    // the other box: that would count as entering it and start its lookup. Let the
    // focus go nowhere instead, as it does when the box is disabled on Windows.
    if (QWidget* focused = focusWidget();
        focused && (focused == m_familyBox || focused == m_nameBox || m_familyBox->isAncestorOf(focused) ||
                    m_nameBox->isAncestorOf(focused)))
        focused->clearFocus();
    m_familyBox->setEnabled(!m_familyBox->isEnabled());
    m_nameBox->setEnabled(!m_nameBox->isEnabled());
}

void LookupWindow::closeEvent(QCloseEvent* event)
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
