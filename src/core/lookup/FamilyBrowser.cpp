// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "FamilyBrowser.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/ResultSet.h"
#include "core/catalogue/SqliteSupport.h"
#include "core/lookup/DistinctValues.h"
#include "core/lookup/LookupGate.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads every row: the way for catalogues without the families' byte index.
WalkStatus walkRows(Database& db, LookupTicket& ticket, QStringList* families, QString* error)
{
    // A result set of its own: the shared one belongs to the plant lists.
    const auto rows = db.query({u"select * from list"_s, {}}, error);
    if (!rows)
        return WalkStatus::Failed;
    DistinctValues taken;
    while (!rows->atEnd()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString family = rows->text(CatalogueSchema::Family);
        if (taken.take(family))
            families->append(family);
        if (!rows->next(error))
            return WalkStatus::Failed;
    }
    return WalkStatus::Done;
}

bool hasFamilyBytesIndex(Database& db)
{
    const auto rows = db.query({u"select 1 from sqlite_schema where type = 'index' and name = ?"_s,
                                {CatalogueSchema::familyBytesIndex()}});
    return rows && !rows->atEnd();
}

struct FirstRow
{
    qint64 row;
    QString family;
};

// One step per family through the byte index: in byte order, each family comes on
// its first row (the index keeps a family's rows in stored order). `*usable` turns
// false on a value that cannot be stepped past by its text (not text, or not valid
// UTF-8): the rows are then read instead.
WalkStatus jumpThroughIndex(Database& db, LookupTicket& ticket, QList<FirstRow>* firstRows, bool* usable,
                            QString* error)
{
    *usable = true;
    {
        const auto rows = db.query(
            {u"select rowid from list indexed by list_family_bytes where 科名 is null limit 1"_s, {}}, error);
        if (!rows)
            return WalkStatus::Failed;
        if (!rows->atEnd())
            firstRows->append({rows->value(0).toLongLong(), QString()});
    }
    QString last;
    for (bool first = true;; first = false) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString next = u" from list indexed by list_family_bytes where 科名 "_s +
                             (first ? u">="_s : u">"_s) +
                             u" ? collate binary order by 科名 collate binary limit 1"_s;
        const auto rows = db.query(
            {u"select 科名, rowid, typeof(科名), cast(科名 as blob)"_s + next, {first ? u""_s : last}},
            error);
        if (!rows)
            return WalkStatus::Failed;
        if (rows->atEnd())
            return WalkStatus::Done;
        last = rows->text(0);
        if (rows->text(2) != u"text"_s || rows->value(3).toByteArray() != sqlite::toUtf8(last)) {
            *usable = false;
            return WalkStatus::Done;
        }
        firstRows->append({rows->value(1).toLongLong(), last});
    }
}

} // namespace

namespace FamilyBrowser {

WalkStatus listFamilies(Database& db, LookupTicket& ticket, QStringList* families, QString* error)
{
    families->clear();
    if (!hasFamilyBytesIndex(db))
        return walkRows(db, ticket, families, error);
    QList<FirstRow> firstRows;
    bool usable = true;
    const WalkStatus status = jumpThroughIndex(db, ticket, &firstRows, &usable, error);
    if (status != WalkStatus::Done)
        return status;
    if (!usable)
        return walkRows(db, ticket, families, error);
    std::sort(firstRows.begin(), firstRows.end(),
              [](const FirstRow& a, const FirstRow& b) { return a.row < b.row; });
    // A null family and an empty one are one item, as in the rows' walk.
    DistinctValues taken;
    for (const FirstRow& firstRow : std::as_const(firstRows)) {
        if (taken.take(firstRow.family))
            families->append(firstRow.family);
    }
    return WalkStatus::Done;
}

QString summaryItem(qsizetype familyCount)
{
    return u"==共有"_s + QString::number(familyCount) + u"科=="_s;
}

WalkStatus listPlants(Database& db, LookupTicket& ticket, const QString& family, PlantOrder order,
                      QStringList* names, QString* error, PlantFilter filter)
{
    names->clear();
    // Rows with a photo alone, compared as PhotoCounts compares them; through the
    // family index still (`+`: not the paths' index, whose order is another).
    const QString photos =
        filter == PlantFilter::WithPhotos ? u" and +URL collate binary <> ''"_s : QString();
    const QString sql = u"select * from list where 科名 = ?"_s + photos +
                        (order == PlantOrder::ByName ? u" order by 中文名 asc"_s : QString());
    const std::unique_ptr<ResultSet> rows = db.query({sql, {family}}, error);
    if (!rows)
        return WalkStatus::Failed;
    DistinctValues taken;
    while (!rows->atEnd()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString name = rows->text(CatalogueSchema::Name);
        if (taken.take(name))
            names->append(name);
        if (!rows->next(error))
            return WalkStatus::Failed;
    }
    return WalkStatus::Done;
}

} // namespace FamilyBrowser
