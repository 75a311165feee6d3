// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// How a walk over a result set ended.
enum class WalkStatus
{
    Done,       // walked to the end
    Superseded, // a newer lookup began during the walk: change nothing more
    Failed,     // the statement could not be run (see the error text)
};
