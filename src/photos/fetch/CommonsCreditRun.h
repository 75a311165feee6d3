// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/PoliteHttp.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class CommonsClient;
class Database;
class PhotoStore;
struct CommonsCredits;

// How a credits run went, at its end.
struct CreditsSummary
{
    enum class Stop
    {
        None,
        // No network, or Commons cannot be reached.
        Unreachable,
        // Commons failed for several requests in a row.
        ServiceFailing,
        Cancelled
    };

    // Commons photos of unknown author the catalogue holds, and their files.
    int photos = 0;
    int files = 0;
    // Files Commons answered for, and photos that gained their author.
    int asked = 0;
    int credited = 0;
    // Files Commons names no author of, files no longer there.
    int noAuthor = 0;
    int missing = 0;
    // Photos whose address is no Commons file's.
    int notCommons = 0;
    // Requests that failed; their files stay without author, to be asked next time.
    int failures = 0;
    Stop stop = Stop::None;
    QString stopError;
};

// The authors (and licences) of the catalogue's Commons photos that name none, asked
// of Commons 50 files a request and stored as each answer comes, one transaction an
// answer; an author already stored is never changed. For the photo tool's `credits`
// and for a window, after a page's lookup, for that page's photos. Runs in the event
// loop of its thread, which also writes to the catalogue; reports by signals.
class CommonsCreditRun final : public QObject
{
    Q_OBJECT

public:
    // `db`: an open catalogue, kept open for as long as the run lasts. `api`: empty
    // for Commons' own; `requester` for the User-Agent.
    CommonsCreditRun(Database& db, const QUrl& api, const Requester& requester, QObject* parent = nullptr);
    ~CommonsCreditRun() override;

    // Only the photos at these addresses (as the catalogue's list keeps them); by
    // default every Commons photo without an author.
    void setAddresses(const QStringList& addresses);
    // Only the photos of plant `name` (its Chinese name), as a page's lookup asks.
    void setPlant(const QString& name) { m_plant = name; }

    // Returns at once: started, then progress for each answer, then finished or failed.
    void start();
    // Stops at once: what was answered is stored, the request under way dropped; then
    // finished() with CreditsSummary::Stop::Cancelled. May be called from any thread.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void started(qsizetype files);
    // `done` of `total` files asked about; `credited` photos so far.
    void progress(qsizetype done, qsizetype total, int credited);
    void finished(const CreditsSummary& summary);
    // The catalogue could not be read or written: a sentence for the user.
    void failed(const QString& reason);

private:
    void begin();
    void askNext();
    void answered(const QStringList& titles, const CommonsCredits& credits);
    void end(CreditsSummary::Stop stop, const QString& error = QString());
    void fail(const QString& reason);

    Database& m_db;
    QUrl m_api;
    Requester m_requester;
    std::optional<QStringList> m_addresses;
    QString m_plant;
    bool m_running = false;
    bool m_cancelled = false;
    std::unique_ptr<PhotoStore> m_store;
    std::unique_ptr<CommonsClient> m_client;
    // The catalogue's addresses of each file's photos.
    QHash<QString, QStringList> m_photosOfTitle;
    QList<QStringList> m_batches;
    qsizetype m_next = 0;
    // Files asked about, answered or not.
    qsizetype m_done = 0;
    int m_failuresInARow = 0;
    CreditsSummary m_summary;
};
