// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/Database.h"
#include "core/settings/Settings.h"

#include <QString>
#include <QStringList>

#include <memory>

class BrowserProfile;
class InstanceGuard;
class LookupWindow;
class InProcessPhotoPages;
class OnlinePhotoSearch;
class PhotoViewer;
class ProgramContext;
class QMessageBox;
class QObject;

// What a start is asked for (the command line's options).
struct StartOptions
{
    // Full reads the whole catalogue through before the main window shows.
    Database::Check check = Database::Check::Quick;
    // An existing catalogue file to use instead of db.dat in the data folder; empty
    // for that one.
    QString catalogue;
    // Run as the photo viewer (ViewerProgram), not as the program.
    bool photoViewer = false;
    // The photo viewer's executable; empty for this one.
    QString viewerProgram;
    // Qt's options given on the command line (-platform xcb…), passed on to the viewer.
    QStringList qtArguments;
};

// The running program: its data folder, settings, catalogue, browser profile (for the
// sponsorship page and the About window's links), the photo pages' online lookups
// (their answer), the photo viewer the photo pages open in, the context that hands them
// to the windows, and the main window. Make it once the QApplication exists.
class Application final
{
public:
    explicit Application(StartOptions options = {});
    ~Application();

    // Finds the data folder and opens the catalogue, then makes the main window (not
    // yet shown). The live catalogue in the data folder is written first when it is
    // missing; a catalogue named in the options never is. The error names the file
    // and what is wrong.
    bool prepare(QString* error);
    // Prepares and shows the main window, and runs until the program ends; returns the
    // process exit code. When preparing fails, says why in a window and in one line
    // on stderr, and returns 1. When a copy of the program already runs on the same
    // catalogue, hands over to it instead (see InstanceGuard) and returns 0.
    //
    // Once the main window has closed, the program is only its browser windows and its
    // photo viewer, which stay until their windows are closed: later starts are
    // programs of their own, and the catalogue is closed.
    int run();

    // Known once prepared.
    const QString& dataDirectory() const { return m_dataDirectory; }
    const QString& cataloguePath() const { return m_cataloguePath; }
    Database& catalogue() { return m_catalogue; }
    LookupWindow* mainWindow() const { return m_mainWindow.get(); }
    // Where the main window's photo pages open: a viewer process of their own.
    PhotoViewer* photoViewer() const { return m_photoViewer.get(); }
    // The photo pages' online lookups here: the user's answer, which the About window shows.
    OnlinePhotoSearch* photoSearch() const { return m_photoSearch.get(); }
    // The program's face and icon on every window; also the viewer's.
    static void useProgramLook();
    // What the user is told when files beside the catalogue, which they cannot make
    // writable, keep it read-only: which files to remove, and when.
    static QString leftoversText(const QString& catalogue, const QStringList& files);

private:
    bool findCatalogue(QString* error);
    // With `upgradeDue`, an upgrade of the file is left for later and `*upgradeDue` says
    // whether one is due.
    bool openCatalogue(QString* error, bool* upgradeDue = nullptr);
    int handOver(InstanceGuard& guard);
    void endLookups();
    void releaseCatalogue();

    const StartOptions m_options;
    QString m_dataDirectory;
    QString m_cataloguePath;
    Settings m_settings;
    // Before the main window, whose result sets read it.
    Database m_catalogue;
    std::unique_ptr<BrowserProfile> m_browserProfile;
    std::unique_ptr<OnlinePhotoSearch> m_photoSearch;
    // The photo pages open in the viewer, here when it cannot run.
    std::unique_ptr<InProcessPhotoPages> m_pagesHere;
    std::unique_ptr<PhotoViewer> m_photoViewer;
    std::unique_ptr<ProgramContext> m_context;
    std::unique_ptr<LookupWindow> m_mainWindow;
    // Shown beside the main window when the catalogue's leftovers keep it read-only.
    std::unique_ptr<QMessageBox> m_leftoversWarning;
    std::unique_ptr<InstanceGuard> m_guard;
    // Tells when the main window has closed.
    std::unique_ptr<QObject> m_closeWatcher;
    bool m_mainWindowClosed = false;
};
