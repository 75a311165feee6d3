// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Database;
class PhotoCounts;

// A listed plant as copies and exports give it.
struct PlantRecord
{
    QString name;        // the Chinese name, as listed
    QString latin;       // the Latin name, without its author
    QString family;      // the Chinese family
    QString familyLatin; // the family's Latin name
    int photos = 0;

    bool operator==(const PlantRecord&) const = default;
};

// What the result list's plants are copied and exported as: a CSV file a spreadsheet
// opens as it is, and a note beside it naming where the data comes from.
namespace PlantExport {

// What the checklist says of plant `name` (its first row of plant_names, the name
// compared exactly) and its number of photos. A plant the checklist lacks, known from
// a photo only, has its family from `list` and its Latin name from the photo's source.
bool readRecord(Database& db, const QString& name, const PhotoCounts& photos, PlantRecord* record,
                QString* error = nullptr);
// The records of `names`, in their order.
bool readRecords(Database& db, const QStringList& names, const PhotoCounts& photos,
                 QList<PlantRecord>* records, QString* error = nullptr);

// "菊花 Chrysanthemum morifolium": what 复制中文名和学名 copies.
QString nameAndLatin(const PlantRecord& record);

// The CSV's first row: 中文名,学名,科名,科拉丁名,照片数.
QStringList header();
// The CSV file's bytes: UTF-8 with a byte order mark (spreadsheet programs take a file
// without one for the system's legacy encoding), the header, then a line per record.
// As RFC 4180 has it: lines end in CR LF, the last one too, and a field holding a
// comma, a double quote or a line break is put in double quotes, its own doubled.
QByteArray csv(const QList<PlantRecord>& records);

// The photo sources the catalogue names (photo_sources.source), each once, in order;
// none for a catalogue without photo sources.
bool photoSources(Database& db, QStringList* sources, QString* error = nullptr);
// Where the note on the sources goes: beside the CSV, 植物列表.csv -> 植物列表.来源.txt.
// A note in the CSV itself would be a row spreadsheets take for a plant.
QString sourceNotePath(const QString& csvPath);
// The note: which file it belongs to, where the names come from and where the photos
// do. UTF-8 with a byte order mark and CR LF line ends, as the CSV.
QByteArray sourceNote(const QString& csvFileName, const QStringList& photoSources);

// Writes the CSV to `csvPath` and the note beside it, replacing what was there. Each
// file is written whole under a temporary name and then renamed, or not at all.
bool write(const QString& csvPath, const QList<PlantRecord>& records, const QStringList& photoSources,
           QString* error = nullptr);

} // namespace PlantExport
