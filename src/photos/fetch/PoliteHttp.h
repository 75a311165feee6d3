// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/RequestClock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <optional>

// How a GET ended, after any retries.
struct HttpAnswer
{
    enum class Outcome
    {
        Success,     // a 2xx answer; `body` holds it
        HttpError,   // the server answered with `status`, retries included
        Timeout,     // no whole answer within the time limit
        Unreachable, // the server cannot be reached: no network, no such host, refused…
        TooLarge,    // the answer is larger than the body limit
        BadAddress,  // not an http or https address; nothing was sent
        Failed,      // anything else, such as an answer cut short
    };

    Outcome outcome = Outcome::Failed;
    QUrl address;   // the address asked for
    int status = 0; // the HTTP status of the last answer, 0 when there was none
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
    int attempts = 0;
    qint64 bodyLimit = 0; // the limit a TooLarge answer went over
    // Qt's reason for a failure without an HTTP answer.
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;

    bool ok() const { return outcome == Outcome::Success; }
    // The value of header `name`, compared case-insensitively; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

// GETs addresses of a public service the way a well-behaved client should: it names
// itself (verdalis-photos/<version>), asks at most once per minimum interval, gives
// each request a time limit, retries with growing waits when the server is busy (429,
// 5xx; a Retry-After it sends is honoured up to a limit) and never holds more than a
// set number of bytes of an answer. Synchronous: each get() runs a local event loop,
// which is what a sequential command-line tool wants.
class PoliteHttp
{
public:
    // `version` goes into the User-Agent; empty takes the application's version, then
    // the version this was built as.
    explicit PoliteHttp(const QString& version = QString());
    PoliteHttp(const PoliteHttp&) = delete;
    PoliteHttp& operator=(const PoliteHttp&) = delete;

    HttpAnswer get(const QUrl& address, const QByteArray& accept = QByteArray());

    QByteArray userAgent() const { return m_userAgent; }

    // Between the starts of two requests, retries included (default 1 s).
    void setMinimumInterval(std::chrono::milliseconds interval) { m_minimumInterval = interval; }
    // For one request, from sending it to the end of its answer (default 30 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Retries after a 429 or 5xx answer (default 3); the first waits `base` (default
    // 2 s), each next one twice as long. A Retry-After longer than `longest` (default
    // 60 s) ends the retries: the server asks for more patience than a run has.
    void setRetries(int retries, std::chrono::milliseconds base,
                    std::chrono::milliseconds longest = std::chrono::seconds(60));
    // The most bytes of an answer's body kept (default 8 MiB); more is TooLarge.
    void setBodyLimit(qint64 bytes) { m_bodyLimit = std::clamp<qint64>(bytes, 0, qint64(1) << 40); }
    qint64 bodyLimit() const { return m_bodyLimit; }
    // Paces and waits by `clock` instead of the real one; it must outlive this.
    void setClock(RequestClock* clock) { m_clock = clock ? clock : &m_realClock; }

    // What the user reads for an answer that is not a success: Chinese, naming the
    // server. Empty for a success.
    static QString errorText(const HttpAnswer& answer);
    static QString unreachableText(const QString& host, QNetworkReply::NetworkError error);
    static QString httpErrorText(const QString& host, int status);
    static QString timeoutText(const QString& host);
    static QString tooLargeText(const QString& host, qint64 limit);
    static QString badAddressText(const QUrl& address);
    static QString failedText(const QString& host);

private:
    HttpAnswer attempt(const QUrl& address, const QByteArray& accept);
    void pace();
    std::optional<std::chrono::milliseconds> retryWait(const HttpAnswer& answer, int retry) const;

    QNetworkAccessManager m_network;
    QByteArray m_userAgent;
    RequestClock m_realClock;
    RequestClock* m_clock = &m_realClock;
    std::optional<std::chrono::milliseconds> m_lastStart;
    std::chrono::milliseconds m_minimumInterval{1000};
    std::chrono::milliseconds m_timeout{30000};
    int m_retries = 3;
    std::chrono::milliseconds m_retryBase{2000};
    std::chrono::milliseconds m_longestWait{60000};
    qint64 m_bodyLimit = 8 * 1024 * 1024;
};
