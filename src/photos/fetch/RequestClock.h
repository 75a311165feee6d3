// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>

class QObject;

// The time a polite client paces its requests and waits out retries by. The real one
// reads a monotonic clock and waits with a timer, never blocking the thread; tests
// give a clock of their own that only notes the waits.
class RequestClock
{
public:
    RequestClock();
    virtual ~RequestClock() = default;
    RequestClock(const RequestClock&) = delete;
    RequestClock& operator=(const RequestClock&) = delete;

    // Time since some fixed point; only differences mean anything.
    virtual std::chrono::milliseconds now() const;
    // Calls `then` from `context`'s event loop once `duration` has passed; never when
    // `context` is gone by then. Never calls it before returning.
    virtual void after(std::chrono::milliseconds duration, QObject* context, std::function<void()> then);

private:
    QElapsedTimer m_elapsed;
};
