// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class OnlinePhotoSearch;
class QWebEngineProfile;
class WebBrowser;

// A plant's photo page: a browser window of its own, one more for every page, at the
// photo pages' place or the next step of their cascade. It shows at once; its title
// and text go into its blank page as soon as that has loaded, then the gallery
// (resources/photopage/gallery.js): a strip of thumbnails and an enlarged view with its
// keys. A photo that cannot be loaded shows PhotoPage::photoUnavailableText() in its
// place; a link of the page opens in a link window. This object is the window's and
// goes with it.
//
// A page with the lookup block (PhotoPage::lookupBlock) offers to look more photos up
// online: its button goes to PhotoPage::findPhotosAddress(), which the window takes
// for the request instead of going there. The first time, the user is asked
// (OnlineLookupConsent); then the block says the lookup is under way, and its outcome,
// and a lookup that found photos shows the page again with them.
class PhotoWindow final : public QObject
{
    Q_OBJECT

public:
    // What the page's button needs: the lookups, the plant the page shows, and its
    // number of photos. Without `search` the button does nothing.
    struct Lookup
    {
        OnlinePhotoSearch* search = nullptr;
        QString plant;
        int photos = 0;
    };

    // Opens the window on `profile`; `pageText` is the body's markup.
    static PhotoWindow* open(QWebEngineProfile* profile, const QString& title, const QString& pageText,
                             const Lookup& lookup);
    static PhotoWindow* open(QWebEngineProfile* profile, const QString& title, const QString& pageText);

    // Whether the title and text are in the page.
    bool isFilled() const { return m_filled; }
    // Whether a lookup of this page's plant is under way.
    bool isSearching() const { return m_searching; }

Q_SIGNALS:
    void filled();
    // The page's block now says `note` (empty: the block went).
    void lookupNoted(const QString& note);

private:
    PhotoWindow(WebBrowser* browser, Lookup lookup);
    void fill(const QString& title, const QString& pageText);
    void onFindPhotos();
    void startLookup();
    void onSearched(const QString& plant, int added, const QString& failure);
    // Puts PhotoPage::lookupBlock(…, offer, note) in the place of the page's block.
    void showBlock(bool offer, const QString& note);

    // Its sibling under the view: both go with it.
    WebBrowser* m_browser;
    // The lookups may end before a window does, as the program does.
    QPointer<OnlinePhotoSearch> m_search;
    QString m_plant;
    int m_photos = 0;
    bool m_filled = false;
    bool m_asking = false;
    bool m_searching = false;
};
