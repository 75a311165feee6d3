// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "InProcessPhotoPages.h"

#include "core/catalogue/Database.h"
#include "core/catalogue/ResultSet.h"
#include "core/photopage/PhotoPage.h"
#include "core/settings/Settings.h"
#include "core/support/Logging.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/support/OnlinePhotoSearch.h"
#include "gui/windows/PhotoWindow.h"

InProcessPhotoPages::InProcessPhotoPages(Database& catalogue, const Settings& settings,
                                         BrowserProfile* profile, OnlinePhotoSearch* search, QObject* parent)
    : PhotoPages(parent), m_catalogue(catalogue), m_settings(settings), m_profile(profile), m_search(search)
{
    if (search)
        connect(search, &OnlinePhotoSearch::photosAdded, this, &PhotoPages::photosAdded);
}

void InProcessPhotoPages::open(const QString& plant)
{
    openWindow(plant);
}

PhotoWindow* InProcessPhotoPages::openWindow(const QString& plant)
{
    // Every row now, so the page is this plant's whatever happens before it is filled.
    std::unique_ptr<ResultSet> plantRows;
    QList<PhotoPage::Row> rows;
    QString error;
    // A read failure is only logged: the window still opens, with whatever rows were read,
    // possibly none.
    if (!PhotoPage::readRows(m_catalogue, plant, &plantRows, &rows, &error))
        qCWarning(lcPhotos).noquote() << "the plant's photos cannot be read:" << error;
    // The result set goes now, before pageText queries the same catalogue again, instead of living
    // until the function returns.
    plantRows.reset();
    QString text;
    if (!PhotoPage::pageText(m_catalogue, rows, m_settings.photoBase(), &text, &error))
        qCWarning(lcPhotos).noquote() << "a photo's credit cannot be read:" << error;
    // The lookup carries the search, the plant and its photo count, so the window can offer and
    // run lookups for this plant itself.
    const PhotoWindow::Lookup lookup{m_search, plant, PhotoPage::photoCount(rows)};
    // The lookup block is added only when a search exists and the plant has rows; a plant with no
    // rows gets a page without it.
    if (lookup.search && !rows.isEmpty())
        text += PhotoPage::lookupBlock(lookup.photos, lookup.search->consent(), true);
    // Without a BrowserProfile the window gets a null profile.
    return PhotoWindow::open(m_profile ? m_profile->profile() : nullptr, PhotoPage::windowTitle(plant, rows),
                             text, lookup);
}
