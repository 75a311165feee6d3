/*
 * Keeps the search history in the 搜索历史 table: keywords are read newest first, all rows are
 * deleted, and a keyword is recorded with its time. The text helpers recognise the list's clear
 * entry and the exact-mode marker. Each database function stops at the first step that fails,
 * returns false and leaves that step's message in `error`.
 */
#include "SearchHistory.h"

#include "catalogue/CatalogueSchema.h"
#include "catalogue/Recordset.h"

using namespace Qt::Literals::StringLiterals;

namespace SearchHistory {

namespace {

Statement newestFirst()
{
    return {u"select * from 搜索历史 order by 时间 desc"_s, {}};
}

} // namespace

bool keywords(Database& db, QStringList* out, QString* error)
{
    // Cleared before reading, so after a failure `out` holds the keywords read up to that point.
    out->clear();
    const auto rs = db.OpenRecordset(newestFirst(), error);
    if (!rs)
        return false;
    while (!rs->Eof()) {
        out->append(rs->text(CatalogueSchema::Keyword));
        if (!rs->MoveNext(error))
            return false;
    }
    return true;
}

bool clear(Database& db, QString* error)
{
    const auto rs = db.OpenRecordset(newestFirst(), error);
    if (!rs)
        return false;
    while (!rs->Eof()) {
        if (!rs->Delete(error) || !rs->MoveNext(error))
            return false;
    }
    return true;
}

bool record(Database& db, const QString& keyword, const QDateTime& when, QString* error)
{
    const auto rs = db.OpenRecordset(CatalogueSchema::historyTable(), RecordsetType::Dynaset, error);
    if (!rs)
        return false;
    if (!rs->FindFirst({u"关键字 = ?"_s, {keyword}}, error))
        return false;
    // A keyword already in the table has its row edited rather than a second row added, so each
    // keyword is stored once and its time moves to the newest search.
    const bool added = rs->NoMatch() ? rs->AddNew(error) : rs->Edit(error);
    return added && rs->Fields(CatalogueSchema::Keyword).setValue(keyword, error) &&
           rs->Fields(CatalogueSchema::Time).setValue(when, error) && rs->Update(error);
}

QString clearItem()
{
    return u"...清空列表"_s;
}

bool clearsHistory(const QString& text)
{
    // Matched by containment, so clearItem()'s "...清空列表" is recognised along with any other text
    // holding those words.
    return text.contains(u"清空列表"_s);
}

bool selectsExactMode(const QString& text)
{
    return text.contains(u'*');
}

} // namespace SearchHistory
