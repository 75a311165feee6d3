// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>

#include <chrono>

// The time a polite client paces its requests and waits out retries by. The real one
// reads a monotonic clock and waits with a local event loop, so sockets and timers of
// the thread keep being served meanwhile; tests give a clock of their own that only
// notes the waits.
class RequestClock
{
public:
    RequestClock();
    virtual ~RequestClock() = default;
    RequestClock(const RequestClock&) = delete;
    RequestClock& operator=(const RequestClock&) = delete;

    // Time since some fixed point; only differences mean anything.
    virtual std::chrono::milliseconds now() const;
    virtual void wait(std::chrono::milliseconds duration);

private:
    QElapsedTimer m_elapsed;
};
