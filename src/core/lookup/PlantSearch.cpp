// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PlantSearch.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/ResultSet.h"
#include "core/catalogue/SearchForms.h"
#include "core/lookup/ChineseScript.h"
#include "core/lookup/DistinctValues.h"
#include "core/lookup/LookupGate.h"
#include "core/support/Errors.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool hasIndex(Database& db, const QString& name)
{
    const auto rows = db.query({u"select 1 from sqlite_schema where type = 'index' and name = ?"_s, {name}});
    return rows && !rows->atEnd();
}

} // namespace

namespace PlantSearch {

bool lacksKeyword(const QString& nameText, const QString& familyText)
{
    return nameText.isEmpty() || familyText.isEmpty();
}

Statement statementFor(Database& db, const SearchRequest& request, bool withForms)
{
    const bool family = request.field == SearchRequest::Field::Family;
    const QString column = family ? CatalogueSchema::familyColumn() : CatalogueSchema::nameColumn();
    const QString& keyword = request.keyword;
    const auto pattern = [&](const QString& text) {
        return request.mode == SearchRequest::Mode::Fuzzy ? u'*' + text + u'*' : text;
    };

    QVariantList values = {pattern(keyword)};
    const QString simplified = ChineseScript::instance().toSimplified(db, keyword);
    if (simplified != keyword)
        values.append(pattern(simplified));
    const bool twoScripts = values.size() > 1;
    const auto chineseIn = [twoScripts](const QString& name) -> QString {
        if (twoScripts)
            return name + u" like ?1 or "_s + name + u" like ?2"_s;
        return name + u" like ?1"_s;
    };
    const QString chinese = chineseIn(column);
    const QString order = u" order by 中文名 asc"_s;
    // Rows with a photo alone, compared as PhotoCounts compares them; through the name
    // index still (`+`: not the paths' index, whose order is another).
    const QString photos = request.filter == PlantFilter::WithPhotos && !family
                               ? u" and +list.URL collate binary <> ''"_s
                               : QString();
    if (!withForms || !SearchForms::hasLatinLetter(keyword))
        return Statement{u"select * from list where ("_s + chinese + u')' + photos + order, values};

    const QString pinyin = pattern(SearchForms::pinyinPattern(keyword));
    const QString latin = pattern(SearchForms::latinPattern(keyword));
    QString match;
    values.append(pinyin);
    if (latin == pinyin) {
        match = u"form_like(?%1, pinyin_forms, latin_forms)"_s.arg(values.size());
    } else {
        values.append(latin);
        match = u"form_like(?%1, pinyin_forms) or form_like(?%2, latin_forms)"_s.arg(values.size() - 1)
                    .arg(values.size());
    }
    if (family) {
        // A few hundred families: the set of those found is small, and each row looks
        // its family up there as the name index is walked. Families compare as stored
        // (the forms hold the very text of `list`): bytes, not the collation.
        return Statement{
            u"select * from list where "_s + chinese +
                u" or 科名 collate binary in (select 科名 from family_forms where %1)"_s.arg(match) + order,
            values};
    }
    // The forms hold every name of `list` beside its other forms. Walked in name order
    // through their index, each name found brings its rows from the name index at once
    // (in stored order): the first rows come long before the last form is read. A name
    // the forms hold twice (a newer edition's forms beside the old) brings its rows
    // twice; the search lists it once.
    if (hasIndex(db, CatalogueSchema::searchFormsIndex())) {
        return Statement{u"select list.* from search_forms indexed by "_s +
                             CatalogueSchema::searchFormsIndex() +
                             u" cross join list on list.中文名 = search_forms.中文名 where ("_s +
                             chineseIn(u"search_forms.中文名"_s) + u" or "_s + match + u')' + photos +
                             u" order by search_forms.中文名 asc"_s,
                         values};
    }
    // Without that index one pass over the forms finds the names first, whose rows
    // then come from the name index in name order, each name once.
    return Statement{u"select * from list where 中文名 in (select 中文名 from search_forms where "_s +
                         chinese + u" or "_s + match + u")"_s + photos + order,
                     values};
}

WalkStatus search(Database& db, LookupTicket& ticket, const SearchRequest& request, SearchResult* result,
                  QString* error)
{
    *result = SearchResult();
    const bool familySearch = request.field == SearchRequest::Field::Family;
    const Statement statement = statementFor(db, request,
                                             db.hasTable(familySearch ? CatalogueSchema::familyFormsTable()
                                                                      : CatalogueSchema::searchFormsTable()));
    const std::unique_ptr<ResultSet> rows = db.query(statement, error);
    if (!rows)
        return WalkStatus::Failed;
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
            return WalkStatus::Failed; // what was found so far still counts
    }
    return WalkStatus::Done;
}

QString foundText(int plantCount, PlantFilter filter)
{
    return u"找到"_s + QString::number(plantCount) +
           (filter == PlantFilter::WithPhotos ? u"种有照片的植物"_s : u"种植物"_s);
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
