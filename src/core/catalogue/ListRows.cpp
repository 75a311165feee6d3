// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "catalogue/ListRows.h"

#include "catalogue/Database.h"
#include "catalogue/ResultSet.h"

using namespace Qt::Literals::StringLiterals;

namespace ListRows {

bool addPhoto(Database& db, const QString& name, const QString& family, const QString& caption,
              const QString& address, bool* tookPlaceholder, QString* error)
{
    auto placeholder = db.query({u"select rowid from list where 中文名 = ? and 科名 = ? and "
                                 u"(URL = '' or URL is null) order by rowid limit 1"_s,
                                 {name, family}},
                                error);
    if (!placeholder)
        return false;
    const QVariant row = placeholder->atEnd() ? QVariant() : placeholder->value(0);
    placeholder.reset();
    *tookPlaceholder = row.isValid();
    if (row.isValid())
        return db.execute(
            {u"update list set 照片内容 = ?, URL = ? where rowid = ?"_s, {caption, address, row}}, error);
    return db.execute({u"insert into list (中文名, 科名, 照片内容, URL) values (?, ?, ?, ?)"_s,
                       {name, family, caption, address}},
                      error);
}

} // namespace ListRows
