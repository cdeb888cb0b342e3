#!/usr/bin/env bash
# Scrolling the data grid against Wine's own list view (SysListView32, report view), both showing
# 40 rows x 18 columns of a 100,000-row data set in the same client size: Page Down held from the
# first row to the last, and the vertical thumb dragged from top to bottom, painted after every step.
# Prints the time per step, one line per way:
#   name: ratio R (vestrel A ms, peer B ms)
# Target: ratio <= 1 (the grid's step takes at most as long as the list view's).
# Environment: VESTREL_BENCH_CPU (the one CPU of the Wine session, see wine-bench.sh),
# VESTREL_BENCH_WIN_BUILD (build folder), VESTREL_BENCH_RECORDS (default 100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESTREL_BENCH_WIN_BUILD:-$root/build/bench-win}
records=${VESTREL_BENCH_RECORDS:-100000}

source "$root/bench/wine-bench.sh"
bench_build_windows gridscroll
bench_start_wine
wine_run "$build/bench/gridscroll.exe" "$records" | tr -d '\r'
