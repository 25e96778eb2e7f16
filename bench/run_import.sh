#!/usr/bin/env bash
# Converts and imports one and ten years of generated half-hour data through the real ODBC driver
# and compares the import with the sqlite3 shell's .import of the same rows (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_import -j"$(nproc)" >/dev/null
build/bin/bench_import "$@"
