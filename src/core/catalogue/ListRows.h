// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

class Database;

// Rows of table `list` for a photo added after the catalogue was built. A plant's
// 暂无照片 row becomes its first photo, in its own place, so that the plant keeps its
// place in the lists; later photos follow at the end. Runs inside the caller's
// transaction.
namespace ListRows {

// `*tookPlaceholder` says whether the plant had no photo before.
bool addPhoto(Database& db, const QString& name, const QString& family, const QString& caption,
              const QString& address, bool* tookPlaceholder, QString* error = nullptr);

} // namespace ListRows
