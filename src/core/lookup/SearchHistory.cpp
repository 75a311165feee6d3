#include "lookup/SearchHistory.h"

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
    // One statement, which SQLite runs without visiting the rows one by one.
    if (!db.beginWrite(error))
        return false;
    if (!db.execute({u"delete from 搜索历史"_s, {}}, error) || !db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

namespace {

// The time to store for a search at `when`: never the time of a row stored
// before it within the same second (searches can come faster than the clock's
// milliseconds move), so that the newest search comes first.
QDateTime recordedTime(Database& db, const QDateTime& when, QString* error)
{
    const auto rs = db.OpenRecordset({u"select max(时间) from 搜索历史"_s, {}}, error);
    if (!rs)
        return {};
    const QString newestText = rs->text(0);
    QDateTime newest = QDateTime::fromString(newestText, QStringView(CatalogueSchema::timeFormat));
    if (!newest.isValid())
        return when;
    const qint64 ahead = when.msecsTo(newest);
    return ahead >= 0 && ahead < 1000 ? newest.addMSecs(1) : when;
}

bool writeRow(Database& db, const QString& keyword, const QDateTime& when, QString* error)
{
    const QDateTime time = recordedTime(db, when, error);
    if (!time.isValid())
        return false;
    const auto rs = db.OpenRecordset(CatalogueSchema::historyTable(), RecordsetType::Dynaset, error);
    if (!rs)
        return false;
    if (!rs->FindFirst({u"关键字 = ?"_s, {keyword}}, error))
        return false;
    const bool added = rs->NoMatch() ? rs->AddNew(error) : rs->Edit(error);
    return added && rs->Fields(CatalogueSchema::Keyword).setValue(keyword, error) &&
           rs->Fields(CatalogueSchema::Time).setValue(time, error) && rs->Update(error);
}

} // namespace

bool record(Database& db, const QString& keyword, const QDateTime& when, QString* error)
{
    // The write lock first: the find reads, and another copy of the program may
    // write between that read and the write.
    if (!db.beginWrite(error))
        return false;
    if (!writeRow(db, keyword, when, error) || !db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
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
