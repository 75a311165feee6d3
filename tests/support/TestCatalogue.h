// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"

#include <QFile>
#include <QString>
#include <QTest>

// A small catalogue for a test: a real SQLite file with the catalogue's schema and
// the given `list` rows (name, family, caption, path) in stored order.
struct ListRow
{
    QString name;
    QString family;
    QString caption;
    QString path;
};

inline bool createTestCatalogue(const QString& path, const QList<ListRow>& rows, Database* db,
                                QString* error = nullptr)
{
    QFile file(path);
    // An empty file is an empty SQLite database.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    if (!db->open(path, Database::OpenMode::ReadWrite, error))
        return false;
    for (const QString& statement : CatalogueSchema::createStatements().split(u';', Qt::SkipEmptyParts)) {
        if (!db->execute({statement, {}}, error))
            return false;
    }
    for (const ListRow& row : rows) {
        if (!db->execute({QStringLiteral("insert into list values (?, ?, ?, ?)"),
                          {row.name, row.family, row.caption, row.path}},
                         error))
            return false;
    }
    return db->execute({CatalogueSchema::createIndexStatements().section(u';', 0, 0), {}}, error) &&
           db->execute({CatalogueSchema::createIndexStatements().section(u';', 1, 1), {}}, error);
}

// The rows of a statement, each as its values joined by "|", in order.
inline QStringList rowsOf(Database& db, const QString& sql, const QVariantList& values = {})
{
    QStringList rows;
    auto set = db.query({sql, values});
    while (set && !set->atEnd()) {
        QStringList row;
        for (int i = 0; i < set->columnCount(); ++i)
            row.append(set->text(i));
        rows.append(row.join(u'|'));
        if (!set->next())
            return rows << QStringLiteral("<failed>");
    }
    return rows;
}

// Damages the catalogue file at `path` (closed) in a leaf page halfway through table
// `table`: a walk over the table reads its first rows and then meets the damage. Fails
// when the table has too few pages to have a middle.
inline bool damageLeafHalfwayThrough(const QString& path, const QString& table, QString* error = nullptr)
{
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        Database db;
        if (!db.open(path, Database::OpenMode::ReadWrite, error))
            return false;
        QStringList leaves;
        auto rows = db.query({QStringLiteral("select pageno from dbstat where name = ? and pagetype = 'leaf' "
                                             "order by path"),
                              {table}},
                             error);
        while (rows && !rows->atEnd()) {
            leaves.append(rows->text(0));
            if (!rows->next(error))
                return false;
        }
        rows.reset();
        if (leaves.size() < 3) {
            if (error)
                *error = QStringLiteral("table %1 has %2 leaf pages").arg(table).arg(leaves.size());
            return false;
        }
        page = leaves.at(leaves.size() / 2).toLongLong();
        pageSize = db.query({QStringLiteral("PRAGMA page_size"), {}}, error)->value(0).toLongLong();
    }
    // Closed: the write-ahead log is folded into the file.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize) &&
           file.write(QByteArray(pageSize, '\xff')) == pageSize;
}
