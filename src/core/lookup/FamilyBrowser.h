// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "lookup/WalkStatus.h"

#include <QString>
#include <QStringList>

#include <memory>

class Database;
class LookupTicket;
class ResultSet;

// Browsing the catalogue by family.
namespace FamilyBrowser {

// Every family of the catalogue, in the stored order of its first row, each once.
WalkStatus listFamilies(Database& db, LookupTicket& ticket, QStringList* families, QString* error = nullptr);

// The item that ends the family list: "==共有N科==".
QString summaryItem(qsizetype familyCount);

// The plants of `family` in name order, each once. The walk reads a result set of
// its own, which becomes `*plantRows` when the walk ends unless a newer lookup took
// over; when the statement fails `*plantRows` is left as it was.
WalkStatus listPlants(Database& db, LookupTicket& ticket, const QString& family,
                      std::unique_ptr<ResultSet>* plantRows, QStringList* names, QString* error = nullptr);

} // namespace FamilyBrowser
