// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Other processes: those a process started, as /proc lists them, and a process's
// windows on this process's X display, through xdotool (package xdotool): found by the
// process, and closed as a user does, by Esc in each.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace OtherProcesses {

// The processes process `pid` started, by their names.
inline QHash<qint64, QString> childrenOf(qint64 pid)
{
    QHash<qint64, QString> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 process = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid …: the name may hold spaces, the last ')' ends it.
        const QByteArray text = stat.readAll();
        const qsizetype nameEnd = text.lastIndexOf(')');
        if (text.mid(nameEnd + 2).split(' ').value(1).toLongLong() == pid) {
            const qsizetype name = text.indexOf('(') + 1;
            children.insert(process, QString::fromUtf8(text.mid(name, nameEnd - name)));
        }
    }
    return children;
}

// Runs xdotool with `arguments`; false when it failed (as its search does when it
// finds nothing). `output`: what it printed.
inline bool xdotool(const QStringList& arguments, QByteArray* output = nullptr)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty())
        return false;
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

// The shown windows of process `pid`, by X window id. xdotool's own search by process
// takes in every window that names no process (the root window, others'), so each
// window's process is asked.
inline QStringList shownWindows(qint64 pid)
{
    QByteArray found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")},
            &found);
    QStringList windows;
    for (const QString& window : QString::fromLatin1(found).split(u'\n', Qt::SkipEmptyParts)) {
        QByteArray owner;
        if (xdotool({QStringLiteral("getwindowpid"), window}, &owner) && owner.trimmed().toLongLong() == pid)
            windows.append(window);
    }
    return windows;
}

// Esc in window `window`, given the keyboard first (no window manager needed).
inline bool pressEscape(const QString& window)
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                    QStringLiteral("Escape")});
}

} // namespace OtherProcesses
