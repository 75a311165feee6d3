// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QPointer>

// The one window of its kind: shown again while it is open, made anew once it was
// closed. The owner (the main window) keeps one of these for each such window.
template <typename Window>
class SingleWindow final
{
public:
    // The open window; nullptr when there is none or it is closing.
    Window* loaded() const { return m_window && !m_window->isClosing() ? m_window.data() : nullptr; }

    // The open window, or a new one from `make()` when there is none.
    template <typename Make>
    Window* obtain(Make make)
    {
        if (!loaded())
            m_window = make();
        return m_window.data();
    }

private:
    QPointer<Window> m_window;
};
