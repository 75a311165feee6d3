// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoStore.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ListRows.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/ChineseScript.h"
#include "core/photos/LatinName.h"
#include "core/photos/Licences.h"
#include "core/support/Errors.h"
#include "core/support/WebAddress.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// match() uses this to send a name down the Chinese path; a name with any Han character is never
// tried as a Latin name.
bool hasHan(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

// Sorted by count, descending, with ties by key, ascending, so the order does not depend on the
// hash. For example, {a:2, b:5, c:2} gives b 5, a 2, c 2.
QList<QPair<QString, int>> largestFirst(const QHash<QString, int>& counts)
{
    QList<QPair<QString, int>> list;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return list;
}

} // namespace

PhotoStore::PhotoStore(Database& db) : m_db(db) {}

// For Use::Read, or a catalogue that already has every table and column, it only reads the plants
// and writes nothing. Otherwise it creates photo_sources, or adds its source_page column, and runs
// the tool tables' statements, all in one write transaction, then reads the plants.
bool PhotoStore::open(Use use, QString* error)
{
    using namespace CatalogueSchema;
    const bool hasSources = m_db.hasTable(photoSourcesTable());
    const bool hasPage = hasSources && m_db.hasColumn(photoSourcesTable(), sourcePageColumn());
    // All four tables must be there. triedNames, requestsOn, withoutCopy and status check this
    // flag before touching them.
    m_hasToolTables = m_db.hasTable(offlinePhotosTable()) && m_db.hasTable(fetchAttemptsTable()) &&
                      m_db.hasTable(fetchRequestsTable()) && m_db.hasTable(removedPhotosTable());
    const bool complete = hasPage && m_hasToolTables;
    if (use == Use::Read || complete)
        return readPlants(error);

    const bool ok = m_db.writeTransaction(
        [&](QString* why) {
            QStringList statements;
            if (!hasSources) {
                statements
                    << u"CREATE TABLE photo_sources (URL TEXT, base_address TEXT, licence TEXT, author TEXT, "
                       u"source TEXT, latin_name TEXT, source_page TEXT)"_s
                    << u"CREATE INDEX photo_sources_url ON photo_sources (URL)"_s;
            } else if (!hasPage) {
                statements << u"ALTER TABLE photo_sources ADD COLUMN source_page TEXT"_s;
            }
            statements << createPhotoToolStatements().split(u';', Qt::SkipEmptyParts);
            for (const QString& statement : std::as_const(statements)) {
                if (!m_db.execute({statement, {}}, why))
                    return false;
            }
            return true;
        },
        error);
    // A rolled-back transaction leaves the tool tables unusable, so the flag follows the outcome.
    m_hasToolTables = ok;
    return ok && readPlants(error);
}

// SQLite's data_version changes only when another connection commits to the file, not on this
// connection's own writes. That is why write() and remove() keep the in-memory indexes in step
// themselves.
bool PhotoStore::dataVersion(qint64* version, QString* error)
{
    const std::unique_ptr<ResultSet> rows = m_db.query({u"PRAGMA data_version"_s, {}}, error);
    if (!rows)
        return false;
    *version = rows->value(0).toLongLong();
    return true;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): one walk, each name into each index
bool PhotoStore::readPlants(QString* error)
{
    // Every index is emptied first. A read that fails part way leaves them partial with
    // m_dataVersion at -1. A version that is never -1 is then never equal to it, so the next
    // readPlantsIfChanged reads again.
    m_byName.clear();
    m_byLatin.clear();
    m_byLatinWithoutMarker.clear();
    m_addresses.clear();
    m_nameCharacters.clear();
    m_listRows.clear();
    // Read before the rows: a change another program makes while they are read shows
    // as a newer version at the next look.
    m_dataVersion = -1;
    qint64 version = -1;
    if (!dataVersion(&version, error))
        return false;
    // Rows in rowid order: a name's first row decides its family in m_byName.
    auto rows = m_db.query({u"select rowid, 中文名, 科名, URL from list order by rowid"_s, {}}, error);
    if (!rows)
        return false;
    QSet<QString> families;
    while (!rows->atEnd()) {
        const QString name = rows->text(1);
        const QString family = rows->text(2);
        const QString address = rows->text(3);
        // A new name starts with no Latin name; the checklist walk below fills it.
        if (!name.isEmpty() && !m_byName.contains(name)) {
            m_byName.insert(name, {name, family, QString()});
            // The Han characters of every listed name and family, handed to toSimplified in
            // match() through the lambda there.
            for (const char32_t c : ChineseScript::hanCharacters(name))
                m_nameCharacters.insert(c);
        }
        if (!families.contains(family)) {
            families.insert(family);
            for (const char32_t c : ChineseScript::hanCharacters(family))
                m_nameCharacters.insert(c);
        }
        // Every address already listed; plan() counts a photo with one of these as already stored.
        if (!address.isEmpty())
            m_addresses.insert(address);
        // Each row with its rowid, kept for ListRows::addPhoto when a photo is stored.
        m_listRows.note(rows->value(0).toLongLong(), name, family, address);
        if (!rows->next(error))
            return false;
    }
    // The list's result set is closed before the next query opens.
    rows.reset();
    if (m_db.hasTable(CatalogueSchema::photoSourcesTable())) {
        auto sources = m_db.query({u"select URL, base_address from photo_sources"_s, {}}, error);
        if (!sources)
            return false;
        while (!sources->atEnd()) {
            m_addresses.insert(sources->text(0));
            // A bundled photo by the address a service gives it, too: stored once.
            m_addresses.insert(WebAddress::ofPhoto(sources->text(1), sources->text(0)));
            if (!sources->next(error))
                return false;
        }
    }

    // Only names that the list has are indexed. The listed plant takes its Latin name from the
    // first checklist row of the same family. m_byLatin and m_byLatinWithoutMarker keep the first
    // plant of each form, in plant_names rowid order.
    const bool read = forEachChecklistPlant(
        [this](const PlantRef& plant) {
            const auto listed = m_byName.find(plant.name);
            // A name the checklist gives without a Chinese name is not in the list.
            if (listed == m_byName.end())
                return;
            // A name the checklist gives in two families takes the Latin name of the family that
            // the list's first row has.
            if (listed->family == plant.family && listed->latinName.isEmpty())
                listed->latinName = plant.latinName;
            const QString form = LatinName::matchForm(plant.latinName);
            if (!m_byLatin.contains(form))
                m_byLatin.insert(form, plant);
            const QString bare = LatinName::matchFormWithoutMarker(plant.latinName);
            if (!m_byLatinWithoutMarker.contains(bare))
                m_byLatinWithoutMarker.insert(bare, plant);
        },
        error);
    // The version is kept only when everything was read. It was read before the rows, so a commit
    // made during the read still differs from it at the next check.
    if (read)
        m_dataVersion = version;
    return read;
}

// The indexes are read again when another connection committed, or after a failure or remove() set
// the kept version to -1.
bool PhotoStore::readPlantsIfChanged(QString* error)
{
    qint64 version = -1;
    if (!dataVersion(&version, error))
        return false;
    return version == m_dataVersion || readPlants(error);
}

// The names are tried in order, and the first hit wins. A Chinese name is tried as written, then
// in simplified characters. Any other name is stripped of its authors, then looked up with its
// rank marker and then without it. "Rosa chinensis Jacq." becomes "Rosa chinensis" before either
// lookup. A name with no genus is skipped.
std::optional<PlantRef> PhotoStore::match(const QStringList& names) const
{
    for (const QString& given : names) {
        const QString name = given.trimmed();
        if (name.isEmpty())
            continue;
        if (hasHan(name)) {
            if (const auto found = m_byName.constFind(name); found != m_byName.cend())
                return *found;
            const QString simplified = ChineseScript::instance().toSimplified(
                name, [this](char32_t c) { return m_nameCharacters.contains(c); });
            if (const auto found = m_byName.constFind(simplified); found != m_byName.cend())
                return *found;
            continue;
        }
        const QString latin = LatinName::withoutAuthors(name);
        if (latin.isEmpty())
            continue;
        if (const auto found = m_byLatin.constFind(LatinName::matchForm(latin)); found != m_byLatin.cend())
            return *found;
        if (const auto found = m_byLatinWithoutMarker.constFind(LatinName::matchFormWithoutMarker(latin));
            found != m_byLatinWithoutMarker.cend())
            return *found;
    }
    return std::nullopt;
}

// It must run inside write()'s transaction. It adds the list row, possibly replacing the plant's
// placeholder row, and takes the address off removed_photos. It then records the credit with an
// empty base_address and the plant's Latin name, or the first name given when the checklist has
// none.
bool PhotoStore::storeOne(const IncomingPhoto& photo, const PlantRef& plant, QSet<QString>* plantsGained,
                          QString* error)
{
    bool tookPlaceholder = false;
    if (!m_listRows.addPhoto(m_db, plant.name, plant.family, photo.caption, photo.address, &tookPlaceholder,
                             error))
        return false;
    // Keyed by name and family, so a plant is counted once however many photos it gains.
    if (tookPlaceholder)
        plantsGained->insert(ListRows::plantKey(plant.name, plant.family));
    // Brought in again by the user: no longer one they took out.
    if (!m_db.execute({u"delete from removed_photos where URL = ?"_s, {photo.address}}, error))
        return false;
    return m_db.execute(
        {u"insert into photo_sources (URL, base_address, licence, author, source, latin_name, "
         u"source_page) values (?, '', ?, ?, ?, ?, ?)"_s,
         {photo.address, photo.licence, photo.author, photo.source,
          plant.latinName.isEmpty() ? photo.names.value(0) : plant.latinName, photo.sourcePage}},
        error);
}

// Uses only the indexes in memory and writes nothing. Matching comes first, so an unmatched photo
// counts as unmatched even when its address is known. Unmatched names are reported once each, in
// first-seen order; a photo with no names reports "". An empty address, a stored one or one
// repeated in this batch counts as already stored. The others go to toStore by their index in
// `photos`.
void PhotoStore::plan(Prepared* prepared) const
{
    prepared->toStore.clear();
    StoreReport& done = prepared->report;
    done = StoreReport();
    QSet<QString> taken;
    QSet<QString> unmatchedNames;
    const QList<IncomingPhoto>& photos = prepared->photos;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const IncomingPhoto& photo = photos.at(i);
        const std::optional<PlantRef> plant = match(photo.names);
        if (!plant) {
            ++done.unmatched;
            const QString name = photo.names.value(0);
            if (!unmatchedNames.contains(name)) {
                unmatchedNames.insert(name);
                done.unmatchedNames.append(name);
            }
            continue;
        }
        if (photo.address.isEmpty() || m_addresses.contains(photo.address) || taken.contains(photo.address)) {
            ++done.alreadyStored;
            continue;
        }
        taken.insert(photo.address);
        prepared->toStore.append({i, *plant});
    }
    // write() compares this with the version it reads inside its transaction.
    prepared->dataVersion = m_dataVersion;
}

// The indexes are refreshed if another connection committed, then the inputs are copied into
// `prepared` and planned. Nothing is written until write().
bool PhotoStore::prepare(const QList<IncomingPhoto>& photos, Prepared* prepared, QString* error,
                         const QString& triedSource, const QStringList& triedNames,
                         const RequestCounts& requests)
{
    if (!readPlantsIfChanged(error))
        return false;
    prepared->photos = photos;
    prepared->triedSource = triedSource;
    prepared->triedNames = triedNames;
    prepared->requests = requests;
    plan(prepared);
    return true;
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the writes of one transaction, in order
bool PhotoStore::write(Prepared* prepared, StoreReport* report, QString* error)
{
    // In one write transaction: the photos, then the tried names, then the request counts. A
    // failure anywhere rolls all of them back.
    QSet<QString> plantsGained;
    const bool ok = m_db.writeTransaction(
        [&](QString* why) {
            // Another program wrote since the photos were sorted out: sort them out
            // again from what the catalogue holds now, which stays so until the commit.
            qint64 version = -1;
            if (!dataVersion(&version, why))
                return false;
            // No other connection can commit during the write transaction, so the plan made here
            // holds until the commit.
            if (version != prepared->dataVersion) {
                if (!readPlants(why))
                    return false;
                plan(prepared);
            }
            for (const auto& [index, plant] : std::as_const(prepared->toStore)) {
                // Every few hundred: a terminal's line need not hear of every photo.
                constexpr qsizetype step = 256;
                // The step is tested on the photo's index in `photos`, not its place in toStore.
                // With 1000 photos all stored, progress hears 0, 256, 512 and 768, then 1000 from
                // the call after the loop.
                if (m_progress && index % step == 0)
                    m_progress(index);
                if (!storeOne(prepared->photos.at(index), plant, &plantsGained, why))
                    return false;
            }
            if (m_progress)
                m_progress(prepared->photos.size());
            // One time for every name tried in this batch.
            const QString now =
                QDateTime::currentDateTime().toString(QStringView(CatalogueSchema::timeFormat));
            for (const QString& name : std::as_const(prepared->triedNames)) {
                if (!m_db.execute(
                        {u"insert or replace into fetch_attempts (source, latin_name, outcome, time) "
                         u"values (?, ?, 'tried', ?)"_s,
                         {prepared->triedSource, name, now}},
                        why))
                    return false;
            }
            // Each day's count is added to any count already stored for that source and day. For
            // example, 40 stored and 15 new gives 55.
            for (auto day = prepared->requests.cbegin(); day != prepared->requests.cend(); ++day) {
                if (!m_db.execute({u"insert into fetch_requests (source, day, requests) values (?, ?, ?) "
                                   u"on conflict (source, day) do update set requests = requests + "
                                   u"excluded.requests"_s,
                                   {prepared->triedSource, day.key(), day.value()}},
                                  why))
                    return false;
            }
            return true;
        },
        error);
    // A rollback may leave the indexes out of step with the file, because readPlants may have run
    // inside the transaction.
    if (!ok) {
        // What was kept of the rows may have moved with the writes rolled back.
        m_dataVersion = -1;
        return false;
    }
    // The connection's own commit does not change data_version, so the new addresses are added
    // here. Otherwise a later plan() would take them as new.
    for (const auto& [index, plant] : std::as_const(prepared->toStore))
        m_addresses.insert(prepared->photos.at(index).address);
    // The counts of the plan, with what was actually written added.
    StoreReport done = prepared->report;
    done.added = int(prepared->toStore.size());
    done.plantsGained = int(plantsGained.size());
    if (report)
        *report = done;
    return true;
}

bool PhotoStore::add(const QList<IncomingPhoto>& photos, StoreReport* report, QString* error,
                     const QString& triedSource, const QStringList& triedNames, const RequestCounts& requests)
{
    Prepared prepared;
    return prepare(photos, &prepared, error, triedSource, triedNames, requests) &&
           write(&prepared, report, error);
}

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the removals of one transaction, in order
bool PhotoStore::remove(const QStringList& addresses, int* removed, QStringList* files, QString* error)
{
    // One transaction reads the list once, rewrites the matching rows and drops each address's
    // credit and offline record. It also records the address in removed_photos, which storeOne
    // clears if the photo is brought back.
    const QSet<QString> wanted(addresses.cbegin(), addresses.cend());
    int count = 0;
    QStringList gone;
    const bool ok = m_db.writeTransaction(
        [&](QString* why) {
            // One read of the list rather than one for each address or plant: `list`
            // has no index on its addresses, and a plant may have thousands of rows.
            QList<std::pair<QVariant, QString>> rows;
            QHash<QString, qsizetype> rowsOfPlant;
            auto listed =
                m_db.query({u"select rowid, 中文名, 科名, URL from list order by rowid"_s, {}}, why);
            if (!listed)
                return false;
            while (!listed->atEnd()) {
                const QString plant = ListRows::plantKey(listed->text(1), listed->text(2));
                // Counts every row of a plant, its placeholder row included, so `left` below knows
                // when a row is the plant's last.
                ++rowsOfPlant[plant];
                const QString address = listed->text(3);
                if (!address.isEmpty() && wanted.contains(address))
                    rows.append({listed->value(0), plant});
                if (!listed->next(why))
                    return false;
            }
            listed.reset();
            // Last rows first: a plant that loses every photo keeps its first row, as
            // its 暂无照片 row, and so its place in the lists.
            std::reverse(rows.begin(), rows.end());
            // For a plant whose three rows are all removed, taken from the last: row 3 is deleted
            // (left goes 3 to 2), then row 2 (2 to 1), then row 1 is turned into the placeholder.
            // `count` ends at 3.
            for (const auto& [row, plant] : std::as_const(rows)) {
                qsizetype& left = rowsOfPlant[plant];
                const bool done =
                    left <= 1 ? m_db.execute({u"update list set 照片内容 = ?, URL = '' where rowid = ?"_s,
                                              {CatalogueSchema::noPhotoCaption(), row}},
                                             why)
                              : m_db.execute({u"delete from list where rowid = ?"_s, {row}}, why);
                if (!done)
                    return false;
                if (left > 1)
                    --left;
                // Placeholder rows made from a photo count as removed too.
                ++count;
            }
            // Every given address is handled here, even one no list row holds.
            for (const QString& address : addresses) {
                auto copy = m_db.query({u"select file from offline_photos where URL = ?"_s, {address}}, why);
                if (!copy)
                    return false;
                // Only the first copy row's file name is kept, as offline_photos records it;
                // withoutCopy and status resolve these against offlineFolder().
                if (!copy->atEnd())
                    gone.append(copy->text(0));
                copy.reset();
                if (!m_db.execute({u"delete from photo_sources where URL = ?"_s, {address}}, why) ||
                    !m_db.execute({u"delete from offline_photos where URL = ?"_s, {address}}, why) ||
                    !m_db.execute({u"insert or ignore into removed_photos (URL) values (?)"_s, {address}},
                                  why))
                    return false;
            }
            return true;
        },
        error);
    // A plant's 暂无照片 row may have come back: read the rows again before the next add.
    m_dataVersion = -1;
    if (!ok)
        return false;
    for (const QString& address : addresses)
        m_addresses.remove(address);
    if (removed)
        *removed = count;
    if (files)
        *files = gone;
    return true;
}

// The output list is cleared first; addresses come in the order their credits were stored.
bool PhotoStore::addressesOfSource(const QString& source, QStringList* addresses, QString* error)
{
    addresses->clear();
    // As the user types it: `--source inaturalist` as fetch's `--from inaturalist`.
    auto rows = m_db.query(
        {u"select URL from photo_sources where source = ? collate nocase order by rowid"_s, {source}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        addresses->append(rows->text(0));
        if (!rows->next(error))
            return false;
    }
    return true;
}

// Each list row holding one of `addresses` counts as a photo, so an address listed twice counts
// twice. Plants are counted by name and family. An empty `addresses` gives zero without a query.
bool PhotoStore::countListed(const QStringList& addresses, PhotoCount* count, QString* error)
{
    *count = PhotoCount();
    if (addresses.isEmpty())
        return true;
    const QSet<QString> wanted(addresses.cbegin(), addresses.cend());
    QSet<QString> plants;
    auto rows = m_db.query({u"select 中文名, 科名, URL from list where URL <> ''"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        if (wanted.contains(rows->text(2))) {
            ++count->photos;
            plants.insert(rows->text(0) + u'\t' + rows->text(1));
        }
        if (!rows->next(error))
            return false;
    }
    count->plants = int(plants.size());
    return true;
}

// A catalogue without photo_sources has no such photos. A null `plant` means all plants. An empty
// but non-null one filters on an empty Chinese name. Each photo comes with its address rebuilt
// from base_address.
bool PhotoStore::photosWithoutAuthor(const QString& source, QList<StoredPhoto>* photos, QString* error,
                                     const QString& plant)
{
    photos->clear();
    if (!m_db.hasTable(CatalogueSchema::photoSourcesTable()))
        return true;
    const QString sql = u"select URL, base_address from photo_sources where source = ? collate nocase "
                        u"and (author is null or author = '')"_s;
    auto rows =
        m_db.query(plant.isNull() ? Statement{sql + u" order by rowid"_s, {source}}
                                  : Statement{sql + u" and URL in (select URL from list where 中文名 = ?) "
                                                    u"order by rowid"_s,
                                              {source, plant}},
                   error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        photos->append({rows->text(0), WebAddress::ofPhoto(rows->text(1), rows->text(0))});
        if (!rows->next(error))
            return false;
    }
    return true;
}

// Only photos still lacking an author are updated. The licence is replaced only when the credit
// gives one: nullif turns '' into null and coalesce keeps the old one. A credit with only a
// licence sets no author and is not counted. `credited` counts the rows changed, so an address
// stored twice counts twice.
bool PhotoStore::storeCredits(const QList<PhotoCredit>& credits, int* credited, QString* error)
{
    int gained = 0;
    const bool ok = m_db.writeTransaction(
        [&](QString* why) {
            for (const PhotoCredit& credit : credits) {
                if (credit.author.isEmpty() && credit.licence.isEmpty())
                    continue;
                if (!m_db.execute({u"update photo_sources set author = ?, licence = coalesce(nullif(?, ''), "
                                   u"licence) where URL = ? and (author is null or author = '')"_s,
                                   {credit.author, credit.licence, credit.address}},
                                  why))
                    return false;
                if (credit.author.isEmpty())
                    continue;
                const std::unique_ptr<ResultSet> changed = m_db.query({u"select changes()"_s, {}}, why);
                if (!changed)
                    return false;
                gained += changed->value(0).toInt();
            }
            return true;
        },
        error);
    if (ok && credited)
        *credited = gained;
    return ok;
}

// Without the tool tables, nothing has been tried: an empty set and success.
bool PhotoStore::triedNames(const QString& source, QSet<QString>* names, QString* error)
{
    names->clear();
    if (!m_hasToolTables)
        return true;
    auto rows = m_db.query({u"select latin_name from fetch_attempts where source = ?"_s, {source}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        names->insert(rows->text(0));
        if (!rows->next(error))
            return false;
    }
    return true;
}

// Zero when there is no row for that day or no tool tables.
bool PhotoStore::requestsOn(const QString& source, const QString& day, qint64* requests, QString* error)
{
    *requests = 0;
    if (!m_hasToolTables)
        return true;
    auto rows = m_db.query(
        {u"select requests from fetch_requests where source = ? and day = ?"_s, {source, day}}, error);
    if (!rows)
        return false;
    if (!rows->atEnd())
        *requests = rows->value(0).toLongLong();
    return true;
}

// Requires readPlants to have run, since m_byName decides which checklist plants are listed. Each
// Latin name is given once, for its first plant in checklist order. With `withoutPhotos`, plants
// having any photo row are left out, matched by name and the checklist's family.
bool PhotoStore::plantsWithLatinNames(bool withoutPhotos, QList<PlantRef>* plants, QString* error)
{
    plants->clear();
    QSet<QString> withPhotos;
    if (withoutPhotos) {
        auto rows = m_db.query({u"select 中文名, 科名 from list where URL <> ''"_s, {}}, error);
        if (!rows)
            return false;
        while (!rows->atEnd()) {
            withPhotos.insert(rows->text(0) + u'\t' + rows->text(1));
            if (!rows->next(error))
                return false;
        }
    }
    QSet<QString> taken;
    return forEachChecklistPlant(
        [&](const PlantRef& plant) {
            if (!m_byName.contains(plant.name) || taken.contains(plant.latinName) ||
                withPhotos.contains(plant.name + u'\t' + plant.family))
                return;
            taken.insert(plant.latinName);
            plants->append(plant);
        },
        error);
}

// Without plant_names, nothing is walked and the call succeeds. The condition latin_name <> ''
// also leaves out NULL, as SQL compares NULL to nothing as true.
bool PhotoStore::forEachChecklistPlant(const std::function<void(const PlantRef&)>& take, QString* error)
{
    if (!m_db.hasTable(CatalogueSchema::plantsTable()))
        return true;
    auto rows = m_db.query(
        {u"select 中文名, 科名, latin_name from plant_names where latin_name <> '' order by rowid"_s, {}},
        error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        take({rows->text(0), rows->text(1), rows->text(2)});
        if (!rows->next(error))
            return false;
    }
    return true;
}

// Beside the catalogue file, in the folder named by CatalogueSchema.
QString PhotoStore::offlineFolder() const
{
    return QFileInfo(m_db.path()).absolutePath() + u'/' + CatalogueSchema::offlineFolderName();
}

// An empty family means every plant, in rowid order; a family's rows come without an order clause.
bool PhotoStore::photosWithoutCopy(const QString& family, QStringList* addresses, QString* error)
{
    return withoutCopy(
        family.isEmpty()
            ? Statement{u"select URL, 中文名 from list where URL <> '' order by rowid"_s, {}}
            : Statement{u"select URL, 中文名 from list where 科名 = ? and URL <> ''"_s, {family}},
        nullptr, addresses, error);
}

// `list` is read once whatever the number of plants, filtered by exact Chinese name.
bool PhotoStore::plantPhotosWithoutCopy(const QStringList& plants, QStringList* addresses, QString* error)
{
    // Names compared exactly, as the list's items are: one walk over `list` whatever the
    // number of plants.
    const QSet<QString> names(plants.cbegin(), plants.cend());
    return withoutCopy(
        {u"select URL, 中文名 from list where URL <> '' order by rowid"_s, {}},
        [&names](const QString& name) { return names.contains(name); }, addresses, error);
}

// An address is returned once each, for non-file addresses whose Chinese name passes `wanted`,
// when a null `wanted` takes every row. It is returned when there is no offline_photos row for it,
// or the recorded file is no longer on disk. A copy deleted by hand is therefore asked for again.
bool PhotoStore::withoutCopy(const Statement& statement, const std::function<bool(const QString&)>& wanted,
                             QStringList* addresses, QString* error)
{
    addresses->clear();
    // A catalogue opened only for reading may lack the copies' table: it has none then.
    QHash<QString, QString> copies;
    if (m_hasToolTables) {
        auto kept = m_db.query({u"select URL, file from offline_photos"_s, {}}, error);
        if (!kept)
            return false;
        while (!kept->atEnd()) {
            copies.insert(kept->text(0), kept->text(1));
            if (!kept->next(error))
                return false;
        }
    }
    const QDir base(offlineFolder());
    auto rows = m_db.query(statement, error);
    if (!rows)
        return false;
    QSet<QString> taken;
    while (!rows->atEnd()) {
        const QString address = rows->text(0);
        // Files on this computer need no copy.
        if (!address.startsWith(u"file:"_s, Qt::CaseInsensitive) && !taken.contains(address) &&
            (!wanted || wanted(rows->text(1)))) {
            taken.insert(address);
            const auto copy = copies.constFind(address);
            if (copy == copies.cend() || !QFileInfo(base.filePath(*copy)).isFile())
                addresses->append(address);
        }
        if (!rows->next(error))
            return false;
    }
    return true;
}

// In a transaction of its own, so each finished download stays recorded even if a later one fails.
bool PhotoStore::recordCopy(const QString& address, const QString& file, qint64 bytes, QString* error)
{
    return m_db.writeTransaction(
        [&](QString* why) {
            return m_db.execute(
                {u"insert or replace into offline_photos (URL, file, bytes) values (?, ?, ?)"_s,
                 {address, file, bytes}},
                why);
        },
        error);
}

bool PhotoStore::status(PhotoStatus* status, QString* error)
{
    PhotoStatus counted;
    QHash<QString, QString> sourceOf;
    QHash<QString, QString> licenceOf;
    // Without photo_sources, a query that returns no rows keeps the loop below the same.
    auto sources = m_db.hasTable(CatalogueSchema::photoSourcesTable())
                       ? m_db.query({u"select URL, source, licence from photo_sources"_s, {}}, error)
                       : m_db.query({u"select '', '', '' where 0"_s, {}}, error);
    if (!sources)
        return false;
    while (!sources->atEnd()) {
        sourceOf.insert(sources->text(0), sources->text(1));
        const QString licence = sources->text(2);
        const QString code = Licences::code(licence);
        // An unknown licence is grouped under its own wording. An address with no credit row falls
        // under "" through value() below.
        licenceOf.insert(sources->text(0), code.isEmpty() ? licence : code);
        if (!sources->next(error))
            return false;
    }
    sources.reset();

    QSet<QString> plants;
    QSet<QString> withPhotos;
    QHash<QString, int> bySource;
    QHash<QString, int> byLicence;
    auto rows = m_db.query({u"select 中文名, 科名, URL from list"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        const QString plant = rows->text(0) + u'\t' + rows->text(1);
        plants.insert(plant);
        const QString address = rows->text(2);
        if (!address.isEmpty()) {
            withPhotos.insert(plant);
            ++counted.photos;
            // A local file counts only when it exists now.
            if (address.startsWith(u"file:"_s, Qt::CaseInsensitive) &&
                QFileInfo(QUrl(address).toLocalFile()).isFile())
                ++counted.localFiles;
            ++bySource[sourceOf.value(address)];
            ++byLicence[licenceOf.value(address)];
        }
        if (!rows->next(error))
            return false;
    }
    rows.reset();
    counted.plants = int(plants.size());
    counted.plantsWithPhotos = int(withPhotos.size());
    counted.bySource = largestFirst(bySource);
    counted.byLicence = largestFirst(byLicence);

    // Without the tool tables, the offline counts stay zero.
    if (!m_hasToolTables) {
        *status = counted;
        return true;
    }
    const QDir base(offlineFolder());
    auto copies = m_db.query({u"select file, bytes from offline_photos"_s, {}}, error);
    if (!copies)
        return false;
    while (!copies->atEnd()) {
        // Only copies whose file exists count, with the byte count offline_photos recorded for
        // them.
        if (QFileInfo(base.filePath(copies->text(0))).isFile()) {
            ++counted.offline;
            counted.offlineBytes += copies->value(1).toLongLong();
        }
        if (!copies->next(error))
            return false;
    }
    *status = counted;
    return true;
}
