// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QPointer>
#include <QString>

#include <utility>

class Database;
class LocalPhotoScheme;
class QWebEngineProfile;

// The profile every web view of the program runs on, its cache and storage in one
// folder, and the scheme that serves photos on this computer. It is made when the first
// view needs it: making it starts the web engine, which a start that shows no page need
// not wait for. It goes with this object, after the pages on it.
class BrowserProfile final
{
public:
    explicit BrowserProfile(QString directory) : m_directory(std::move(directory)) {}
    // Closes the browser windows still open on the profile, then deletes it: no page may
    // outlive its profile. Other windows with a page on it must have gone before.
    ~BrowserProfile();
    BrowserProfile(const BrowserProfile&) = delete;
    BrowserProfile& operator=(const BrowserProfile&) = delete;

    // Made at the first call: a disk cache and storage in the directory, so that a photo
    // seen once shows again fast and offline, and the scheme of photos on this computer.
    QWebEngineProfile* profile();

    // The catalogue whose photos on this computer the pages show (its own photos' folders
    // and its offline copies) and the program's data folder; nullptr shows none. Until
    // this is called pages show no photo of this computer. Call again with nullptr
    // before the catalogue goes.
    void servePhotos(Database* catalogue, const QString& dataFolder);

private:
    void giveAccess();

    const QString m_directory;
    QWebEngineProfile* m_profile = nullptr;
    QPointer<LocalPhotoScheme> m_photoScheme;
    Database* m_catalogue = nullptr;
    QString m_dataFolder;
};
