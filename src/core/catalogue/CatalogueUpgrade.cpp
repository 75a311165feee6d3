// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "CatalogueUpgrade.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ListRows.h"
#include "core/catalogue/ResultSet.h"
#include "core/catalogue/SqliteSupport.h"
#include "core/support/Errors.h"

#include <QSet>
#include <QStringList>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace CatalogueUpgrade {

namespace {

// Schema name under which bringUpToDate attaches the bundled image. Every query into the program's
// catalogue goes through it until the image is detached after bringIn.
const QString bundledSchema = u"bundled"_s;

// Appends each table name of the given schema's sqlite_master to `*names` and stops at the first
// read error. The schema is spliced into the SQL, so it must be `main` or bundledSchema, not user
// text.
bool tableNames(Database& db, const QString& schema, QStringList* names, QString* error)
{
    auto rows =
        db.query({u"select name from "_s + schema + u".sqlite_master where type = 'table'"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        names->append(rows->text(0));
        if (!rows->next(error))
            return false;
    }
    return true;
}

bool columnNames(Database& db, const QString& schema, const QString& table, QStringList* names,
                 QString* error)
{
    auto rows =
        db.query({u"select name from pragma_table_info(?, ?) order by cid"_s, {table, schema}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        names->append(rows->text(0));
        if (!rows->next(error))
            return false;
    }
    return true;
}

// Quotes each column through sqlite::quoteName, puts `prefix` before it and joins the results with
// ", ". The output serves both the select list and the insert's column list.
QString joinedNames(const QStringList& columns, const QString& prefix = QString())
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(prefix + sqlite::quoteName(column));
    return quoted.join(u", "_s);
}

// Copies the rows of `table` whose `key` columns (all columns when empty) no row of
// the live table has and `skipped` does not name, in their order. Counted in `*added`.
bool copyMissingRows(Database& db, const QString& table, QStringList key, const QSet<QString>& skipped,
                     int* added, QString* error)
{
    // Only columns both tables have are copied, in the live table's order. A column present on one
    // side only is left out instead of making the insert fail.
    QStringList liveColumns;
    QStringList bundledColumns;
    if (!columnNames(db, u"main"_s, table, &liveColumns, error) ||
        !columnNames(db, bundledSchema, table, &bundledColumns, error))
        return false;
    QStringList columns;
    for (const QString& column : std::as_const(liveColumns)) {
        if (bundledColumns.contains(column))
            columns.append(column);
    }
    if (key.isEmpty())
        key = columns;
    // A row's identity is the text of each key column, found by its index in `columns` and joined
    // by the 0x1f separator. For example, key {中文名, 科名} on a row 青岛百合, 百合科 gives "青岛百合\x1f百合科".
    const auto keyOf = [&](const ResultSet& row) {
        QStringList parts;
        for (const QString& column : std::as_const(key))
            parts.append(row.text(int(columns.indexOf(column))));
        return parts.join(u'\x1f');
    };

    // Seeding with `skipped` makes those keys look present already, so rows with them are never
    // inserted.
    QSet<QString> present = skipped;
    const QString select = u"select "_s + joinedNames(columns) + u" from "_s;
    auto live = db.query({select + u"main."_s + sqlite::quoteName(table), {}}, error);
    if (!live)
        return false;
    while (!live->atEnd()) {
        present.insert(keyOf(*live));
        if (!live->next(error))
            return false;
    }
    // Closes the read of main's table before any insert goes into it.
    live.reset();

    // One parameterised insert serves every row. Values are bound in `columns` order, the same
    // order the select reads them in, so index i lines up on both sides.
    const QString insert = u"insert into main."_s + sqlite::quoteName(table) + u" ("_s +
                           joinedNames(columns) + u") values ("_s +
                           QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
    // Reading by rowid keeps the bundled file's order for the rows added to the live table.
    auto rows = db.query(
        {select + bundledSchema + u'.' + sqlite::quoteName(table) + u" order by rowid"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        const QString rowKey = keyOf(*rows);
        if (!present.contains(rowKey)) {
            // Recording the key right away means a key repeated within the bundled table is copied
            // once only.
            present.insert(rowKey);
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values.append(rows->value(i));
            if (!db.execute({insert, values}, error))
                return false;
            ++*added;
        }
        if (!rows->next(error))
            return false;
    }
    return true;
}

// New plants come with all their rows; plants the live file has get the photos it
// lacks, the first taking the place of their 暂无照片 row, except those the user took
// out (`removed`).
bool bringListRows(Database& db, const QSet<QString>& removed, Report* report, QString* error)
{
    // `plants` holds the plant key of each live list row. `addresses` holds each live URL plus the
    // removed ones, so no photo is brought twice and none the user removed comes back. `listRows`
    // notes each row's rowid for addPhoto.
    QSet<QString> plants;
    QSet<QString> addresses = removed;
    ListRows listRows;
    auto live = db.query({u"select rowid, 中文名, 科名, URL from main.list order by rowid"_s, {}}, error);
    if (!live)
        return false;
    while (!live->atEnd()) {
        const QString name = live->text(1);
        const QString family = live->text(2);
        const QString address = live->text(3);
        plants.insert(ListRows::plantKey(name, family));
        addresses.insert(address);
        listRows.note(live->value(0).toLongLong(), name, family, address);
        if (!live->next(error))
            return false;
    }
    live.reset();

    // Plants first met in this run: all their later bundled rows are inserted as they are, since
    // such a plant has no live rows to merge with.
    QSet<QString> newPlants;
    auto rows =
        db.query({u"select 中文名, 科名, 照片内容, URL from bundled.list order by rowid"_s, {}}, error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        const QString name = rows->text(0);
        const QString family = rows->text(1);
        const QString address = rows->text(3);
        const QString plant = ListRows::plantKey(name, family);
        // Example: the bundled rows A(url1) and A(url2), with A not live. The first row inserts A
        // and adds it to both sets (plantsAdded 1). The second matches newPlants and is inserted
        // too, so photosAdded reaches 2.
        if (!plants.contains(plant) || newPlants.contains(plant)) {
            if (!db.execute({u"insert into main.list (中文名, 科名, 照片内容, URL) values (?, ?, ?, ?)"_s,
                             {name, family, rows->text(2), address}},
                            error))
                return false;
            if (!plants.contains(plant)) {
                plants.insert(plant);
                newPlants.insert(plant);
                ++report->plantsAdded;
            }
            // An empty URL is a row without a photo: it can add a plant but is never counted as a
            // photo.
            if (!address.isEmpty())
                ++report->photosAdded;
            addresses.insert(address);
        } else if (!address.isEmpty() && !addresses.contains(address)) {
            bool tookPlaceholder = false;
            if (!listRows.addPhoto(db, name, family, rows->text(2), address, &tookPlaceholder, error))
                return false;
            addresses.insert(address);
            ++report->photosAdded;
        }
        if (!rows->next(error))
            return false;
    }
    return true;
}

bool bringIn(Database& db, int edition, Report* report, QString* error)
{
    using namespace CatalogueSchema;
    QStringList liveTables;
    QStringList bundledTables;
    if (!tableNames(db, u"main"_s, &liveTables, error) ||
        !tableNames(db, bundledSchema, &bundledTables, error))
        return false;
    // Tables an older live file lacks, made as the bundled file makes them.
    for (const QString& table : {plantsTable(), photoSourcesTable(), searchFormsTable(), familyFormsTable(),
                                 nameCharactersTable()}) {
        // A table the live file already has is kept as it is, even if its columns differ;
        // copyMissingRows then copies only the shared columns.
        if (liveTables.contains(table) || !bundledTables.contains(table))
            continue;
        // Replays the bundled file's own CREATE statement in main, so the new table gets exactly
        // the bundled columns and constraints.
        auto made = db.query(
            {u"select sql from bundled.sqlite_master where type = 'table' and name = ?"_s, {table}}, error);
        if (!made)
            return false;
        const QString statement = made->text(0);
        made.reset();
        if (!db.execute({statement, {}}, error))
            return false;
    }
    QStringList photoColumns;
    // After the loop, photo_sources exists in main when either file had it. A live table from
    // before source_page gets that column added.
    const bool hasPhotoSources =
        liveTables.contains(photoSourcesTable()) || bundledTables.contains(photoSourcesTable());
    if (hasPhotoSources && !columnNames(db, u"main"_s, photoSourcesTable(), &photoColumns, error))
        return false;
    if (hasPhotoSources && !photoColumns.contains(sourcePageColumn()) &&
        !db.execute({u"ALTER TABLE photo_sources ADD COLUMN source_page TEXT"_s, {}}, error))
        return false;

    // Photos the user took out stay out.
    QSet<QString> removed;
    // A live file without removed_photos has nothing removed, so the set stays empty.
    if (liveTables.contains(removedPhotosTable())) {
        auto rows = db.query({u"select URL from main.removed_photos"_s, {}}, error);
        if (!rows)
            return false;
        while (!rows->atEnd()) {
            removed.insert(rows->text(0));
            if (!rows->next(error))
                return false;
        }
    }

    // Counts the copied rows of every table. The report's counts come from bringListRows alone.
    int added = 0;
    // A plant row is known by name, family and Latin name together, so the same Chinese name with
    // another Latin name counts as a new row.
    const QStringList plantKey = {nameColumn(), familyColumn(), u"latin_name"_s};
    // The || chain stops at the first failure. photo_sources rows are keyed by path alone, with
    // the removed URLs treated as already present.
    if ((bundledTables.contains(plantsTable()) &&
         !copyMissingRows(db, plantsTable(), plantKey, {}, &added, error)) ||
        (bundledTables.contains(photoSourcesTable()) &&
         !copyMissingRows(db, photoSourcesTable(), {pathColumn()}, removed, &added, error)) ||
        (bundledTables.contains(searchFormsTable()) &&
         !copyMissingRows(db, searchFormsTable(), {}, {}, &added, error)) ||
        (bundledTables.contains(familyFormsTable()) &&
         !copyMissingRows(db, familyFormsTable(), {}, {}, &added, error)) ||
        (bundledTables.contains(nameCharactersTable()) &&
         !copyMissingRows(db, nameCharactersTable(), {}, {}, &added, error)) ||
        !bringListRows(db, removed, report, error))
        return false;
    // Adding IF NOT EXISTS lets the indexes the live file already has pass, while missing ones are
    // created. Each ;-separated statement runs in turn.
    QString indexes = createIndexStatements();
    indexes.replace(u"CREATE INDEX "_s, u"CREATE INDEX IF NOT EXISTS "_s);
    for (const QString& statement : indexes.split(u';', Qt::SkipEmptyParts)) {
        if (!db.execute({statement, {}}, error))
            return false;
    }
    // Edition and mark are written last, so they are set only once every copy above has succeeded.
    // From then on originOf reports the file as Bundled.
    return db.execute({u"PRAGMA main.user_version = "_s + QString::number(edition), {}}, error) &&
           db.execute({u"PRAGMA main.application_id = "_s + QString::number(bundledMark), {}}, error);
}

// A few rows of the 2023 checklist, spread over it, as plant_names holds
// them (name, family, Latin name). Every bundled edition before the mark was built from
// that checklist, whose rows go into plant_names as they are, and nothing a user does
// changes plant_names; a catalogue built from other data lacks them.
const struct
{
    const char16_t* name;
    const char16_t* family;
    const char16_t* latinName;
} earlierChecklistRows[] = {
    {u"光茎翠雀花", u"毛茛科", u"Delphinium glabricaule"},
    {u"青岛百合", u"百合科", u"Lilium tsingtauense"},
    {u"圆叶唇鳞苔", u"细鳞苔科", u"Cheilolejeunea intertexta"},
    {u"王氏铁角蕨", u"铁角蕨科", u"Asplenium × wangii"},
};

// Only a file at edition 0 or lastUnmarkedEdition that has plant_names can qualify, and every
// sample row must be found. A failing query returns false with `*error` set.
bool isEarlierBundledCopy(Database& db, QString* error)
{
    const int edition = editionOf(db, error);
    if ((edition != 0 && edition != lastUnmarkedEdition) || !db.hasTable(CatalogueSchema::plantsTable()))
        return false;
    for (const auto& [name, family, latinName] : earlierChecklistRows) {
        const auto found =
            db.query({u"select 1 from main.plant_names where 中文名 = ? and 科名 = ? and latin_name = ? "
                      u"limit 1"_s,
                      {QString::fromUtf16(name), QString::fromUtf16(family), QString::fromUtf16(latinName)}},
                     error);
        if (!found || found->atEnd())
            return false;
    }
    return true;
}

} // namespace

// Needs at least 64 bytes and the SQLite magic string. A 63-byte buffer, or a file of another
// format, gives 0.
int editionOfImage(const QByteArray& bytes)
{
    // The header's "user version" field: four bytes, big-endian, at offset 60.
    constexpr qsizetype at = 60;
    if (bytes.size() < at + 4 || !bytes.startsWith("SQLite format 3"))
        return 0;
    return qFromBigEndian<qint32>(bytes.constData() + at);
}

qint32 markOfImage(const QByteArray& bytes)
{
    // The header's "application id" field: four bytes, big-endian, at offset 68.
    constexpr qsizetype at = 68;
    if (bytes.size() < at + 4 || !bytes.startsWith("SQLite format 3"))
        return 0;
    return qFromBigEndian<qint32>(bytes.constData() + at);
}

int editionOf(Database& db, QString* error)
{
    auto rows = db.query({u"PRAGMA main.user_version"_s, {}}, error);
    return rows && !rows->atEnd() ? rows->value(0).toInt() : 0;
}

// An id equal to bundledMark means Bundled. Only id 0 is checked against the sample rows for
// EarlierBundled, and any other id is Other.
bool originOf(Database& db, Origin* origin, QString* error)
{
    const auto mark = db.query({u"PRAGMA main.application_id"_s, {}}, error);
    if (!mark)
        return false;
    const qint64 id = mark->value(0).toLongLong();
    if (id == bundledMark) {
        *origin = Origin::Bundled;
        return true;
    }
    // Another program's file says so by its own id.
    QString why;
    *origin = id == 0 && isEarlierBundledCopy(db, &why) ? Origin::EarlierBundled : Origin::Other;
    // `why` is set only when the sample-row check could not be read, which turns into a failure
    // instead of a guess.
    if (!why.isEmpty())
        return fail(error, why);
    return true;
}

bool bringUpToDate(Database& live, const QByteArray& bundled, Report* report, QString* error)
{
    // The report is zeroed first, so every early return leaves it reset.
    Report done;
    if (report)
        *report = done;
    const int edition = editionOfImage(bundled);
    // Bundled bytes without the mark are never brought in. Example: bundled 2026121301 against a
    // live 2026121301 returns true with nothing done.
    if (markOfImage(bundled) != bundledMark || edition <= editionOf(live, error))
        return true;
    Origin origin = Origin::Other;
    if (!originOf(live, &origin, error))
        return false;
    if (origin == Origin::Other) {
        done.notOwn = true;
        if (report)
            *report = done;
        return true;
    }
    // A copy of the program's bytes, for the engine to hold: a file in write-ahead-log
    // mode cannot be read from memory, so its header is made to say rollback journal.
    QByteArray image(bundled.constData(), bundled.size());
    constexpr qsizetype writeVersion = 18;
    constexpr qsizetype readVersion = 19;
    // In SQLite's header, 2 in these bytes means write-ahead log and 1 means rollback journal. The
    // size check ensures both offsets exist.
    if (image.size() > readVersion && (image.at(writeVersion) == 2 || image.at(readVersion) == 2)) {
        image[writeVersion] = 1;
        image[readVersion] = 1;
    }
    if (!live.attachImage(bundledSchema, &image, error))
        return false;
    // bringIn runs inside one write transaction, and the image is detached whether it succeeded or
    // not.
    const bool ok =
        live.writeTransaction([&](QString* why) { return bringIn(live, edition, &done, why); }, error);
    live.detach(bundledSchema);
    if (!ok)
        return false;
    // `upgraded` and the counts reach `*report` only here, after success; on failure the report
    // keeps its zeroed values.
    done.upgraded = true;
    if (report)
        *report = done;
    return true;
}

} // namespace CatalogueUpgrade
