// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "app/Application.h"
#include "core/catalogue/Database.h"
#include "core/settings/Settings.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class BrowserProfile;
class InProcessPhotoPages;
class OnlinePhotoSearch;
class QSocketNotifier;
class QJsonObject;

// The program as the photo viewer (verdalis --photo-viewer, started by the main
// process's PhotoViewer): photo pages and the link windows they open, on a browser
// profile of its own (<data>/photo-viewer: no two processes share a profile folder),
// with its own online lookups and a read connection to the catalogue for the pages and
// the photos on this computer.
//
// It takes the pages to open from its standard input, a JSON object a line, and says
// on its standard output what the main process follows (see PhotoViewer). It ends with
// its last window. When its input ends (the main process has gone, even killed) it
// keeps the windows it has and still ends with the last of them; with none open it
// ends at once.
class ViewerProgram final : public QObject
{
    Q_OBJECT

public:
    explicit ViewerProgram(StartOptions options);
    ~ViewerProgram() override;

    // Runs until the last window has closed; returns the exit code (1: it could not
    // start, and said why on standard error).
    int run();

private:
    bool prepare(QString* error);
    void readRequests();
    void take(const QByteArray& line);
    void say(const QJsonObject& message);

    const StartOptions m_options;
    QString m_dataDirectory;
    Settings m_settings;
    Database m_catalogue;
    std::unique_ptr<BrowserProfile> m_browserProfile;
    std::unique_ptr<OnlinePhotoSearch> m_photoSearch;
    std::unique_ptr<InProcessPhotoPages> m_pages;
    QFile m_answers;
    QSocketNotifier* m_requests = nullptr;
    QByteArray m_pending;
    int m_opened = 0;
    // The last window has closed: no page is taken any more.
    bool m_ending = false;
    // Set while an answer from the main process is taken, so that it does not go back.
    bool m_takingAnswer = false;
};
