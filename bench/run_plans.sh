#!/usr/bin/env bash
# Times the plan comparison: one year of a meter's half-hours read from the database once through
# the real ODBC driver and priced under 100 generated plans (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_plans -j"$(nproc)" >/dev/null
build/bin/bench_plans "$@"
