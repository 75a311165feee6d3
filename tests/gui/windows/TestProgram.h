// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// What the program hands its windows, made for a test, and a way to find the windows
// the main window opens.

#include "browser/BrowserProfile.h"
#include "catalogue/Database.h"
#include "settings/Settings.h"
#include "support/ProgramContext.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

// A catalogue (the test opens it when it needs one), the settings file the tests
// write, a data folder and, for tests with web views, the browser profile.
struct TestProgram
{
    explicit TestProgram(const QString& dataDirectory = QString(), BrowserProfile* browserProfile = nullptr)
        : context(dataDirectory, settings, catalogue, browserProfile)
    {}

    Database catalogue;
    Settings settings;
    ProgramContext context;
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
                window.findChild<QListWidget*>(u"List"_s),     window.findChild<QLabel*>(u"lblSta"_s),
                window.findChild<QPushButton*>(u"Command1"_s), window.findChild<QRadioButton*>(u"Opt1"_s),
                window.findChild<QRadioButton*>(u"Opt2"_s)};
    }

    QComboBox* nameBox = nullptr;
    QComboBox* familyBox = nullptr;
    QListWidget* list = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* searchButton = nullptr;
    QRadioButton* fuzzy = nullptr;
    QRadioButton* exact = nullptr;
};
