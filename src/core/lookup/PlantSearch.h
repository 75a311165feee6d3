// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "catalogue/Database.h"
#include "lookup/WalkStatus.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LookupTicket;
class ResultSet;

// What the search reads of the main window.
struct SearchRequest
{
    QString nameText;   // the name box's text
    QString familyText; // the family box's text
    bool nameBoxEnabled = true;
    bool familyBoxEnabled = true;
    bool fuzzy = true; // the keyword may stand anywhere in the name
};

struct SearchResult
{
    QStringList items;            // plant names, or families in a family search
    int plantCount = 0;           // distinct plant names found
    std::optional<bool> nameList; // what the list now holds; unset: unchanged
};

// Searching the catalogue by plant name or by family.
namespace PlantSearch {

// A search needs both boxes filled, although it uses only one of them.
bool lacksKeyword(const SearchRequest& request);

// The statement the search runs; none when both boxes are disabled. The keyword is
// a bound value: fuzzy mode wraps it in "*", exact mode takes it as the pattern.
// It matches the Chinese name (or family) as typed, and also with the characters
// `db`'s names do not use in simplified form; with `withForms` (the catalogue has the
// search forms) a keyword holding Latin letters also matches the pinyin, its initials
// and the Latin name.
std::optional<Statement> statementFor(Database& db, const SearchRequest& request, bool withForms);

// Runs the search, with the search forms where the catalogue has them. A name search
// lists the distinct plant names found in name order; a family search lists the
// distinct families of the rows found, in the order of each one's first row. The walk
// reads a result set of its own, which becomes `*plantRows` when the walk ends unless
// a newer lookup took over; a rejected statement leaves `*plantRows` as it was and
// finds nothing.
WalkStatus search(Database& db, LookupTicket& ticket, const SearchRequest& request,
                  std::unique_ptr<ResultSet>* plantRows, SearchResult* result, QString* error = nullptr);

// "找到N种植物", and what the status line gets at the very end of a search.
QString foundText(int plantCount);
QString closingSuffix();
// What the status line says when a box is empty.
QString keywordMissingText();

} // namespace PlantSearch
