// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QPointer>
#include <QWidget>

class QSize;

// A window beside the main window. It is prepared at its first show, placing itself
// by where the main window is then, and goes when it is closed: the next show makes a
// new one. hide() keeps it, and where it is.
class CompanionWindow : public QWidget
{
    Q_OBJECT

public:
    void setVisible(bool visible) override;
    // Closed: it goes at the next turn of the event loop and never shows again.
    bool isClosing() const { return m_closing; }

protected:
    // `mainWindow` is the main window; `clientTwips` the fixed size inside the frame.
    CompanionWindow(QWidget* mainWindow, QWidget* parent, Qt::WindowFlags type, const QString& caption,
                    const QSize& clientTwips);

    // Runs once, just before the window first shows.
    virtual void prepare() = 0;
    // Runs when the window is closed: its close button, or the main window closing.
    virtual void onClosed() {}
    void closeEvent(QCloseEvent* event) override;

    // The main window's outer left and top edge and outer width, in twips (15 a
    // pixel); zeros once it is gone.
    struct TwipsFrame
    {
        int left = 0;
        int top = 0;
        int width = 0;
    };
    TwipsFrame mainWindowFrame() const;
    // Puts this window's outer top left corner at (left, top) twips.
    void moveToTwips(int left, int top);

private:
    QPointer<QWidget> m_mainWindow;
    bool m_prepared = false;
    bool m_closing = false;
};
