// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoFetchRun.h"

#include "core/catalogue/Database.h"
#include "photos/fetch/InaturalistClient.h"

#include <QHostAddress>
#include <QSet>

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

void PhotoFetchRun::run()
{
    // Said before the service is asked anything it could not keep.
    if (m_db.isReadOnly()) {
        Q_EMIT failed(u"目录文件只读，照片无法保存。"_s);
        return;
    }
    PhotoStore store(m_db);
    QList<PlantRef> plants;
    QSet<QString> tried;
    QString error;
    if (!store.open(PhotoStore::Use::Write, &error) ||
        !store.plantsWithLatinNames(m_options.onlyMissing, &plants, &error) ||
        (!m_options.again && !store.triedNames(sourceName(), &tried, &error))) {
        Q_EMIT failed(error);
        return;
    }
    plants.removeIf([&](const PlantRef& plant) { return tried.contains(plant.latinName); });
    if (m_options.plantLimit >= 0 && plants.size() > m_options.plantLimit)
        plants.resize(m_options.plantLimit);

    const QUrl api = m_options.api.isEmpty() ? InaturalistClient::defaultApi() : m_options.api;
    InaturalistClient client(m_options.version);
    client.setApi(api);
    // The pauses spare a public service; a server on this computer (a mirror, a test's
    // stand-in) is asked at once.
    if (isThisComputer(api)) {
        client.http().setMinimumInterval(std::chrono::milliseconds(0));
        client.http().setRetries(3, std::chrono::milliseconds(50));
    }

    FetchSummary summary;
    summary.plants = plants.size();
    summary.allAskedBefore = plants.isEmpty() && !tried.isEmpty();
    QList<IncomingPhoto> batch;
    QStringList batchNames;
    const auto storeBatch = [&]() {
        StoreReport report;
        if (!store.add(batch, &report, &error, sourceName(), batchNames))
            return false;
        summary.stored.added += report.added;
        summary.stored.alreadyStored += report.alreadyStored;
        summary.stored.plantsGained += report.plantsGained;
        batch.clear();
        batchNames.clear();
        return true;
    };
    const auto storeFailed = [&]() { Q_EMIT failed(u"照片没有保存：%1"_s.arg(error)); };

    Q_EMIT started(plants.size());
    int failuresInARow = 0;
    for (const PlantRef& plant : std::as_const(plants)) {
        const InaturalistPhotos found =
            client.photosOf(plant.latinName, m_options.photosPerPlant, m_options.licences);
        ++summary.asked;
        if (found.unreachable()) {
            ++summary.failures;
            summary.stop = FetchSummary::Stop::Unreachable;
            summary.stopError = found.error;
            break;
        }
        if (found.outcome == InaturalistPhotos::Outcome::Failed) {
            ++summary.failures;
            // Not noted as tried: the next run asks again.
            if (++failuresInARow >= failuresToStop) {
                summary.stop = FetchSummary::Stop::ServiceFailing;
                summary.stopError = found.error;
                break;
            }
        } else {
            failuresInARow = 0;
            if (found.outcome == InaturalistPhotos::Outcome::NotFound)
                ++summary.notFound;
            summary.leftOutForLicence += found.leftOutForLicence;
            for (IncomingPhoto photo : found.photos) {
                // Filed under the plant asked about, whatever iNaturalist calls it.
                photo.names = QStringList{plant.latinName, plant.name};
                batch.append(photo);
            }
            batchNames.append(plant.latinName);
        }
        if (batchNames.size() >= batchSize && !storeBatch()) {
            storeFailed();
            return;
        }
        Q_EMIT progress(summary.asked, plants.size(), summary.stored.added + static_cast<int>(batch.size()));
    }
    if (!batchNames.isEmpty() && !storeBatch()) {
        storeFailed();
        return;
    }
    Q_EMIT finished(summary);
}
