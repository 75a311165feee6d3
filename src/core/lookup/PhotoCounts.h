// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QHash>
#include <QString>

#include <bitset>

class Database;

// How many photos each plant of the catalogue has: its rows of `list` with a path.
// Only the plants with photos are held, a few hundred. Reading them walks the whole
// table, so they are read again only when the catalogue changed since: the lists and
// exports of one unchanged catalogue share one reading.
class PhotoCounts final
{
public:
    // Brings the counts up to date with `db`: read again when it is another file, or
    // when another connection (another program, another copy of this one) changed the
    // file since the last reading. The program never writes `list` itself. On failure
    // the counts are empty, and the next refresh reads again.
    bool refresh(Database& db, QString* error = nullptr);

    // The photos of plant `name`, the name compared exactly; 0 without photos.
    int count(const QString& name) const { return mayHavePhotos(name) ? m_counts.value(name) : 0; }
    bool hasPhotos(const QString& name) const { return mayHavePhotos(name) && m_counts.contains(name); }
    // The number of plants with photos.
    qsizetype plantCount() const { return m_counts.size(); }

private:
    // A list of tens of thousands asks for each of its names. Most are told apart by
    // their first and last characters, which cost far less to look at than a name's
    // hash costs to work out.
    static std::size_t ends(const QString& name)
    {
        return name.isEmpty() ? 0 : (name.front().unicode() * 31u + name.back().unicode()) & 0xFFFFu;
    }
    bool mayHavePhotos(const QString& name) const { return m_ends.test(ends(name)); }

    QHash<QString, int> m_counts;
    std::bitset<0x10000> m_ends; // ends() of the names in m_counts
    QString m_path;
    qint64 m_version = -1; // PRAGMA data_version at the last reading; -1: none
};
