// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// The line a long run keeps up to date on a terminal: how far it is, how fast it
// goes and how long it has left. Written over itself with a carriage return, and only
// a few times a second; on anything but a terminal nothing is written, and the run
// ends with a plain summary line instead.
class ProgressLine final
{
public:
    // `unit` names what is counted ("株", "张").
    ProgressLine(std::FILE* stream, bool terminal, qint64 total, const QString& unit);

    // `done` of the total are done; `note` says more (photos found so far…).
    void update(qint64 done, const QString& note = QString());
    // Clears the line, so that what follows starts on a clean one.
    void finish();

    // "2 分 5 秒", "45 秒", "1 小时 3 分".
    static QString duration(qint64 seconds);
    // The text of the line for `done` of `total` after `elapsedMs`.
    static QString text(qint64 done, qint64 total, qint64 elapsedMs, const QString& unit,
                        const QString& note);

private:
    std::FILE* m_stream;
    bool m_terminal;
    qint64 m_total;
    QString m_unit;
    QElapsedTimer m_elapsed;
    qint64 m_lastWrite = -1;
    // The columns the line last drawn takes.
    int m_width = 0;
};
