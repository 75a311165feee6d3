#pragma once

#include <QString>

// The program's start-up module and the state its windows share.
namespace ModResFiles {

// Opens the catalogue and shows the main window; returns the process exit code.
// On failure shows the error (window and one line on stderr) and returns 1.
int Main();

// The per-user data directory the live catalogue and the sponsorship picture are
// in, set by Form1::Load and again by the About window as it loads.
QString& strSysDir();
// Whether the sponsorship window is shown.
bool& blnFreeShown();

} // namespace ModResFiles
