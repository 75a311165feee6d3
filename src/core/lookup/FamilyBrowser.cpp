#include "lookup/FamilyBrowser.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/Recordset.h"
#include "lookup/DistinctValues.h"
#include "lookup/LookupGate.h"

using namespace Qt::Literals::StringLiterals;

namespace FamilyBrowser {

WalkStatus listFamilies(Database& db, LookupTicket& ticket, QStringList* families, QString* error)
{
    families->clear();
    // A result set of its own: the shared one belongs to the plant lists.
    const auto rs = db.OpenRecordset({u"select * from list"_s, {}}, error);
    if (!rs)
        return WalkStatus::Failed;
    DistinctValues taken;
    while (!rs->Eof()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString family = rs->text(CatalogueSchema::Family);
        if (taken.take(family))
            families->append(family);
        if (!rs->MoveNext(error))
            return WalkStatus::Failed;
    }
    return WalkStatus::Done;
}

QString summaryItem(qsizetype familyCount)
{
    return u"==共有"_s + QString::number(familyCount) + u"科=="_s;
}

WalkStatus listPlants(Database& db, LookupTicket& ticket, const QString& family,
                      std::unique_ptr<Recordset>* rsPlant, QStringList* names, QString* error)
{
    names->clear();
    std::unique_ptr<Recordset> rs =
        db.OpenRecordset({u"select * from list where 科名 = ?order by 中文名 asc"_s, {family}}, error);
    if (!rs)
        return WalkStatus::Failed;
    // Whatever runs in keepGoing() may replace *rsPlant (a photo page does, and goes
    // on): the walk reads its own result set, which becomes *rsPlant once walked.
    const auto publish = [&](WalkStatus status) {
        *rsPlant = std::move(rs);
        return status;
    };
    DistinctValues taken;
    while (!rs->Eof()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString name = rs->text(CatalogueSchema::Name);
        if (taken.take(name))
            names->append(name);
        if (!rs->MoveNext(error))
            return publish(WalkStatus::Failed);
    }
    return publish(WalkStatus::Done);
}

} // namespace FamilyBrowser
