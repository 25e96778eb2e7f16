#!/usr/bin/env bash
# Fails when a C++ file of the project differs from .clang-format; lists the files that do.
# `bash scripts/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (Debian package clang-format)." >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format run for all files; each difference is reported as "FILE:LINE:COL: error: ...".
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  printf 'Not formatted as .clang-format says (run bash scripts/check-format.sh --fix):\n' >&2
  printf '%s\n' "$report" | grep -oE '^[^: ]+\.(cpp|h):' | sort -u | sed 's/:$//; s/^/  /' >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format says."
