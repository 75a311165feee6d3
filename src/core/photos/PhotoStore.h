// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "core/catalogue/ListRows.h"
#include "core/photos/IncomingPhoto.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class Database;
struct Statement;

// A plant of the catalogue as photos are filed under it.
struct PlantRef
{
    QString name;
    QString family;
    // The checklist's Latin name; empty for a plant only `list` names.
    QString latinName;
};

// What storing a batch of photos did.
struct StoreReport
{
    int added = 0;
    // Photos whose address the catalogue already had: nothing was written for them.
    int alreadyStored = 0;
    // Plants that had no photo before this batch.
    int plantsGained = 0;
    // Photos whose names matched no plant, and those names (each once, in order).
    int unmatched = 0;
    QStringList unmatchedNames;
};

// Requests made to a photo service, by UTC day ("2026-12-13").
using RequestCounts = QMap<QString, qint64>;

// A photo the catalogue holds, by the address its credit is kept under (a bundled
// photo's path) and the address it is loaded from.
struct StoredPhoto
{
    QString address;
    QString loadedFrom;
};

// A photo's author and licence as its source states them.
struct PhotoCredit
{
    // As the catalogue keeps it (StoredPhoto::address).
    QString address;
    QString author;
    // Empty: the licence stored stays.
    QString licence;
};

// What the catalogue holds in photos (verdalis-photos status).
struct PhotoStatus
{
    int plants = 0;
    int plantsWithPhotos = 0;
    int photos = 0;
    // Photo count by source and by licence code, largest first; photos the catalogue
    // keeps no source for count under an empty name.
    QList<QPair<QString, int>> bySource;
    QList<QPair<QString, int>> byLicence;
    // Copies kept for use offline (download) that are there, and their size.
    int offline = 0;
    qint64 offlineBytes = 0;
    // Photos that are files on this computer (one's own) and are there: shown with or
    // without a network, with no copy.
    int localFiles = 0;
};

// Photos in the list and the plants they are of.
struct PhotoCount
{
    int photos = 0;
    int plants = 0;
};

// Brings photos into a catalogue and takes them out again, keeping its rules: a
// plant's photos are filed under its Chinese name and family; its 暂无照片 row gives
// way to its first photo (the row itself becomes the photo, so the plant keeps its
// place in the lists) and comes back when its last photo goes; an address is stored
// once; every batch is one transaction, so a failure leaves the catalogue as it was
// before it. The history and the photos of other imports are never touched.
class PhotoStore final
{
public:
    explicit PhotoStore(Database& db);

    enum class Use
    {
        // Only reads (status): the file is left as it is.
        Read,
        // Adds the tables photos need where the catalogue (an older one) lacks them.
        Write
    };
    // Reads the plant names and photo addresses photos are matched against.
    bool open(Use use, QString* error = nullptr);

    // The plant the first of `names` that names one: a Chinese name of the catalogue,
    // or a Latin name of the checklist (with or without authors, infraspecific names
    // with or without their rank marker).
    std::optional<PlantRef> match(const QStringList& names) const;

    // Stores `photos` in one transaction; with `triedSource`, also notes `triedNames`
    // as asked of that photo service, and adds `requests` to its daily counts, in the
    // same transaction. Matching and sorting out what to write happen first, without
    // the write lock (a running program's searches and their history go on meanwhile);
    // the lock is held only for the writes.
    bool add(const QList<IncomingPhoto>& photos, StoreReport* report, QString* error = nullptr,
             const QString& triedSource = QString(), const QStringList& triedNames = QStringList(),
             const RequestCounts& requests = RequestCounts());

    // add() in its two steps, for whoever wants to see them apart (the benchmark times
    // the second, the time the write lock is held): prepare() matches and sorts out,
    // reading only; write() writes what was prepared in one transaction. Should another
    // program have written the catalogue in between, write() prepares again first,
    // holding the lock.
    struct Prepared
    {
        QList<IncomingPhoto> photos;
        QString triedSource;
        QStringList triedNames;
        RequestCounts requests;
        // The photos to write, by their place in `photos`, with the plant of each.
        QList<std::pair<qsizetype, PlantRef>> toStore;
        StoreReport report;
        qint64 dataVersion = -1;
    };
    bool prepare(const QList<IncomingPhoto>& photos, Prepared* prepared, QString* error = nullptr,
                 const QString& triedSource = QString(), const QStringList& triedNames = QStringList(),
                 const RequestCounts& requests = RequestCounts());
    bool write(Prepared* prepared, StoreReport* report, QString* error = nullptr);

    // Called as add() goes, with the number of photos it has gone through.
    void setProgress(std::function<void(qsizetype done)> progress) { m_progress = std::move(progress); }

    // Takes out the photos at `addresses` (with their sources and offline copies'
    // records) in one transaction; a plant left without photos gets its 暂无照片 row
    // back. `files` receives the offline copies no longer listed, for the caller to
    // delete once this has committed.
    bool remove(const QStringList& addresses, int* removed, QStringList* files, QString* error = nullptr);
    // The addresses of the photos credited to `source` (its letters in either case).
    bool addressesOfSource(const QString& source, QStringList* addresses, QString* error = nullptr);
    // What remove() would take out for `addresses`: the photos the list shows at them
    // and how many plants those are of.
    bool countListed(const QStringList& addresses, PhotoCount* count, QString* error = nullptr);

    // The photos credited to `source` (its letters in either case) that name no author,
    // in the order they were stored; with `plant`, only that plant's (its Chinese name).
    bool photosWithoutAuthor(const QString& source, QList<StoredPhoto>* photos, QString* error = nullptr,
                             const QString& plant = QString());
    // Gives photos that name no author the author (and licence) of `credits`, in one
    // transaction; an author already stored stays. `credited`: the photos that gained
    // an author.
    bool storeCredits(const QList<PhotoCredit>& credits, int* credited, QString* error = nullptr);

    // The Latin names already asked of photo service `source`.
    bool triedNames(const QString& source, QSet<QString>* names, QString* error = nullptr);
    // The requests made to photo service `source` on UTC day `day` ("2026-12-13").
    bool requestsOn(const QString& source, const QString& day, qint64* requests, QString* error = nullptr);
    // The plants of the checklist with a Latin name, in checklist order, each once;
    // with `withoutPhotos`, only those without any photo.
    bool plantsWithLatinNames(bool withoutPhotos, QList<PlantRef>* plants, QString* error = nullptr);

    // Web photos (of `family`, or all) with no offline copy yet, or whose copy is gone.
    bool photosWithoutCopy(const QString& family, QStringList* addresses, QString* error = nullptr);
    // The same for the plants named `plants` (Chinese names), in the order of `list`.
    bool plantPhotosWithoutCopy(const QStringList& plants, QStringList* addresses, QString* error = nullptr);
    // Notes that `address` has its copy in `file`, a name in offlineFolder().
    bool recordCopy(const QString& address, const QString& file, qint64 bytes, QString* error = nullptr);
    // The folder the offline copies go in: `photos` beside the catalogue file.
    QString offlineFolder() const;

    bool status(PhotoStatus* status, QString* error = nullptr);

private:
    bool readPlants(QString* error);
    // Reads the plants again when another program changed the catalogue since.
    bool readPlantsIfChanged(QString* error);
    bool dataVersion(qint64* version, QString* error);
    void plan(Prepared* prepared) const;
    // The plants of the checklist that have a Latin name, in its order.
    bool forEachChecklistPlant(const std::function<void(const PlantRef&)>& take, QString* error);
    // Web photos of the rows `rows` (URL first, then the Chinese name) that `wanted`
    // takes, without a copy that is there.
    bool withoutCopy(const Statement& rows, const std::function<bool(const QString& name)>& wanted,
                     QStringList* addresses, QString* error);
    bool storeOne(const IncomingPhoto& photo, const PlantRef& plant, QSet<QString>* plantsGained,
                  QString* error);

    Database& m_db;
    // By Chinese name: the plant's first family in `list`.
    QHash<QString, PlantRef> m_byName;
    // By LatinName::matchForm and matchFormWithoutMarker.
    QHash<QString, PlantRef> m_byLatin;
    QHash<QString, PlantRef> m_byLatinWithoutMarker;
    QSet<QString> m_addresses;
    // The Chinese characters of the catalogue's names: a name given in other
    // characters is also tried in simplified ones, these left as they are.
    QSet<char32_t> m_nameCharacters;
    // Where each plant's 暂无照片 row is.
    ListRows m_listRows;
    // PRAGMA data_version when the above were read; -1: to be read again.
    qint64 m_dataVersion = -1;
    bool m_hasToolTables = false;
    std::function<void(qsizetype)> m_progress;
};
