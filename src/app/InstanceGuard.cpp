// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "InstanceGuard.h"

#include "core/support/Errors.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// Out of descriptors, a start's connection waits in the socket's queue; it is taken
// after this pause, when the process may have descriptors again.
constexpr int acceptRetryMs = 200;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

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

// A folder itself (never a link to one), owned by this user, closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Where the socket may be: a folder no other user can put a socket in or reach ours
// through. Empty when there is none.
QString socketFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    while (runtime.size() > 1 && runtime.endsWith(u'/'))
        runtime.chop(1);
    if (!runtime.isEmpty()) {
        if (isPrivateFolder(runtime))
            return runtime;
        qCWarning(lcInstance).noquote() << "not using XDG_RUNTIME_DIR" << runtime
                                        << "for the one-copy socket: it is not a folder of this user's alone";
    }
    // In the shared temporary folder only a folder this start made, or one it made
    // before: one that someone else put there fails the check.
    QString own = QDir::tempPath() + u"/verdalis-%1"_s.arg(::geteuid());
    if (::mkdir(QFile::encodeName(own).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        qCWarning(lcInstance).noquote()
            << "running without the one-copy guard: cannot make" << own << ":" << systemError();
        return {};
    }
    if (isPrivateFolder(own))
        return own;
    qCWarning(lcInstance).noquote() << "running without the one-copy guard:" << own
                                    << "is not a folder of this user's alone";
    return {};
}

QString socketPath(const QString& catalogue)
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray digest =
        QCryptographicHash::hash(canonicalCatalogue(catalogue).toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + u"/verdalis-%1-%2"_s.arg(::geteuid()).arg(QString::fromLatin1(digest.left(16)));
}

} // namespace

InstanceGuard::InstanceGuard(const QString& cataloguePath, QObject* parent)
    : QObject(parent), m_catalogue(cataloguePath), m_name(socketPath(cataloguePath)),
      m_trustedUser(::geteuid())
{}

InstanceGuard::~InstanceGuard()
{
    release();
}

InstanceGuard::Role InstanceGuard::claim()
{
    if (m_name.isEmpty())
        return Role::Alone;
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
    if (m_socket.waitForConnected(connectWaitMs)) {
        if (peerIsTrusted())
            return Role::Second;
        qCWarning(lcInstance).noquote() << "the listener on" << m_name << "is another user's: taken for none";
        m_socket.abort();
    }
    if (listen())
        return Role::First;
    return Role::Alone;
}

bool InstanceGuard::peerIsTrusted()
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(static_cast<int>(m_socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
        0)
        return false;
    return peer.uid == m_trustedUser;
}

bool InstanceGuard::listen()
{
    const QByteArray path = QFile::encodeName(m_name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        qCWarning(lcInstance).noquote()
            << "running without the one-copy guard: the socket's path is too long:" << m_name;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // No copy of this user answers on the name: none runs, or one crashed and left its
    // socket. The folder is this user's alone, so the name is free to take.
    ::unlink(path.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, SOMAXCONN) != 0) {
        qCWarning(lcInstance).noquote()
            << "running without the one-copy guard: cannot listen on" << m_name << ":" << systemError();
        if (listener >= 0)
            ::close(listener);
        return false;
    }
    m_listener = listener;
    m_incoming = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &InstanceGuard::acceptConnections);
    return true;
}

void InstanceGuard::acceptConnections()
{
    for (;;) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory. Listening goes on whatever happens: a guard
            // that stopped would let the next start open a second copy.
            qCWarning(lcInstance) << "cannot take a start's request now:" << systemError();
            m_incoming->setEnabled(false);
            QTimer::singleShot(acceptRetryMs, this, [this] {
                if (m_incoming)
                    m_incoming->setEnabled(true);
            });
            return;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(connection)) {
            ::close(connection);
            delete socket;
            continue;
        }
        answer(socket);
    }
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
    if (m_listener < 0)
        return;
    m_incoming.reset();
    ::close(m_listener);
    m_listener = -1;
    ::unlink(QFile::encodeName(m_name).constData());
}

void InstanceGuard::answer(QLocalSocket* connection)
{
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
