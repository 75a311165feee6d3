// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/settings/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class ResultSet;

// What a click on a listed plant reads from the catalogue: its photo page.
namespace PhotoPage {

// One row of table `list`.
struct Row
{
    QString name;
    QString family;
    QString caption;
    QString path;
};

// The rows of plant `name`, in stored order, read in full before anything else
// happens. The result set opened becomes `*plantRows`; when the statement fails
// `*plantRows` is left as it was and there are no rows.
bool readRows(Database& db, const QString& name, std::unique_ptr<ResultSet>* plantRows, QList<Row>* rows,
              QString* error = nullptr);

// The image's title that credits the photo: "licence · author · source" with the
// parts known. Empty unless the licence and the author or the source are known.
QString attribution(const QString& licence, const QString& author, const QString& source);

// Where a photo comes from, as table photo_sources keeps it.
struct Credit
{
    QString licence;
    QString author;
    QString source;
    // The photo's page at its source (its author and licence are there).
    QString sourcePage;
};

// The line under a photo that credits it: its author (or where to find the author),
// its licence and its source, the source a link to the photo's page there when that
// is an http or https address. Empty when nothing is known of the photo.
QString creditLine(const Credit& credit);

// What a photo that cannot be loaded shows in its place.
QString photoUnavailableText();

// One row's part of the page: the caption in angle brackets, the photo (none for a
// row without a path, which a plant without photos has) with its credit line under
// it, and an empty paragraph. Every text is escaped, so a catalogue's markup shows as text.
// The image loads the photo's version sized for the page (PhotoVersions), or the copy
// kept offline at absolute path `offlineCopy`; a file on this computer through the
// program's scheme (LocalPhotos). It names the larger version for the enlarged view
// (data-large) and what to show when its own cannot load (data-fallback) where those
// differ from it.
QString block(const QString& caption, const QString& path, const QString& photoBase, const QString& title,
              const Credit& credit = {}, const QString& offlineCopy = QString());

// What the checklist says of a plant (a row of table plant_names).
struct Plant
{
    QString name;
    QString family;
    QString latinName;
    QString author;
    QString familyLatin;
    QString genus;
    QString genusLatin;
    QString pinyin;
    // "var.", "subsp."… of an infraspecific name, written upright inside it.
    QString marker;
};

// The card above the photos: the Chinese name, the Latin name in italics with its
// author, the family and the genus in Chinese and Latin, and the name's pinyin; the
// parts the checklist leaves empty are left out. Escaped.
QString card(const Plant& plant);

// The page of a plant: its card, when the catalogue knows the plant (its first
// plant_names row of that name, one of the family of its first row where there is
// one), then the blocks of `rows` one after the other, in their order, each photo
// credited as the catalogue says. Nothing without rows. A catalogue written by an
// older version gives what it has: no card without plant_names, no credits without
// photo_sources, no links without its column source_page.
bool pageText(Database& db, const QList<Row>& rows, const QString& photoBase, QString* text,
              QString* error = nullptr);

// The photos among `rows`: those with a path (a plant's 暂无照片 row has none).
int photoCount(const QList<Row>& rows);

// Below the photos, a page may offer to look more up online: the button
// findPhotosLabel(), a link to findPhotosAddress() that the window takes for the
// request. Offered when `offer` is set, the plant has fewer than three photos and the
// user has not refused online lookups; `note` (a lookup's outcome, or that one is
// under way) goes above it. Empty when there is neither. The block is the element
// lookupBlockId(), so that a window can put another in its place. Escaped.
QString lookupBlock(int photoCount, Settings::OnlineLookups consent, bool offer, const QString& note = {});
QString lookupBlockId();
// The address the button goes to. It carries nothing of the page: the window knows
// which plant it shows.
QString findPhotosAddress();
QString findPhotosLabel();
// What the block says while a lookup runs, and after it.
QString searchingText();
QString foundText(int photos);
QString noneFoundText();

// "name-family", the family being that of the first row (none without rows).
QString windowTitle(const QString& name, const QList<Row>& rows);

} // namespace PhotoPage
