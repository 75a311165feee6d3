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
