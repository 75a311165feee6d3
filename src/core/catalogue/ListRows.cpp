// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ListRows.h"

#include "core/catalogue/Database.h"

using namespace Qt::Literals::StringLiterals;

void ListRows::note(qint64 row, const QString& name, const QString& family, const QString& address)
{
    // Rows with an address are photos and are ignored.
    if (!address.isEmpty())
        return;
    const QString key = plantKey(name, family);
    // Rows arrive in rowid order, so only the first row without an address is kept for each plant,
    // and later ones leave it unchanged.
    if (!m_placeholders.contains(key))
        m_placeholders.insert(key, row);
}

bool ListRows::addPhoto(Database& db, const QString& name, const QString& family, const QString& caption,
                        const QString& address, bool* tookPlaceholder, QString* error)
{
    const auto placeholder = m_placeholders.constFind(plantKey(name, family));
    *tookPlaceholder = placeholder != m_placeholders.cend();
    if (!*tookPlaceholder)
        return db.execute({u"insert into list (中文名, 科名, 照片内容, URL) values (?, ?, ?, ?)"_s,
                           {name, family, caption, address}},
                          error);
    // The row is updated in place, so its rowid, and with it the plant's place, stays the same.
    if (!db.execute(
            {u"update list set 照片内容 = ?, URL = ? where rowid = ?"_s, {caption, address, *placeholder}},
            error))
        return false;
    // The placeholder is forgotten only after the write succeeds, so later photos of the plant are
    // inserted as new rows.
    m_placeholders.erase(placeholder);
    return true;
}
