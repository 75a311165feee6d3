// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/RequestClock.h"

#include <QList>

// A clock that moves only when told to, or by the waits asked of it, which it notes:
// pacing and retry waits are checked without waiting.
class SteppedClock final : public RequestClock
{
public:
    std::chrono::milliseconds now() const override { return m_now; }
    void wait(std::chrono::milliseconds duration) override
    {
        m_waits.append(duration.count());
        m_now += duration;
    }

    void advance(std::chrono::milliseconds duration) { m_now += duration; }
    // The waits asked for so far, in milliseconds.
    QList<qint64> waits() const { return m_waits; }

private:
    std::chrono::milliseconds m_now{0};
    QList<qint64> m_waits;
};
