#!/usr/bin/env bash
# Sets up and builds Verdalis, then starts it on its bundled catalogue.
set -euo pipefail

cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/src/verdalis "$@"
