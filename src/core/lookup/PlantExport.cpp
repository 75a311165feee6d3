// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PlantExport.h"

#include "core/catalogue/CatalogueSchema.h"
#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/lookup/PhotoCounts.h"
#include "core/support/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace PlantExport {

namespace {

// Both written files begin with these three bytes, the UTF-8 byte order mark, ahead of their first
// line.
const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
// Every line of both files ends in CR LF, the header's and the source note's included.
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

// `中文名 = ?1` finds the rows through the name index; the collation takes names that
// differ in width alone (／ and /) for one, so the name is compared as bytes too.
const QString exactName = u"中文名 = ?1 and 中文名 collate binary = ?1"_s;

// The first row's first columns, as text; nothing when there is no row.
bool firstRow(Database& db, const Statement& statement, int columns, QStringList* values, QString* error)
{
    // Cleared first, so a statement that finds no row leaves `values` empty, which readRecord()
    // tests with isEmpty() to fall back to the next table.
    values->clear();
    const auto rows = db.query(statement, error);
    if (!rows)
        return false;
    // Only the current row is read and next() is never called, so at most `columns` texts come
    // from the first row.
    for (int column = 0; !rows->atEnd() && column < columns; ++column)
        values->append(rows->text(column));
    return true;
}

// Quotes a CSV field only when it needs it: `a,b` becomes `"a,b"` and `say "hi"` becomes `"say
// ""hi"""`, while text with no comma, quote, CR or LF passes as its plain UTF-8 bytes.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Testing the encoded bytes is sound because these ASCII bytes never occur inside a multi-byte
    // UTF-8 sequence.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray line(const QStringList& fields)
{
    QByteArrayList quoted;
    for (const QString& text : fields)
        quoted.append(field(text));
    // Fields {"a", "b,c"} give `a,"b,c"` followed by CR LF.
    return quoted.join(',') + lineEnd;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit(), so a failed open,
    // short write or commit leaves any earlier file at `path` as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    return fail(error,
                u"无法写入 "_s + QDir::toNativeSeparators(path) + u"（"_s + file.errorString() + u"）"_s);
}

} // namespace

namespace {

// Which of the tables a record is read from the catalogue has: asked once for a list.
struct Tables
{
    // Both tables are looked up once here; readRecords() builds one Tables for a whole list, so no
    // record repeats the check.
    explicit Tables(Database& db)
        : plants(db.hasTable(CatalogueSchema::plantsTable())),
          photoSources(db.hasTable(CatalogueSchema::photoSourcesTable()))
    {}

    bool plants;
    bool photoSources;
};

// Tries plant_names first, and a row there fills all three names and ends the read. Otherwise the
// family comes from `list`, and for a plant with photos the Latin name comes from the first
// photo_sources row of its URLs with a non-empty latin_name.
bool readRecord(Database& db, const Tables& tables, const QString& name, const PhotoCounts& photos,
                PlantRecord* record, QString* error)
{
    *record = PlantRecord{name, {}, {}, {}, photos.count(name)};
    QStringList values;
    if (tables.plants) {
        if (!firstRow(db,
                      {u"select latin_name, 科名, family_latin from plant_names where "_s + exactName +
                           u" order by rowid limit 1"_s,
                       {name}},
                      3, &values, error))
            return false;
        if (!values.isEmpty()) {
            record->latin = values.at(0);
            record->family = values.at(1);
            record->familyLatin = values.at(2);
            return true;
        }
    }
    if (!firstRow(db, {u"select 科名 from list where "_s + exactName + u" order by rowid limit 1"_s, {name}},
                  1, &values, error))
        return false;
    if (!values.isEmpty())
        record->family = values.at(0);
    // Skipped when the counts show no photos or the catalogue lacks photo_sources; the Latin name
    // then stays empty.
    if (record->photos == 0 || !tables.photoSources)
        return true;
    if (!firstRow(db,
                  {u"select latin_name from photo_sources where URL in (select URL from list where "_s +
                       exactName + u") and latin_name <> '' order by rowid limit 1"_s,
                   {name}},
                  1, &values, error))
        return false;
    if (!values.isEmpty())
        record->latin = values.at(0);
    return true;
}

} // namespace

bool readRecord(Database& db, const QString& name, const PhotoCounts& photos, PlantRecord* record,
                QString* error)
{
    return readRecord(db, Tables(db), name, photos, record, error);
}

bool readRecords(Database& db, const QStringList& names, const PhotoCounts& photos,
                 QList<PlantRecord>* records, QString* error)
{
    records->clear();
    records->reserve(names.size());
    const Tables tables(db);
    // One read transaction for them all: each statement would otherwise take and let go
    // of the file's locks, costing more than the reading. One snapshot besides.
    if (!db.execute({u"BEGIN"_s, {}}, error))
        return false;
    for (const QString& name : names) {
        PlantRecord record;
        if (!readRecord(db, tables, name, photos, &record, error)) {
            // The rollback's own outcome is ignored: `error` already holds the failed read, and
            // the connection is not left inside the open transaction.
            db.execute({u"ROLLBACK"_s, {}});
            return false;
        }
        records->append(record);
    }
    // When this returns, `records` already holds every name; a failed COMMIT still returns false.
    return db.execute({u"COMMIT"_s, {}}, error);
}

QString nameAndLatin(const PlantRecord& record)
{
    // A record with name A and Latin name B gives "A B"; with no Latin name, just the name.
    return record.latin.isEmpty() ? record.name : record.name + u' ' + record.latin;
}

QStringList header()
{
    return {u"中文名"_s, u"学名"_s, u"科名"_s, u"科拉丁名"_s, u"照片数"_s};
}

QByteArray csv(const QList<PlantRecord>& records)
{
    // The header comes first, in the same five-column order as each record's line.
    QByteArray bytes = byteOrderMark + line(header());
    for (const PlantRecord& record : records)
        bytes += line(
            {record.name, record.latin, record.family, record.familyLatin, QString::number(record.photos)});
    return bytes;
}

bool photoSources(Database& db, QStringList* sources, QString* error)
{
    sources->clear();
    // A catalogue without photo_sources gives true and no sources, so the note leaves out the
    // sentence on where the photos come from.
    if (!db.hasTable(CatalogueSchema::photoSourcesTable()))
        return true;
    // Sorted as bytes, so the order does not rest on the column's collation; empty sources are
    // left out.
    const auto rows = db.query(
        {u"select distinct source from photo_sources where source <> '' order by source collate binary"_s,
         {}},
        error);
    if (!rows)
        return false;
    while (!rows->atEnd()) {
        sources->append(rows->text(0));
        if (!rows->next(error))
            return false;
    }
    return true;
}

QString sourceNotePath(const QString& csvPath)
{
    // "plants.CSV" and "plants" both give "plants.来源.txt"; only a final ".csv" in any case is
    // dropped.
    const QString base = csvPath.endsWith(u".csv"_s, Qt::CaseInsensitive) ? csvPath.chopped(4) : csvPath;
    return base + u".来源.txt"_s;
}

QByteArray sourceNote(const QString& csvFileName, const QStringList& photoSources)
{
    QString photos = u"照片数：本程序目录中该植物的照片张数"_s;
    // The sentence on the photos' sources is added only when there are any.
    if (!photoSources.isEmpty())
        photos += u"；照片来自 "_s + photoSources.join(u"、"_s) + u"，每张照片的作者和许可见其照片页"_s;
    const QStringList lines = {
        csvFileName + u" 的数据来源"_s,
        QString(),
        u"中文名、学名、科名、科拉丁名：《中国生物物种名录·植物卷》2023版，中国科学院植物科学数据中心，"
        u"DOI 10.12282/plantdata.1390（https://doi.org/10.12282/plantdata.1390）"_s,
        photos + u'。',
    };
    // The note takes the same byte order mark and CR LF line ends as the CSV.
    QByteArray bytes = byteOrderMark;
    for (const QString& text : lines)
        bytes += text.toUtf8() + lineEnd;
    return bytes;
}

bool write(const QString& csvPath, const QList<PlantRecord>& records, const QStringList& photoSources,
           QString* error)
{
    // The note is written only after the CSV has been committed; if the note then fails, the CSV
    // stays written and `error` describes the note.
    return writeFile(csvPath, csv(records), error) &&
           writeFile(sourceNotePath(csvPath), sourceNote(QFileInfo(csvPath).fileName(), photoSources), error);
}

} // namespace PlantExport
