// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One running copy per user and catalogue file. The first start on a catalogue
// listens on a local socket; a later start on the same file finds it there and hands
// over: the running copy brings its window forward and the new start ends. Starts on
// different files (another --catalogue, another XDG_DATA_HOME) are copies of their
// own.
//
// The socket is named after a digest of the catalogue's canonical path, in a folder
// no other user can reach: the user's runtime folder (XDG_RUNTIME_DIR) when it is
// the user's own and closed to others, otherwise a folder of the user's in the
// temporary folder, made for it. A folder that fails the check (another owner, open
// to others, a link) is never used: without a trusted folder the program runs alone.
// A listener that another user runs counts for nothing, and a socket left by a copy
// that crashed answers nobody: the next start removes either and listens in its place.
class InstanceGuard final : public QObject
{
    Q_OBJECT

public:
    enum class Role
    {
        // Listening: later starts hand over to this one.
        First,
        // Connected to the copy that is running on the catalogue.
        Second,
        // Neither could be done; the program runs on without the guard.
        Alone,
    };

    explicit InstanceGuard(const QString& cataloguePath, QObject* parent = nullptr);
    ~InstanceGuard() override;

    Role claim();
    // Second: asks the running copy to bring its window forward and waits until it
    // says it has. The error names the catalogue.
    bool handOver(QString* error);
    // First: takes no more requests, and removes the socket, so that the next start
    // is a program of its own.
    void release();
    bool isListening() const { return m_listener >= 0; }

    // The socket's full path; empty when no folder could be trusted.
    const QString& serverName() const { return m_name; }

    // The user whose running copy a start hands over to: the process's own. Tests name
    // another to see a listener of their own as another user's.
    void setTrustedUser(uint user) { m_trustedUser = user; }

Q_SIGNALS:
    // First: another start on the catalogue asks for the main window.
    void activationRequested();

private:
    bool listen();
    void acceptConnections();
    bool peerIsTrusted();
    void answer(QLocalSocket* connection);

    const QString m_catalogue;
    const QString m_name;
    uint m_trustedUser;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_incoming;
    QLocalSocket m_socket;
};
