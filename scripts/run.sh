#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds Verdalis, then starts it on its bundled catalogue.
set -euo pipefail

cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/src/verdalis "$@"
