// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "app/Application.h"

#include <QString>
#include <QStringList>

// What the program is asked for on its command line. Read before any window or
// display is needed: --help and --version work where no display can be reached, and
// a command line that cannot be understood is refused before anything starts.
//
// Qt's own options (-platform, -display, -style, -reverse…) are let through for the
// QApplication that takes them from argv later.
class CommandLine final
{
public:
    // Reads `arguments` (argv as QCoreApplication gives it: the program first).
    // Fails, saying why in one Chinese line, for an unknown option, an option without
    // its value or an argument the program takes none of.
    bool parse(const QStringList& arguments, QString* error);

    bool helpRequested() const { return m_help; }
    bool versionRequested() const { return m_version; }
    // The options' summary, as --help prints it: Qt's texts in the installed
    // translation, ours in Chinese.
    QString helpText() const { return m_helpText; }
    // "Verdalis 1.0.0", as --version prints it.
    static QString versionText();
    // What the start is to do: the catalogue to use (an absolute path; empty for the
    // one in the data folder) and how to check it.
    const StartOptions& startOptions() const { return m_options; }

private:
    bool m_help = false;
    bool m_version = false;
    QString m_helpText;
    StartOptions m_options;
};
