// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "import/InaturalistExport.h"

#include "import/CsvReader.h"
#include "support/Errors.h"
#include "support/WebAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace InaturalistExport {

namespace {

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
    return {u"scientific_name"_s, u"image_url"_s, u"license"_s, u"user_login"_s, u"url"_s};
}

bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error)
{
    photos->clear();
    *skipped = {};
    if (!QFileInfo::exists(path))
        return fail(error, u"找不到 iNaturalist 导出文件 "_s + shown(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, u"无法读取 "_s + shown(path) + u"（"_s + file.errorString() + u"）"_s);

    CsvReader csv(&file);
    QStringList header;
    if (!csv.next(&header) && csv.failed())
        return fail(error, u"无法读取 "_s + shown(path) + u"："_s + csv.errorString());
    for (QString& name : header)
        name = name.trimmed();
    QList<qsizetype> columns;
    QStringList missing;
    for (const QString& name : requiredColumns()) {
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
    while (csv.next(&fields)) {
        if (fields.size() != header.size()) {
            photos->clear();
            *skipped = {};
            return fail(error,
                        shown(path) + u" 第 %1 行有 %2 个字段，与第一行的 %3 个列名不符"_s.arg(csv.line())
                                          .arg(fields.size())
                                          .arg(header.size()));
        }
        IncomingPhoto photo;
        photo.address = fields.at(image).trimmed();
        const QString scientificName = fields.at(name).trimmed();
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
        if (WebAddress::isHttpUrl(page))
            photo.sourcePage = page;
        photo.source = source();
        photos->append(photo);
    }
    if (csv.failed()) {
        photos->clear();
        *skipped = {};
        return fail(error, u"无法读取 "_s + shown(path) + u"："_s + csv.errorString());
    }
    return true;
}

} // namespace InaturalistExport
