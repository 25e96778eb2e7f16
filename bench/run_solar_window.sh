#!/usr/bin/env bash
# Times opening the solar exposure window's month grid of a year of day readings, offscreen
# (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_solar_window -j"$(nproc)" >/dev/null
build/bin/bench_solar_window "$@"
