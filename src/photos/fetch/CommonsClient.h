// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/CommonsAnswers.h"
#include "photos/fetch/PoliteHttp.h"
#include "photos/fetch/ServicePhotos.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// What Commons gives for one plant: Found when its category holds files, NotFound
// when there is no category of that name (or none with files).
using CommonsPhotos = ServicePhotos;

// What Commons says of the files of one credits request.
struct CommonsCredits
{
    bool ok = false;
    // By title as asked.
    QHash<QString, CommonsAnswers::FileCredit> byTitle;
    // Titles Commons has no file of (any more).
    QStringList missing;
    HttpAnswer failure;
    QString error; // for the user, Chinese; empty when ok

    bool unreachable() const { return !ok && failure.outcome == HttpAnswer::Outcome::Unreachable; }
};

// Wikimedia Commons' API, for photos of plants and the credits of photos: a plant's
// photos are the image files of the category named after its Latin name.
// Asynchronous, over one PoliteHttp of its own, which also waits out Commons' maxlag
// answers as it waits out a busy server's. Each call returns at once and its callback
// gets the outcome from the event loop, unless `context` is destroyed first.
class CommonsClient
{
public:
    using PhotosDone = std::function<void(const CommonsPhotos&)>;
    using CreditsDone = std::function<void(const CommonsCredits&)>;

    explicit CommonsClient(const Requester& requester = Requester());
    CommonsClient(const CommonsClient&) = delete;
    CommonsClient& operator=(const CommonsClient&) = delete;

    static QUrl defaultApi() { return CommonsAnswers::defaultApi(); }
    void setApi(const QUrl& api) { m_api = api; }
    QUrl api() const { return m_api; }
    // Pacing, time limits and retries of the requests to the API.
    PoliteHttp& http() { return m_http; }

    // Up to `limit` photos of the category `latinName` names, under a free licence;
    // a category of more files than an answer holds is asked on while photos are
    // missing, up to CommonsAnswers::categoryRequestsPerPlant answers.
    void photosOf(const QString& latinName, int limit, QObject* context, PhotosDone done);
    // The authors and licences of the files `titles` (at most
    // CommonsAnswers::titlesPerRequest).
    void creditsOf(const QStringList& titles, QObject* context, CreditsDone done);
    // Drops what was asked and not yet answered; no callback of it is called.
    void cancelAll() { m_http.cancelAll(); }

    // The user's text for an answer that came but could not be used.
    static QString unreadableText();
    static QString laggedText();
    static QString refusedText(const QString& error);

private:
    // The category's answer after `from`, the `asked`th, adding to `found`.
    void askCategory(const QString& latinName, int limit, const CommonsAnswers::Continuation& from, int asked,
                     const CommonsPhotos& found, QObject* context, PhotosDone done);

    PoliteHttp m_http;
    QUrl m_api = defaultApi();
};
