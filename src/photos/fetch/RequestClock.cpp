// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "RequestClock.h"

#include <QTimer>

#include <algorithm>

RequestClock::RequestClock()
{
    // The timer starts once, at construction, so `now()` counts from when the clock was made.
    m_elapsed.start();
}

std::chrono::milliseconds RequestClock::now() const
{
    return std::chrono::milliseconds(m_elapsed.elapsed());
}

void RequestClock::after(std::chrono::milliseconds duration, QObject* context, std::function<void()> then)
{
    // A negative duration is clamped to zero; PreciseTimer asks Qt for millisecond accuracy rather
    // than letting it group coarse timers.
    QTimer::singleShot(std::max(duration, std::chrono::milliseconds::zero()), Qt::PreciseTimer, context,
                       std::move(then));
}
