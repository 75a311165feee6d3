// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QSet>
#include <QString>

#include <vector>

// Keeps a walk's list free of repeats: a value is taken the first time it comes
// and skipped when it equals one taken before. Whole values only, compared code
// unit for code unit: 兰科 is still taken after 木兰科.
class DistinctValues final
{
public:
    bool take(const QString& value)
    {
        for (const QSet<QString>& segment : m_segments) {
            if (segment.contains(value))
                return false;
        }
        // A full set is never grown: growing rehashes every value in one go, a pause
        // as long as a frame once a walk has taken some tens of thousands. A new set
        // of twice the room is started instead.
        if (m_segments.empty() || m_segments.back().size() >= m_room) {
            m_room = m_segments.empty() ? firstRoom : m_room * 2;
            m_segments.emplace_back().reserve(m_room);
        }
        m_segments.back().insert(value);
        ++m_size;
        return true;
    }
    qsizetype size() const { return m_size; }

private:
    static constexpr qsizetype firstRoom = 8192;

    std::vector<QSet<QString>> m_segments;
    qsizetype m_room = 0;
    qsizetype m_size = 0;
};
