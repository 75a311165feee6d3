// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"
#include "photos/fetch/PoliteHttp.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What iNaturalist gives for one plant.
struct InaturalistPhotos
{
    enum class Outcome
    {
        Found,    // the taxon is known; `photos` may still be empty
        NotFound, // iNaturalist has no taxon of that name: a normal outcome
        Failed,   // see `failure` and `error`
    };

    Outcome outcome = Outcome::Failed;
    qint64 taxonId = 0;
    // Openly licensed photos, in iNaturalist's order, at most as many as asked for.
    QList<IncomingPhoto> photos;
    // Photos passed over for their licence before the limit was reached.
    int leftOutForLicence = 0;
    // The answer that failed. Its outcome is Success when it came but could not be read.
    HttpAnswer failure;
    QString error; // for the user, Chinese; empty unless Failed

    // No use going on with the next plant: the network or the service is down.
    bool unreachable() const
    {
        return outcome == Outcome::Failed && failure.outcome == HttpAnswer::Outcome::Unreachable;
    }
};

// The iNaturalist API v1, as far as photos of plants go: a taxon by its Latin name,
// then the photos its page shows with their licences and authors.
//
//     GET {api}/taxa?q=Rosa%20chinensis&rank=species,variety,subspecies
//     GET {api}/taxa/{id}
//
// Asynchronous, over one PoliteHttp: each call returns at once and its callback gets
// the outcome from the event loop, unless `context` is destroyed first. Calls are
// answered in the order made.
class InaturalistClient
{
public:
    using Done = std::function<void(const InaturalistPhotos&)>;

    explicit InaturalistClient(const QString& version = QString());
    InaturalistClient(const InaturalistClient&) = delete;
    InaturalistClient& operator=(const InaturalistClient&) = delete;

    static QUrl defaultApi() { return QUrl(QStringLiteral("https://api.inaturalist.org/v1")); }
    void setApi(const QUrl& api) { m_api = api; }
    QUrl api() const { return m_api; }
    // Pacing, time limits and retries of the requests to the API.
    PoliteHttp& http() { return m_http; }

    // The taxon of `latinName` and up to `limit` of its photos whose licence code is
    // one of `allowedLicences` ("cc0", "cc-by"…); a photo without a licence is all
    // rights reserved and never taken. Two requests per plant.
    void photosOf(const QString& latinName, int limit, const QStringList& allowedLicences, QObject* context,
                  Done done);
    // The two steps alone. findTaxon's outcome is Found with `taxonId` set.
    void findTaxon(const QString& latinName, QObject* context, Done done);
    void taxonPhotos(qint64 taxonId, const QString& latinName, int limit, const QStringList& allowedLicences,
                     QObject* context, Done done);
    // Drops what was asked and not yet answered; no callback of it is called.
    void cancelAll() { m_http.cancelAll(); }

    // Whether iNaturalist's `name` is the plant `latinName`: letter case aside, and
    // without the rank markers iNaturalist leaves out ("Rosa chinensis spontanea" is
    // "Rosa chinensis var. spontanea").
    static bool sameName(const QString& latinName, const QString& name);
    // The author an attribution names: "(c) Jane Doe, some rights reserved (CC BY)" is
    // Jane Doe; empty when it names none ("no rights reserved").
    static QString authorOf(const QString& attribution);
    // The user's text for an answer that came but could not be read.
    static QString unreadableText();

private:
    QUrl address(const QString& path) const;

    PoliteHttp m_http;
    QUrl m_api = defaultApi();
};
