// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class LookupGate;

// One lookup's pass through its walk, on whatever thread walks it. The walk asks
// `keepGoing()` between rows: it learns there whether a newer lookup began meanwhile,
// in which case it must stop and hand on nothing more; and the walker's progress hook
// runs there, to pass on what the walk found so far.
class LookupTicket final
{
public:
    bool isCurrent() const { return m_latest->load(std::memory_order_relaxed) == m_generation; }
    // False once a newer lookup has begun.
    bool keepGoing()
    {
        if (m_progress)
            m_progress();
        return isCurrent();
    }
    // Runs `progress` at every keepGoing(), on the walking thread.
    void setProgress(std::function<void()> progress) { m_progress = std::move(progress); }
    quint64 generation() const { return m_generation; }

private:
    friend class LookupGate;
    LookupTicket(std::shared_ptr<const std::atomic<quint64>> latest, quint64 generation)
        : m_latest(std::move(latest)), m_generation(generation)
    {}

    // Shared with the gate, so that a walk on another thread may outlive it.
    std::shared_ptr<const std::atomic<quint64>> m_latest;
    quint64 m_generation;
    std::function<void()> m_progress;
};

// Hands out tickets: the newest lookup alone may go on. Begun on one thread (the
// owner's); its tickets are asked on any.
class LookupGate final
{
public:
    // Begins a lookup; every lookup begun before it is superseded from now on.
    LookupTicket begin() { return LookupTicket(m_latest, ++*m_latest); }
    // Supersedes every lookup begun so far, beginning none.
    void stop() { ++*m_latest; }
    // Whether `generation` is the newest lookup's.
    bool isCurrent(quint64 generation) const { return m_latest->load() == generation; }

private:
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
};
