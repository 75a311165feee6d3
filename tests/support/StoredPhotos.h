// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/Database.h"
#include "core/photos/PhotoStore.h"

#include <QList>
#include <QString>

#include <utility>

namespace StoredPhotos {

// Stores web photos in the catalogue at `path` as an import does, each (plant, address)
// a CC0 photo from GBIF; true when every one was added.
inline bool store(const QString& path, const QList<std::pair<QString, QString>>& photos)
{
    Database db;
    if (!db.open(path, Database::OpenMode::ReadWrite))
        return false;
    PhotoStore store(db);
    QList<IncomingPhoto> incoming;
    for (const auto& [plant, address] : photos)
        incoming.append({{plant}, address, {}, QStringLiteral("cc0"), {}, QStringLiteral("GBIF"), {}});
    StoreReport report;
    return store.open(PhotoStore::Use::Write) && store.add(incoming, &report) &&
           report.added == photos.size();
}

} // namespace StoredPhotos
