#!/usr/bin/env bash
# Makes resources/schema/MeterReading.sample.data.sql, the rows of the sample database, the way a
# user would fill a database: the distributor's NEM12 file of each bill is converted with the
# tariff times and the bill's dates and imported with ohmix-cli, the weather bureau's monthly files
# are imported, and then the bill details and the meter's settings are entered.
#
#   make_sample.sh [OUTPUT]       OUTPUT defaults to resources/schema/MeterReading.sample.data.sql
#
# OHMIX_CLI=path   use this ohmix-cli instead of building one in OHMIX_BUILD_DIR (default: build-sample)
# PYTHON=path      the Python 3 to run sample_household.py with (default: python3)
# KEEP_WORK=1      keep the working folder (inputs, import files, database) and say where it is
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
output=${1:-$repo/resources/schema/MeterReading.sample.data.sql}
python=${PYTHON:-python3}
household=("$python" "$here/sample_household.py")

if [[ -z "${OHMIX_CLI:-}" ]]; then
    build=${OHMIX_BUILD_DIR:-$repo/build-sample}
    log=$(mktemp)
    if { [[ -f "$build/CMakeCache.txt" ]] || cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release; } >"$log" 2>&1 &&
       cmake --build "$build" --target ohmix-cli -j2 >>"$log" 2>&1; then
        rm -f "$log"
    else
        cat "$log" >&2
        rm -f "$log"
        echo "make_sample.sh: ohmix-cli could not be built in $build" >&2
        exit 1
    fi
    OHMIX_CLI=$build/bin/ohmix-cli
fi
[[ -x "$OHMIX_CLI" ]] || { echo "make_sample.sh: no ohmix-cli at $OHMIX_CLI" >&2; exit 1; }

driver=""
for candidate in /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so /usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so \
                 /usr/lib/odbc/libsqlite3odbc.so /usr/lib64/libsqlite3odbc.so /usr/lib/libsqlite3odbc.so; do
    if [[ -f "$candidate" ]]; then driver=$candidate; break; fi
done
[[ -n "$driver" ]] || { echo "make_sample.sh: the SQLite ODBC driver (libsqlite3odbc.so) is not installed" >&2; exit 1; }

# Everything happens in a private folder: the user's settings, data sources and databases are
# never read or touched.
work=$(mktemp -d "${TMPDIR:-/tmp}/ohmix-sample-XXXXXX")
if [[ -n "${KEEP_WORK:-}" ]]; then
    echo "make_sample.sh: working folder $work" >&2
else
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/home" "$work/odbc" "$work/app" "$work/csv"
printf '[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\nUsageCount=1\n' \
    "$driver" "$driver" >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export ODBCSYSINI=$work/odbc ODBCINI=$work/odbc/odbc.ini OHMIX_HOME=$work/app
# The import file carries each day in the short date form of the locale that wrote it; one locale
# for the whole run.
export LANG=en_AU.UTF-8 LC_ALL= LANGUAGE=
export QT_QPA_PLATFORM=offscreen

cli() { "$OHMIX_CLI" "$@"; }

"${household[@]}" inputs "$work/input"
read -r -a tariff <<<"$("${household[@]}" convert-options)"
db=$work/sample.mrdb
"${household[@]}" create "$db" "$repo/resources/schema"

# One bill at a time, as the user does: convert the bill's NEM12 file, then import it. The last
# day of each cycle is imported (the next cycle starts the day after).
while IFS=$'\t' read -r kind from to; do
    [[ "$kind" == weather ]] && continue
    name=$(basename "$kind" .csv)
    cli convert "$kind" "${tariff[@]}" --cycle-from "$from" --cycle-to "$to" --out "$work/csv" >/dev/null
    cli import "$work/csv/$name.nem.csv" --db "$db" --import-last-day --no-backup --no-sql-record >/dev/null
done <"$work/input/plan.tsv"

while IFS=$'\t' read -r kind file; do
    [[ "$kind" == weather ]] || continue
    cli import-weather "$file" --db "$db" >/dev/null
done <"$work/input/plan.tsv"

"${household[@]}" finish "$db"
"${household[@]}" dump "$db" "$output"
echo "make_sample.sh: wrote $output"
