// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/lookup/Lookups.h"

#include <QAbstractListModel>
#include <QIcon>

// The main window's result list: the names a lookup listed, filled a part at a time as
// they arrive, with the photo mark on the plants that have photos.
class LookupWindowModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    // Whether the row's plant has photos (a bool).
    static constexpr int HasPhotosRole = Qt::UserRole + 1;

    // `mark` decorates the rows with photos; `meaning` is what screen readers hear of it.
    LookupWindowModel(QIcon mark, QString meaning, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void append(const ListedRows& rows);
    void replace(const ListedRows& rows);
    void clear() { replace({}); }
    // Plant `name` has photos now: its rows show the mark.
    void markPhotos(const QString& name);
    // Takes the marks of `rows` for the rows of the same names at their places; tells
    // the view of those that changed only.
    void updateMarks(const ListedRows& rows);
    QString name(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row).name : QString(); }

private:
    // Row `row`'s mark as `hasPhotos` says, the view told when it changes.
    void setMark(qsizetype row, bool hasPhotos);

    ListedRows m_rows;
    QIcon m_mark;
    QString m_meaning;
};
