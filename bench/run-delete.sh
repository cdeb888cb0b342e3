#!/usr/bin/env bash
# A person delete with linked rows in the program's windows against the sqlite3 shell deleting the
# same persons with the same statements (per person: its bills read, then its contacts, activities,
# bills, bill lines and itself deleted), all in one transaction. Prints one line per size:
#   name: ratio R (vestrel A ms, peer B ms)
# Target: seconds for all 20,000 persons.
# Environment: VESTREL_BENCH_CPU (the one CPU of the Wine session, see wine-bench.sh),
# VESTREL_BENCH_WIN_BUILD (build folder), VESTREL_BENCH_DELETE_PERSONS (default 20000),
# VESTREL_BENCH_DELETE_SIZES (default "500 0"; 0 is every person).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESTREL_BENCH_WIN_BUILD:-$root/build/bench-win}
persons=${VESTREL_BENCH_DELETE_PERSONS:-20000}
sizes=${VESTREL_BENCH_DELETE_SIZES:-500 0}
command -v sqlite3 >/dev/null || { echo "bench: the sqlite3 shell is missing (scripts/setup.sh installs it)" >&2; exit 1; }

source "$root/bench/wine-bench.sh"
bench_build_windows persondelete
bench_start_wine
folder="$build/persondelete-data"

report() { # name vestrel peer
  awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%s: ratio %.2f (vestrel %s ms, peer %s ms)\n", n, a / b, a, b }'
}

# The shell's script for the persons of codes.txt, as the program deletes each.
peer_script() {
  echo "BEGIN;"
  while read -r code; do
    echo "CREATE TEMP TABLE IF NOT EXISTS bills(code TEXT); DELETE FROM bills;"
    echo "INSERT INTO bills SELECT BillCode FROM T_Bill WHERE CustCode=$code;"
    echo "DELETE FROM Contact WHERE CustCode=$code;"
    echo "DELETE FROM T_Schedule WHERE CustCode='$code';"
    echo "DELETE FROM T_Bill WHERE CustCode=$code;"
    echo "DELETE FROM T_BillDetail WHERE BillCode IN (SELECT code FROM bills);"
    echo "DELETE FROM custom WHERE CustCode=$code;"
  done <"$1"
  echo "COMMIT;"
}

for size in $sizes; do
  out=$(wine_run "$build/bench/persondelete.exe" "Z:$build/Vestrel/DataBase/Custom.mdb" "Z:$folder" \
        "$persons" "$size" | tr -d '\r')
  ours=$(printf '%s\n' "$out" | awk '$1 == "delete" { print $2 }')
  selected=$(printf '%s\n' "$out" | awk '$1 == "selected" { print $2 }')
  [ -n "$ours" ] || { echo "bench: persondelete gave no time" >&2; printf '%s\n' "$out" >&2; exit 1; }
  # The peer works on the same grown file, with the shell's own text collation.
  peer="$folder/peer.db"
  sqlite3 "$folder/grown.mdb" .dump | sed 's/COLLATE NOCASE_RTRIM/COLLATE NOCASE/g' >"$folder/grown.sql"
  peer_script "$folder/codes.txt" >"$folder/peer.sql"
  best=""
  for _ in 1 2 3; do
    rm -f "$peer"
    sqlite3 "$peer" <"$folder/grown.sql"
    start=$EPOCHREALTIME
    sqlite3 "$peer" <"$folder/peer.sql"
    end=$EPOCHREALTIME
    ms=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }')
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
  done
  left=$(sqlite3 "$peer" "select count(*) from custom")
  [ "$left" -eq "$((persons - selected))" ] || { echo "bench: the peer left $left persons" >&2; exit 1; }
  name=$([ "$size" = 0 ] && echo "delete-all-$persons" || echo "delete-$size-of-$persons")
  report "$name" "$ours" "$best"
done
