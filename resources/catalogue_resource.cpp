// SPDX-FileCopyrightText: 2026 The Verdalis developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include <QResource>

// The bytes of the catalogue's resource file, placed by catalogue_resource.S.
extern "C" const unsigned char verdalis_catalogue_resource[];

namespace {

// Registered before main() runs, as rcc's own generated sources do.
const bool registered = QResource::registerResource(verdalis_catalogue_resource);

} // namespace
