#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds Verdalis, then runs the benchmark under its own Xvfb and prints
# its table: each figure's median, its floor in the same run, and their ratio.
set -euo pipefail

cd "$(dirname "$0")/.."
./scripts/setup.sh
exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/verdalis-bench "$@"
