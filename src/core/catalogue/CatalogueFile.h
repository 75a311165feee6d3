// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/Database.h"

#include <QString>

// The live catalogue in the user's data directory: found there, or written from the
// catalogue the program carries, then opened.
class CatalogueFile final
{
public:
    // The per-user data directory, created when missing, without a trailing separator.
    static bool systemDirectory(QString* directory, QString* error);
    // directory + "/db.dat", with exactly one separator between.
    static QString livePath(const QString& directory);
    // Resource path of the catalogue the program carries. Its bytes come with this
    // function (CatalogueResource.cpp): only a program that calls it carries them.
    static QString resourcePath();

    // Makes sure the file at `path` exists, writing it byte for byte from
    // `resourcePath` when it is missing, and opens it into `db`. With an empty
    // `resourcePath` a missing file is an error: nothing is written. A file that is
    // there is never compared, repaired or replaced; when it is unusable the error
    // names the file and what is wrong, and the file is left as it was.
    //
    // A file that is there and writable, the program's own (written from its
    // catalogue), and older than the catalogue at `resourcePath` (by edition), gets what
    // is new in it (see CatalogueUpgrade); any other file stays as it is.
    //
    // A file that is there gets the quick check of what opening needs; the full check
    // reads every page, so it takes time in step with the file's size: it runs only
    // when asked for with `check` (the --check-catalogue option) or when the quick one
    // finds damage.
    //
    // With `Upgrade::Later` the file is only opened: `*upgradeDue` says whether it is
    // older than the catalogue at `resourcePath`, and upgrade() brings it up to date
    // (the program runs that off the window's thread, on a connection of its own).
    enum class Upgrade
    {
        Now,
        Later
    };
    static bool prepare(const QString& path, const QString& resourcePath, Database* db, QString* error,
                        Database::Check check = Database::Check::Quick, Upgrade upgrade = Upgrade::Now,
                        bool* upgradeDue = nullptr);
    // Brings the file `db` has open up to the catalogue at `resourcePath` (see
    // CatalogueUpgrade). A failure leaves the file as it was, and it still serves.
    static bool upgrade(Database& db, const QString& resourcePath, QString* error = nullptr);
};
