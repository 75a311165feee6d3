// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

// What Wikimedia Commons' API is asked and what its answers say, without the asking:
// the addresses of the two requests, and their JSON answers (format version 2) read
// into photos and credits.
//
//     {api}?action=query&…&generator=categorymembers&gcmtitle=Category:Rosa chinensis…
//     {api}?action=query&…&prop=imageinfo&titles=File:A.jpg|File:B.jpg…
namespace CommonsAnswers {

// Files a category answer holds, and titles a credits request asks about, at most.
inline constexpr int filesPerCategory = 50;
inline constexpr int titlesPerRequest = 50;
// A category's answers asked for one plant, at most (10: its first 500 files). A
// larger category has photos enough in them; more would spend Commons' patience on
// one plant.
inline constexpr int categoryRequestsPerPlant = 10;

// Where the next answer of a category goes on: the keys and values of the answer's
// `continue`, all of them sent back as they came, as the API asks. Empty: the last.
using Continuation = QList<std::pair<QString, QString>>;
// The source photos from Commons are credited to, as the bundled catalogue names it.
QString sourceName();
QUrl defaultApi();

// The files of the category named after `latinName`, with their addresses, pages,
// authors and licences; `from` a former answer's continuation for the next ones.
QUrl categoryRequest(const QUrl& api, const QString& latinName, const Continuation& from = {});
// Authors and licences of the files `titles` ("File:…", at most titlesPerRequest).
QUrl creditsRequest(const QUrl& api, const QStringList& titles);
// `titles` a request's worth at a time, in order, each title once.
QList<QStringList> batches(const QStringList& titles, int perBatch = titlesPerRequest);

// The title of the file at a Commons original's address ("File:Dill blüht.jpg" of
// …/commons/a/ab/Dill_bl%C3%BCht.jpg); empty for any other address.
QString fileTitle(const QString& address);

// Commons' author markup as text: tags dropped (a script's or style's content with
// them), entities decoded, white space collapsed; "unknown" and its like are empty.
QString plainText(const QString& html);

// The catalogue's words for a licence photos are taken under ("CC0", "PD",
// "CC BY 4.0", "CC BY-SA 3.0"), from Commons' short name of it or else its address;
// empty for any other licence.
QString freeLicence(const QString& shortName, const QString& address = QString());

enum class Outcome
{
    Found,      // an answer with `query`
    NotFound,   // no `query`: a category that does not exist or holds no file
    Lagged,     // the maxlag error: Commons asks to be asked again later
    Refused,    // another error of the API; `error` says which
    Unreadable, // not an answer of the API
};

// Whether `body` is the maxlag error: Commons asks to be asked again once its
// databases have caught up (HTTP 200, a Retry-After header).
bool isLagged(const QByteArray& body);

struct CategoryFiles
{
    Outcome outcome = Outcome::Unreadable;
    // Image files under a free licence, in the answer's order, at most as many as asked for.
    QList<IncomingPhoto> photos;
    // Images passed over for their licence before the limit was reached.
    int leftOutForLicence = 0;
    // Files that are no images (sound, video, PDF…).
    int notImages = 0;
    // Where the category goes on, when it holds more files than this answer.
    Continuation next;
    QString error; // the API's code and words, for developers
};

// The photos an answer to categoryRequest() holds, each filed under `latinName`, at
// most `limit` of them.
CategoryFiles readCategory(const QByteArray& body, const QString& latinName, int limit);

struct FileCredit
{
    QString author;  // empty: Commons names none
    QString licence; // the catalogue's words; empty: not one photos are taken under
};

struct Credits
{
    Outcome outcome = Outcome::Unreadable;
    // By the title as asked, though Commons may write it otherwise.
    QHash<QString, FileCredit> byTitle;
    // Titles Commons has no file of.
    QStringList missing;
    QString error;
};

Credits readCredits(const QByteArray& body);

} // namespace CommonsAnswers
