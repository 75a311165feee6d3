// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "LatinName.h"

#include "core/catalogue/SearchForms.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace LatinName {

namespace {

// Rank markers between a species and its infraspecific epithet, as written and as
// the checklist writes them.
QString rankMarker(const QString& word)
{
    static const QStringList subspecies = {u"subsp."_s, u"ssp."_s, u"subsp"_s, u"ssp"_s};
    static const QStringList others = {u"var."_s, u"f."_s, u"forma"_s, u"subvar."_s, u"subf."_s, u"var"_s};
    const QString lower = word.toLower();
    if (subspecies.contains(lower))
        return u"subsp."_s;
    if (others.contains(lower))
        return lower == u"var"_s ? u"var."_s : (lower == u"forma"_s ? u"f."_s : lower);
    return QString();
}

bool isHybridSign(const QString& word)
{
    return word == u"×"_s || word == u"x"_s;
}

// An epithet is written in lower case; authors start with a capital or a bracket.
bool isEpithet(const QString& word)
{
    return !word.isEmpty() && word.at(0).isLower() && !word.endsWith(u'.') && rankMarker(word).isEmpty();
}

} // namespace

QString withoutAuthors(const QString& scientificName)
{
    const QStringList words = scientificName.simplified().split(u' ', Qt::SkipEmptyParts);
    qsizetype at = 0;
    QStringList kept;
    if (at < words.size() && isHybridSign(words.at(at)))
        kept.append(words.at(at++));
    if (at >= words.size() || !words.at(at).at(0).isUpper())
        return QString();
    kept.append(words.at(at++));
    if (at < words.size() && isHybridSign(words.at(at)))
        kept.append(words.at(at++));
    if (at >= words.size() || !isEpithet(words.at(at)))
        return kept.join(u' ');
    kept.append(words.at(at++));
    // A trinomial written without its marker.
    if (at < words.size() && isEpithet(words.at(at)) && words.at(at) != u"ex"_s)
        kept.append(words.at(at++));
    // Past the species' authors, an infraspecific rank: marker and epithet.
    for (; at + 1 < words.size(); ++at) {
        const QString marker = rankMarker(words.at(at));
        if (!marker.isEmpty() && isEpithet(words.at(at + 1))) {
            kept.append(marker);
            kept.append(words.at(at + 1));
            ++at;
        }
    }
    return kept.join(u' ');
}

QString matchForm(const QString& name)
{
    return SearchForms::latin(name);
}

QString matchFormWithoutMarker(const QString& name)
{
    QStringList words = matchForm(name).split(u' ', Qt::SkipEmptyParts);
    words.removeIf([](const QString& word) { return word == u"x"_s || !rankMarker(word).isEmpty(); });
    return words.join(u' ');
}

} // namespace LatinName
