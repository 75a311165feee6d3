// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoFetchRun.h"

#include "core/catalogue/Database.h"
#include "photos/fetch/InaturalistClient.h"

#include <QHostAddress>
#include <QSet>
#include <QThread>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isThisComputer(const QUrl& address)
{
    const QHostAddress host(address.host());
    return address.host() == u"localhost"_s || (!host.isNull() && host.isLoopback());
}

// Stored a few plants at a time: a run that stops loses at most the plants since the
// last batch, and asks them again next time.
constexpr int batchSize = 10;
// Failed answers in a row after which the service is taken to be failing.
constexpr int failuresToStop = 5;

} // namespace

PhotoFetchRun::PhotoFetchRun(Database& db, FetchOptions options, QObject* parent)
    : QObject(parent), m_db(db), m_options(std::move(options))
{}

QString PhotoFetchRun::sourceName()
{
    return u"iNaturalist"_s;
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
    m_plants.clear();
    m_next = 0;
    m_failuresInARow = 0;
    m_batch.clear();
    m_batchNames.clear();
    // Said before the service is asked anything it could not keep.
    if (m_db.isReadOnly()) {
        fail(u"目录文件只读，照片无法保存。"_s);
        return;
    }
    m_store = std::make_unique<PhotoStore>(m_db);
    QSet<QString> tried;
    QString error;
    if (!m_store->open(PhotoStore::Use::Write, &error) ||
        !m_store->plantsWithLatinNames(m_options.onlyMissing, &m_plants, &error) ||
        (!m_options.again && !m_store->triedNames(sourceName(), &tried, &error))) {
        fail(error);
        return;
    }
    const QSet<QString> only(m_options.plants.cbegin(), m_options.plants.cend());
    m_plants.removeIf([&](const PlantRef& plant) {
        return tried.contains(plant.latinName) || (!only.isEmpty() && !only.contains(plant.name));
    });
    if (m_options.plantLimit >= 0 && m_plants.size() > m_options.plantLimit)
        m_plants.resize(m_options.plantLimit);

    const QUrl api = m_options.api.isEmpty() ? InaturalistClient::defaultApi() : m_options.api;
    m_client = std::make_unique<InaturalistClient>(m_options.version);
    m_client->setApi(api);
    // The pauses spare a public service; a server on this computer (a mirror, a test's
    // stand-in) is asked at once.
    if (isThisComputer(api)) {
        m_client->http().setMinimumInterval(std::chrono::milliseconds(0));
        m_client->http().setRetries(3, std::chrono::milliseconds(50));
    }

    m_summary.plants = m_plants.size();
    m_summary.allAskedBefore = m_plants.isEmpty() && !tried.isEmpty();
    Q_EMIT started(m_plants.size());
    askNext();
}

void PhotoFetchRun::askNext()
{
    if (m_cancelled) {
        end(FetchSummary::Stop::Cancelled);
        return;
    }
    if (m_next >= m_plants.size()) {
        end(FetchSummary::Stop::None);
        return;
    }
    const PlantRef plant = m_plants.at(m_next++);
    // The two requests one at a time, so that a cancel stops between them.
    m_client->findTaxon(plant.latinName, this, [this, plant](const InaturalistPhotos& taxon) {
        if (taxon.outcome != InaturalistPhotos::Outcome::Found) {
            answered(plant, taxon);
        } else if (m_cancelled) {
            // Not asked to the end: not noted, so the next run asks again.
            end(FetchSummary::Stop::Cancelled);
        } else {
            m_client->taxonPhotos(taxon.taxonId, plant.latinName, m_options.photosPerPlant,
                                  m_options.licences, this,
                                  [this, plant](const InaturalistPhotos& found) { answered(plant, found); });
        }
    });
}

void PhotoFetchRun::answered(const PlantRef& plant, const InaturalistPhotos& found)
{
    ++m_summary.asked;
    if (found.unreachable()) {
        ++m_summary.failures;
        end(FetchSummary::Stop::Unreachable, found.error);
        return;
    }
    if (found.outcome == InaturalistPhotos::Outcome::Failed) {
        ++m_summary.failures;
        // Not noted as tried: the next run asks again.
        if (++m_failuresInARow >= failuresToStop) {
            end(FetchSummary::Stop::ServiceFailing, found.error);
            return;
        }
    } else {
        m_failuresInARow = 0;
        if (found.outcome == InaturalistPhotos::Outcome::NotFound)
            ++m_summary.notFound;
        m_summary.leftOutForLicence += found.leftOutForLicence;
        for (IncomingPhoto photo : found.photos) {
            // Filed under the plant asked about, whatever iNaturalist calls it.
            photo.names = QStringList{plant.latinName, plant.name};
            m_batch.append(photo);
        }
        m_batchNames.append(plant.latinName);
    }
    if (m_batchNames.size() >= batchSize && !storeBatch())
        return;
    Q_EMIT progress(m_summary.asked, m_plants.size(),
                    m_summary.stored.added + static_cast<int>(m_batch.size()));
    askNext();
}

bool PhotoFetchRun::storeBatch()
{
    StoreReport report;
    QString error;
    if (!m_store->add(m_batch, &report, &error, sourceName(), m_batchNames)) {
        fail(u"照片没有保存：%1"_s.arg(error));
        return false;
    }
    m_summary.stored.added += report.added;
    m_summary.stored.alreadyStored += report.alreadyStored;
    m_summary.stored.plantsGained += report.plantsGained;
    m_batch.clear();
    m_batchNames.clear();
    return true;
}

void PhotoFetchRun::end(FetchSummary::Stop stop, const QString& error)
{
    m_summary.stop = stop;
    m_summary.stopError = error;
    if (!m_batchNames.isEmpty() && !storeBatch())
        return;
    m_store.reset();
    m_running = false;
    // Last: a listener may delete the run.
    Q_EMIT finished(m_summary);
}

void PhotoFetchRun::fail(const QString& reason)
{
    if (m_client)
        m_client->cancelAll();
    m_store.reset();
    m_running = false;
    Q_EMIT failed(reason);
}
