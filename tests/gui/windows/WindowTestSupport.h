// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// What the window tests share: the program's settings file, and looks into pages and
// browser windows; an Xvfb of their own for the web views comes from XvfbTest.

#include "gui/browser/WebBrowser.h"
#include "support/Files.h"
#include "support/SettingsFile.h"
#include "support/XvfbTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace WindowTest {

using XvfbTest::evaluate;
using XvfbTest::runUnderXvfb;

inline void setSetting(const QString& key, const QString& value)
{
    SettingsFile::setValue(key, value);
}

// Whether `label` shows its text as it is, markup and all: the literal text then
// needs its full width.
inline bool showsPlainText(const QLabel* label)
{
    return label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(label->text());
}

inline QColor textColour(const QWidget* label)
{
    return label->palette().color(QPalette::WindowText);
}

// The browser windows of their own now open.
// A dark colour scheme for as long as it lives; the palette before it comes back after.
class DarkScheme final
{
public:
    // The scheme's text colour: light on dark.
    static QColor text() { return QColor(230, 230, 220); }

    DarkScheme() : m_original(QApplication::palette())
    {
        QPalette dark(QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, text());
        QApplication::setPalette(dark);
    }
    ~DarkScheme() { QApplication::setPalette(m_original); }
    DarkScheme(const DarkScheme&) = delete;
    DarkScheme& operator=(const DarkScheme&) = delete;

private:
    QPalette m_original;
};

inline QList<QWebEngineView*> browserWindows()
{
    QList<QWebEngineView*> windows;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* window : all) {
        if (window->property("verdalisBrowserWindow").toBool() && window->isVisible()) {
            if (auto* view = qobject_cast<QWebEngineView*>(window))
                windows.append(view);
        }
    }
    return windows;
}

inline void closeBrowserWindows()
{
    for (QWebEngineView* view : browserWindows())
        view->close();
    QTest::qWait(0);
}

// A point of `window` on no control at all.
inline QPoint barePoint(QWidget* window)
{
    for (int y = 2; y < window->height() - 2; ++y) {
        for (int x = 2; x < window->width() - 2; ++x) {
            if (!window->childAt(x, y))
                return {x, y};
        }
    }
    return {-1, -1};
}

// The middle of `control`, in its window's coordinates.
inline QPoint centreOf(const QWidget* control)
{
    return control->mapTo(control->window(), control->rect().center());
}

} // namespace WindowTest
