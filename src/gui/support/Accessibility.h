// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

// What screen readers and the keyboard get beyond what Qt gives plain widgets.
namespace Accessibility {

// Names `control` for screen readers: `name` says what it is, `description` (may be
// empty) what it does when the name is not enough.
void describe(QWidget* control, const QString& name, const QString& description = {});

// An editable box whose text is what the user types: its accessible name stays `name`
// whatever it holds, and the text is its value. Qt on Linux names such a box by its
// text, which leaves it nameless once it is emptied.
void nameBox(QComboBox* box, const QString& name, const QString& description);

// A window of the program's own: a frame (a dialog when it is one) to screen readers,
// named by its title. Qt shows a plain widget window as a mere filler.
void markWindow(QWidget* window);

// A label that works as a link: Tab reaches it, and Return, Enter or Space (or a
// screen reader's press) emit its linkActivated() with its text, which the owner
// takes as a click. Its mouse behaviour stays the owner's. While the keyboard has put
// the focus on it, a focus frame shows around it.
void makeLink(QLabel* label, const QString& name, const QString& description);

} // namespace Accessibility
