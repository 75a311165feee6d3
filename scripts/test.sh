#!/usr/bin/env bash
# Sets up and builds Verdalis, then runs every test. The tests need no display of
# their own: widget tests use the offscreen platform, the others start their own Xvfb.
set -euo pipefail

cd "$(dirname "$0")/.."
./scripts/setup.sh
ctest --test-dir build --output-on-failure --timeout 900
