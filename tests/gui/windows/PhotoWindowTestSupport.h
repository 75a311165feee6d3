// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// The browser windows a test opened, their views, waiting for a photo page's text,
// and a click on an element of a page as the mouse gives it.

#include "gui/browser/WebBrowser.h"
#include "gui/windows/PhotoWindow.h"
#include "support/XvfbTest.h"

#include <QApplication>
#include <QList>
#include <QPoint>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>
#include <QWidget>

// How long a page may take to load or answer.
constexpr int pageWait = 30000;

// Whether the photo page in `window` has its title and text, once its blank page
// has loaded. An event loop of its own for the wait: the web engine's steps each pass
// through this thread's events, and polling would hold every one of them up.
inline bool waitUntilFilled(QWidget* window)
{
    PhotoWindow* photos = window->findChild<PhotoWindow*>();
    if (!photos)
        return false;
    QSignalSpy filled(photos, &PhotoWindow::filled);
    return photos->isFilled() || filled.wait(pageWait);
}

// The browser windows shown now.
inline QList<QWidget*> browserWindows()
{
    QList<QWidget*> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all) {
        if (window->property("verdalisBrowserWindow").toBool() && window->isVisible())
            windows.append(window);
    }
    return windows;
}

inline QWebEngineView* viewOf(QWidget* window)
{
    auto* browser = window->findChild<WebBrowser*>();
    return browser ? browser->view() : nullptr;
}

// A real click of the mouse on the middle of the element `selector` of the page in
// `window`.
inline void clickOn(QWidget* window, const QString& selector)
{
    QWebEngineView* view = viewOf(window);
    QVERIFY(view);
    const QVariantList box =
        XvfbTest::evaluate(view, QStringLiteral("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                                                "(document.querySelector('%1').getBoundingClientRect())")
                                     .arg(selector))
            .toList();
    QCOMPARE(box.size(), 2);
    QWidget* surface = view->focusProxy();
    QVERIFY(surface);
    const QPoint centre(box[0].toInt(), box[1].toInt());
    QTest::mouseMove(surface, centre);
    QTest::mouseClick(surface, Qt::LeftButton, {}, centre);
}
