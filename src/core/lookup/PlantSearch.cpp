// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "lookup/PlantSearch.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/ResultSet.h"
#include "lookup/DistinctValues.h"
#include "lookup/LookupGate.h"
#include "support/Errors.h"

using namespace Qt::Literals::StringLiterals;

namespace PlantSearch {

bool lacksKeyword(const SearchRequest& request)
{
    return request.nameText.isEmpty() || request.familyText.isEmpty();
}

std::optional<Statement> statementFor(const SearchRequest& request)
{
    QString column;
    QString keyword;
    if (request.nameBoxEnabled) {
        column = CatalogueSchema::nameColumn();
        keyword = request.nameText;
    } else if (request.familyBoxEnabled) {
        column = CatalogueSchema::familyColumn();
        keyword = request.familyText;
    } else {
        return std::nullopt;
    }
    if (request.fuzzy)
        keyword = u'*' + keyword + u'*';
    return Statement{u"select * from list where "_s + column + u" like ?order by 中文名 asc"_s, {keyword}};
}

WalkStatus search(Database& db, LookupTicket& ticket, const SearchRequest& request,
                  std::unique_ptr<ResultSet>* plantRows, SearchResult* result, QString* error)
{
    *result = SearchResult();
    const bool familySearch = !request.nameBoxEnabled && request.familyBoxEnabled;
    if (request.nameBoxEnabled || request.familyBoxEnabled)
        result->nameList = !familySearch;
    const std::optional<Statement> statement = statementFor(request);
    if (!statement) {
        fail(error, u"both boxes are disabled: nothing to search"_s);
        return WalkStatus::Failed;
    }
    std::unique_ptr<ResultSet> rows = db.query(*statement, error);
    if (!rows)
        return WalkStatus::Failed;
    // Whatever runs in keepGoing() may replace *plantRows (a photo page does, and goes
    // on): the walk reads its own result set, which becomes *plantRows once walked.
    const auto publish = [&](WalkStatus status) {
        *plantRows = std::move(rows);
        return status;
    };
    DistinctValues plants;
    DistinctValues families;
    while (!rows->atEnd()) {
        if (!ticket.keepGoing())
            return WalkStatus::Superseded;
        const QString name = rows->text(CatalogueSchema::Name);
        const bool newPlant = plants.take(name);
        if (familySearch) {
            const QString family = rows->text(CatalogueSchema::Family);
            if (families.take(family))
                result->items.append(family);
        } else if (newPlant) {
            result->items.append(name);
        }
        result->plantCount = static_cast<int>(plants.size());
        if (!rows->next(error))
            return publish(WalkStatus::Failed); // what was found so far still counts
    }
    return publish(WalkStatus::Done);
}

QString foundText(int plantCount)
{
    return u"找到"_s + QString::number(plantCount) + u"种植物"_s;
}

QString closingSuffix()
{
    return u" - 支持中国自由软件"_s;
}

QString keywordMissingText()
{
    return u"请填写关键字"_s;
}

} // namespace PlantSearch
