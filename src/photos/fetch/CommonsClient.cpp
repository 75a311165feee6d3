// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CommonsClient.h"

#include "core/support/Logging.h"

using namespace Qt::Literals::StringLiterals;
using CommonsAnswers::Outcome;

namespace {

const QByteArray json = "application/json";

// The user's words for an answer that is no success, or came but says no answer.
QString failureText(const HttpAnswer& answer, Outcome outcome, const QString& error)
{
    if (!answer.ok())
        return PoliteHttp::errorText(answer);
    switch (outcome) {
    case Outcome::Lagged:
        return CommonsClient::laggedText();
    case Outcome::Refused:
        return CommonsClient::refusedText(error);
    case Outcome::Found:
    case Outcome::NotFound:
    case Outcome::Unreadable:
        break;
    }
    return CommonsClient::unreadableText();
}

} // namespace

CommonsClient::CommonsClient(const QString& version) : m_http(version)
{
    // Lagging, Commons answers 200 with an error and the wait it wants: asked again
    // as a busy server is.
    m_http.setBusyAnswer([](const HttpAnswer& answer) { return CommonsAnswers::isLagged(answer.body); });
}

void CommonsClient::photosOf(const QString& latinName, int limit, QObject* context, PhotosDone done)
{
    m_http.get(
        CommonsAnswers::categoryRequest(m_api, latinName), context,
        [latinName, limit, done = std::move(done)](const HttpAnswer& answer) {
            CommonsPhotos found;
            const CommonsAnswers::CategoryFiles files =
                answer.ok() ? CommonsAnswers::readCategory(answer.body, latinName, limit)
                            : CommonsAnswers::CategoryFiles();
            switch (answer.ok() ? files.outcome : Outcome::Unreadable) {
            case Outcome::Found:
                found.outcome = CommonsPhotos::Outcome::Found;
                found.photos = files.photos;
                found.leftOutForLicence = files.leftOutForLicence;
                if (files.notImages > 0)
                    qCInfo(lcPhotos).noquote() << "Commons category" << latinName << "holds"
                                               << files.notImages << "files that are no images";
                break;
            case Outcome::NotFound:
                found.outcome = CommonsPhotos::Outcome::NotFound;
                qCInfo(lcPhotos).noquote() << "Commons has no category of files named" << latinName;
                break;
            case Outcome::Lagged:
            case Outcome::Refused:
            case Outcome::Unreadable:
                found.outcome = CommonsPhotos::Outcome::Failed;
                found.failure = answer;
                found.error = failureText(answer, files.outcome, files.error);
                if (!files.error.isEmpty())
                    qCWarning(lcPhotos).noquote() << "Commons answered" << files.error;
                break;
            }
            done(found);
        },
        json);
}

void CommonsClient::creditsOf(const QStringList& titles, QObject* context, CreditsDone done)
{
    m_http.get(
        CommonsAnswers::creditsRequest(m_api, titles), context,
        [done = std::move(done)](const HttpAnswer& answer) {
            CommonsCredits credits;
            const CommonsAnswers::Credits read =
                answer.ok() ? CommonsAnswers::readCredits(answer.body) : CommonsAnswers::Credits();
            const Outcome outcome = answer.ok() ? read.outcome : Outcome::Unreadable;
            // No `query` at all: none of the titles is a file.
            if (outcome == Outcome::Found || outcome == Outcome::NotFound) {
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
    return u"Wikimedia Commons 拒绝了请求（%1）。"_s.arg(error.section(u':', 0, 0));
}
