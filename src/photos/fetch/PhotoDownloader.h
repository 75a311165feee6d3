// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "photos/fetch/PoliteHttp.h"

#include <QString>
#include <QUrl>

#include <functional>

// How one photo download ended.
struct PhotoDownload
{
    enum class Outcome
    {
        Saved,
        NetworkFailed, // see `answer`: unreachable, timeout, an HTTP error…
        NotImage,      // the answer is not an image
        TooLarge,      // larger than the downloader's limit
        BadAddress,    // not an http or https address; nothing was asked
        BadPath,       // not a plain file path in an existing folder; nothing was asked
        WriteFailed,   // the file cannot be written
        DiskFull,      // the file cannot be written: no space left on its disk
    };

    Outcome outcome = Outcome::NetworkFailed;
    qint64 bytes = 0; // written, when Saved
    HttpAnswer answer;
    QString error; // for the user, Chinese; empty when Saved

    bool saved() const { return outcome == Outcome::Saved; }
    bool unreachable() const
    {
        return outcome == Outcome::NetworkFailed && answer.outcome == HttpAnswer::Outcome::Unreachable;
    }
};

// Keeps a copy of a photo: downloads one address to the file the caller names. The
// file appears whole or not at all (written under a temporary name beside it, then
// renamed); a failed download leaves what was there before. Asynchronous, over one
// PoliteHttp: downloads go one at a time, in the order asked.
class PhotoDownloader
{
public:
    using Done = std::function<void(const PhotoDownload&)>;

    explicit PhotoDownloader(const Requester& requester = Requester());
    PhotoDownloader(const PhotoDownloader&) = delete;
    PhotoDownloader& operator=(const PhotoDownloader&) = delete;

    // `filePath` is absolute and clean, in an existing folder, and not a folder or a
    // link itself; nothing of the server's answer goes into it. `done` hears how it
    // went, from the event loop, unless `context` is destroyed first.
    void download(const QUrl& address, const QString& filePath, QObject* context, Done done);
    // Drops the downloads not yet done; no callback of theirs is called.
    void cancelAll() { m_http.cancelAll(); }

    // Pacing (default one request per 200 ms), time limits and retries.
    PoliteHttp& http() { return m_http; }
    // The largest photo taken (default 20 MiB).
    void setSizeLimit(qint64 bytes) { m_http.setBodyLimit(bytes); }

    static bool isPlainFilePath(const QString& filePath);
    static QString notImageText(const QUrl& address);
    static QString badPathText(const QString& filePath);
    static QString writeFailedText(const QString& filePath, const QString& reason);
    static QString diskFullText(const QString& filePath);

private:
    PoliteHttp m_http;
};
