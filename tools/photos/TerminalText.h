// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// Text as a terminal shows it: Chinese characters take two columns, combining marks
// none; characters that would move the cursor or start a new line are written out.
namespace TerminalText {

// The columns `text` takes on a terminal.
int columns(const QString& text);

// `text` followed by blanks up to `width` columns (as it is, when it is wider).
QString padded(const QString& text, int width);

// `text` on one line, its control, format and line-separating characters written as
// escapes (\n, \t, \x1b, \u2028…) and a backslash as two, so that each character shows
// and the text can be read back unchanged.
QString escapedControls(const QString& text);

} // namespace TerminalText
