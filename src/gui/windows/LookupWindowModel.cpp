// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LookupWindowModel.h"

#include <algorithm>
#include <utility>

LookupWindowModel::LookupWindowModel(QIcon mark, QString meaning, QObject* parent)
    : QAbstractListModel(parent), m_mark(std::move(mark)), m_meaning(std::move(meaning))
{}

int LookupWindowModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root, so any valid parent reports 0 and views
    // never try to nest rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LookupWindowModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away indexes of other models, rows out of range and child indexes, so
    // m_rows.at() below only sees a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ListedRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.name;
    case Qt::DecorationRole:
        return row.hasPhotos ? QVariant(m_mark) : QVariant();
    case Qt::AccessibleDescriptionRole:
        // Said to screen readers as they read the row.
        return row.hasPhotos ? QVariant(m_meaning) : QVariant();
    case HasPhotosRole:
        return row.hasPhotos;
    default:
        return {};
    }
}

void LookupWindowModel::append(const ListedRows& rows)
{
    if (rows.isEmpty())
        return;
    // New rows go after the current last one: with 5 rows and 3 arriving, the view is told of rows
    // 5 to 7; the empty check above keeps the range from ending before it starts.
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
}

void LookupWindowModel::replace(const ListedRows& rows)
{
    // A reset rather than removals and insertions: the view drops its indexes and selection, and
    // with an empty list this is clear().
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void LookupWindowModel::markPhotos(const QString& name)
{
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).name == name)
            setMark(row, true);
    }
}

void LookupWindowModel::updateMarks(const ListedRows& rows)
{
    // Rows are matched by place, up to the shorter list, and only where the names agree, so a list
    // in another order leaves those rows' marks as they were.
    const qsizetype count = std::min(rows.size(), m_rows.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (m_rows.at(i).name == rows.at(i).name)
            setMark(i, rows.at(i).hasPhotos);
    }
}

void LookupWindowModel::setMark(qsizetype row, bool hasPhotos)
{
    if (m_rows.at(row).hasPhotos == hasPhotos)
        return;
    m_rows[row].hasPhotos = hasPhotos;
    const QModelIndex changed = index(static_cast<int>(row));
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole, Qt::AccessibleDescriptionRole, HasPhotosRole});
}
