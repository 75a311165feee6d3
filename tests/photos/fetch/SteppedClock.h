// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/RequestClock.h"

#include <QList>
#include <QTimer>

// A clock that moves only when told to, or by the waits asked of it, which it notes:
// pacing and retry waits are checked without waiting. What waits goes on at the
// event loop's next turn, as after a real wait.
class SteppedClock final : public RequestClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void after(std::chrono::milliseconds duration, QObject* context, std::function<void()> then) override
    {
        m_waits.append(duration.count());
        m_now += duration;
        QTimer::singleShot(0, context, std::move(then));
    }

    void advance(std::chrono::milliseconds duration) { m_now += duration; }
    // The waits asked for so far, in milliseconds.
    QList<qint64> waits() const { return m_waits; }

private:
    std::chrono::milliseconds m_now{0};
    QList<qint64> m_waits;
};
