#!/usr/bin/env bash
# Times "Get Record" in the bill analysis window, offscreen, for a 92-day read cycle through the
# real ODBC driver (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_bill_window -j"$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen build/bin/bench_bill_window "$@"
