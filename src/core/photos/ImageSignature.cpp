// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "ImageSignature.h"

#include <QFile>

namespace ImageSignature {

Kind kindOf(QByteArrayView firstBytes)
{
    if (firstBytes.startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    if (firstBytes.startsWith("\x89PNG\r\n\x1A\n"))
        return Kind::Png;
    if (firstBytes.startsWith("GIF87a") || firstBytes.startsWith("GIF89a"))
        return Kind::Gif;
    // RIFF, the length of what follows (four bytes), WEBP.
    if (firstBytes.size() >= bytesNeeded && firstBytes.startsWith("RIFF") &&
        firstBytes.sliced(8, 4) == "WEBP")
        return Kind::WebP;
    return Kind::None;
}

Kind kindOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::None;
    return kindOf(file.read(bytesNeeded));
}

} // namespace ImageSignature
