// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/Database.h"
#include "core/lookup/PlantFilter.h"
#include "core/lookup/WalkStatus.h"

#include <QString>
#include <QStringList>

class LookupTicket;

// A search: which column the keyword is looked for in, and how.
struct SearchRequest
{
    enum class Field
    {
        Name,   // the plants' Chinese names: lists plants
        Family, // the families' Chinese names: lists families
    };
    enum class Mode
    {
        Fuzzy, // the keyword may stand anywhere in the name
        Exact, // the keyword is a pattern for the whole name
    };

    Field field = Field::Name;
    QString keyword;
    Mode mode = Mode::Fuzzy;
    // A name search's plants; a family search lists every family it finds.
    PlantFilter filter = PlantFilter::All;
};

struct SearchResult
{
    QStringList items;  // plant names, or families in a family search
    int plantCount = 0; // distinct plant names found
};

// Searching the catalogue by plant name or by family.
namespace PlantSearch {

// A search needs both boxes filled, although it uses only one of them.
bool lacksKeyword(const QString& nameText, const QString& familyText);

// The statement the search runs. The keyword is
// a bound value: fuzzy mode wraps it in "*", exact mode takes it as the pattern.
// It matches the Chinese name (or family) as typed, and also with the characters
// `db`'s names do not use in simplified form; with `withForms` (the catalogue has the
// search forms) a keyword holding Latin letters also matches the pinyin, its initials
// and the Latin name.
Statement statementFor(Database& db, const SearchRequest& request, bool withForms);

// Runs the search, with the search forms where the catalogue has them. A name search
// lists the distinct plant names found in name order; a family search lists the
// distinct families of the rows found, in the order of each one's first row. A
// rejected statement finds nothing; a failed step keeps what was found before it.
WalkStatus search(Database& db, LookupTicket& ticket, const SearchRequest& request, SearchResult* result,
                  QString* error = nullptr);

// "找到N种植物" ("找到N种有照片的植物" with the filter), and what the status line gets
// at the very end of a search.
QString foundText(int plantCount, PlantFilter filter = PlantFilter::All);
QString closingSuffix();
// What the status line says when a box is empty.
QString keywordMissingText();

} // namespace PlantSearch
