// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArrayView>
#include <QString>

// What kind of photo a file's first bytes say it is. A server's Content-Type and a
// file's extension are only claims: an HTML page or an SVG (which can carry script)
// served as image/png or named .png must never be kept or shown as a photo.
namespace ImageSignature {

enum class Kind
{
    None, // no raster image this program shows: anything else, SVG included
    Jpeg,
    Png,
    Gif,
    WebP,
};

// How many first bytes kindOf() needs to tell every kind apart.
constexpr qsizetype bytesNeeded = 12;

Kind kindOf(QByteArrayView firstBytes);

// The kind of the file at `path` by its first bytes; None when it cannot be read.
Kind kindOfFile(const QString& path);

} // namespace ImageSignature
