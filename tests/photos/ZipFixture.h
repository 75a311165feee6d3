// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <algorithm>
#include <utility>
#include <zip.h>

// Zip files for the photo tool's tests, written with libzip as GBIF writes its
// downloads: the files at the top of the archive, deflated. The fixtures are committed
// as folders and zipped at test time. Link libzip (PkgConfig::LIBZIP) to use it.
namespace ZipFixture {

using Entries = QList<std::pair<QString, QByteArray>>;

// Writes a zip at `zipPath` (replacing what is there) that holds `entries`, each a
// name inside the archive and its bytes, in their order.
inline bool write(const QString& zipPath, const Entries& entries, QString* error = nullptr)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        if (error)
            *error = QStringLiteral("zip_open %1 failed with libzip error %2").arg(zipPath).arg(code);
        return false;
    }
    for (const auto& [name, bytes] : entries) {
        // The bytes stay where they are until zip_close() has written them.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            if (error)
                *error = QStringLiteral("adding %1 to %2: %3")
                             .arg(name, zipPath, QString::fromLocal8Bit(zip_strerror(archive)));
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) < 0) {
        if (error)
            *error =
                QStringLiteral("writing %1: %2").arg(zipPath, QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    return true;
}

// The files directly in `folder`, sorted by name, as entries of a zip.
inline Entries folderEntries(const QString& folder)
{
    Entries entries;
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly))
            entries.append({info.fileName(), file.readAll()});
    }
    return entries;
}

// Packs the files directly in `folder` into a zip at `zipPath`, as a GBIF download of
// that folder's content would come.
inline bool packFolder(const QString& folder, const QString& zipPath, QString* error = nullptr)
{
    return write(zipPath, folderEntries(folder), error);
}

} // namespace ZipFixture
