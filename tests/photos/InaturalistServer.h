// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>
#include <utility>

// The iNaturalist API and its photo store as tests need them: canned answers on
// 127.0.0.1, at a port the system picks. It serves from a thread of its own, so a
// test may block while it answers (run the tool as a process and wait for it).
//
//     InaturalistServer server;
//     server.listen();
//     server.fixture("/v1/taxa/100", u"taxon-rosa-chinensis.json"_s);
//     server.image("/photos/1001/medium.png");
//     client.setApi(server.api());
//
// Answers are keyed by path and query, compared percent-decoded
// ("/v1/taxa?q=Rosa chinensis&rank=species,variety,subspecies"); anything else is a
// 404. Each connection carries one request, and the answer closes it.
class InaturalistServer final
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray type = "application/json";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers; // more headers, e.g. Retry-After
        // Read the request and never answer, until the client gives up.
        bool hold = false;
        // Without Content-Length the answer ends where the connection does.
        bool declareLength = true;
        // A Content-Length larger than the body: an answer cut short.
        qint64 claimedLength = -1;
        // After the body, this many more bytes, written only as fast as the client
        // takes them: an answer without end. In chunks with `chunked` (no length is
        // declared then).
        qint64 endlessBytes = 0;
        bool chunked = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent, still percent-encoded
        QByteArray userAgent;
        qint64 atMs = 0; // since the server was made
    };

    InaturalistServer() : m_worker(std::make_unique<Worker>(&m_state))
    {
        m_state.clock.start();
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    ~InaturalistServer()
    {
        QMetaObject::invokeMethod(
            m_worker.get(), [this] { m_worker->shutDown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    InaturalistServer(const InaturalistServer&) = delete;
    InaturalistServer& operator=(const InaturalistServer&) = delete;

    bool listen()
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            m_worker.get(), [&] { listening = m_worker->listen(); }, Qt::BlockingQueuedConnection);
        return listening;
    }
    // Stops taking connections: its port is then a closed one.
    void close()
    {
        QMetaObject::invokeMethod(
            m_worker.get(), [this] { m_worker->shutDown(); }, Qt::BlockingQueuedConnection);
    }
    quint16 port() const
    {
        QMutexLocker lock(&m_state.mutex);
        return m_state.port;
    }
    QString address(const QString& pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(port()) + pathAndQuery;
    }
    QUrl api() const { return QUrl(address(QStringLiteral("/v1"))); }

    // `answers` in turn, the last one for every request after.
    void answerInTurn(const QByteArray& target, const QList<Answer>& answers)
    {
        QMutexLocker lock(&m_state.mutex);
        m_state.answers.insert(QByteArray::fromPercentEncoding(target), answers);
    }
    void answer(const QByteArray& target, const Answer& answer) { answerInTurn(target, {answer}); }
    void json(const QByteArray& target, const QByteArray& body, int status = 200)
    {
        Answer answer;
        answer.status = status;
        answer.body = body;
        this->answer(target, answer);
    }
    // A file of tests/photos/fixtures/inaturalist.
    void fixture(const QByteArray& target, const QString& name) { json(target, fixtureBytes(name)); }
    void image(const QByteArray& path, const QByteArray& bytes = png(), const QByteArray& type = "image/png")
    {
        Answer answer;
        answer.type = type;
        answer.body = bytes;
        this->answer(path, answer);
    }

    // The taxa search's target for `name`, as the client asks it.
    static QByteArray searchTarget(const QByteArray& name)
    {
        return "/v1/taxa?q=" + name + "&rank=species,variety,subspecies";
    }
    // Rosa chinensis as the recorded answers have it (taxon 100, photos 1001, 1004 and
    // 1005), its photos in every size served from here.
    void serveRosaChinensis()
    {
        fixture(searchTarget("Rosa chinensis"), QStringLiteral("taxa-search-rosa-chinensis.json"));
        json("/v1/taxa/100", fixtureBytes(QStringLiteral("taxon-100-rosa-chinensis.json"))
                                 .replace("https://inaturalist-open-data.s3.amazonaws.com/photos/",
                                          address(QStringLiteral("/photos/")).toUtf8()));
        for (const QByteArray photo : {"1001", "1004", "1005"}) {
            for (const QByteArray size : {"square", "small", "medium", "large", "original"})
                image("/photos/" + photo + "/" + size + ".jpg");
        }
    }

    // Requests for `path`, whatever their query.
    int requests(const QByteArray& path) const
    {
        int count = 0;
        for (const Request& request : received()) {
            const qsizetype query = request.target.indexOf('?');
            if ((query < 0 ? request.target : request.target.first(query)) == path)
                ++count;
        }
        return count;
    }
    int requests() const { return int(received().size()); }
    // Bytes of endless answers the system took from the server for its clients.
    qint64 endlessTaken() const
    {
        QMutexLocker lock(&m_state.mutex);
        return m_state.endlessTaken;
    }
    QList<Request> received() const
    {
        QMutexLocker lock(&m_state.mutex);
        return m_state.received;
    }

    static QByteArray fixtureBytes(const QString& name)
    {
        QFile file(QStringLiteral(VERDALIS_SOURCE_DIR "/tests/photos/fixtures/inaturalist/") + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no fixture %s", qPrintable(file.fileName()));
        return file.readAll();
    }
    // A whole PNG of one green pixel.
    static QByteArray png()
    {
        return QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGPw77IBAAJBARYHCR/yAAAAAElFTkSuQmCC");
    }

private:
    // What the test's thread and the server's thread share.
    struct State
    {
        mutable QMutex mutex;
        quint16 port = 0;
        QHash<QByteArray, QList<Answer>> answers;
        QHash<QByteArray, int> served;
        QList<Request> received;
        qint64 endlessTaken = 0;
        QElapsedTimer clock;
    };

    class Worker final : public QObject
    {
    public:
        explicit Worker(State* state) : m_state(state), m_server(new QTcpServer(this))
        {
            connect(m_server, &QTcpServer::newConnection, this, &Worker::accept);
        }

        bool listen()
        {
            if (!m_server->listen(QHostAddress::LocalHost))
                return false;
            QMutexLocker lock(&m_state->mutex);
            m_state->port = m_server->serverPort();
            return true;
        }
        void shutDown()
        {
            m_server->close();
            qDeleteAll(m_server->findChildren<QTcpSocket*>());
        }

    private:
        void accept()
        {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    if (buffer->contains("\r\n\r\n"))
                        return; // answered or held already
                    *buffer += socket->readAll();
                    if (buffer->contains("\r\n\r\n"))
                        respond(socket, *buffer);
                });
            }
        }

        void respond(QTcpSocket* socket, const QByteArray& request)
        {
            const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            Request seen;
            seen.method = requestLine.value(0);
            seen.target = requestLine.value(1);
            for (const QByteArray& line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare("User-Agent", Qt::CaseInsensitive) == 0)
                    seen.userAgent = line.mid(colon + 1).trimmed();
            }

            Answer answer;
            answer.status = 404;
            answer.body = R"({"error":"Not found","status":404})";
            {
                QMutexLocker lock(&m_state->mutex);
                seen.atMs = m_state->clock.elapsed();
                m_state->received.append(seen);
                const QByteArray key = QByteArray::fromPercentEncoding(seen.target);
                const auto canned = m_state->answers.constFind(key);
                if (seen.method == "GET" && canned != m_state->answers.cend() && !canned->isEmpty()) {
                    const int turn = m_state->served[key]++;
                    answer = canned->at(std::min<qsizetype>(turn, canned->size() - 1));
                }
            }
            if (answer.hold)
                return;

            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " " + reason(answer.status) +
                               "\r\nContent-Type: " + answer.type + "\r\n";
            const bool chunked = answer.endlessBytes > 0 && answer.chunked;
            if (chunked)
                reply += "Transfer-Encoding: chunked\r\n";
            if (answer.declareLength && !chunked) {
                const qint64 length = answer.claimedLength >= 0 ? answer.claimedLength : answer.body.size();
                reply += "Content-Length: " + QByteArray::number(length) + "\r\n";
            }
            for (const auto& [name, value] : answer.headers)
                reply += name + ": " + value + "\r\n";
            reply += "Connection: close\r\n\r\n" + answer.body;
            socket->write(reply);
            if (answer.endlessBytes > 0) {
                auto left = std::make_shared<qint64>(answer.endlessBytes);
                connect(socket, &QTcpSocket::bytesWritten, socket,
                        [this, socket, left, chunked] { feed(socket, left, chunked); });
                feed(socket, left, chunked);
                return;
            }
            socket->disconnectFromHost();
        }

        // Keeps little queued for the socket, so what it has written is what the
        // client's system took.
        void feed(QTcpSocket* socket, const std::shared_ptr<qint64>& left, bool chunked)
        {
            static const QByteArray block(64 * 1024, '7');
            static const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
            const QByteArray& piece = chunked ? chunk : block;
            while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 2 * piece.size()) {
                socket->write(piece);
                *left -= block.size();
                QMutexLocker lock(&m_state->mutex);
                m_state->endlessTaken += block.size();
            }
            if (*left <= 0)
                socket->disconnectFromHost();
        }

        static QByteArray reason(int status)
        {
            switch (status) {
            case 200:
                return "OK";
            case 404:
                return "Not Found";
            case 429:
                return "Too Many Requests";
            case 500:
                return "Internal Server Error";
            case 503:
                return "Service Unavailable";
            default:
                return "Status";
            }
        }

        State* m_state;
        QTcpServer* m_server;
    };

    State m_state;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
};
