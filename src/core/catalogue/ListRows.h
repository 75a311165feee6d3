// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QHash>
#include <QString>

class Database;

// Rows of table `list` for photos added after the catalogue was built. A plant's
// 暂无照片 row becomes its first photo, in its own place, so that the plant keeps its
// place in the lists; later photos follow at the end.
//
// Where each plant's 暂无照片 row is comes from one walk over `list` (the caller
// notes each row as it reads them) and is kept up to date as photos come in: a plant
// with thousands of photos costs no more per photo than one with none.
class ListRows final
{
public:
    // Takes in a row of `list` as read, in rowid order: a plant's first row without
    // an address is its 暂无照片 row.
    void note(qint64 row, const QString& name, const QString& family, const QString& address);
    void clear() { m_placeholders.clear(); }

    // Whether the plant has its 暂无照片 row (no photo yet).
    bool hasPlaceholder(const QString& name, const QString& family) const
    {
        return m_placeholders.contains(plantKey(name, family));
    }

    // Writes a photo of the plant, in the caller's transaction: into its 暂无照片 row,
    // or as a new row at the end. `*tookPlaceholder` says whether the plant had no
    // photo before.
    bool addPhoto(Database& db, const QString& name, const QString& family, const QString& caption,
                  const QString& address, bool* tookPlaceholder, QString* error = nullptr);

    // Plants are told apart by Chinese name and family together.
    static QString plantKey(const QString& name, const QString& family) { return name + u'\t' + family; }

private:
    QHash<QString, qint64> m_placeholders; // rowid by plantKey()
};
