// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "BundledPhotos.h"

#include <QSet>
#include <QStringList>

bool BundledPhotos::contains(const QString& address)
{
    // The set is built once, on the first call, from the list's lines with empty lines skipped;
    // later calls only look addresses up.
    static const QSet<QString> addresses = [] {
        const QStringList lines = QString::fromUtf8(addressList).split(u'\n', Qt::SkipEmptyParts);
        return QSet<QString>(lines.cbegin(), lines.cend());
    }();
    return addresses.contains(address);
}
