#!/usr/bin/env bash
# Times the charts window (opening a 92-day cycle, loading a day) and the year heat map of ten
# years of half hours through the real ODBC driver, offscreen (release build). Pass --shots DIR to
# also save pictures of every chart and of the heat map.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake --build build --target bench_charts -j"$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen build/bin/bench_charts "$@"
