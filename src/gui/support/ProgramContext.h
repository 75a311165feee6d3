// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "gui/browser/BrowserProfile.h"

#include <QString>

#include <utility>

class Database;
class OnlinePhotoSearch;
class PhotoPages;
class QWebEngineProfile;
class Settings;

// What the windows need of the running program, handed to each window that needs it
// instead of reached through globals: the per-user data folder, the settings, the
// open catalogue, the browser profile, the photo pages' online lookups and where the
// photo pages open. The application owns them all and they outlive every window.
class ProgramContext final
{
public:
    ProgramContext(QString dataDirectory, const Settings& settings, Database& catalogue,
                   BrowserProfile* browserProfile = nullptr, OnlinePhotoSearch* photoSearch = nullptr,
                   PhotoPages* photoPages = nullptr)
        : m_dataDirectory(std::move(dataDirectory)), m_settings(settings), m_catalogue(catalogue),
          m_browserProfile(browserProfile), m_photoSearch(photoSearch), m_photoPages(photoPages)
    {}

    // The per-user data folder, without a trailing separator: the live catalogue,
    // the sponsorship picture and the browser cache are in it.
    const QString& dataDirectory() const { return m_dataDirectory; }
    const Settings& settings() const { return m_settings; }
    Database& catalogue() const { return m_catalogue; }
    // The profile every web view of the program runs on, made at the first call;
    // nullptr in a program that opens no page.
    QWebEngineProfile* browserProfile() const
    {
        return m_browserProfile ? m_browserProfile->profile() : nullptr;
    }

    // Looks up more photos for a photo page, and keeps the user's answer on that;
    // nullptr in a program that offers none. Its photosAdded() tells the main window.
    OnlinePhotoSearch* photoSearch() const { return m_photoSearch; }

    // Opens the main window's photo pages (here or in a viewer process) and tells of
    // the photos their lookups add; nullptr in a program that opens none.
    PhotoPages* photoPages() const { return m_photoPages; }

private:
    const QString m_dataDirectory;
    const Settings& m_settings;
    Database& m_catalogue;
    BrowserProfile* const m_browserProfile;
    OnlinePhotoSearch* const m_photoSearch;
    PhotoPages* const m_photoPages;
};
