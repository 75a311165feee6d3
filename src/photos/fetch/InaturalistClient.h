// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/PoliteHttp.h"
#include "photos/fetch/ServicePhotos.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What iNaturalist gives for one plant: Found when the taxon is known, NotFound when
// iNaturalist has no taxon of that name.
struct InaturalistPhotos : ServicePhotos
{
    qint64 taxonId = 0;
};

// The iNaturalist API v1, as far as photos of plants go: a taxon by its Latin name,
// then the photos its page shows with their licences and authors, for up to 30 taxa
// at a time (the most one answer holds). A search takes one name only.
//
//     GET {api}/taxa?q=Rosa%20chinensis&rank=species,variety,subspecies
//     GET {api}/taxa/{id},{id},…
//
// Asynchronous, over one PoliteHttp: each call returns at once and its callback gets
// the outcome from the event loop, unless `context` is destroyed first. Calls are
// answered in the order made.
class InaturalistClient
{
public:
    using Done = std::function<void(const InaturalistPhotos&)>;
    using DoneEach = std::function<void(const QList<InaturalistPhotos>&)>;

    // A taxon found for a plant, whose photos are asked for.
    struct Taxon
    {
        qint64 id = 0;
        QString latinName; // the plant's, for its photos
    };
    // The most taxa one details request asks for: the API answers no more.
    static constexpr int maxTaxaPerRequest = 30;
    // The requests a day iNaturalist asks its users to keep below.
    static constexpr int dailyRequestLimit = 10000;

    explicit InaturalistClient(const Requester& requester = Requester());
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
    // The photos of several taxa (1 to maxTaxaPerRequest) in one request: an outcome for
    // each, in the order given. A taxon the answer lacks is NotFound (gone since it was
    // found); a failed request fails each. A taxon may be given twice, for two plants.
    void taxaPhotos(const QList<Taxon>& taxa, int limit, const QStringList& allowedLicences, QObject* context,
                    DoneEach done);
    // Requests sent to the API and answered, retries included, since this was made.
    qint64 requestsSent() const { return m_requestsSent; }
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

    // Takes in the answer's requests, then hands it on.
    PoliteHttp::Done counted(PoliteHttp::Done done);

    PoliteHttp m_http;
    QUrl m_api = defaultApi();
    qint64 m_requestsSent = 0;
};
