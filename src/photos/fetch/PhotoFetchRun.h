// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/PhotoStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class Database;
class InaturalistClient;
struct InaturalistPhotos;

// What a fetch run asks for.
struct FetchOptions
{
    // The service's API; empty: iNaturalist's own.
    QUrl api;
    // The program's version, for the User-Agent.
    QString version;
    int photosPerPlant = 3;
    // At most this many plants this run; negative: all.
    int plantLimit = -1;
    // Only plants that have no photo yet.
    bool onlyMissing = false;
    // Plants asked about by an earlier run too.
    bool again = false;
    // The licences whose photos are taken (Licences' short names).
    QStringList licences{QStringLiteral("cc0"), QStringLiteral("cc-by"), QStringLiteral("cc-by-sa")};
    // Only these plants (Chinese names); empty: the plants the other options choose.
    // The other options still apply: a plant asked about before is asked with `again`.
    QStringList plants;
};

// How a fetch run went, at its end.
struct FetchSummary
{
    enum class Stop
    {
        // Every plant was asked about.
        None,
        // No network, or the service cannot be reached.
        Unreachable,
        // The service failed for several plants in a row.
        ServiceFailing,
        // Stopped by cancel(): the plants answered so far are stored.
        Cancelled
    };

    qsizetype plants = 0;
    qsizetype asked = 0;
    // Plants the service does not know.
    int notFound = 0;
    // Plants whose answer failed; asked again next run.
    int failures = 0;
    int leftOutForLicence = 0;
    StoreReport stored;
    // Nothing was left to ask, as every plant had been asked before.
    bool allAskedBefore = false;
    Stop stop = Stop::None;
    // The service's last error when the run stopped early.
    QString stopError;
};

// Photos of the catalogue's plants from iNaturalist, stored a few plants at a time.
// Each plant asked about is noted (fetch_attempts), so a run that stops leaves the
// next one to go on from there; a plant whose answer failed is asked again. Runs in
// the event loop of its thread, which also writes to the catalogue, and reports as it
// goes by signals, for the command line and the windows alike.
class PhotoFetchRun final : public QObject
{
    Q_OBJECT

public:
    // `db`: an open catalogue, kept open for as long as the run lasts.
    PhotoFetchRun(Database& db, FetchOptions options, QObject* parent = nullptr);
    ~PhotoFetchRun() override;

    // Returns at once; the run goes on in the event loop: started, then progress for
    // each plant, then finished or failed.
    void start();
    // Stops after the request in flight; what was stored stays, and the plants
    // answered so far are stored too. Then finished() with FetchSummary::Stop::Cancelled.
    // May be called from any thread.
    void cancel();
    bool isRunning() const { return m_running; }

    // The name plants asked about are noted under.
    static QString sourceName();

Q_SIGNALS:
    void started(qsizetype plants);
    // `done` of `total` plants asked about; `newPhotos` found so far.
    void progress(qsizetype done, qsizetype total, int newPhotos);
    void finished(const FetchSummary& summary);
    // The catalogue could not be read or written: a sentence for the user.
    void failed(const QString& reason);

private:
    void begin();
    void askNext();
    void answered(const PlantRef& plant, const InaturalistPhotos& found);
    bool storeBatch();
    void end(FetchSummary::Stop stop, const QString& error = QString());
    void fail(const QString& reason);

    Database& m_db;
    FetchOptions m_options;
    bool m_running = false;
    bool m_cancelled = false;
    std::unique_ptr<PhotoStore> m_store;
    std::unique_ptr<InaturalistClient> m_client;
    QList<PlantRef> m_plants;
    qsizetype m_next = 0;
    FetchSummary m_summary;
    int m_failuresInARow = 0;
    // Answered since the last batch was stored.
    QList<IncomingPhoto> m_batch;
    QStringList m_batchNames;
};
