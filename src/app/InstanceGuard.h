// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

// One running copy per user and catalogue file. The first start on a catalogue
// listens on a local socket; a later start on the same file finds it there and hands
// over: the running copy brings its window forward and the new start ends. Starts on
// different files (another --catalogue, another XDG_DATA_HOME) are copies of their
// own.
//
// The socket is named after the user's id and a digest of the catalogue's canonical
// path, in the user's runtime folder (XDG_RUNTIME_DIR). A socket left by a copy that
// crashed answers nobody: the next start removes it and listens in its place.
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
    // First: takes no more requests, for a start that fails after claiming.
    void release();

    // The socket's full path.
    const QString& serverName() const { return m_name; }

Q_SIGNALS:
    // First: another start on the catalogue asks for the main window.
    void activationRequested();

private:
    void answer(QLocalSocket* connection);

    QString m_catalogue;
    QString m_name;
    QLocalServer m_server;
    QLocalSocket m_socket;
};
