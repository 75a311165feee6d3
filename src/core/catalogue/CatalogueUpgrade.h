// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

class Database;

// A newer program brings a newer catalogue; the user's live copy holds their history
// and the photos they brought in. Instead of replacing it, what the program's
// catalogue has and the live one lacks is brought into the live file.
//
// Each catalogue carries its edition as SQLite's user version (the builder writes it;
// a file written before editions existed has 0).
namespace CatalogueUpgrade {

// The edition in the header of a catalogue file's bytes; 0 when there is none.
int editionOfImage(const QByteArray& bytes);
int editionOf(Database& db, QString* error = nullptr);

struct Report
{
    // Whether anything was brought in (the bundled edition was newer).
    bool upgraded = false;
    int plantsAdded = 0;
    int photosAdded = 0;
};

// When `bundled` (the bytes of the program's catalogue) is of a newer edition than
// `live`, brings its new plant names, their rows and search forms, and its new photos
// with their sources into `live`, in one transaction: a plant's 暂无照片 row gives way
// to its first photo; nothing of the live file is changed or taken out, its history
// and its photos stay. The live file then carries the bundled edition. Nothing
// happens when the live file's edition is the same or newer.
bool bringUpToDate(Database& live, const QByteArray& bundled, Report* report, QString* error = nullptr);

} // namespace CatalogueUpgrade
