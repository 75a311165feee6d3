// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "gui/support/PhotoPages.h"

#include <QPointer>

class BrowserProfile;
class Database;
class OnlinePhotoSearch;
class PhotoWindow;
class Settings;

// Photo pages as windows of this process: the page read from `catalogue`, shown on
// `profile`'s web engine (started at the first page), with `search`'s online lookups
// (nullptr: the page offers none). All of them outlive this object's pages being opened.
class InProcessPhotoPages final : public PhotoPages
{
    Q_OBJECT

public:
    InProcessPhotoPages(Database& catalogue, const Settings& settings, BrowserProfile* profile,
                        OnlinePhotoSearch* search, QObject* parent = nullptr);

    void open(const QString& plant) override;
    // The same, and the window it opened (it goes with its window).
    PhotoWindow* openWindow(const QString& plant);

private:
    Database& m_catalogue;
    const Settings& m_settings;
    BrowserProfile* const m_profile;
    QPointer<OnlinePhotoSearch> m_search;
};
