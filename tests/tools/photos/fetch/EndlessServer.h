// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QAtomicInteger>
#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

// A server on 127.0.0.1 whose answer never ends: after the headers it writes as fast
// as the client takes it, until the client hangs up or `cap` bytes are written. It
// serves from a thread of its own and counts what the client has taken, so a test
// sees how far past its limit a client reads before it stops.
class EndlessServer final
{
public:
    explicit EndlessServer(bool chunked, qint64 cap = qint64(1) << 30)
        : m_worker(std::make_unique<Worker>(chunked, cap, &m_taken))
    {
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }
    ~EndlessServer()
    {
        QMetaObject::invokeMethod(
            m_worker.get(), [this] { m_worker->shutDown(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    bool listen()
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            m_worker.get(), [&] { listening = m_worker->listen(); }, Qt::BlockingQueuedConnection);
        return listening;
    }
    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_worker->port()).arg(path);
    }
    // Bytes of the body the system took from the server for the client.
    qint64 taken() const { return m_taken.loadAcquire(); }

private:
    class Worker final : public QObject
    {
    public:
        Worker(bool chunked, qint64 cap, QAtomicInteger<qint64>* taken)
            : m_chunked(chunked), m_cap(cap), m_taken(taken), m_server(new QTcpServer(this))
        {
            connect(m_server, &QTcpServer::newConnection, this, &Worker::accept);
        }
        bool listen()
        {
            const bool listening = m_server->listen(QHostAddress::LocalHost);
            m_port.storeRelease(m_server->serverPort());
            return listening;
        }
        quint16 port() const { return m_port.loadAcquire(); }
        void shutDown()
        {
            m_server->close();
            qDeleteAll(m_server->findChildren<QTcpSocket*>());
        }

    private:
        void accept()
        {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                auto written = std::make_shared<qint64>(0);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    if (request->contains("\r\n\r\n"))
                        return;
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n"))
                        return;
                    socket->write(m_chunked ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n"
                                            : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Connection: close\r\n\r\n");
                    feed(socket, written);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [=, this] { feed(socket, written); });
            }
        }

        // Keeps a little queued for the socket, so what is written is what it took.
        void feed(QTcpSocket* socket, const std::shared_ptr<qint64>& written)
        {
            static const QByteArray block(64 * 1024, '7');
            static const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
            const QByteArray& piece = m_chunked ? chunk : block;
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 2 * piece.size() && *written < m_cap) {
                socket->write(piece);
                *written += block.size();
                m_taken->storeRelease(std::max<qint64>(0, *written - socket->bytesToWrite()));
            }
            if (*written >= m_cap)
                socket->disconnectFromHost();
        }

        bool m_chunked;
        qint64 m_cap;
        QAtomicInteger<qint64>* m_taken;
        QAtomicInteger<quint16> m_port = 0;
        QTcpServer* m_server;
    };

    QAtomicInteger<qint64> m_taken = 0;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
};
