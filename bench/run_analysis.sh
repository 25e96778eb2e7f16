#!/usr/bin/env bash
# Times the analysis and verification of a 92-day and a one-year read cycle and the loading of
# every day's intervals of a 92-day cycle, through the real ODBC driver (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_analysis -j"$(nproc)" >/dev/null
build/bin/bench_analysis "$@"
