// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PoliteHttp.h"

#include "core/support/Logging.h"
#include "core/support/Version.h"
#include "core/support/WebAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using std::chrono::milliseconds;

namespace {

// Errors that say the server cannot be reached at all: every further request would
// fail the same way, so the caller stops instead of going on.
bool cannotReach(QNetworkReply::NetworkError error)
{
    // Only consulted once no whole HTTP answer came. Failures of the connection itself, a proxy or
    // TLS set-up return true. Everything else returns false, including timeouts and a connection
    // closed mid-answer, so attemptEnded files it as Failed.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::SslHandshakeFailedError:
    // What Qt reports for an unreachable network or no route to the host.
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

// 256 KiB is the most Qt buffers ahead of keepWhatCame. Past that, Qt stops reading from the
// socket until this thread takes some out.
constexpr qint64 readBufferSize = 256 * 1024;

// 429 and every 5xx count as busy, so they can be retried. For example, 503 is busy, while 404 and
// 600 are not.
bool isBusy(int status)
{
    return status == 429 || (status >= 500 && status <= 599);
}

// An address without a host, such as one refused as BadAddress, is named by its whole display form
// so that the message still says something.
QString hostOf(const QUrl& address)
{
    return address.host().isEmpty() ? address.toDisplayString() : address.host();
}

// Three significant digits through 'g'. For example, 8,388,608 bytes shows as "8 MB", 1,500,000 as
// "1.43 MB" and 1,536 as "1.5 KB". Anything under 1024 is shown as a plain byte count.
QString sizeText(qint64 bytes)
{
    constexpr double kib = 1024.0;
    if (bytes >= 1024 * 1024)
        return u"%1 MB"_s.arg(QString::number(double(bytes) / (kib * kib), 'g', 3));
    if (bytes >= 1024)
        return u"%1 KB"_s.arg(QString::number(double(bytes) / kib, 'g', 3));
    return u"%1 字节"_s.arg(bytes);
}

} // namespace

// A linear scan where the first matching pair wins if a header repeats. The comparison ignores
// case, so "retry-after" finds "Retry-After".
QByteArray HttpAnswer::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// The version falls back from the requester's own, to the application's, to the built-in one. With
// an empty contact and an empty home page, the parenthesised part is left out, giving just
// "program/version".
QByteArray Requester::userAgent() const
{
    QString named = version;
    if (named.isEmpty())
        named = QCoreApplication::applicationVersion();
    if (named.isEmpty())
        named = QString::fromLatin1(Verdalis::version);
    QByteArray agent = (program.isEmpty() ? u"verdalis-photos"_s : program).toUtf8() + '/' + named.toUtf8();
    // Where the people behind the requests are found, as Wikimedia asks of clients.
    const QByteArray where = contact.isEmpty() ? QByteArray(Verdalis::homePage) : contact.toUtf8();
    if (!where.isEmpty())
        agent += " (+" + where + ')';
    // A header value holds no line breaks or other controls, whatever a setting says.
    for (char& c : agent) {
        // The cast keeps UTF-8 bytes, which are all 0x80 or above, out of the test. Only ASCII
        // controls and DEL become spaces, so non-Latin text in a contact survives.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return agent;
}

// The network manager and timer are children of this object and go with it. The User-Agent is
// built once here, so a Requester changed later has no effect.
PoliteHttp::PoliteHttp(const Requester& requester, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_deadline(new QTimer(this)),
      m_userAgent(requester.userAgent())
{
    // Redirects are followed except from https down to http. send() caps each request at five.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_deadline->setSingleShot(true);
    // The flag is set before abort() because abort runs attemptEnded at once, which must see the
    // timeout to report Timeout rather than Failed.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_timedOut = true;
        m_reply->abort();
    });
}

// Cancelling first aborts a live reply and voids posted callbacks and waits before the child
// network manager is destroyed.
PoliteHttp::~PoliteHttp()
{
    cancelAll();
}

// For example, retries 20 becomes 10, and a negative base or longest becomes zero, meaning no
// wait.
void PoliteHttp::setRetries(int retries, milliseconds base, milliseconds longest)
{
    // Waits double per retry; more than a handful would wait for hours.
    m_retries = std::clamp(retries, 0, 10);
    m_retryBase = std::max(base, milliseconds::zero());
    m_longestWait = std::max(longest, milliseconds::zero());
}

// A null context falls back to this object, so such a callback lasts as long as PoliteHttp.
// m_startPosted keeps several gets in a row from posting startNext more than once.
void PoliteHttp::get(const QUrl& address, QObject* context, Done done, const QByteArray& accept)
{
    m_queue.append(Request{address, accept, context ? context : this, std::move(done)});
    // From the event loop: an answer never comes before get() returns.
    if (!m_current && !m_startPosted) {
        m_startPosted = true;
        QMetaObject::invokeMethod(this, &PoliteHttp::startNext, Qt::QueuedConnection);
    }
}

// Moving m_cancelTurn on silences answers already posted toward callbacks. m_lastStart is
// untouched, which keeps the pace.
void PoliteHttp::cancelAll()
{
    ++m_cancelTurn;
    m_queue.clear();
    abandonCurrent();
}

// The reply is disconnected before abort(), so its finished signal no longer reaches attemptEnded
// and no answer is produced. Moving m_waitTurn on voids any pending pace or retry wait.
void PoliteHttp::abandonCurrent()
{
    ++m_waitTurn;
    m_deadline->stop();
    if (m_reply) {
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    disconnect(m_contextGone);
    m_current.reset();
}

// The posted flag is cleared first, so a later get() or answer() can post again. A queued call
// arriving while a request is under way does nothing.
void PoliteHttp::startNext()
{
    m_startPosted = false;
    if (m_current)
        return;
    // A request whose asker is gone is dropped unsent.
    while (!m_queue.isEmpty() && !m_queue.constFirst().context)
        m_queue.removeFirst();
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_retry = 0;
    // If the asker is destroyed mid-request, the request is dropped without a callback and the
    // queue moves on.
    m_contextGone = connect(m_current->context, &QObject::destroyed, this, [this] {
        abandonCurrent();
        startNext();
    });
    // The address is refused before pacing, since nothing is sent. answer() still delivers through
    // the event loop, after get() has returned.
    if (!WebAddress::isHttpUrl(m_current->address)) {
        HttpAnswer bad;
        bad.address = m_current->address;
        bad.outcome = HttpAnswer::Outcome::BadAddress;
        qCWarning(lcPhotos).noquote()
            << "not an http(s) address, not asked:" << m_current->address.toDisplayString();
        answer(bad);
        return;
    }
    pace();
}

// The wait remembers the turn it began on. For example, a wait begun at turn 4 does nothing if
// abandonCurrent has moved the turn to 5.
void PoliteHttp::afterWait(milliseconds duration, void (PoliteHttp::*step)())
{
    m_clock->after(duration, this, [this, step, turn = m_waitTurn] {
        if (turn == m_waitTurn)
            (this->*step)();
    });
}

// The first request goes at once. For example, with a 1000 ms interval and the last start 300 ms
// ago, send runs after 700 ms. Retries come back through here as well.
void PoliteHttp::pace()
{
    if (m_lastStart) {
        const milliseconds since = m_clock->now() - *m_lastStart;
        if (since < m_minimumInterval) {
            afterWait(m_minimumInterval - since, &PoliteHttp::send);
            return;
        }
    }
    send();
}

// Returns nullopt, meaning deliver as is, when the answer is not busy or the retries are used up.
// With the default three retries, a request makes at most four attempts.
std::optional<milliseconds> PoliteHttp::retryWait(const HttpAnswer& answer, int retry) const
{
    const bool busy = (answer.outcome == HttpAnswer::Outcome::HttpError && isBusy(answer.status)) ||
                      (answer.ok() && m_busyAnswer && m_busyAnswer(answer));
    if (!busy || retry >= m_retries)
        return std::nullopt;
    // The backoff doubles from the base, capped at longest, giving 2 s, 4 s and 8 s by default.
    // retry stays below m_retries, which is at most 10, so the shift stays small.
    milliseconds wait = std::min<milliseconds>(m_retryBase * (1 << retry), m_longestWait);

    const QByteArray retryAfter = answer.header("Retry-After").trimmed();
    if (!retryAfter.isEmpty()) {
        std::optional<milliseconds> asked;
        bool isNumber = false;
        const qint64 seconds = retryAfter.toLongLong(&isNumber);
        if (isNumber && seconds >= 0) {
            // Beyond any sensible wait: no overflow below.
            asked = seconds > m_longestWait.count() / 1000 ? m_longestWait + milliseconds(1)
                                                           : std::chrono::seconds(seconds);
        } else {
            // This is the HTTP-date form. A date already past yields zero, leaving the backoff as
            // it was.
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(retryAfter), Qt::RFC2822Date);
            if (when.isValid())
                asked = milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)));
        }
        if (asked) {
            if (*asked > m_longestWait)
                return std::nullopt;
            wait = std::max(wait, *asked);
        }
    }
    return wait;
}

// The start time is recorded before sending, so the interval counts from start to start.
// Per-attempt flags and the body are reset for each retry.
void PoliteHttp::send()
{
    m_lastStart = m_clock->now();
    m_answer = HttpAnswer();
    m_answer.address = m_current->address;
    m_answer.bodyLimit = m_bodyLimit;
    m_timedOut = false;
    m_tooLarge = false;

    QNetworkRequest request(m_current->address);
    request.setRawHeader("User-Agent", m_userAgent);
    if (!m_current->accept.isEmpty())
        request.setRawHeader("Accept", m_current->accept);
    request.setMaximumRedirectsAllowed(5);

    m_reply = m_network->get(request);
    // Without a bound, Qt's network thread takes in whatever the server sends while
    // this thread has yet to look: hundreds of megabytes before the limit is seen.
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PoliteHttp::checkDeclaredLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &PoliteHttp::keepWhatCame);
    connect(m_reply, &QNetworkReply::finished, this, &PoliteHttp::attemptEnded);
    m_deadline->start(m_timeout);
}

// Aborting ends the attempt at once (attemptEnded runs inside abort()): nothing of the
// reply is touched after it.
void PoliteHttp::checkDeclaredLength()
{
    // A declared length over the limit is refused before any of it arrives.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // 3xx answers are skipped because Qt follows them and their body is not the answer. For
    // example, a 200 declaring 10 MiB against an 8 MiB limit is aborted before any body arrives.
    if ((status < 300 || status >= 400) && length.isValid() && length.toLongLong() > m_bodyLimit &&
        !m_tooLarge) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

// For example, with a limit of 8,388,608, a body of 8,388,000 and 1,000 bytes available, it reads
// 609. That reaches limit plus one and marks the answer TooLarge. The rest is left unread in Qt's
// buffer.
void PoliteHttp::keepWhatCame()
{
    if (m_tooLarge || m_timedOut)
        return;
    // What has come, up to one byte over the limit: read(n) would set aside n bytes.
    m_answer.body +=
        m_reply->read(std::min(m_reply->bytesAvailable(), m_bodyLimit + 1 - m_answer.body.size()));
    if (m_answer.body.size() > m_bodyLimit) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

// finished can arrive with bytes still unread, so they are taken in first. If that read aborts for
// size, a nested attemptEnded has already delivered and cleared m_reply.
void PoliteHttp::attemptEnded()
{
    m_deadline->stop();
    if (!m_tooLarge && !m_timedOut)
        keepWhatCame();
    // keepWhatCame may have found the body too large and aborted: this ran again then.
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->disconnect(this);
    reply->deleteLater();

    HttpAnswer answer = std::move(m_answer);
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.headers = reply->rawHeaderPairs();
    answer.networkError = reply->error();
    // The order matters: size, then timeout, then HTTP status, then reachability. A status paired
    // with RemoteHostClosedError is a cut-short answer and ends up Failed.
    if (m_tooLarge) {
        answer.outcome = HttpAnswer::Outcome::TooLarge;
        answer.body.clear();
    } else if (m_timedOut || answer.networkError == QNetworkReply::TimeoutError) {
        answer.outcome = HttpAnswer::Outcome::Timeout;
    } else if (answer.status > 0 && answer.networkError != QNetworkReply::RemoteHostClosedError) {
        // An answer cut short carries its status too; only a whole one counts.
        answer.outcome = answer.status >= 200 && answer.status < 300 ? HttpAnswer::Outcome::Success
                                                                     : HttpAnswer::Outcome::HttpError;
    } else if (cannotReach(answer.networkError)) {
        answer.outcome = HttpAnswer::Outcome::Unreachable;
    } else {
        answer.outcome = HttpAnswer::Outcome::Failed;
    }
    const QUrl& address = answer.address;
    // HTTP errors are not logged here. They are logged below only if no retry follows.
    if (answer.outcome != HttpAnswer::Outcome::Success && answer.outcome != HttpAnswer::Outcome::HttpError)
        qCWarning(lcPhotos).noquote() << "GET" << address.toDisplayString() << ":" << reply->errorString();

    // m_retry is 0 on the first attempt, so attempts counts the retries plus one.
    answer.attempts = m_retry + 1;
    const std::optional<milliseconds> wait = retryWait(answer, m_retry);
    if (!wait) {
        if (!answer.ok()) {
            qCWarning(lcPhotos).noquote()
                << "GET" << address.toDisplayString() << "failed after" << answer.attempts
                << "attempt(s): status" << answer.status << "network error" << answer.networkError;
        }
        // "this->" is needed because the local HttpAnswer is named answer too.
        this->answer(answer);
        return;
    }
    qCInfo(lcPhotos).noquote() << "GET" << address.toDisplayString() << "answered" << answer.status
                               << "- asking again in" << wait->count() << "ms";
    // The retry goes through pace, so the minimum interval from the last start still holds after
    // the wait.
    ++m_retry;
    afterWait(*wait, &PoliteHttp::pace);
}

// The current request is cleared before its callback is posted. A callback that calls get() then
// sees nothing under way and starts the next request.
void PoliteHttp::answer(const HttpAnswer& answer)
{
    Request done = std::move(*m_current);
    disconnect(m_contextGone);
    m_current.reset();
    if (!m_queue.isEmpty() && !m_startPosted) {
        m_startPosted = true;
        QMetaObject::invokeMethod(this, &PoliteHttp::startNext, Qt::QueuedConnection);
    }
    // A QPointer context that has become null means the asker is gone, so nobody is told.
    if (!done.context)
        return;
    // From the event loop, not from inside the reply's signal: the callback may ask
    // again, cancel, or delete this. What was cancelled meanwhile hears nothing.
    QMetaObject::invokeMethod(
        done.context.get(),
        [self = QPointer<PoliteHttp>(this), turn = m_cancelTurn, then = std::move(done.done), answer] {
            // The callback runs in the context's thread only if PoliteHttp still exists and no
            // cancelAll came after this answer was posted.
            if (self && self->m_cancelTurn == turn)
                then(answer);
        },
        Qt::QueuedConnection);
}

// Failed leaves the switch and gets the generic text.
QString PoliteHttp::errorText(const HttpAnswer& answer)
{
    const QString host = hostOf(answer.address);
    switch (answer.outcome) {
    case HttpAnswer::Outcome::Success:
        return QString();
    case HttpAnswer::Outcome::HttpError:
        return httpErrorText(host, answer.status);
    case HttpAnswer::Outcome::Timeout:
        return timeoutText(host);
    case HttpAnswer::Outcome::Unreachable:
        return unreachableText(host, answer.networkError);
    case HttpAnswer::Outcome::TooLarge:
        return tooLargeText(host, answer.bodyLimit);
    case HttpAnswer::Outcome::BadAddress:
        return badAddressText(answer.address);
    case HttpAnswer::Outcome::Failed:
        break;
    }
    return failedText(host);
}

// All proxy errors share one reason. Codes not listed, UnknownNetworkError among them, get the
// general "network unreachable" reason.
QString PoliteHttp::unreachableText(const QString& host, QNetworkReply::NetworkError error)
{
    QString reason;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        reason = u"找不到这个服务器"_s;
        break;
    case QNetworkReply::ConnectionRefusedError:
        reason = u"服务器拒绝连接"_s;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        reason = u"无法建立安全连接"_s;
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        reason = u"代理服务器出错"_s;
        break;
    default:
        reason = u"网络不通"_s;
        break;
    }
    return u"无法连接 %1：%2。请检查网络连接后再试。"_s.arg(host, reason);
}

// A meaning is appended only for the classes listed. A status such as 400 is shown bare.
QString PoliteHttp::httpErrorText(const QString& host, int status)
{
    QString meaning;
    if (status == 401 || status == 403)
        meaning = u"（拒绝访问）"_s;
    else if (status == 404 || status == 410)
        meaning = u"（找不到）"_s;
    else if (status == 429)
        meaning = u"（请求过于频繁，请稍后再试）"_s;
    else if (status >= 500 && status <= 599)
        meaning = u"（服务器出错，请稍后再试）"_s;
    return u"%1 返回错误 %2%3。"_s.arg(host).arg(status).arg(meaning);
}

QString PoliteHttp::timeoutText(const QString& host)
{
    return u"%1 没有在限定时间内回答。"_s.arg(host);
}

// The limit is shown through sizeText, so the default 8 MiB reads as "8 MB".
QString PoliteHttp::tooLargeText(const QString& host, qint64 limit)
{
    return u"%1 返回的内容超过 %2 的上限。"_s.arg(host, sizeText(limit));
}

QString PoliteHttp::badAddressText(const QUrl& address)
{
    return u"不是 http 或 https 网址：%1"_s.arg(address.toDisplayString());
}

QString PoliteHttp::failedText(const QString& host)
{
    return u"与 %1 通信失败。"_s.arg(host);
}
