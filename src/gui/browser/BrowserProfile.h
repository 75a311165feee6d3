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
// folder. It is made when the first view needs it: making it starts the web engine,
// which a start that shows no page need not wait for.
class BrowserProfile final
{
public:
    explicit BrowserProfile(QString directory) : m_directory(std::move(directory)) {}
    // Serves no photo from then on: the catalogue may go before the profile does.
    ~BrowserProfile() { servePhotos(nullptr, QString()); }
    BrowserProfile(const BrowserProfile&) = delete;
    BrowserProfile& operator=(const BrowserProfile&) = delete;

    // Made at the first call (see WebBrowser::createProfile); it lives until the
    // process ends, this object's end notwithstanding.
    QWebEngineProfile* profile();

    // The catalogue whose photos on this computer the pages show (its own photos' folders
    // and its offline copies) and the program's data folder; nullptr shows none. Until
    // this is called pages show no photo of this computer. Call again with nullptr
    // before the catalogue goes.
    void servePhotos(Database* catalogue, const QString& dataFolder);

private:
    void giveAccess();

    QString m_directory;
    QWebEngineProfile* m_profile = nullptr;
    QPointer<LocalPhotoScheme> m_photoScheme;
    Database* m_catalogue = nullptr;
    QString m_dataFolder;
};
