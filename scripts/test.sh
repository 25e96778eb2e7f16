#!/usr/bin/env bash
# Sets up and builds Ohmix when needed, with compiler warnings as errors, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
OHMIX_SETUP_TEST_TOOLS=1 bash scripts/setup.sh -DOHMIX_WARNINGS_AS_ERRORS=ON
cd build
ctest --output-on-failure -j"$(nproc)"
