#pragma once

#include <QString>

// The program's start-up module and the state its windows share.
namespace ModResFiles {

// Opens the catalogue and shows the main window; returns the process exit code.
// On failure shows the error (window and one line on stderr) and returns 1.
int Main();

// The per-user data directory the live catalogue is in, set by Form1::Load.
QString& strSysDir();
// Whether the sponsorship window is shown.
bool& blnFreeShown();

} // namespace ModResFiles
