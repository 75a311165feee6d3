// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

class QString;

// For what the user must be told where the program was started, beside or instead
// of a window (a start that fails, a file the program cannot write): "verdalis: "
// and `message` as one line on the standard error stream, at once. Developer
// diagnostics go to the logging categories instead.
void printErrorLine(const QString& message);
