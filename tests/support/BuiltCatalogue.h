// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/CatalogueBuilder.h"
#include "support/Files.h"

#include <QList>
#include <QString>
#include <QStringList>

// A catalogue built the way the program's is, by the builder from source files
// written for the test: every table, the search forms included.
namespace BuiltCatalogue {

inline QString checklistHeader()
{
    return QStringLiteral(
        "SP_ID\tspecies_c\tinfraspecies_c\tcanonical_name\tfamily_c\tfamily\tgenus_c\tgenus\t"
        "species_c_py\tinfraspecies_c_py\tfamily_c_py\tgenus_c_py\tphylum_c\t"
        "infraspecies_marker\tauthor");
}

inline QString photosHeader()
{
    return QStringLiteral(
        "chinese_name\tfamily_c\tcaption\trelative_path\tbase_address\tlicence\tauthor\tlatin_name");
}

inline QString tsv(const QString& header, const QList<QStringList>& rows)
{
    QString text = header + u'\n';
    for (const QStringList& row : rows)
        text += row.join(u'\t') + u'\n';
    return text;
}

// A checklist row for build(): a plant with its Latin name and family.
inline QStringList plant(const QString& id, const QString& name, const QString& latin, const QString& family)
{
    return {id,
            name,
            QString(),
            latin,
            family,
            QStringLiteral("Familia"),
            QStringLiteral("属"),
            latin.section(u' ', 0, 0),
            QStringLiteral("ming"),
            QString(),
            QStringLiteral("ke"),
            QStringLiteral("shu"),
            QStringLiteral("维管植物门"),
            QString(),
            QStringLiteral("Auct.")};
}

// Writes the checklist and photo rows (in the columns of the headers above) and an
// empty history beside `output`, then builds the catalogue there.
inline bool build(const QString& output, const QList<QStringList>& checklist,
                  const QList<QStringList>& photos, QString* error)
{
    const CatalogueSources sources{output + QStringLiteral(".checklist.tsv"),
                                   output + QStringLiteral(".photos.tsv"),
                                   output + QStringLiteral(".history.tsv"), QString()};
    if (!writeFile(sources.checklistPath, tsv(checklistHeader(), checklist).toUtf8()) ||
        !writeFile(sources.photosPath, tsv(photosHeader(), photos).toUtf8()) ||
        !writeFile(sources.historyPath, QByteArrayLiteral("关键字\t时间\n"))) {
        if (error)
            *error = QStringLiteral("cannot write the sources beside ") + output;
        return false;
    }
    return buildCatalogue(sources, output, nullptr, error);
}

} // namespace BuiltCatalogue
