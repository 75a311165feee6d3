// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QElapsedTimer>

#include <functional>

class LookupGate;

// One lookup's pass through its walk. The walk asks `keepGoing()` between rows: now
// and then it serves the window system there (so the window stays responsive), and
// it learns whether a newer lookup began meanwhile, in which case it must stop and
// change nothing more.
class LookupTicket final
{
public:
    bool isCurrent() const;
    // False once a newer lookup has begun; the caller must then leave every shared
    // state (result set, lists, status) as the newer lookup set it.
    bool keepGoing();

private:
    friend class LookupGate;
    LookupTicket(LookupGate* gate, quint64 generation);

    LookupGate* m_gate;
    quint64 m_generation;
    QElapsedTimer m_sinceYield;
};

// Hands out tickets: the newest lookup alone may go on. The GUI supplies the hook
// that serves pending window events.
class LookupGate final
{
public:
    using YieldHook = std::function<void()>;

    // How long a walk may run before it serves the window system again: well under
    // one frame.
    static constexpr qint64 defaultYieldIntervalMs = 4;

    explicit LookupGate(YieldHook hook = {}) : m_hook(std::move(hook)) {}
    void setYieldHook(YieldHook hook) { m_hook = std::move(hook); }
    // 0 serves the window system between every two rows.
    void setYieldInterval(qint64 ms) { m_intervalMs = ms; }

    // Begins a lookup; every lookup begun before it is superseded from now on.
    LookupTicket begin();

private:
    friend class LookupTicket;
    YieldHook m_hook;
    qint64 m_intervalMs = defaultYieldIntervalMs;
    quint64 m_generation = 0;
};
