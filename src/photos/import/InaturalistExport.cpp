// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "InaturalistExport.h"

#include "core/support/Errors.h"
#include "core/support/WebAddress.h"
#include "photos/import/CsvReader.h"
#include "photos/import/DarwinCoreArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace InaturalistExport {

namespace {

// Turns a path into the platform's separators for the messages below.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString source()
{
    return u"iNaturalist"_s;
}

QStringList requiredColumns()
{
    // The order is what readExport relies on: it takes the column indices by position, 0 for the
    // name through 4 for the page.
    return {u"scientific_name"_s, u"image_url"_s, u"license"_s, u"user_login"_s, u"url"_s};
}

namespace {

bool readExport(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error)
{
    // Checked apart from the open so that a missing file and an unreadable one get different
    // messages.
    if (!QFileInfo::exists(path))
        return fail(error, u"找不到 iNaturalist 导出文件 "_s + shown(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, u"无法读取 "_s + shown(path) + u"（"_s + file.errorString() + u"）"_s);

    // The same limits as for a GBIF download, so that one message tells both.
    CsvReader csv(&file, DarwinCoreArchive::maxLineBytes, DarwinCoreArchive::maxFieldBytes);
    QStringList header;
    const CsvReader::Record first = csv.next(&header);
    // A header line over the limits means the file is no export at all, so this fails instead of
    // counting a skipped row.
    if (first == CsvReader::Record::TooLong)
        return fail(error,
                    shown(path) + u" 的第一行（列名）过长，这不是 iNaturalist 导出的观察记录 CSV 文件"_s);
    if (csv.failed())
        return fail(error, u"无法读取 "_s + shown(path) + u"："_s + csv.errorString());
    // The names are trimmed so that a header such as " license" still matches; data fields are
    // trimmed one by one further down.
    for (QString& name : header)
        name = name.trimmed();
    QList<qsizetype> columns;
    QStringList missing;
    for (const QString& name : requiredColumns()) {
        // indexOf gives -1 for an absent column, and every absent one is gathered, so a file
        // lacking image_url and url names both in a single message.
        columns.append(header.indexOf(name));
        if (columns.last() < 0)
            missing.append(name);
    }
    if (!missing.isEmpty())
        return fail(error, shown(path) + u" 缺少列 "_s + missing.join(u"、"_s) +
                               u"：请给出 iNaturalist 导出的观察记录 CSV 文件，导出时选上这些列"_s);
    const qsizetype name = columns.at(0), image = columns.at(1), license = columns.at(2),
                    user = columns.at(3), url = columns.at(4);

    QStringList fields;
    for (CsvReader::Record record; (record = csv.next(&fields)) != CsvReader::Record::End;) {
        if (record == CsvReader::Record::TooLong) {
            // Every long row is counted, but only the first ten are named, which keeps longRows
            // short.
            constexpr qsizetype named = 10;
            ++skipped->tooLong;
            if (skipped->longRows.size() < named)
                skipped->longRows.append(u"第 %1 行"_s.arg(csv.line()));
            continue;
        }
        // A row whose field count differs from the header's ends the whole read rather than being
        // skipped.
        if (fields.size() != header.size()) {
            return fail(error,
                        shown(path) + u" 第 %1 行有 %2 个字段，与第一行的 %3 个列名不符"_s.arg(csv.line())
                                          .arg(fields.size())
                                          .arg(header.size()));
        }
        IncomingPhoto photo;
        photo.address = fields.at(image).trimmed();
        const QString scientificName = fields.at(name).trimmed();
        // The checks run in this order, so a row that has neither image nor name counts once, as
        // noImage.
        if (photo.address.isEmpty()) {
            ++skipped->noImage;
            continue;
        }
        if (scientificName.isEmpty()) {
            ++skipped->noName;
            continue;
        }
        if (!WebAddress::isHttpUrl(photo.address)) {
            ++skipped->badAddresses;
            continue;
        }
        photo.names = QStringList{scientificName};
        photo.licence = fields.at(license).trimmed();
        photo.author = fields.at(user).trimmed();
        const QString page = fields.at(url).trimmed();
        // A page that is not an http or https address leaves sourcePage empty.
        if (WebAddress::isHttpUrl(page))
            photo.sourcePage = page;
        photo.source = source();
        photos->append(photo);
    }
    // A read error after some rows still fails the whole read, even though photos have been
    // gathered.
    if (csv.failed())
        return fail(error, u"无法读取 "_s + shown(path) + u"："_s + csv.errorString());
    return true;
}

} // namespace

bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error)
{
    // The outputs are reset first, so the counts cover this file only.
    photos->clear();
    *skipped = {};
    bool read = false;
    try {
        read = readExport(path, photos, skipped, error);
    } catch (const std::bad_alloc&) {
        photos->clear();
        read = fail(error, u"内存不足，无法读完 iNaturalist 导出文件 "_s + shown(path));
    }
    // On any failure the caller gets an empty list and zero counts, never a partial result.
    if (!read) {
        photos->clear();
        *skipped = {};
    }
    return read;
}

} // namespace InaturalistExport
