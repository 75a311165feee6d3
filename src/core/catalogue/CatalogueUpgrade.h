// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class Database;

// A newer program brings a newer catalogue; the user's live copy holds their history
// and the photos they brought in. Instead of replacing it, what the program's
// catalogue has and the live one lacks is brought into the live file.
//
// Each catalogue carries its edition as SQLite's user version (the builder writes it;
// a file written before editions existed has 0).
//
// Only the program's own catalogue is brought up to date: a catalogue someone built
// with verdalis-mkcatalogue, or another program's file, is the user's choice and stays
// as it is. The bundled catalogue carries a mark, bundledMark as SQLite's application
// id, that the builder writes only when asked to (--bundled), so a live file copied
// from it carries it too. Copies of the bundled editions made before the mark existed
// are known by the checklist they were built from (see isEarlierBundledCopy()).
namespace CatalogueUpgrade {

// "Vdls": the application id of the bundled catalogue and of live files copied from it.
inline constexpr qint32 bundledMark = 0x56646c73;
// The editions the program carried before its catalogue had the mark: 0 (before
// editions) and the first numbered one.
inline constexpr int lastUnmarkedEdition = 2026121301;

// The edition in the header of a catalogue file's bytes; 0 when there is none.
int editionOfImage(const QByteArray& bytes);
int editionOf(Database& db, QString* error = nullptr);
// The application id in the header of a catalogue file's bytes; 0 when there is none.
qint32 markOfImage(const QByteArray& bytes);

enum class Origin
{
    // Written from the program's catalogue: it has the mark.
    Bundled,
    // A copy of a bundled edition written before the mark.
    EarlierBundled,
    // Built by someone else, or another program's: never changed here.
    Other
};
// Where the catalogue `db` came from. Fails when the file cannot be read.
bool originOf(Database& db, Origin* origin, QString* error = nullptr);

struct Report
{
    // Whether anything was brought in (the bundled edition was newer).
    bool upgraded = false;
    // The bundled edition was newer, but the live file is not the program's own
    // catalogue: it was left as it is.
    bool notOwn = false;
    int plantsAdded = 0;
    int photosAdded = 0;
};

// When `bundled` (the bytes of the program's catalogue, which carry the mark) is of a
// newer edition than `live`, and `live` is the program's own catalogue, brings its new
// plant names, their rows and search forms, and its new photos with their sources into
// `live`, in one transaction: a plant's 暂无照片 row gives way to its first photo;
// nothing of the live file is changed or taken out, its history and its photos stay.
// The live file then carries the bundled edition and the mark. Nothing happens when
// the live file's edition is the same or newer, or when it is not the program's own.
bool bringUpToDate(Database& live, const QByteArray& bundled, Report* report, QString* error = nullptr);

} // namespace CatalogueUpgrade
