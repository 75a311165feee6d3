#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds Verdalis, then runs every test. The tests need no display of
# their own: widget tests use the offscreen platform, the others start their own Xvfb.
# The core tests then run once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/. Both builds take a compiler warning
# for an error.
set -euo pipefail

cd "$(dirname "$0")/.."
./scripts/setup.sh -DVERDALIS_WERROR=ON
ctest --test-dir build --output-on-failure --timeout 900

cmake -S . -B build-sanitize -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DVERDALIS_SANITIZE=ON \
    -DVERDALIS_WERROR=ON
cmake --build build-sanitize -j "$(nproc)" --target verdalis_core_tests
ctest --test-dir build-sanitize --label-regex '^core$' --output-on-failure --timeout 900
