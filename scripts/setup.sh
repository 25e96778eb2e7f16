#!/usr/bin/env bash
# Installs what Ohmix needs on Debian 12 (only the packages that are missing), registers the
# SQLite ODBC driver under the name "SQLite3 ODBC Driver" when it is not registered yet, and
# builds the program into ./build. Running it twice changes nothing the second time. Its arguments
# go to the CMake configure step (e.g. -DOHMIX_WARNINGS_AS_ERRORS=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-mdbtools sqlite3
  libgtest-dev libgmock-dev
  xvfb xauth
  poppler-utils
)
# The test command also checks the formatting of the code (scripts/test.sh sets this).
if [ "${OHMIX_SETUP_TEST_TOOLS:-0}" = 1 ]; then
  packages+=(clang-format)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The program connects through the driver name "SQLite3 ODBC Driver"; Debian registers the same
# library as "SQLite3", so add the name the program uses when it is absent.
if ! odbcinst -q -d 2>/dev/null | grep -Fxq '[SQLite3 ODBC Driver]'; then
  driver=""
  for candidate in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so; do
    if [ -f "$candidate" ]; then driver=$candidate; break; fi
  done
  if [ -z "$driver" ]; then
    echo "The SQLite ODBC driver library (libsqlite3odbc.so) was not found." >&2
    exit 1
  fi
  template=$(mktemp)
  printf '[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\nUsageCount=1\n' \
    "$driver" "$driver" > "$template"
  as_root odbcinst -i -d -f "$template" >/dev/null
  rm -f "$template"
  echo "Registered the ODBC driver \"SQLite3 ODBC Driver\" ($driver)."
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j"$(nproc)"
