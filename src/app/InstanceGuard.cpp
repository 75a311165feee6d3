// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "app/InstanceGuard.h"

#include "support/Errors.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcInstance, "verdalis.instance")

const QByteArray activateRequest = "activate\n"_ba;
const QByteArray doneAnswer = "done\n"_ba;
// A running copy answers once its event loop runs: after its start has opened (and,
// with --check-catalogue, read through) the catalogue.
constexpr int answerWaitMs = 30000;
constexpr int lockWaitMs = 10000;
constexpr int connectWaitMs = 5000;

// The same file under any name it is given: a link, a relative path, a data folder
// reached two ways. A file not yet written is named by its folder's canonical path.
QString canonicalCatalogue(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QString directory = QFileInfo(file.absolutePath()).canonicalFilePath();
    return directory.isEmpty() ? file.absoluteFilePath() : directory + u'/' + file.fileName();
}

QString socketPath(const QString& catalogue)
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    const QByteArray digest =
        QCryptographicHash::hash(canonicalCatalogue(catalogue).toUtf8(), QCryptographicHash::Sha256).toHex();
    return directory + u"/verdalis-%1-%2"_s.arg(::getuid()).arg(QString::fromLatin1(digest.left(16)));
}

} // namespace

InstanceGuard::InstanceGuard(const QString& cataloguePath, QObject* parent)
    : QObject(parent), m_catalogue(cataloguePath), m_name(socketPath(cataloguePath))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server.nextPendingConnection())
            answer(connection);
    });
}

InstanceGuard::~InstanceGuard() = default;

InstanceGuard::Role InstanceGuard::claim()
{
    // Looking for a running copy and listening in its place happen under one lock:
    // of two starts at the same moment, neither removes the socket the other has just
    // made.
    QLockFile lock(m_name + u".lock"_s);
    if (!lock.tryLock(lockWaitMs)) {
        qCWarning(lcInstance) << "running without the one-copy guard: cannot lock" << lock.fileName()
                              << lock.error();
        return Role::Alone;
    }
    m_socket.connectToServer(m_name);
    if (m_socket.waitForConnected(connectWaitMs))
        return Role::Second;
    // No copy answers on the name: none runs, or one crashed and left its socket.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name))
        return Role::First;
    qCWarning(lcInstance) << "running without the one-copy guard: cannot listen on" << m_name << ":"
                          << m_server.errorString();
    return Role::Alone;
}

bool InstanceGuard::handOver(QString* error)
{
    const QString notAnswering = u"已有一个 Verdalis 在使用植物目录文件 %1，但它没有回应。"_s.arg(
        QDir::toNativeSeparators(m_catalogue));
    m_socket.write(activateRequest);
    m_socket.flush();
    const QDeadlineTimer deadline(answerWaitMs);
    while (!m_socket.canReadLine()) {
        if (m_socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            return fail(error, notAnswering);
        m_socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    if (m_socket.readLine() != doneAnswer)
        return fail(error, notAnswering);
    m_socket.disconnectFromServer();
    return true;
}

void InstanceGuard::release()
{
    m_server.close();
}

void InstanceGuard::answer(QLocalSocket* connection)
{
    connection->setParent(this);
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    const auto serve = [this, connection] {
        if (!connection->canReadLine()) {
            // A request is one short line; anything else is not from a start of ours.
            if (connection->bytesAvailable() > activateRequest.size()) {
                connection->abort();
                connection->deleteLater();
            }
            return;
        }
        if (connection->readLine() == activateRequest) {
            Q_EMIT activationRequested();
            connection->write(doneAnswer);
        }
        // Leaves once the answer is written.
        connection->disconnectFromServer();
    };
    connect(connection, &QLocalSocket::readyRead, this, serve);
    serve();
}
