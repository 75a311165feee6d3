// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// What the program hands its windows, made for a test, and a way to find the windows
// the main window opens.

#include "core/catalogue/Database.h"
#include "core/settings/Settings.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/support/InProcessPhotoPages.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/support/ProgramContext.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

// A catalogue (the test opens it when it needs one), the settings file the tests
// write, a data folder and, for tests with web views, the browser profile; for tests
// of the photo pages' online lookups, those lookups on the catalogue file
// `photoSearchCatalogue`. The photo pages open in this process.
struct TestProgram
{
    explicit TestProgram(const QString& dataDirectory = QString(), BrowserProfile* browserProfile = nullptr,
                         const QString& photoSearchCatalogue = QString())
        : photoSearch(photoSearchCatalogue.isEmpty()
                          ? nullptr
                          : std::make_unique<OnlinePhotoSearch>(photoSearchCatalogue, settings,
                                                                QStringLiteral("test"))),
          photoPages(
              std::make_unique<InProcessPhotoPages>(catalogue, settings, browserProfile, photoSearch.get())),
          context(dataDirectory, settings, catalogue, browserProfile, photoSearch.get(), photoPages.get()),
          m_browserProfile(browserProfile)
    {
        if (browserProfile)
            browserProfile->servePhotos(&catalogue, dataDirectory);
    }
    ~TestProgram()
    {
        if (m_browserProfile)
            m_browserProfile->servePhotos(nullptr, QString());
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    Database catalogue;
    Settings settings;
    std::unique_ptr<OnlinePhotoSearch> photoSearch;
    std::unique_ptr<InProcessPhotoPages> photoPages;
    ProgramContext context;

private:
    BrowserProfile* m_browserProfile;
};

// The open window of type `Window` named `objectName`, shown or hidden but not
// closing; nullptr when there is none.
template <typename Window>
Window* openWindow(const QString& objectName)
{
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* widget : all) {
        auto* window = qobject_cast<Window*>(widget);
        if (window && window->objectName() == objectName && !window->isClosing())
            return window;
    }
    return nullptr;
}

// The main window's controls, found by the object names users' tools know them by.
struct MainWindowControls
{
    static MainWindowControls of(const QWidget& window)
    {
        using namespace Qt::Literals::StringLiterals;
        return {window.findChild<QComboBox*>(u"Cobo"_s),       window.findChild<QComboBox*>(u"cmboKE"_s),
                window.findChild<QListView*>(u"List"_s),       window.findChild<QLabel*>(u"lblSta"_s),
                window.findChild<QPushButton*>(u"Command1"_s), window.findChild<QRadioButton*>(u"Opt1"_s),
                window.findChild<QRadioButton*>(u"Opt2"_s)};
    }

    QComboBox* nameBox = nullptr;
    QComboBox* familyBox = nullptr;
    QListView* list = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* searchButton = nullptr;
    QRadioButton* fuzzy = nullptr;
    QRadioButton* exact = nullptr;
};

// The result list's rows, as it shows them; its number of rows; its current row (-1:
// none); making row `row` current as a click or the arrow keys do.
inline QStringList listedNames(const QAbstractItemView* list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

inline int rowCount(const QAbstractItemView* list)
{
    return list->model()->rowCount();
}

inline int currentRow(const QAbstractItemView* list)
{
    return list->currentIndex().row();
}

inline void setCurrentRow(QAbstractItemView* list, int row,
                          QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect)
{
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), flags);
}

// Puts `text` into the box's edit line as an input method commits it: Chinese comes
// that way, not key by key.
inline void commitText(QComboBox* box, const QString& text)
{
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(box->lineEdit(), &typed);
}

// A window beside the main window as it must look: a window of its own, with its own
// task bar entry, only a close button, `size` whatever it is resized to, and the
// program's icon at its four sizes. The caller returns when this failed.
inline void verifyOwnFixedWindow(QWidget* window, QSize size, QSize resizeTo)
{
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->windowType(), Qt::Window);
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window->size(), size);
    window->resize(resizeTo);
    QCOMPARE(window->size(), size);
    QList<QSize> sizes = window->windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}));
}
