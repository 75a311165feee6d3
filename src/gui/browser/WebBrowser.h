// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The body of the page a browser shows: markup is added to it.
class WebBody final
{
public:
    // Adds `html` at `where` ("BeforeEnd", "AfterBegin", "BeforeBegin", "AfterEnd",
    // in any letter case), as the page's own insertAdjacentHTML does. The markup goes
    // to the page as a JSON string, never as script text. Does nothing once the view
    // is gone.
    void insertAdjacentHTML(const QString& where, const QString& html);

private:
    friend class WebDocument;
    explicit WebBody(QWebEngineView* view);
    const QPointer<QWebEngineView> m_view;
};

// The document a browser shows. Ask for it once the browser is complete (readyState 4).
class WebDocument final
{
public:
    // The page's title; a browser window of its own takes it as its caption at once.
    void setTitle(const QString& title);
    WebBody body() const;

private:
    friend class WebBrowser;
    explicit WebDocument(QWebEngineView* view);
    const QPointer<QWebEngineView> m_view;
};

// Our side of a web view: either a browser window of its own or a view placed in
// another window. The adapter is the view's child and goes with it, so keep it in a
// QPointer. Every view of the program runs on the one profile it is handed.
class WebBrowser final : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Uninitialized = 0,
        Loading = 1,
        Interactive = 3,
        Complete = 4
    };

    // A new browser window on `profile`, hidden until setVisible(true). It is deleted
    // when it is closed; closing the main window leaves it open. Esc closes it, unless
    // the page has something open over it to close first (a photo page's enlarged photo).
    static WebBrowser* create(QWebEngineProfile* profile);
    // Runs a view placed in another window (that window owns it). The view gets a
    // page on `profile`; call this before it loads anything.
    static WebBrowser* create(QWebEngineView* view, QWebEngineProfile* profile);
    // A new browser window of its own, placed at 20,50, 900 x 600 pixels frame
    // included (see setPlace), shown and loading `address`: where every link of the
    // program opens.
    static WebBrowser* openLinkWindow(QWebEngineProfile* profile, const QString& address);

    // For a new browser window of its own: its outer rectangle (frame included, in
    // screen pixels) is `place` when no other browser window is there, else the first
    // free step of a cascade down and right from it, 30 pixels a step. Always inside
    // the available area of the screen `place` is on, shrunk where that is smaller;
    // when the next step would leave that area, a new round begins at `place` moved
    // right one step per round (on `place` itself when no round has room). For a view
    // inside another window: its geometry there.
    void setPlace(const QRect& place);

    void setVisible(bool visible);

    // Loads `url` ("about:blank", http, https, file addresses).
    void navigate(const QString& url);
    // 0 before the first navigate, 1 loading, 3 partly there, 4 complete (also after
    // a failed load: the view then shows what it has).
    int readyState() const { return m_readyState; }
    WebDocument document() const;

    // Runs `then` once, when the page now loading has loaded (or failed to), or when
    // `limitMs` have passed, whichever comes first; never once `context` is gone.
    void whenLoaded(QObject* context, int limitMs, std::function<void()> then);

    QWebEngineView* view() const { return m_view; }
    // The window the view is in.
    QWidget* window() const;

    // Call before the application object exists: the web views need shared GL
    // contexts, Chromium's sandbox cannot run as root, the program has no use for
    // Chromium's own background requests, the pages draw without the graphics card in
    // one renderer process, and the scheme of photos on this computer is registered.
    static void prepareApplication();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WebBrowser(QWebEngineView* view);
    void setReadyState(int state);
    void setOuter(const QRect& outer);
    void applyOuter();

    QWebEngineView* const m_view;
    int m_readyState = Uninitialized;
    // The window's outer rectangle as set, and the frame it was last fitted to.
    QRect m_outer;
    bool m_outerSet = false;
    QMargins m_fittedFrame;
    bool m_framed = false;
};
