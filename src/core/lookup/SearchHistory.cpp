// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "SearchHistory.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/support/Errors.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace SearchHistory {

bool keywords(Database& db, QStringList* out, QString* error)
{
    out->clear();
    const auto rows = db.query({u"select * from 搜索历史 order by 时间 desc"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        out->append(rows->text(CatalogueSchema::Keyword));
        if (!rows->next(error))
            return false;
    }
    return true;
}

bool clear(Database& db, QString* error)
{
    // One statement, which SQLite runs without visiting the rows one by one.
    return db.writeTransaction(
        [&](QString* failure) {
            return db.execute({u"delete from 搜索历史"_s, {}}, failure);
        },
        error);
}

namespace {

// The time to store for a search at `when`: never the time of a row stored
// before it within the same second (searches can come faster than the clock's
// milliseconds move), so that the newest search comes first.
bool recordedTime(Database& db, const QDateTime& when, QDateTime* time, QString* error)
{
    const auto rows = db.query({u"select max(时间) from 搜索历史"_s, {}}, error);
    if (!rows)
        return false;
    const QDateTime newest = QDateTime::fromString(rows->text(0), QStringView(CatalogueSchema::timeFormat));
    *time = when;
    if (newest.isValid()) {
        const qint64 ahead = when.msecsTo(newest);
        if (ahead >= 0 && ahead < 1000)
            *time = newest.addMSecs(1);
    }
    if (!time->isValid())
        return fail(error, u"no valid time to record the search at"_s);
    return true;
}

// The first row in stored order whose keyword equals `keyword` under the column's
// collation; none when no row does.
bool findKeyword(Database& db, const QString& keyword, std::optional<qint64>* row, QString* error)
{
    const auto rows = db.query(
        {u"select _rowid_ from 搜索历史 where 关键字 = ? order by _rowid_ limit 1"_s, {keyword}}, error);
    if (!rows)
        return false;
    *row = rows->atEnd() ? std::nullopt : std::optional(rows->value(0).toLongLong());
    return true;
}

} // namespace

bool record(Database& db, const QString& keyword, const QDateTime& when, QString* error)
{
    return db.writeTransaction(
        [&](QString* failure) {
            QDateTime time;
            std::optional<qint64> row;
            if (!recordedTime(db, when, &time, failure) || !findKeyword(db, keyword, &row, failure))
                return false;
            if (row)
                return db.execute(
                    {u"update 搜索历史 set 关键字 = ?, 时间 = ? where _rowid_ = ?"_s, {keyword, time, *row}},
                    failure);
            return db.execute({u"insert into 搜索历史 (关键字, 时间) values (?, ?)"_s, {keyword, time}},
                              failure);
        },
        error);
}

QString clearItem()
{
    return u"...清空列表"_s;
}

bool clearsHistory(const QString& text)
{
    return text.contains(u"清空列表"_s);
}

bool selectsExactMode(const QString& text)
{
    return text.contains(u'*');
}

} // namespace SearchHistory
