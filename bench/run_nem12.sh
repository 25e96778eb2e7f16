#!/usr/bin/env bash
# Builds the NEM12 benchmark (release), generates the ten-year 5-minute NEM12 file once and
# converts it, printing MB/s and peak memory. BUILD_DIR chooses the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target nem12_generate bench_nem12_convert
data="$build/bench-data"
mkdir -p "$data/out"
input="$data/nem12_10y_5min.csv"
[ -s "$input" ] || "$build/bin/nem12_generate" "$input" 10 5
"$build/bin/bench_nem12_convert" "$input" "$data/out" 3
