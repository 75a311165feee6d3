// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Photo licences, however a source writes them ("cc-by", "CC BY-SA 4.0",
// "http://creativecommons.org/licenses/by/4.0/legalcode", "CC_BY_NC_4_0"), as one
// short code each: "cc0", "cc-by", "cc-by-sa", "cc-by-nc", "cc-by-nc-sa", "cc-by-nd",
// "cc-by-nc-nd", "pd" (public domain). Empty for a licence it does not know.
namespace Licences {

QString code(const QString& licence);

// The licences photos are taken under unless the user widens the set: those that
// allow any use as long as the author is credited.
QSet<QString> openByDefault();

// The codes of a list like "cc-by-nc,cc-by-nd"; false, naming the first it does not
// know, otherwise.
bool parseList(const QString& list, QSet<QString>* codes, QString* error = nullptr);

// Whether a photo under `licence` may be taken when `allowed` are the codes allowed.
bool isAllowed(const QString& licence, const QSet<QString>& allowed);

} // namespace Licences
