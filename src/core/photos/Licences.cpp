// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "Licences.h"

#include "core/support/Errors.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace Licences {

// Trimmed and lower-cased first. A Creative Commons address becomes "cc-" plus its kind, or cc0 or
// pd for a public-domain one. Blanks, underscores and hyphens then all separate words, and words
// starting with a digit (version numbers) are dropped. For example, "CC_BY_NC_4_0" becomes cc, by,
// nc and so "cc-by-nc".
QString code(const QString& licence)
{
    QString text = licence.trimmed().toLower();
    if (text.isEmpty())
        return QString();
    // Licence addresses: creativecommons.org/licenses/by-sa/4.0/…, /publicdomain/zero/…
    static const QRegularExpression address(uR"(creativecommons\.org/(licenses|publicdomain)/([a-z-]+))"_s);
    if (const auto found = address.match(text); found.hasMatch()) {
        const QString kind = found.captured(2);
        if (found.captured(1) == u"publicdomain"_s)
            return kind == u"zero"_s ? u"cc0"_s : u"pd"_s;
        text = u"cc-"_s + kind;
    }
    // "CC BY-SA 4.0", "CC_BY_NC_4_0", "cc-by-nc": words of letters only.
    text.replace(u'_', u' ').replace(u'-', u' ');
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // No word is empty here (SkipEmptyParts), so front() always has a character.
    words.removeIf([](const QString& word) { return word.front().isDigit(); });
    const QString joined = words.join(u'-');
    if (joined == u"cc0"_s || joined == u"cc-zero"_s || joined == u"cc-0"_s)
        return u"cc0"_s;
    if (joined == u"pd"_s || joined == u"public-domain"_s || joined == u"cc-pdm"_s || joined == u"pdm"_s)
        return u"pd"_s;
    static const QStringList known = {u"cc-by"_s,    u"cc-by-sa"_s,    u"cc-by-nc"_s,
                                      u"cc-by-nd"_s, u"cc-by-nc-sa"_s, u"cc-by-nc-nd"_s};
    // Any other joined text is unknown, e.g. "cc-by-sa-igo", and gives empty.
    return known.contains(joined) ? joined : QString();
}

QSet<QString> openByDefault()
{
    return {u"cc0"_s, u"pd"_s, u"cc-by"_s, u"cc-by-sa"_s};
}

// Adds to `codes` without clearing it. At the first unknown item it returns false, keeping the
// codes inserted before it. An empty list adds nothing and succeeds.
bool parseList(const QString& list, QSet<QString>* codes, QString* error)
{
    for (const QString& item : list.split(u',', Qt::SkipEmptyParts)) {
        const QString known = code(item);
        if (known.isEmpty())
            return fail(error, u"不认识的许可协议：%1"_s.arg(item.trimmed()));
        codes->insert(known);
    }
    return true;
}

bool isAllowed(const QString& licence, const QSet<QString>& allowed)
{
    // An unknown licence is never allowed, whatever `allowed` holds.
    const QString known = code(licence);
    return !known.isEmpty() && allowed.contains(known);
}

} // namespace Licences
