// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QObject>

class QWebEngineProfile;
class WebBrowser;

// A plant's photo page: a browser window of its own, one more for every page, at the
// photo pages' place or the next step of their cascade. It shows at once; its title
// and text go into its blank page as soon as that has loaded, then the gallery
// (resources/photopage/gallery.js): a strip of thumbnails and an enlarged view with its
// keys. A photo that cannot be loaded shows PhotoPage::photoUnavailableText() in its
// place; a link of the page opens in a link window. This object is the window's and
// goes with it.
class PhotoWindow final : public QObject
{
    Q_OBJECT

public:
    // Opens the window on `profile`; `pageText` is the body's markup.
    static PhotoWindow* open(QWebEngineProfile* profile, const QString& title, const QString& pageText);

    // Whether the title and text are in the page.
    bool isFilled() const { return m_filled; }

Q_SIGNALS:
    void filled();

private:
    explicit PhotoWindow(WebBrowser* browser);
    void fill(const QString& title, const QString& pageText);

    // Its sibling under the view: both go with it.
    WebBrowser* m_browser;
    bool m_filled = false;
};
