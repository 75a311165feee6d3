// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "catalogue/Database.h"
#include "settings/Settings.h"

#include <QString>

#include <memory>

class BrowserProfile;
class LookupWindow;
class ProgramContext;

// The running program: its data folder, settings, catalogue and browser profile, the
// context that hands them to the windows, and the main window. Make it once the
// QApplication exists.
class Application final
{
public:
    Application();
    ~Application();

    // Finds the data folder and opens the live catalogue, writing it first when it is
    // missing, then makes the main window (not yet shown). The error names the file
    // and what is wrong. `check` Full reads the whole file through first.
    bool prepare(QString* error, Database::Check check = Database::Check::Quick);
    // Prepares and shows the main window, and runs until the program ends; returns the
    // process exit code. When preparing fails, says why in a window and in one line
    // on stderr, and returns 1.
    int run();

    // Known once prepared.
    const QString& dataDirectory() const { return m_dataDirectory; }
    Database& catalogue() { return m_catalogue; }
    LookupWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    bool openCatalogue(Database::Check check, QString* error);

    QString m_dataDirectory;
    Settings m_settings;
    // Before the main window, whose result sets read it.
    Database m_catalogue;
    std::unique_ptr<BrowserProfile> m_browserProfile;
    std::unique_ptr<ProgramContext> m_context;
    std::unique_ptr<LookupWindow> m_mainWindow;
};
