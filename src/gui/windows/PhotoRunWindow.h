// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>

class ProgramContext;
class QLabel;
class QProgressBar;
class QPushButton;
class Settings;
struct DownloadSummary;
struct FetchSummary;
struct RunPlan;

namespace PhotoRun {
class Host;
}

// A photo run for the plants the main window lists, from the list's menu: finding
// their photos on iNaturalist and Wikimedia Commons (for what iNaturalist left; the
// services' addresses from the settings), or keeping copies of their photos for use
// offline. It
// says what the run will do and how long it will take, runs it on a thread of its own
// with a connection of its own to the catalogue (the main window stays usable), shows
// its progress, cancels it (what finished stays; the next run goes on from there) and
// sums it up at the end.
class PhotoRunWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Kind
    {
        Fetch,
        Download
    };

    // `plants`: the Chinese names listed.
    PhotoRunWindow(Kind kind, const ProgramContext& context, const QStringList& plants,
                   QWidget* parent = nullptr);
    ~PhotoRunWindow() override;

    Kind kind() const { return m_kind; }
    bool isRunning() const { return m_running; }
    // Closed and its run over: it goes at the next turn of the event loop.
    bool isClosing() const { return m_closing && !m_running; }
    // The list menu's entries, and the windows' titles.
    static QString fetchEntryText();
    static QString downloadEntryText();
    // What the window says until it knows what the run would do.
    static QString planningText();
    // "约 3 分钟": how long `seconds` is, roughly.
    static QString durationText(qint64 seconds);
    // Whether the user allowed lookups on the web, refused them, or was not asked yet.
    enum class OnlineConsent
    {
        Unasked,
        Allowed,
        Refused
    };
    static OnlineConsent onlineConsent(const Settings& settings);
    // How a run went, for the user: the photo tool's summary, without its options.
    static QString fetchSummaryText(const FetchSummary& summary);
    static QString downloadSummaryText(const DownloadSummary& summary);

Q_SIGNALS:
    // The run wrote photos into the catalogue: the list's marks may have changed.
    void photosStored();
    // The run ended: finished, cancelled or failed.
    void runEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class PhotoRun::Host;

    void onPlanned(const RunPlan& plan);
    // Reads what a run would do now, on the run's thread: onPlanned().
    void askPlan();
    void start();
    void cancel();
    // `service`: the one a fetch asks now; empty for a download.
    void onStarted(qsizetype total, const QString& service);
    void onProgress(qsizetype done, qsizetype total, qint64 amount);
    void showProgress();
    void onEnded(const QString& summary);

    Kind m_kind;
    const ProgramContext& m_context;
    QStringList m_plants;

    QLabel* m_planLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressLabel = nullptr;
    QLabel* m_summaryLabel = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;

    QThread m_thread;
    PhotoRun::Host* m_host = nullptr; // lives on m_thread
    QElapsedTimer m_clock;
    QTimer m_progressTimer;
    // The run's last progress, shown at the next tick of m_progressTimer.
    QString m_service;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    qint64 m_amount = 0;
    bool m_planning = false;
    bool m_running = false;
    bool m_cancelling = false;
    bool m_closing = false;
    bool m_planAsked = false;
    int m_newPhotos = 0;
};
