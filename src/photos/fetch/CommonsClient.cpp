// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CommonsClient.h"

#include "core/support/Logging.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;
using CommonsAnswers::Outcome;

namespace {

// Accept type passed as the last argument of every request this client makes.
const QByteArray json = "application/json";

// The user's words for an answer that is no success, or came but says no answer.
QString failureText(const HttpAnswer& answer, Outcome outcome, const QString& error)
{
    // A request that failed outright takes PoliteHttp's own text, whatever the outcome passed in;
    // only an answer that came is explained by its outcome.
    if (!answer.ok())
        return PoliteHttp::errorText(answer);
    switch (outcome) {
    case Outcome::Lagged:
        return CommonsClient::laggedText();
    case Outcome::Refused:
        return CommonsClient::refusedText(error);
    // Found and NotFound reach here only when a caller wants text for an answer it could not use,
    // so they share the unreadable text; a NotFound on a later category answer is logged this way.
    case Outcome::Found:
    case Outcome::NotFound:
    case Outcome::Unreadable:
        break;
    }
    return CommonsClient::unreadableText();
}

} // namespace

CommonsClient::CommonsClient(const Requester& requester) : m_http(requester)
{
    // Lagging, Commons answers 200 with an error and the wait it wants: asked again
    // as a busy server is.
    m_http.setBusyAnswer([](const HttpAnswer& answer) { return CommonsAnswers::isLagged(answer.body); });
}

// The first answer starts with an empty continuation, counts as answer 1 and adds to an empty
// result.
void CommonsClient::photosOf(const QString& latinName, int limit, QObject* context, PhotosDone done)
{
    askCategory(latinName, limit, {}, 1, CommonsPhotos(), context, std::move(done));
}

void CommonsClient::askCategory(const QString& latinName, int limit, const CommonsAnswers::Continuation& from,
                                int asked, const CommonsPhotos& found, QObject* context, PhotosDone done)
{
    // Each answer either calls `done` or asks for the next page through askCategory with the
    // gathered photos; only one of the two happens, so `done` is called once per photosOf.
    m_http.get(
        CommonsAnswers::categoryRequest(m_api, latinName, from), context,
        [this, latinName, limit, asked, found, context, done = std::move(done)](const HttpAnswer& answer) {
            CommonsPhotos gathered = found;
            // Only what is still missing is asked of the answer: with a limit of 10 and 4 photos
            // already gathered, readCategory is given 6.
            const CommonsAnswers::CategoryFiles files =
                answer.ok()
                    ? CommonsAnswers::readCategory(answer.body, latinName, limit - int(found.photos.size()))
                    : CommonsAnswers::CategoryFiles();
            // A failed request is treated as Unreadable so that it takes the failure branch below;
            // failureText still gives the HTTP error text because the answer is not ok.
            const Outcome outcome = answer.ok() ? files.outcome : Outcome::Unreadable;
            // A later answer that fails or says nothing ends the category: what the
            // earlier ones gave stands.
            if (asked > 1 && outcome != Outcome::Found && !found.photos.isEmpty()) {
                qCWarning(lcPhotos).noquote() << "Commons category" << latinName << "ends at its answer"
                                              << asked << ":" << failureText(answer, outcome, files.error);
                done(gathered);
                return;
            }
            switch (outcome) {
            case Outcome::Found:
                gathered.outcome = CommonsPhotos::Outcome::Found;
                gathered.photos += files.photos;
                gathered.leftOutForLicence += files.leftOutForLicence;
                if (files.notImages > 0)
                    qCInfo(lcPhotos).noquote() << "Commons category" << latinName << "holds"
                                               << files.notImages << "files that are no images";
                // Asks on only while short of the limit, while Commons gives a continuation, and
                // below the per-plant cap; the answer that reaches the cap ends the category even
                // when more pages exist.
                if (gathered.photos.size() < limit && !files.next.isEmpty() &&
                    asked < CommonsAnswers::categoryRequestsPerPlant) {
                    // Returns without calling `done`: the later answer calls it, with this
                    // answer's photos carried in `gathered`.
                    askCategory(latinName, limit, files.next, asked + 1, gathered, context, done);
                    return;
                }
                break;
            case Outcome::NotFound:
                // Not on a later answer: an earlier one was found.
                if (gathered.outcome != CommonsPhotos::Outcome::Found) {
                    gathered.outcome = CommonsPhotos::Outcome::NotFound;
                    qCInfo(lcPhotos).noquote() << "Commons has no category of files named" << latinName;
                }
                break;
            case Outcome::Lagged:
            case Outcome::Refused:
            case Outcome::Unreadable:
                // The HTTP answer is kept so that a caller can tell an unreachable service from a
                // refusal or an unreadable body.
                gathered.outcome = CommonsPhotos::Outcome::Failed;
                gathered.failure = answer;
                gathered.error = failureText(answer, files.outcome, files.error);
                if (!files.error.isEmpty())
                    qCWarning(lcPhotos).noquote() << "Commons answered" << files.error;
                break;
            }
            done(gathered);
        },
        json);
}

void CommonsClient::creditsOf(const QStringList& titles, QObject* context, CreditsDone done)
{
    m_http.get(
        CommonsAnswers::creditsRequest(m_api, titles), context,
        [done = std::move(done)](const HttpAnswer& answer) {
            // Also covers a failed request, since `read` stays default-constructed when the answer
            // is not ok.
            CommonsCredits credits;
            const CommonsAnswers::Credits read =
                answer.ok() ? CommonsAnswers::readCredits(answer.body) : CommonsAnswers::Credits();
            const Outcome outcome = answer.ok() ? read.outcome : Outcome::Unreadable;
            // No `query` at all: none of the titles is a file.
            if (outcome == Outcome::Found || outcome == Outcome::NotFound) {
                // ok only means the answer could be used: `byTitle` and `missing` may both be
                // empty.
                credits.ok = true;
                credits.byTitle = read.byTitle;
                credits.missing = read.missing;
            } else {
                credits.failure = answer;
                credits.error = failureText(answer, outcome, read.error);
                if (!read.error.isEmpty())
                    qCWarning(lcPhotos).noquote() << "Commons answered" << read.error;
            }
            done(credits);
        },
        json);
}

QString CommonsClient::unreadableText()
{
    return u"Wikimedia Commons 的回答无法识别。"_s;
}

QString CommonsClient::laggedText()
{
    return u"Wikimedia Commons 正忙（数据库延迟），请稍后再试。"_s;
}

QString CommonsClient::refusedText(const QString& error)
{
    // Only the part of the error before its first colon is shown; an error without a colon is
    // shown whole.
    return u"Wikimedia Commons 拒绝了请求（%1）。"_s.arg(error.section(u':', 0, 0));
}
