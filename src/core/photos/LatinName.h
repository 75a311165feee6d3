// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Scientific names as collections write them, brought to the form the checklist
// keeps: genus, epithet and any infraspecific rank, without the authors.
namespace LatinName {

// "Rosa chinensis Jacq." -> "Rosa chinensis"; "Rosa chinensis Jacq. var. spontanea
// (Rehder) T.T.Yu & T.C.Ku" -> "Rosa chinensis var. spontanea"; "ssp." is written
// "subsp."; a hybrid's "×" (or "x") stays. Empty when the text starts with no genus.
QString withoutAuthors(const QString& scientificName);

// The forms a name is compared by: lower case, blanks folded; the second form also
// without the rank marker and the hybrid sign, as some services write trinomials
// ("rosa chinensis spontanea"). The two are equal for a binomial.
QString matchForm(const QString& name);
QString matchFormWithoutMarker(const QString& name);

} // namespace LatinName
