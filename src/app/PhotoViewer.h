// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/settings/Settings.h"
#include "gui/support/PhotoPages.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class OnlinePhotoSearch;
class QEventLoopLocker;
class QJsonObject;

// The main window's photo pages, in a viewer process of their own (ViewerProgram), so that
// the web engine never starts in the main process for them and its memory goes with
// the viewer's last window.
//
// The viewer starts at the first page and takes each page over its standard input, one
// JSON object a line ({"open": plant, "request": n}); it answers on its standard output
// ({"opened": n} once the window is there, {"shown": plant} once the page is in it,
// {"photosAdded": plant}, {"consent": answer}). The user's answer on online lookups goes
// both ways, so the About window and the pages agree. The viewer ends with its last
// window; the next page starts a new one. While a viewer runs, this process does not end
// (the program ends once the main window and every photo window have closed).
//
// A page the viewer never took (it was ending as the request went, or it could not
// start or failed) is not lost: it goes to a new viewer, or, when none can run, opens
// through `fallback` in this process, and lcPhotos says why.
class PhotoViewer final : public PhotoPages
{
    Q_OBJECT

public:
    // The viewer is `program` run with `arguments`. `search` keeps the user's answer on
    // online lookups in this process (nullptr: none to pass on). Both outlive this object.
    PhotoViewer(QString program, QStringList arguments, PhotoPages* fallback, OnlinePhotoSearch* search,
                QObject* parent = nullptr);
    // A viewer still running keeps its windows: its input closes, and it ends with
    // its last window.
    ~PhotoViewer() override;

    void open(const QString& plant) override;

    // The running viewer's process id; 0 when none runs.
    qint64 processId() const;

    // The words of an answer on the pipe, and back.
    static QString answerName(Settings::OnlineLookups answer);
    static bool answerOf(const QString& name, Settings::OnlineLookups* answer);

Q_SIGNALS:
    // A viewer process started (`pid`), showed plant `plant`'s page, ended.
    void started(qint64 pid);
    void pageShown(const QString& plant);
    void ended();

private:
    struct Request
    {
        qint64 number = 0;
        QString plant;
        // Viewers it went to that ended without taking it.
        int tries = 0;
    };

    void send(const Request& request);
    void sendLine(const QJsonObject& message);
    bool startViewer();
    void readAnswers();
    void take(const QJsonObject& message);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onFailedToStart();
    // Opens the pages not taken here, saying why.
    void openHere(const QList<Request>& requests, const QString& why);

    const QString m_program;
    const QStringList m_arguments;
    PhotoPages* const m_fallback;
    OnlinePhotoSearch* const m_search;
    QProcess* m_process = nullptr;
    // Keeps the event loop running, after the main window too, while the viewer runs.
    std::unique_ptr<QEventLoopLocker> m_keepRunning;
    QList<Request> m_unanswered;
    qint64 m_lastRequest = 0;
    // Set while an answer from the viewer is taken, so that it does not go back.
    bool m_takingAnswer = false;
};
