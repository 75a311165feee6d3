// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "SearchForms.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isLatinLetter(QChar c)
{
    return c >= u'a' && c <= u'z';
}

// Plain letters in lower case: compatibility forms (full width) decomposed, tone marks
// and other accents dropped. The hybrid sign reads as the "x" people type for it, and
// typographic apostrophes as the plain one.
QString fold(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == u'\u00D7')
            out += u'x';
        else if (c == u'\u2018' || c == u'\u2019')
            out += u'\'';
        else
            out += c.toLower();
    }
    return out;
}

// Blanks, hyphens and apostrophes a keyword may have between syllables.
bool isSyllableSeparator(QChar c)
{
    return c.isSpace() || c.category() == QChar::Punctuation_Dash || c == u'\'' || c == u'\u00B7';
}

bool isWildcard(QChar c)
{
    return c == u'*' || c == u'?' || c == u'#';
}

enum class Form
{
    Pinyin,
    Latin
};

// The code point at `i` (one or two UTF-16 units).
qsizetype codePointLength(const QString& text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// A bracket list's characters folded one by one, but only where the folded character
// means the same inside the list: one that would become "]", "!" or "-" (or more than
// one character) stays as it is.
QString foldList(const QString& body)
{
    QString out;
    for (qsizetype i = 0; i < body.size();) {
        const qsizetype length = codePointLength(body, i);
        const QString original = body.mid(i, length);
        i += length;
        const bool syntax = original == u"!"_s || original == u"-"_s;
        const QString folded = syntax ? original : fold(original);
        const bool keep =
            folded.isEmpty() || folded.size() > 1 || folded == u"]"_s || folded == u"!"_s || folded == u"-"_s;
        out += (keep && !syntax) ? original : folded;
    }
    return out;
}

// A folded character of the keyword onto the pattern `*out`, as the search form `form`
// writes it.
void addLiteral(QString* out, QChar c, Form form)
{
    if (form == Form::Pinyin) {
        // Tones may also be typed as digits ("ju2hua1").
        if (isSyllableSeparator(c) || c.isDigit())
            return;
        if (c == u'v')
            c = u'u';
    } else if (c.isSpace()) {
        // One blank between words, none at the start.
        if (!out->isEmpty() && !out->endsWith(u' '))
            *out += u' ';
        return;
    }
    // A character that only became a wildcard by folding ("＊") stays a literal.
    if (isWildcard(c) || c == u'[')
        *out += u'[' % c % u']';
    else
        *out += c;
}

QString pattern(const QString& keyword, Form form)
{
    QString out;
    for (qsizetype i = 0; i < keyword.size();) {
        const QChar c = keyword.at(i);
        if (isWildcard(c)) {
            out += c;
            ++i;
        } else if (c == u'[') {
            const qsizetype close = keyword.indexOf(u']', i + 1);
            if (close < 0) {
                out += QStringView(keyword).sliced(i); // malformed: the engine says so
                break;
            }
            out += u'[' % foldList(keyword.mid(i + 1, close - i - 1)) % u']';
            i = close + 1;
        } else {
            const qsizetype length = codePointLength(keyword, i);
            for (const QChar folded : fold(keyword.mid(i, length)))
                addLiteral(&out, folded, form);
            i += length;
        }
    }
    if (form == Form::Latin && out.endsWith(u' '))
        out.chop(1);
    return out;
}

} // namespace

namespace SearchForms {

QString pinyin(const QString& pinyin)
{
    QString out;
    for (const QChar c : fold(pinyin)) {
        if (isLatinLetter(c))
            out += c;
    }
    return out;
}

QString initials(const QString& pinyin)
{
    QString out;
    for (const QString& syllable : fold(pinyin).split(u' ', Qt::SkipEmptyParts)) {
        for (const QChar c : syllable) {
            if (isLatinLetter(c)) {
                out += c;
                break;
            }
        }
    }
    return out;
}

QString latin(const QString& latinName)
{
    return fold(latinName).simplified();
}

QString latinWithoutMarker(const QString& latinName, const QString& marker)
{
    const QString foldedMarker = latin(marker);
    QStringList words = latin(latinName).split(u' ', Qt::SkipEmptyParts);
    words.removeIf([&](const QString& word) {
        return word == u"x"_s || (!foldedMarker.isEmpty() && word == foldedMarker);
    });
    return words.join(u' ');
}

QString lines(const QStringList& forms)
{
    QStringList kept;
    for (const QString& form : forms) {
        if (!form.isEmpty() && !kept.contains(form))
            kept.append(form);
    }
    return kept.join(u'\n');
}

bool hasLatinLetter(const QString& keyword)
{
    for (const QChar c : fold(keyword)) {
        if (isLatinLetter(c))
            return true;
    }
    return false;
}

QString pinyinPattern(const QString& keyword)
{
    return pattern(keyword, Form::Pinyin);
}

QString latinPattern(const QString& keyword)
{
    return pattern(keyword, Form::Latin);
}

} // namespace SearchForms
