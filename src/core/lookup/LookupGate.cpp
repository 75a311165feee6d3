// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "lookup/LookupGate.h"

LookupTicket::LookupTicket(LookupGate* gate, quint64 generation) : m_gate(gate), m_generation(generation)
{
    // The timer starts here, so the hook first runs one full interval after the ticket is made.
    m_sinceYield.start();
}

bool LookupTicket::isCurrent() const
{
    return m_gate->m_generation == m_generation;
}

bool LookupTicket::keepGoing()
{
    // The hook runs at most once per interval, and the interval is counted from the end of the
    // hook.
    if (m_sinceYield.elapsed() >= m_gate->m_intervalMs) {
        if (m_gate->m_hook)
            m_gate->m_hook();
        m_sinceYield.restart();
    }
    return isCurrent();
}

LookupTicket LookupGate::begin()
{
    // Incrementing before use gives every earlier ticket a stale generation.
    return LookupTicket(this, ++m_generation);
}
