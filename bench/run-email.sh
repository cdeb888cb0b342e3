#!/usr/bin/env bash
# The e-mail address export of every listed person in the program's windows against the sqlite3
# shell writing the same addresses (trimmed, non-empty, in the list's order) to a file. Prints:
#   name: ratio R (vestrel A ms, peer B ms)
# Target: seconds at most for 20,000 persons (the export must not scroll the grid through the rows).
# Environment: VESTREL_BENCH_CPU (the one CPU of the Wine session, see wine-bench.sh),
# VESTREL_BENCH_WIN_BUILD (build folder), VESTREL_BENCH_EMAIL_PERSONS (default 20000),
# VESTREL_BENCH_REPEATS (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESTREL_BENCH_WIN_BUILD:-$root/build/bench-win}
persons=${VESTREL_BENCH_EMAIL_PERSONS:-20000}
repeats=${VESTREL_BENCH_REPEATS:-3}
command -v sqlite3 >/dev/null || { echo "bench: the sqlite3 shell is missing (scripts/setup.sh installs it)" >&2; exit 1; }

source "$root/bench/wine-bench.sh"
bench_build_windows emailexport
bench_start_wine
folder="$build/emailexport-data"
out=$(wine_run "$build/bench/emailexport.exe" "Z:$build/Vestrel/DataBase/Custom.mdb" "Z:$folder" \
      "$persons" "$repeats" | tr -d '\r')
database="$folder/DataBase/Custom.mdb"
[ -f "$folder/Export/bench.txt" ] || { echo "bench: emailexport wrote no file" >&2; printf '%s\n' "$out" >&2; exit 1; }

peer="$folder/peer.db"
rm -f "$peer"
sqlite3 "$database" .dump | sed 's/COLLATE NOCASE_RTRIM/COLLATE NOCASE/g' | sqlite3 "$peer"
best_ms() {
  local best="" start end ms
  for _ in 1 2 3; do
    start=$EPOCHREALTIME
    sqlite3 "$peer" "select trim(email) from Custom where trim(email) <> ''" >"$folder/peer.txt"
    end=$EPOCHREALTIME
    ms=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }')
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
  done
  echo "$best"
}
peer_ms=$(best_ms)
ours=$(printf '%s\n' "$out" | awk '$1 == "email-export" { print $2 }')
rows=$(printf '%s\n' "$out" | awk '$1 == "email-export" { print $3 }')
cmp -s <(tr -d '\r' <"$folder/Export/bench.txt") "$folder/peer.txt" ||
  echo "bench: the exported addresses differ from the shell's" >&2
awk -v n="email-export-$rows" -v a="$ours" -v b="$peer_ms" \
  'BEGIN { printf "%s: ratio %.2f (vestrel %s ms, peer %s ms)\n", n, a / b, a, b }'
