// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The forms a plant is found by besides its Chinese name: its pinyin, the initials of
// that pinyin and its Latin name. The catalogue stores them made by the functions
// below, and a keyword is brought to the same form before it is matched, so that case,
// tone marks, accents, width and the blanks between syllables make no difference.
namespace SearchForms {

// "jú huā" -> "juhua": lower case, no tone marks, letters only.
QString pinyin(const QString& pinyin);
// "jú huā" -> "jh": the first letter of each syllable.
QString initials(const QString& pinyin);
// "Prunus cerasifera var. atropurpurea" -> "prunus cerasifera var. atropurpurea": lower
// case, no accents, the hybrid sign as "x", one blank between words.
QString latin(const QString& latinName);
// The same without the infraspecific marker (and the hybrid sign):
// "prunus cerasifera atropurpurea".
QString latinWithoutMarker(const QString& latinName, const QString& marker);

// Several forms as the catalogue stores them: one per line, the empty ones and repeats
// left out.
QString lines(const QStringList& forms);

// True when the keyword holds a Latin letter (in any case, width or with a tone mark),
// so that it may name a plant by its pinyin or its Latin name.
bool hasLatinLetter(const QString& keyword);

// A keyword (a `like` pattern of the catalogue's dialect) in the form it is matched
// against the stored forms. Wildcards and bracket lists keep their meaning; the
// literal characters are brought to the stored form. For the pinyin and initials the
// blanks, hyphens and apostrophes between syllables and tones typed as digits are
// dropped, and "v" stands for "ü" as on Chinese keyboards; for the Latin name a run of
// blanks is one blank.
QString pinyinPattern(const QString& keyword);
QString latinPattern(const QString& keyword);

} // namespace SearchForms
