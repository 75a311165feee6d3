// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/PoliteHttp.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class PhotoDownloader;
struct PhotoDownload;
class PhotoStore;

// What a download run keeps copies of.
struct DownloadOptions
{
    // Who asks, for the User-Agent.
    Requester requester;
    // The photos of these plants (Chinese names); empty: of every plant.
    QStringList plants;
    // Only this family's photos; empty: any family's.
    QString family;
    // What the catalogue's relative photo paths are read against.
    QString photoBase;
    // At most this many bytes this run; negative: no limit.
    qint64 byteLimit = -1;
};

// What a run would download, before it starts.
struct DownloadPlan
{
    qsizetype photos = 0;
    // Their size guessed from the copies kept so far (or a typical photo's, before the
    // first): a photo's size is known only once it is downloaded.
    qint64 estimatedBytes = 0;
};

// How a download run went, at its end.
struct DownloadSummary
{
    // Photos without a copy when the run started.
    qsizetype photos = 0;
    int saved = 0;
    qint64 bytes = 0;
    int failed = 0;
    // Passed over: on a server that could not be reached, or beyond the byte limit or a
    // full disk.
    int skipped = 0;
    // Failures because a server could not be reached.
    int unreachable = 0;
    // The first few failures' reasons, for the user.
    QStringList failures;
    bool limitReached = false;
    // The disk filled up: the run stopped there, with this reason.
    bool diskFull = false;
    QString diskFullError;
    bool cancelled = false;

    // The photos the run did not come to (cancelled): the next run takes them.
    qsizetype left() const { return photos - saved - failed - skipped; }
};

// Keeps copies of the catalogue's web photos beside it, for use offline, a photo at a
// time: the version the photo page shows (PhotoVersions), or the original where the
// server refuses that version. A photo that fails is passed over; a server that cannot
// be reached is asked once, its other photos passed over too. Each copy is noted in the
// catalogue as it is made, so a run that stops leaves the next one to go on from there.
// Reports by signals, for the command line and the windows alike.
class PhotoDownloadRun final : public QObject
{
    Q_OBJECT

public:
    // `db`: an open catalogue, kept open for as long as the run lasts.
    PhotoDownloadRun(Database& db, DownloadOptions options, QObject* parent = nullptr);
    ~PhotoDownloadRun() override;

    // Begins the run and returns: started, progress for each photo, then finished or
    // failed, from this object's thread's event loop.
    void start();
    // Stops now, dropping the photo under way; what was saved stays. finished() follows.
    // May be called from any thread.
    void cancel();
    bool isRunning() const { return m_running; }

    // What a run of `options` would download.
    static bool plan(Database& db, const DownloadOptions& options, DownloadPlan* plan,
                     QString* error = nullptr);

    // The summary in sentences, for the user; the first says what was saved.
    static QStringList summaryLines(const DownloadSummary& summary);
    static QString megabytes(qint64 bytes);
    // A typical offline copy's size, for plans before any copy was kept.
    static constexpr qint64 typicalPhotoBytes = 150 * 1024;

Q_SIGNALS:
    void started(qsizetype photos);
    // `done` of `total` photos gone through; `bytes` saved so far.
    void progress(qsizetype done, qsizetype total, qint64 bytes);
    void finished(const DownloadSummary& summary);
    // The catalogue could not be read or written: a sentence for the user.
    void failed(const QString& reason);

private:
    void step();
    // Downloads `address` as the copy of `stored`, on `server`; `fallback` (unless
    // empty) when the server refuses it.
    void download(const QString& stored, const QString& server, const QString& address,
                  const QString& fallback);
    void answered(const QString& stored, const QString& server, const QString& file,
                  const PhotoDownload& download);
    void finish();
    void failWith(const QString& reason);

    Database& m_db;
    DownloadOptions m_options;
    std::unique_ptr<PhotoStore> m_store;
    std::unique_ptr<PhotoDownloader> m_downloader;
    QString m_folder;
    QStringList m_addresses;
    qsizetype m_next = 0;
    DownloadSummary m_summary;
    // Servers that could not be reached (host:port).
    QSet<QString> m_unreachableHosts;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_downloading = false;
};
