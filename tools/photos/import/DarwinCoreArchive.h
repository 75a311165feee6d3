// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/IncomingPhoto.h"

#include <QList>
#include <QString>

// A GBIF occurrence download in the Darwin Core Archive format: a .zip, or the folder
// it was unpacked to, holding occurrence.txt (a row per occurrence) and multimedia.txt
// (a row per photo, sound or video of an occurrence, joined to it by gbifID). Both are
// tab-separated, their first line the column names; GBIF quotes nothing. Columns are
// found by their names, so their order and any others do not matter.
//
// Downloads can be hundreds of megabytes: the files are read a line at a time, from
// the zip itself, never unpacked. multimedia.txt is read first; of occurrence.txt only
// the rows its images belong to are kept.
namespace DarwinCoreArchive {

// The multimedia rows read but given as no photo, and why.
struct Skipped
{
    int notImages = 0;    // sounds, videos and the like
    int badAddresses = 0; // images whose identifier is no http or https address
    int noOccurrence = 0; // images of a gbifID that occurrence.txt does not hold
    int noName = 0;       // images of an occurrence without species or scientific name

    int total() const { return notImages + badAddresses + noOccurrence + noName; }
    bool operator==(const Skipped&) const = default;
};

// The source of every photo of a GBIF download: GBIF.
QString source();
// An occurrence's page at GBIF: https://www.gbif.org/occurrence/{gbifID}.
QString occurrencePage(const QString& gbifId);

// The images of the download at `path` (a .zip or a folder), in multimedia.txt's
// order. Each photo's names are the occurrence's species, acceptedScientificName and
// scientificName, in that order, as they are (authors included), empty and repeated
// ones left out (occurrence.txt needs only one of these columns); its address the multimedia identifier, its licence the license, its
// author the creator or else the rightsHolder, its page the references when that is
// an http or https address, else the occurrence's page at GBIF. On failure `photos` is
// empty and `error` says in Chinese what is wrong, naming the archive and the file or
// column that is missing.
bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error = nullptr);

} // namespace DarwinCoreArchive
