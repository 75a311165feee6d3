// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoCounts.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"

using namespace Qt::Literals::StringLiterals;

bool PhotoCounts::refresh(Database& db, QString* error)
{
    // The version moves with every commit of another connection, and costs next to
    // nothing to ask; a reading of the photos walks every row of `list`.
    const auto version = db.query({u"PRAGMA data_version"_s, {}}, error);
    if (!version)
        return false;
    const qint64 now = version->value(0).toLongLong();
    if (now == m_version && db.path() == m_path)
        return true;

    m_counts.clear();
    m_ends.reset();
    m_version = -1;
    // Paths compared as bytes: the column's collation would take a path of ignorable
    // characters alone for an empty one, and is slow besides. As bytes every path sorts
    // after the empty text: `> ''` finds the rows `<> ''` does, through the paths' index
    // (list_photos) where the catalogue has it, without reading the rows without one. No distinct either:
    // names are counted as they come, compared exactly as the list's items are.
    const auto rows = db.query({u"select 中文名 from list where URL collate binary > ''"_s, {}}, error);
    if (!rows)
        return false;
    QHash<QString, int> counts;
    while (!rows->atEnd()) {
        ++counts[rows->text(0)];
        if (!rows->next(error))
            return false;
    }
    for (auto name = counts.keyBegin(); name != counts.keyEnd(); ++name)
        m_ends.set(ends(*name));
    m_counts = std::move(counts);
    m_version = now;
    m_path = db.path();
    return true;
}
