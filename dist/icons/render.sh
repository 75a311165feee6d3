#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the hicolor PNGs from the scalable icon. The PNGs are committed, so only run
# this after changing the SVG (needs rsvg-convert, Debian package librsvg2-bin).
set -euo pipefail

cd "$(dirname "$0")/hicolor"
svg=scalable/apps/org.verdalis.Verdalis.svg
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" "$svg" --output "${size}x${size}/apps/org.verdalis.Verdalis.png"
done
