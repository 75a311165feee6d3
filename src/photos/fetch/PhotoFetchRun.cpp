// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoFetchRun.h"

#include "core/catalogue/Database.h"
#include "photos/fetch/CommonsClient.h"
#include "photos/fetch/InaturalistClient.h"
#include "photos/fetch/ServiceAddress.h"

#include <QDateTime>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stored a few plants at a time: a run that stops loses at most the plants since the
// last batch, and asks them again next time.
constexpr int batchSize = 10;
// Failed answers in a row after which the service is taken to be failing.
constexpr int failuresToStop = 5;

// The UTC day requests are counted under.
QString today()
{
    return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
}

} // namespace

PhotoFetchRun::PhotoFetchRun(Database& db, FetchOptions options, QObject* parent)
    : QObject(parent), m_db(db), m_options(std::move(options))
{}

QString PhotoFetchRun::sourceName()
{
    return sourceName(PhotoSource::Inaturalist);
}

QString PhotoFetchRun::sourceName(PhotoSource source)
{
    return source == PhotoSource::Commons ? CommonsAnswers::sourceName() : u"iNaturalist"_s;
}

PhotoFetchRun::~PhotoFetchRun() = default;

void PhotoFetchRun::start()
{
    if (m_running)
        return;
    m_running = true;
    m_cancelled = false;
    // From the event loop: whoever started the run is ready for its signals by then.
    QMetaObject::invokeMethod(this, &PhotoFetchRun::begin, Qt::QueuedConnection);
}

void PhotoFetchRun::cancel()
{
    // A window may ask from its own thread; the run's state is its thread's.
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, &PhotoFetchRun::cancel, Qt::QueuedConnection);
        return;
    }
    // Seen once the request in flight is answered, or before the first one.
    if (m_running)
        m_cancelled = true;
}

void PhotoFetchRun::begin()
{
    m_summary = FetchSummary();
    m_summary.allAskedBefore = true;
    m_sources = m_options.source == PhotoSource::All
                    ? QList<PhotoSource>{PhotoSource::Inaturalist, PhotoSource::Commons}
                    : QList<PhotoSource>{m_options.source};
    m_sourceAt = 0;
    m_batch.clear();
    m_batchNames.clear();
    m_found.clear();
    m_given.clear();
    m_unsavedRequests.clear();
    m_requestsCounted = 0;
    m_day = today();
    // Said before the service is asked anything it could not keep.
    if (m_db.isReadOnly()) {
        fail(u"目录文件只读，照片无法保存。"_s);
        return;
    }
    m_store = std::make_unique<PhotoStore>(m_db);
    QString error;
    if (!m_store->open(PhotoStore::Use::Write, &error) ||
        !m_store->requestsOn(sourceName(PhotoSource::Inaturalist), m_day, &m_requestsToday, &error)) {
        fail(error);
        return;
    }
    beginSource();
}

void PhotoFetchRun::beginSource()
{
    const PhotoSource source = m_sources.at(m_sourceAt);
    m_plants.clear();
    m_next = 0;
    m_failuresInARow = 0;
    m_counts = SourceCounts();
    m_counts.source = sourceName(source);
    // Read for each service: with both, Commons is asked only about the plants
    // iNaturalist left without photos when only those are wanted.
    QSet<QString> tried;
    QString error;
    if (!m_store->plantsWithLatinNames(m_options.onlyMissing, &m_plants, &error) ||
        (!m_options.again && !m_store->triedNames(m_counts.source, &tried, &error))) {
        fail(error);
        return;
    }
    const QSet<QString> only(m_options.plants.cbegin(), m_options.plants.cend());
    m_plants.removeIf([&](const PlantRef& plant) {
        return tried.contains(plant.latinName) || (!only.isEmpty() && !only.contains(plant.name)) ||
               m_given.value(plant.latinName) >= m_options.photosPerPlant;
    });
    if (m_options.plantLimit >= 0 && m_plants.size() > m_options.plantLimit)
        m_plants.resize(m_options.plantLimit);

    if (source == PhotoSource::Commons && !m_commons) {
        const QUrl api = m_options.commonsApi.isEmpty() ? CommonsClient::defaultApi() : m_options.commonsApi;
        m_commons = std::make_unique<CommonsClient>(m_options.requester);
        m_commons->setApi(api);
        ServiceAddress::paceFor(api, m_commons->http());
    } else if (source != PhotoSource::Commons && !m_client) {
        const QUrl api = m_options.api.isEmpty() ? InaturalistClient::defaultApi() : m_options.api;
        m_client = std::make_unique<InaturalistClient>(m_options.requester);
        m_client->setApi(api);
        ServiceAddress::paceFor(api, m_client->http());
    }

    m_counts.plants = m_plants.size();
    m_counts.allAskedBefore = m_plants.isEmpty() && !tried.isEmpty();
    Q_EMIT started(m_plants.size());
    askNext();
}

void PhotoFetchRun::askNext()
{
    if (m_cancelled) {
        // The plants already found are asked their details first, in one request, so
        // that their lookups are not lost.
        if (!m_found.isEmpty()) {
            askDetails();
            return;
        }
        sourceDone(FetchSummary::Stop::Cancelled);
        return;
    }
    if (m_sources.at(m_sourceAt) == PhotoSource::Commons) {
        if (m_next >= m_plants.size()) {
            sourceDone(FetchSummary::Stop::None);
            return;
        }
        const PlantRef plant = m_plants.at(m_next++);
        m_commons->photosOf(plant.latinName, m_options.photosPerPlant - m_given.value(plant.latinName), this,
                            [this, plant](const CommonsPhotos& found) { answered({plant}, {found}); });
        return;
    }
    // iNaturalist: a plant is looked up only with room for its details too; the
    // details are asked for once the batch is full, or once no more plants are to join it.
    const bool room = roomFor(2);
    if (!m_found.isEmpty() &&
        (m_found.size() >= InaturalistClient::maxTaxaPerRequest || m_next >= m_plants.size() || !room)) {
        askDetails();
        return;
    }
    if (m_next >= m_plants.size()) {
        sourceDone(FetchSummary::Stop::None);
        return;
    }
    if (!room) {
        sourceDone(FetchSummary::Stop::DailyLimit);
        return;
    }
    const PlantRef plant = m_plants.at(m_next++);
    m_client->findTaxon(plant.latinName, this, [this, plant](const InaturalistPhotos& taxon) {
        if (taxon.outcome != InaturalistPhotos::Outcome::Found) {
            answered({plant}, {taxon});
            return;
        }
        m_failuresInARow = 0;
        m_found.append({plant, taxon.taxonId});
        askNext();
    });
}

void PhotoFetchRun::askDetails()
{
    QList<PlantRef> plants;
    QList<InaturalistClient::Taxon> taxa;
    for (const auto& [plant, taxonId] : std::as_const(m_found)) {
        plants.append(plant);
        taxa.append({taxonId, plant.latinName});
    }
    m_found.clear();
    m_client->taxaPhotos(taxa, m_options.photosPerPlant, m_options.licences, this,
                         [this, plants](const QList<InaturalistPhotos>& answers) {
                             answered(plants, QList<ServicePhotos>(answers.cbegin(), answers.cend()));
                         });
}

void PhotoFetchRun::answered(const QList<PlantRef>& plants, const QList<ServicePhotos>& answers)
{
    // Every plant of a batch is counted before the run may stop.
    std::optional<std::pair<FetchSummary::Stop, QString>> stop;
    for (qsizetype i = 0; i < plants.size(); ++i) {
        const PlantRef& plant = plants.at(i);
        const ServicePhotos& found = answers.at(i);
        ++m_counts.asked;
        if (found.outcome == ServicePhotos::Outcome::Failed) {
            ++m_counts.failures;
            m_counts.error = found.error;
            // Not noted as tried: the next run asks again.
            if (found.unreachable())
                stop = {FetchSummary::Stop::Unreachable, found.error};
            else if (++m_failuresInARow >= failuresToStop && !stop)
                stop = {FetchSummary::Stop::ServiceFailing, found.error};
        } else {
            m_failuresInARow = 0;
            if (found.outcome == ServicePhotos::Outcome::NotFound)
                ++m_counts.notFound;
            m_counts.leftOutForLicence += found.leftOutForLicence;
            m_given[plant.latinName] += int(found.photos.size());
            for (IncomingPhoto photo : found.photos) {
                // Filed under the plant asked about, whatever the service calls it.
                photo.names = QStringList{plant.latinName, plant.name};
                m_batch.append(photo);
            }
            m_batchNames.append(plant.latinName);
        }
        if (stop)
            continue;
        if (m_batchNames.size() >= batchSize && !storeBatch())
            return;
        Q_EMIT progress(m_counts.asked, m_plants.size(),
                        m_summary.stored.added + static_cast<int>(m_batch.size()));
    }
    if (stop)
        sourceDone(stop->first, stop->second);
    else
        askNext();
}

bool PhotoFetchRun::roomFor(int requests)
{
    countRequests();
    // Before the limit's own request: iNaturalist asks for fewer than it.
    const qint64 left = InaturalistClient::dailyRequestLimit - 1 - m_requestsToday;
    // Near the end a busy answer is not asked again: each request is then one.
    if (left < qint64(requests) * (1 + m_client->http().retries()))
        m_client->http().setRetries(0, std::chrono::milliseconds(0));
    return left >= requests;
}

void PhotoFetchRun::countRequests()
{
    if (!m_client)
        return;
    const qint64 sent = m_client->requestsSent();
    m_requestsToday += sent - m_requestsCounted;
    m_unsavedRequests[m_day] += sent - m_requestsCounted;
    m_requestsCounted = sent;
    // A run past midnight (UTC) counts the new day from nothing.
    const QString day = today();
    if (day != m_day) {
        m_day = day;
        m_requestsToday = 0;
    }
}

void PhotoFetchRun::sourceDone(FetchSummary::Stop stop, const QString& error)
{
    m_found.clear();
    // Stored under the service that gave them, before the next is asked, with the
    // requests made to it.
    countRequests();
    const bool requestsToCount = std::any_of(m_unsavedRequests.cbegin(), m_unsavedRequests.cend(),
                                             [](qint64 requests) { return requests > 0; });
    if ((!m_batchNames.isEmpty() || requestsToCount) && !storeBatch())
        return;
    m_summary.sources.append(m_counts);
    m_summary.plants += m_counts.plants;
    m_summary.asked += m_counts.asked;
    m_summary.notFound += m_counts.notFound;
    m_summary.failures += m_counts.failures;
    m_summary.leftOutForLicence += m_counts.leftOutForLicence;
    m_summary.allAskedBefore = m_summary.allAskedBefore && m_counts.allAskedBefore;
    // A failing or unreachable service, or one asked its day's fill, leaves the next one
    // its turn: another server, which may well answer. The user's stop ends the run.
    const bool goOn = stop != FetchSummary::Stop::Cancelled;
    if (stop != FetchSummary::Stop::None && goOn && m_summary.stop == FetchSummary::Stop::None) {
        m_summary.stop = stop;
        m_summary.stopError = error;
    }
    if (goOn && m_sourceAt + 1 < m_sources.size()) {
        ++m_sourceAt;
        beginSource();
        return;
    }
    end(stop == FetchSummary::Stop::None ? m_summary.stop : stop,
        stop == FetchSummary::Stop::None ? m_summary.stopError : error);
}

bool PhotoFetchRun::storeBatch()
{
    StoreReport report;
    QString error;
    countRequests();
    if (!m_store->add(m_batch, &report, &error, m_counts.source, m_batchNames, m_unsavedRequests)) {
        fail(u"照片没有保存：%1"_s.arg(error));
        return false;
    }
    m_summary.stored.added += report.added;
    m_summary.stored.alreadyStored += report.alreadyStored;
    m_summary.stored.plantsGained += report.plantsGained;
    m_batch.clear();
    m_batchNames.clear();
    m_unsavedRequests.clear();
    return true;
}

void PhotoFetchRun::end(FetchSummary::Stop stop, const QString& error)
{
    m_summary.stop = stop;
    m_summary.stopError = error;
    m_store.reset();
    m_running = false;
    // Last: a listener may delete the run.
    Q_EMIT finished(m_summary);
}

void PhotoFetchRun::fail(const QString& reason)
{
    if (m_client)
        m_client->cancelAll();
    if (m_commons)
        m_commons->cancelAll();
    m_store.reset();
    m_running = false;
    Q_EMIT failed(reason);
}
