// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Builds a catalogue file from text data: the checklist of plant names, the tables
// of photos and the history rows a new catalogue starts with (all TSV, UTF-8).
struct CatalogueSources
{
    QString checklistPath;
    // Photos named by Chinese name and family (Wikimedia Commons' layout).
    QString photosPath;
    QString historyPath;
    // Photos named by Latin name only, at addresses of their own (iNaturalist's
    // layout); none when empty.
    QString inatPhotosPath;
    // The catalogue's edition, kept as the file's user version: a program whose
    // catalogue is of a newer edition than a user's live one brings the news into it.
    int edition = 0;
    // Marks the file as the catalogue the program carries (CatalogueUpgrade::bundledMark):
    // only such a file, and the live copies written from it, take in a newer bundled
    // edition at start.
    bool bundled = false;
};

struct CatalogueBuildReport
{
    int listRows = 0;
    int photoRows = 0;
    int plantNames = 0;
    int families = 0;
    int historyRows = 0;
    // Rows of the iNaturalist photos left out: their Latin name gives no checklist
    // plant with a Chinese name.
    int skippedPhotos = 0;
    // Photo rows left out because an earlier row has the same address.
    int duplicatePhotos = 0;
};

// Writes a new catalogue file at `outputPath` (replacing any file there only once the
// new one is complete). Returns false with a readable error on bad input.
bool buildCatalogue(const CatalogueSources& sources, const QString& outputPath, CatalogueBuildReport* report,
                    QString* error);
