// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <QString>

// The photos of the catalogue the program carries, by their address as the catalogue
// stores it. They came with the program, not from the user: `remove` leaves them in
// unless asked to take them out too. The list is read from the bundled catalogue when
// the tool is built (bundled/main.cpp).
class BundledPhotos final
{
public:
    static bool contains(const QString& address);

private:
    // The addresses, one a line.
    static const char* const addressList;
};
