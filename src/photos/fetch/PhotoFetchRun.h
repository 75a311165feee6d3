// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/PhotoStore.h"
#include "photos/fetch/PoliteHttp.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class CommonsClient;
class Database;
class InaturalistClient;
struct ServicePhotos;

// The photo services a fetch run asks.
enum class PhotoSource
{
    Inaturalist,
    Commons,
    // iNaturalist, then Wikimedia Commons for the photos it left: a plant iNaturalist
    // gave photosPerPlant photos this run is not asked of Commons, the others for the
    // rest.
    All
};

// What a fetch run asks for.
struct FetchOptions
{
    PhotoSource source = PhotoSource::Inaturalist;
    // iNaturalist's API; empty: its own.
    QUrl api;
    // Wikimedia Commons' API; empty: its own.
    QUrl commonsApi;
    // Who asks, for the User-Agent.
    Requester requester;
    int photosPerPlant = 3;
    // At most this many plants this run; negative: all.
    int plantLimit = -1;
    // Only plants that have no photo yet.
    bool onlyMissing = false;
    // Plants asked about by an earlier run too.
    bool again = false;
    // The licences whose photos iNaturalist gives are taken under (Licences' short
    // names). Commons' are its free ones: CC0, public domain, CC BY and CC BY-SA.
    QStringList licences{QStringLiteral("cc0"), QStringLiteral("cc-by"), QStringLiteral("cc-by-sa")};
    // Only these plants (Chinese names); empty: the plants the other options choose.
    // The other options still apply: a plant asked about before is asked with `again`.
    QStringList plants;
};

// How the plants went with one service.
struct SourceCounts
{
    // The service, as plants asked about are noted under it ("iNaturalist",
    // "Wikimedia Commons").
    QString source;
    qsizetype plants = 0;
    qsizetype asked = 0;
    int notFound = 0;
    int failures = 0;
    int leftOutForLicence = 0;
    bool allAskedBefore = false;
    // The service's last failure, for the user; empty when none failed.
    QString error;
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
        Cancelled,
        // Stopped before the service's daily request limit (UTC days, counted in the
        // catalogue across runs); the next day's run goes on from here.
        DailyLimit
    };

    // Each service asked, in turn; the counts below are their sums.
    QList<SourceCounts> sources;
    qsizetype plants = 0;
    qsizetype asked = 0;
    // Plants the service does not know.
    int notFound = 0;
    // Plants whose answer failed; asked again next run.
    int failures = 0;
    int leftOutForLicence = 0;
    StoreReport stored;
    // Nothing was left to ask, as every plant had been asked of every service before.
    bool allAskedBefore = false;
    Stop stop = Stop::None;
    // The service's last error when the run stopped early (with both services, a
    // failing or unreachable iNaturalist stops only its part: Commons, another server,
    // is asked then too).
    QString stopError;
};

// Photos of the catalogue's plants from iNaturalist, Wikimedia Commons or both in
// turn, stored a few plants at a time. Each plant asked about is noted under its
// service (fetch_attempts), so a run that stops leaves the next one to go on from
// there; a plant whose answer failed is asked again, and so is one found but not yet
// asked the details of when the run stops. iNaturalist is asked each plant's taxon by
// its Latin name, then the details of the taxa found in batches
// (InaturalistClient::maxTaxaPerRequest); its requests of each day are counted in the
// catalogue (fetch_requests) with the batches, and its part of a run stops before the
// day's limit (InaturalistClient::dailyRequestLimit). Runs in
// the event loop of its thread, which also writes to the catalogue, and reports as it
// goes by signals, for the command line and the windows alike.
class PhotoFetchRun final : public QObject
{
    Q_OBJECT

public:
    // `db`: an open catalogue, kept open for as long as the run lasts.
    PhotoFetchRun(Database& db, FetchOptions options, QObject* parent = nullptr);
    ~PhotoFetchRun() override;

    // Returns at once; the run goes on in the event loop: for each service started,
    // then progress for each plant; then finished or failed.
    void start();
    // Stops after the request in flight; what was stored stays, and the plants
    // answered so far are stored too. Then finished() with FetchSummary::Stop::Cancelled.
    // May be called from any thread.
    void cancel();
    bool isRunning() const { return m_running; }
    // The service being asked (sourceName()), as started() tells of it.
    QString serviceAsked() const { return m_counts.source; }

    // The name plants asked about are noted under: iNaturalist's, or `source`'s.
    static QString sourceName();
    static QString sourceName(PhotoSource source);

Q_SIGNALS:
    void started(qsizetype plants);
    // `done` of `total` plants asked about; `newPhotos` found so far.
    void progress(qsizetype done, qsizetype total, int newPhotos);
    void finished(const FetchSummary& summary);
    // The catalogue could not be read or written: a sentence for the user.
    void failed(const QString& reason);

private:
    void begin();
    // The plants the service at m_sourceAt is to be asked about, and the first of them.
    void beginSource();
    void askNext();
    // Asks iNaturalist the details of the taxa found so far.
    void askDetails();
    // Takes in the answers for `plants`, one each.
    void answered(const QList<PlantRef>& plants, const QList<ServicePhotos>& answers);
    // Whether `requests` more to iNaturalist fit in the day's allowance.
    bool roomFor(int requests);
    // Takes in the requests iNaturalist was sent since last looked, under the day's count.
    void countRequests();
    // The service at m_sourceAt is done with: the next one's turn, or the end.
    void sourceDone(FetchSummary::Stop stop, const QString& error = QString());
    bool storeBatch();
    void end(FetchSummary::Stop stop, const QString& error = QString());
    void fail(const QString& reason);

    Database& m_db;
    FetchOptions m_options;
    bool m_running = false;
    bool m_cancelled = false;
    std::unique_ptr<PhotoStore> m_store;
    std::unique_ptr<InaturalistClient> m_client;
    std::unique_ptr<CommonsClient> m_commons;
    QList<PhotoSource> m_sources;
    qsizetype m_sourceAt = 0;
    SourceCounts m_counts; // of the service being asked
    QList<PlantRef> m_plants;
    qsizetype m_next = 0;
    // Photos each plant (Latin name) was given this run by the services before.
    QHash<QString, int> m_given;
    FetchSummary m_summary;
    int m_failuresInARow = 0;
    // Answered since the last batch was stored.
    QList<IncomingPhoto> m_batch;
    QStringList m_batchNames;
    // Found by iNaturalist, their details not asked for yet.
    QList<std::pair<PlantRef, qint64>> m_found;
    // The UTC day counted, its requests to iNaturalist (stored and this run's), and
    // this run's not stored yet.
    QString m_day;
    qint64 m_requestsToday = 0;
    qint64 m_requestsCounted = 0;
    RequestCounts m_unsavedRequests;
};
