// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "PhotoVersions.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace PhotoVersions {

namespace {

// Commons gives a thumbnail whose name would pass this many bytes the name "thumbnail".
constexpr qsizetype longestThumbnailName = 160;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A file name as it stands in an address, read back: valid %XX sequences decoded, a
// lone percent sign kept as it is.
QString decodedName(const QString& name)
{
    QByteArray bytes;
    const QByteArray utf8 = name.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '%' && i + 2 < utf8.size() && isHexDigit(utf8.at(i + 1)) && isHexDigit(utf8.at(i + 2))) {
            bytes += static_cast<char>(utf8.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

QString encodedName(const QString& name)
{
    // What a path segment may hold as it is; the rest (%, ?, #, quotes, non-Latin
    // letters) encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, "!$&'()*+,;=:@"));
}

QString commonsThumbnail(const QString& prefix, const QString& folders, const QString& file, int width)
{
    // Commons titles have underscores where people write spaces.
    QString name = decodedName(file);
    name.replace(u' ', u'_');
    const QString extension = name.section(u'.', -1).toLower();
    const bool svg = extension == u"svg"_s;
    const bool tiff = extension == u"tif"_s || extension == u"tiff"_s;
    static const QStringList raster{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
    if (!svg && !tiff && !raster.contains(extension))
        return QString();
    QString thumbName = name.toUtf8().size() > longestThumbnailName && name.contains(u'.')
                            ? u"thumbnail."_s + name.section(u'.', -1)
                            : name;
    if (svg)
        thumbName += u".png"_s;
    else if (tiff)
        thumbName += u".jpg"_s;
    const QString size = QString::number(width) + u"px-"_s;
    return prefix + u"thumb/"_s + folders + encodedName(name) + u'/' +
           (tiff ? u"lossy-page1-"_s : QString()) + size + encodedName(thumbName);
}

// A Commons original: its prefix, its folders (the first one and two hex digits of the
// name's hash) and its file name as the address writes it.
const QRegularExpression& commonsOriginal()
{
    static const QRegularExpression commons(
        u"^(https?://upload\\.wikimedia\\.org/wikipedia/commons/)([0-9a-f]/[0-9a-f]{2}/)([^/?#]+)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return commons;
}

} // namespace

QString commonsFileName(const QString& address)
{
    const QRegularExpressionMatch original = commonsOriginal().match(address);
    return original.hasMatch() ? decodedName(original.captured(3)) : QString();
}

QString sized(const QString& address, Use use)
{
    static const QRegularExpression inaturalist(
        u"^(https?://(?:[a-z0-9-]+\\.)*(?:inaturalist\\.org|inaturalist-open-data\\.s3\\.amazonaws\\.com)"
        u"/photos/\\d+/)(square|thumb|small|medium|large|original)(\\.[a-z]+(?:[?#].*)?)$"_s,
        QRegularExpression::CaseInsensitiveOption);

    const QRegularExpressionMatch fromCommons = commonsOriginal().match(address);
    if (fromCommons.hasMatch()) {
        const QString thumbnail =
            commonsThumbnail(fromCommons.captured(1), fromCommons.captured(2), fromCommons.captured(3),
                             use == Use::Page ? commonsPageWidth : commonsEnlargedWidth);
        return thumbnail.isEmpty() ? address : thumbnail;
    }
    const QRegularExpressionMatch fromInaturalist = inaturalist.match(address);
    if (fromInaturalist.hasMatch()) {
        return fromInaturalist.captured(1) + (use == Use::Page ? u"medium"_s : u"large"_s) +
               fromInaturalist.captured(3);
    }
    return address;
}

} // namespace PhotoVersions
