// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/photos/IncomingPhoto.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A GBIF occurrence download in the Darwin Core Archive format: a .zip, or the folder
// it was unpacked to, holding occurrence.txt (a row per occurrence) and multimedia.txt
// (a row per photo, sound or video of an occurrence, joined to it by gbifID). Both are
// tab-separated, their first line the column names; GBIF quotes nothing. Columns are
// found by their names, so their order and any others do not matter.
//
// Downloads can be many gigabytes: the files are read a line at a time, from the zip
// itself, never unpacked, and the reader's memory stays the same whatever they hold.
// occurrence.txt is read first, each occurrence's names kept in a temporary database
// on disk; multimedia.txt is then read and its images joined to those and handed on
// a batch at a time. A line or a field longer than the limits below is no row: it is
// passed over, counted, and its line named.
namespace DarwinCoreArchive {

// The longest line read as a row, and the longest field of those the reader takes;
// GBIF's longest lines are some tens of kilobytes.
constexpr qsizetype maxLineBytes = 1024 * 1024;
constexpr qsizetype maxFieldBytes = 16 * 1024;
// The most photos handed on at once.
constexpr qsizetype batchSize = 1000;

// The multimedia rows read but given as no photo, and why.
struct Skipped
{
    int notImages = 0;    // sounds, videos and the like
    int badAddresses = 0; // images whose identifier is no http or https address
    int noOccurrence = 0; // images of a gbifID that occurrence.txt does not hold
    int noName = 0;       // images of an occurrence without species or scientific name
    int tooLong = 0;      // with a line or a field over the limits
    // Rows of occurrence.txt passed over for the same (their images count as
    // noOccurrence), and where the first few long rows of both files are
    // ("multimedia.txt 第 12 行").
    int longOccurrences = 0;
    QStringList longRows;

    int total() const { return notImages + badAddresses + noOccurrence + noName + tooLong; }
    bool operator==(const Skipped&) const = default;
};
// The source of every photo of a GBIF download: GBIF.
QString source();
// An occurrence's page at GBIF: https://www.gbif.org/occurrence/{gbifID}.
QString occurrencePage(const QString& gbifId);

// Receives a batch of photos, which it may take over.
using Take = std::function<void(QList<IncomingPhoto>& batch)>;

// The images of the download at `path` (a .zip or a folder), in multimedia.txt's
// order, handed to `take` at most batchSize at a time. Each photo's names are the
// occurrence's species, acceptedScientificName and scientificName, in that order, as
// they are (authors included), empty and repeated ones left out (occurrence.txt needs
// only one of these columns); its address the multimedia identifier, its licence the
// license, its author the creator or else the rightsHolder, its page the references
// when that is an http or https address, else the occurrence's page at GBIF. On
// failure, `error` says in Chinese what is wrong, naming the archive and the file or
// column that is missing, or that memory ran out; the batches already handed on are
// then to be dropped.
bool read(const QString& path, const Take& take, Skipped* skipped, QString* error = nullptr);
// The same, all the photos in one list (for downloads known to be small); on failure
// `photos` is empty.
bool read(const QString& path, QList<IncomingPhoto>* photos, Skipped* skipped, QString* error = nullptr);

} // namespace DarwinCoreArchive
