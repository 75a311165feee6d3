// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "lookup/FamilyBrowser.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/ResultSet.h"
#include "lookup/DistinctValues.h"
#include "lookup/LookupGate.h"

using namespace Qt::Literals::StringLiterals;

namespace FamilyBrowser {

WalkStatus listFamilies(Database& db, LookupTicket& ticket, QStringList* families, QString* error)
{
    families->clear();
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

QString summaryItem(qsizetype familyCount)
{
    return u"==共有"_s + QString::number(familyCount) + u"科=="_s;
}

WalkStatus listPlants(Database& db, LookupTicket& ticket, const QString& family,
                      std::unique_ptr<ResultSet>* plantRows, QStringList* names, QString* error)
{
    names->clear();
    std::unique_ptr<ResultSet> rows =
        db.query({u"select * from list where 科名 = ?order by 中文名 asc"_s, {family}}, error);
    if (!rows)
        return WalkStatus::Failed;
    // Whatever runs in keepGoing() may replace *plantRows (a photo page does, and goes
    // on): the walk reads its own result set, which becomes *plantRows once walked.
    const auto publish = [&](WalkStatus status) {
        *plantRows = std::move(rows);
        return status;
    };
    DistinctValues taken;
    while (!rows->atEnd()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString name = rows->text(CatalogueSchema::Name);
        if (taken.take(name))
            names->append(name);
        if (!rows->next(error))
            return publish(WalkStatus::Failed);
    }
    return publish(WalkStatus::Done);
}

} // namespace FamilyBrowser
