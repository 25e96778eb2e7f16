#!/usr/bin/env bash
# Builds the weather import's mutation fuzz (release) and runs it on COUNT mutated weather files
# (default 4000) from SEED (default 20261213), each read and imported into a real database through
# the ODBC driver, printing how many were imported and checked against their own content, how many
# refused and why, the faults found, the time taken and the slowest file. BUILD_DIR chooses the
# build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_import_weather_fuzz
OHMIX_FUZZ_COUNT="${COUNT:-4000}" OHMIX_FUZZ_SEED="${SEED:-20261213}" LANG=en_AU.UTF-8 QT_QPA_PLATFORM=offscreen \
    "$build/bin/test_import_weather_fuzz" --gtest_brief=1
