// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"

#include <QList>
#include <QStringList>

// A photo's fields as one list, so QCOMPARE shows which field of which photo differs:
// names (joined by " | "), address, caption, licence, author, source, page.
inline QStringList photoFields(const IncomingPhoto& photo)
{
    return {photo.names.join(QStringLiteral(" | ")),
            photo.address,
            photo.caption,
            photo.licence,
            photo.author,
            photo.source,
            photo.sourcePage};
}

inline QList<QStringList> photoFields(const QList<IncomingPhoto>& photos)
{
    QList<QStringList> list;
    for (const IncomingPhoto& photo : photos)
        list.append(photoFields(photo));
    return list;
}
