// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/lookup/PlantFilter.h"
#include "core/lookup/WalkStatus.h"

#include <QString>
#include <QStringList>

class Database;
class LookupTicket;

// Browsing the catalogue by family.
namespace FamilyBrowser {

// Every family of the catalogue, in the stored order of its first row, each once.
WalkStatus listFamilies(Database& db, LookupTicket& ticket, QStringList* families, QString* error = nullptr);

// The item that ends the family list: "==共有N科==".
QString summaryItem(qsizetype familyCount);

// Which order a family's plants are listed in.
enum class PlantOrder
{
    ByName, // a family chosen from the family box
    Stored, // a listed family clicked: in the order of each name's first row
};

// The plants of `family`, each once (a name held in another is listed too); with
// PlantFilter::WithPhotos only those with photos.
WalkStatus listPlants(Database& db, LookupTicket& ticket, const QString& family, PlantOrder order,
                      QStringList* names, QString* error = nullptr, PlantFilter filter = PlantFilter::All);

} // namespace FamilyBrowser
