// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/lookup/Lookups.h"
#include "gui/support/SingleWindow.h"
#include "gui/windows/PhotoRunWindow.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>

class AboutWindow;
class ProgramContext;
class QAction;
class QComboBox;
class QKeySequence;
class QLabel;
class LookupWindowModel;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class SearchHelpWindow;
class SponsorshipWindow;

// The main window: the name and family boxes, the result list and the buttons. It
// looks up the catalogue the context holds, and keeps the one About, search help
// and sponsorship window there is.
class LookupWindow final : public QWidget
{
    Q_OBJECT

public:
    // What the result list holds, and so what a click on an item does.
    using ListContent = ::ListContent;

    explicit LookupWindow(const ProgramContext& context, QWidget* parent = nullptr);
    ~LookupWindow() override;

    // Tells the user, in the status line, when the catalogue could only be opened
    // for reading: searches work but are not remembered.
    void noteReadOnlyCatalogue();
    static QString readOnlyText();
    // Runs `upgrade` (bringing the catalogue up to the program's edition) off the
    // window's thread before any lookup; the status line says so until it is done.
    void upgradeFirst(Lookups::Work upgrade);
    static QString upgradingText();

    ListContent listContent() const { return m_lookups.listContent(); }
    // Lists `items` as holding `content`, replacing what the list held. No lookup of
    // its own: one that is running goes on.
    void showResults(const QStringList& items, ListContent content);
    // The lookups behind the window: what the list holds, and the history.
    Lookups& lookups() { return m_lookups; }
    // The key that switches which box a search uses, as a click on the background does.
    static QKeySequence switchBoxesKey();
    // The boxes' keys, as their tool tips say them.
    static QString keysHint();

    // What the mark on a listed plant means, in words; the list's tool tip shows the
    // mark itself.
    static QString photoMarkHint();
    // What a marked item says to screen readers beside its name.
    static QString photoMarkMeaning();
    // The status line after an export of `plants` plants to `path`, or its failure.
    static QString exportedText(qsizetype plants, const QString& path);
    static QString exportFailedText(const QString& reason);
    // The file an export suggests, in the folder of the last export (the home folder at
    // first).
    static QString suggestedExportName();

    // Asks where to save an export, suggesting `suggestedPath`: the path chosen, or the
    // empty text when the user cancels. A save dialog unless a test hands in its own.
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
    void setSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }

public Q_SLOTS:
    // Entering the family box lists the families; entering the name box, the history.
    void onFamilyBoxEntered();
    void onNameBoxEntered();
    // An item chosen from the family box's list: that family's plants.
    void onFamilyChosen(int index);
    // An item chosen from the name box's list: a keyword, or clearing the history.
    void onHistoryChosen(int index);
    // 查询: searches by the enabled box's text and records the keyword.
    void search();
    // A click on the result list: the plant's photo page or the family's plants.
    void onResultClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onNameEdited(const QString& text);
    void onAboutClicked();
    void showSearchHelp();
    void showSponsorship();
    void openPhotoPage(const QString& name);
    void listFamilyPlants(const QString& family);
    void onListed(const ListedRows& rows, const QString& status);
    void onLookupFinished();
    void onHistoryNotWritten(bool readOnly, bool clearing);
    // Says in the status line that a lookup just asked for waits for the upgrade.
    void noteWaitingForUpgrade();
    // The result list's menu, for the row `row` (-1: the list as a whole).
    void showListMenu(int row, const QPoint& globalPosition);
    void showListMenuByKey();
    // Makes a row current and selected when the keyboard brings the focus to the list.
    void makeARowCurrent(Qt::FocusReason reason);
    // The selected row of the result list, if any; -1 without one.
    int selectedRow() const;
    void copyToClipboard(const QString& text);
    void exportList();
    // 只列出有照片的植物: kept in the settings, and the plants listed again.
    void setPhotosOnly(bool on);
    // The list's description for screen readers, which says whether the filter is on.
    void describeList();
    // A photo run for the listed plants; the one under way, if any, comes forward.
    void openPhotoRun(PhotoRunWindow::Kind kind);
    bool isBackground(const QPoint& position) const;
    void backgroundClicked();
    void switchBoxes();
    // Sets the status line, and tells screen readers.
    void setStatus(const QString& text);

    const ProgramContext& m_context;

    QPushButton* m_searchButton = nullptr;
    QListView* m_resultList = nullptr;
    LookupWindowModel* m_resultModel = nullptr;
    QComboBox* m_nameBox = nullptr;
    QComboBox* m_familyBox = nullptr;
    QPushButton* m_aboutButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_helpButton = nullptr;
    QRadioButton* m_fuzzyOption = nullptr;
    QRadioButton* m_exactOption = nullptr;

    // The result list's menu: a popup of the window, outside its tab order.
    QMenu* m_listMenu = nullptr;
    QAction* m_copyNameAction = nullptr;
    QAction* m_copyLatinAction = nullptr;
    QAction* m_copyNameAndLatinAction = nullptr;
    QAction* m_copyFamilyAction = nullptr;
    QAction* m_exportSeparator = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_photosOnlyAction = nullptr;
    QAction* m_fetchPhotosAction = nullptr;
    QAction* m_downloadPhotosAction = nullptr;
    // What the menu's copies copy: the item's text, and for a plant its Latin name.
    QString m_menuName;
    QString m_menuLatin;

    SavePathChooser m_chooseSavePath;
    QString m_exportFolder;

    Lookups m_lookups;
    // A search is running: its end enables both boxes again.
    bool m_searching = false;

    SingleWindow<AboutWindow> m_aboutWindow;
    SingleWindow<SearchHelpWindow> m_searchHelpWindow;
    SingleWindow<SponsorshipWindow> m_sponsorshipWindow;
    SingleWindow<PhotoRunWindow> m_photoRunWindow;

    // The button pressed on the background, until it is released.
    Qt::MouseButton m_backgroundPress = Qt::NoButton;
    // The box that had the focus when the window last lost it, if any.
    QObject* m_focusedAtDeactivation = nullptr;
};
