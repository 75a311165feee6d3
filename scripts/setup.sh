#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages Verdalis needs (only those missing) and builds it
# into build/. Used by run.sh and test.sh; safe to run again at any time. Arguments go
# to CMake's set-up (test.sh: -DVERDALIS_WERROR=ON).
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
    # Qt's own texts (buttons of standard windows, context menus) in Chinese
    qt6-translations-l10n
    libsqlite3-dev libicu-dev libopencc-dev libopencc-data
    # GBIF downloads are zip files (verdalis-photos import --dwca)
    libzip-dev
    fonts-noto-cjk fonts-arphic-uming
    xvfb xauth x11-utils xdotool openbox
    # the AT-SPI test (tests/gui/atspi): a session bus, the accessibility bus, Python's client
    dbus-daemon at-spi2-core python3-pyatspi
    # the install checks and the Debian package (tests/install)
    desktop-file-utils appstream groff-base mandoc dpkg-dev file
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j "$(nproc)"
