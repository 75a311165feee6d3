// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/RequestClock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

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

// Who sends the requests, as the User-Agent names them, the way Wikimedia's etiquette
// asks: the program, its version and where its people are found
// ("Verdalis/1.0 (+https://…)").
struct Requester
{
    Requester() = default;
    // verdalis-photos of `version`. Not explicit: a version alone names the photo tool.
    Requester(QString programVersion)
        : version(std::move(programVersion)) {} // NOLINT(google-explicit-constructor)
    Requester(QString programName, QString programVersion, QString contactAddress)
        : program(std::move(programName)), version(std::move(programVersion)),
          contact(std::move(contactAddress))
    {}

    QString program = QStringLiteral("verdalis-photos");
    // Empty: the application's version, then the version this was built as.
    QString version;
    // A home page or mail address; empty: the build's home page (VERDALIS_HOMEPAGE),
    // when it names one.
    QString contact;

    QByteArray userAgent() const;
};

// GETs addresses of one public service the way a well-behaved client should: it names
// itself (Requester: the program, its version and a contact), asks at most once per minimum interval, gives
// each request a time limit, retries with growing waits when the server is busy (429, 5xx, or an answer the
// caller says is busy; a Retry-After it sends is honoured up to a limit) and never
// holds more than a set number of bytes of an answer. Asynchronous: get() returns at once, the requests
// go out one at a time in the order asked, and each answer reaches its callback from
// the event loop of this object's thread. Nothing here blocks or waits in a loop of
// its own, so a window's thread can run it.
class PoliteHttp final : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const HttpAnswer&)>;

    // `requester` is named in the User-Agent.
    explicit PoliteHttp(const Requester& requester = Requester(), QObject* parent = nullptr);
    ~PoliteHttp() override;

    // Queues a GET of `address`; `done` gets its answer, after any retries, unless
    // `context` is destroyed first: then the request is dropped (aborted when on its
    // way) and `done` is never called. Never calls `done` before returning.
    void get(const QUrl& address, QObject* context, Done done, const QByteArray& accept = QByteArray());
    // Drops the queued requests and aborts the one on its way; no callback of theirs is
    // called. The pace stays: the next request still keeps the interval.
    void cancelAll();
    // Requests queued or on their way.
    qsizetype pending() const { return m_queue.size() + (m_current ? 1 : 0); }

    QByteArray userAgent() const { return m_userAgent; }

    // Answers that come as a success but say the service is busy (Commons' maxlag
    // error): retried as a 429 is, with the same waits and limits. A retried answer
    // that stays busy reaches the callback as it came.
    void setBusyAnswer(std::function<bool(const HttpAnswer&)> busy) { m_busyAnswer = std::move(busy); }

    // Between the starts of two requests, retries included (default 1 s).
    void setMinimumInterval(std::chrono::milliseconds interval) { m_minimumInterval = interval; }
    // For one request, from sending it to the end of its answer (default 30 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Retries after a 429 or 5xx answer (default 3); the first waits `base` (default
    // 2 s), each next one twice as long. A Retry-After longer than `longest` (default
    // 60 s) ends the retries: the server asks for more patience than a run has.
    void setRetries(int retries, std::chrono::milliseconds base,
                    std::chrono::milliseconds longest = std::chrono::seconds(60));
    int retries() const { return m_retries; }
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
    struct Request
    {
        QUrl address;
        QByteArray accept;
        QPointer<QObject> context;
        Done done;
    };

    void startNext();
    void pace();
    void send();
    void keepWhatCame();
    void checkDeclaredLength();
    void attemptEnded();
    void answer(const HttpAnswer& answer);
    // Lets go of the request under way without an answer.
    void abandonCurrent();
    // Calls `step` after `duration`, unless what it belongs to was abandoned meanwhile.
    void afterWait(std::chrono::milliseconds duration, void (PoliteHttp::*step)());
    std::optional<std::chrono::milliseconds> retryWait(const HttpAnswer& answer, int retry) const;

    QNetworkAccessManager* m_network;
    QTimer* m_deadline;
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
    std::function<bool(const HttpAnswer&)> m_busyAnswer;

    QList<Request> m_queue;
    // The request under way: waiting for its turn, on its way or waiting to retry.
    std::optional<Request> m_current;
    QMetaObject::Connection m_contextGone;
    QNetworkReply* m_reply = nullptr;
    HttpAnswer m_answer; // of the attempt on its way
    int m_retry = 0;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    bool m_startPosted = false;
    // Told to a wait when it begins; a wait that ends on an older one has been dropped.
    quint64 m_waitTurn = 0;
    // Answers on their way to a callback are dropped when this has moved on.
    quint64 m_cancelTurn = 0;
};
