#!/usr/bin/env bash
# Copying a whole list from the data grid to the clipboard (Ctrl+C over every row: Unicode text,
# "Csv", "Rich Text Format" and the interchange stream together), against the sqlite3 shell writing
# the same rows as CSV. Prints one line:
#   clipboard-copy-N: ratio R (vestrel A ms, peer B ms)
# Environment: VESTREL_BENCH_CPU (the one CPU of the Wine session, see wine-bench.sh),
# VESTREL_BENCH_WIN_BUILD (build folder), VESTREL_BENCH_COPY (rows, default 65000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESTREL_BENCH_WIN_BUILD:-$root/build/bench-win}
rows=${VESTREL_BENCH_COPY:-65000}
command -v sqlite3 >/dev/null || { echo "bench: the sqlite3 shell is missing (scripts/setup.sh installs it)" >&2; exit 1; }

data="$build/clipboard-data"
mkdir -p "$data"
db="$data/contacts-$rows.mdb"
if [ ! -f "$db" ]; then
  rm -f "$db.tmp"
  # 17 columns of a contact list: numbers, codes, Chinese names and addresses, a text of some length.
  sqlite3 "$db.tmp" "CREATE TABLE contacts (id INTEGER PRIMARY KEY, code TEXT(10), name TEXT(20), sex TEXT(2),
      category TEXT(10), company TEXT(40), address TEXT(60), postcode TEXT(6), tel TEXT(20), fax TEXT(20),
      email TEXT(40), url TEXT(40), mobile TEXT(20), income FLOAT, qq TEXT(12), owner TEXT(20), introduce LONGTEXT);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
    INSERT INTO contacts SELECT i, printf('C%06d', i),
      CASE i % 6 WHEN 0 THEN '王伟' WHEN 1 THEN '李芳' WHEN 2 THEN '张秀英' WHEN 3 THEN '刘强' WHEN 4 THEN '陈静' ELSE '杨志强' END,
      CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, printf('%02d%02d', i % 10, i % 7),
      printf('杭州第%d贸易有限公司', i % 97), printf('西湖区文三路%d号', i % 500), printf('%06d', 310000 + i % 999),
      printf('0571-%08d', i * 7 % 100000000), printf('0571-%08d', i * 11 % 100000000), printf('user%d@example.com', i),
      printf('www.site%d.com', i % 1000), printf('139%08d', i), i * 13.75, printf('%d', 10000 + i * 3),
      CASE i % 2 WHEN 0 THEN 'Admin' ELSE '李明' END, printf('第%d位客户，联系人说明：每月拜访一次。', i) FROM n;"
  mv "$db.tmp" "$db"
fi

peer_ms() {
  local start end
  start=$EPOCHREALTIME
  sqlite3 -csv -header "$db" "select * from contacts" >"$data/peer.csv"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) * 1000 }'
}

source "$root/bench/wine-bench.sh"
bench_build_windows clipcopy
bench_start_wine
line=$(wine_run "$build/bench/clipcopy.exe" "$(winepath -w "$db" 2>/dev/null || echo "Z:${db//\//\\}")" | tr -d '\r')
ms=$(echo "$line" | awk '{ print $2 }')
peer=$(peer_ms)
awk -v n="clipboard-copy-$rows" -v a="$ms" -v b="$peer" \
  'BEGIN { printf "%s: ratio %.2f (vestrel %s ms, peer %s ms)\n", n, a / b, a, b }'
