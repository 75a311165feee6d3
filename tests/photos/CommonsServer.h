// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "InaturalistServer.h"
#include "photos/fetch/CommonsAnswers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

// Wikimedia Commons' API as tests need it, on the canned server of InaturalistServer.h:
// answers in the shapes Commons gives (tests/photos/fixtures/commons) to the requests
// the client makes, at /w/api.php.
//
//     CommonsServer commons;
//     commons.listen();
//     commons.category(u"Rosa chinensis"_s, {CommonsServer::maxlag(), CommonsServer::fixture(u"…"_s)});
//     client.setApi(commons.api());
class CommonsServer final
{
public:
    using Answer = InaturalistServer::Answer;

    bool listen() { return m_server.listen(); }
    QUrl api() const { return QUrl(m_server.address(QStringLiteral("/w/api.php"))); }
    InaturalistServer& server() { return m_server; }

    // `answers` in turn to the request for the files of `latinName`'s category (from
    // `after`, a former answer's continuation).
    void category(const QString& latinName, const QList<Answer>& answers,
                  const CommonsAnswers::Continuation& after = {})
    {
        m_server.answerInTurn(target(CommonsAnswers::categoryRequest(api(), latinName, after)), answers);
    }
    // `answers` in turn to the request for the credits of `titles`.
    void credits(const QStringList& titles, const QList<Answer>& answers)
    {
        m_server.answerInTurn(target(CommonsAnswers::creditsRequest(api(), titles)), answers);
    }
    int categoryRequests(const QString& latinName, const CommonsAnswers::Continuation& after = {}) const
    {
        return requests(CommonsAnswers::categoryRequest(api(), latinName, after));
    }
    int creditsRequests(const QStringList& titles) const
    {
        return requests(CommonsAnswers::creditsRequest(api(), titles));
    }

    // A file of tests/photos/fixtures/commons as an answer.
    static Answer fixture(const QString& name)
    {
        QFile file(QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/commons/") + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no fixture %s", qPrintable(file.fileName()));
        Answer answer;
        answer.body = file.readAll();
        return answer;
    }
    static Answer json(const QByteArray& body, int status = 200)
    {
        Answer answer;
        answer.status = status;
        answer.body = body;
        return answer;
    }
    // Where a category's answer `page` (from 1) goes on, as Commons writes it.
    static CommonsAnswers::Continuation continuation(int page)
    {
        return {{QStringLiteral("continue"), QStringLiteral("gcmcontinue||")},
                {QStringLiteral("gcmcontinue"), QStringLiteral("file|%1|%2").arg(page).arg(90000000 + page)}};
    }
    // A category's answer `page` (from 1) of `files` image files under CC BY 4.0
    // ("File:Page 2 photo 7.jpg", each name after `prefix`), going on to the next page
    // unless `last`.
    static Answer categoryPage(int page, int files, bool last, const QString& prefix = QString())
    {
        QJsonArray pages;
        for (int file = 1; file <= files; ++file) {
            const QString name = prefix + QStringLiteral("Page_%1_photo_%2.jpg").arg(page).arg(file);
            QJsonObject metadata;
            metadata.insert(QStringLiteral("LicenseShortName"),
                            QJsonObject{{QStringLiteral("value"), QJsonValue(QStringLiteral("CC BY 4.0"))}});
            metadata.insert(
                QStringLiteral("Artist"),
                QJsonObject{{QStringLiteral("value"), QJsonValue(QStringLiteral("Author %1").arg(page))}});
            QJsonObject info;
            info.insert(
                QStringLiteral("url"),
                QString(QStringLiteral("https://upload.wikimedia.org/wikipedia/commons/a/ab/") + name));
            info.insert(QStringLiteral("descriptionurl"),
                        QString(QStringLiteral("https://commons.wikimedia.org/wiki/File:") + name));
            info.insert(QStringLiteral("mime"), QStringLiteral("image/jpeg"));
            info.insert(QStringLiteral("extmetadata"), metadata);
            QJsonObject entry;
            entry.insert(QStringLiteral("ns"), 6);
            entry.insert(QStringLiteral("title"), QString(QStringLiteral("File:") + name));
            entry.insert(QStringLiteral("imageinfo"), QJsonArray{info});
            pages.append(entry);
        }
        QJsonObject answer{{QStringLiteral("query"), QJsonObject{{QStringLiteral("pages"), pages}}}};
        if (last) {
            answer.insert(QStringLiteral("batchcomplete"), true);
        } else {
            QJsonObject next;
            for (const auto& [key, value] : continuation(page))
                next.insert(key, value);
            answer.insert(QStringLiteral("continue"), next);
        }
        return json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }
    // Commons lagging: its maxlag error, HTTP 200, with the wait it asks for.
    static Answer maxlag(const QByteArray& retryAfter = "0")
    {
        Answer answer = fixture(QStringLiteral("maxlag.json"));
        answer.headers = {{"Retry-After", retryAfter}, {"X-Database-Lag", "6"}};
        return answer;
    }
    // Too many requests, to be asked again after `retryAfter` seconds.
    static Answer tooMany(const QByteArray& retryAfter = "0")
    {
        Answer answer = json("{\"error\":{\"code\":\"ratelimited\"}}", 429);
        answer.headers = {{"Retry-After", retryAfter}};
        return answer;
    }
    // An answer that does not come while the client waits.
    static Answer slow()
    {
        Answer answer;
        answer.hold = true;
        return answer;
    }

private:
    // What the server keys its answers by: path and query, as sent.
    static QByteArray target(const QUrl& request)
    {
        return request.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    }
    int requests(const QUrl& request) const
    {
        const QByteArray wanted = QByteArray::fromPercentEncoding(target(request));
        int count = 0;
        for (const InaturalistServer::Request& seen : m_server.received())
            count += int(QByteArray::fromPercentEncoding(seen.target) == wanted);
        return count;
    }

    InaturalistServer m_server;
};
