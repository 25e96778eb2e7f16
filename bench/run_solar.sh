#!/usr/bin/env bash
# Times reading a stored bureau page of a full year, the inverter import of a year of 5-minute
# readings through the real ODBC driver, and opening the month grid of a year of day readings
# (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_solar -j"$(nproc)" >/dev/null
build/bin/bench_solar "$@"
