#!/usr/bin/env bash
# Sets up and builds Ohmix when needed, then starts it (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
# A warning must not keep anyone from running the program.
bash scripts/setup.sh -DOHMIX_WARNINGS_AS_ERRORS=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Ohmix on a virtual display (Xvfb)."
  exec xvfb-run -a build/bin/ohmix "$@"
fi
exec build/bin/ohmix "$@"
