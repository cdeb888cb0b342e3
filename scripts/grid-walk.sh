#!/usr/bin/env bash
# The person grid's random walk (tests/win/PersonGridWalkTest.cpp) outside the test run.
#   scripts/grid-walk.sh short                  the fixed seeds and steps of the test run
#   scripts/grid-walk.sh long [STEPS] [SEED...] STEPS steps (default 10000) of each SEED (default:
#                                               one seed from the clock)
# The long run walks JOBS seeds at a time (default 1, at most 4), each in a Wine prefix and an Xvfb
# of its own (the clipboard is the prefix's and the display's), at nice 10. Each seed stops at its
# first failure and prints the road shrunk to its shortest failing form: mend the fault, then keep
# the road as a named case in tests/win/PersonGridWalkTest.cpp. Each seed's output goes to
# build/grid-walk/seed-SEED.log (progress every 1000 steps); the end reports the steps run per seed
# and in all. A long run is many seeds of about 10,000 steps: under Wine the walk's drawing recorder
# (an enhanced metafile the grid paints into, its indicator and sort-marker images drawn there) loses
# a few GDI objects per step, and a process runs out of them after some 11,000 steps.
# Needs the Windows test program (scripts/build.sh windows-x64 --target win_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-short}
exe=build/windows-x64/tests/win_tests.exe
if [ ! -f "$exe" ]; then
  echo "grid-walk: build the Windows tests first: scripts/build.sh windows-x64 --target win_tests" >&2
  exit 2
fi
source scripts/wine-env.sh
wine_ensure_prefix
export VESTREL_WALK_SHRINK=1

# One seed in its own prefix and display; its output in its log.
walk_seed() {
  local slot=$1 seed=$2 log=$3
  (
    export WINEPREFIX="$root/build/wine-prefix-walk$slot"
    unset DISPLAY
    wine_ensure_display 2>/dev/null
    VESTREL_WALK_SEEDS=$seed nice -n 10 "$WINELOADER" "$run_exe" --gtest_filter='PersonGridWalkTest.SeededRoads*' 2>&1 |
      LC_ALL=C grep -a --line-buffered -v ':fixme:' >"$log" || true
    wine_stop_display
  )
}

# A prefix of the slot's own: the shared one's files linked, its registry copied (Wine rewrites it).
prepare_slot() {
  local dir="$root/build/wine-prefix-walk$1"
  [ -f "$dir/.vestrel-ready" ] && [ "$(cat "$dir/.vestrel-ready")" = "$(cat "$WINEPREFIX/.vestrel-ready")" ] && return 0
  rm -rf "$dir"
  cp -al "$WINEPREFIX" "$dir"
  local reg
  for reg in "$dir"/*.reg; do cp --remove-destination "$WINEPREFIX/$(basename "$reg")" "$reg"; done
}

case "$mode" in
  short)
    started_display=${DISPLAY:-}
    wine_ensure_display
    status=0
    "$WINELOADER" "$exe" --gtest_filter='PersonGridWalkTest.SeededRoads*' 2>&1 | LC_ALL=C grep -a -v ':fixme:' || status=$?
    [ -n "$started_display" ] || wine_stop_display
    exit $status
    ;;
  long)
    export VESTREL_WALK_STEPS=${2:-10000} VESTREL_WALK_PROGRESS=1
    seeds=("${@:3}")
    [ ${#seeds[@]} -gt 0 ] || seeds=("$(date +%s)")
    jobs=${JOBS:-1}
    [ "$jobs" -ge 1 ] && [ "$jobs" -le 4 ] || { echo "grid-walk: JOBS is 1 to 4" >&2; exit 2; }
    logs="$root/build/grid-walk"
    mkdir -p "$logs"
    # The run's own copy of the program: a rebuild meanwhile must not change the file the running
    # walks read their forms from.
    run_exe="$logs/win_tests.exe"
    cp -f "$exe" "$run_exe"
    echo "grid-walk: $VESTREL_WALK_STEPS steps of seed(s) ${seeds[*]}, $jobs at a time; logs in $logs"
    pids=()
    for ((slot = 0; slot < jobs; slot++)); do
      prepare_slot $slot
      (
        for ((i = slot; i < ${#seeds[@]}; i += jobs)); do
          walk_seed $slot "${seeds[$i]}" "$logs/seed-${seeds[$i]}.log"
        done
      ) &
      pids+=($!)
      sleep 2  # the next display is chosen once this one holds its number
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    total=0
    status=0
    for seed in "${seeds[@]}"; do
      log="$logs/seed-$seed.log"
      steps=$(LC_ALL=C grep -a -o "^seed $seed: [0-9]* steps" "$log" | tail -1 | awk '{print $3}')
      steps=${steps:-0}
      total=$((total + steps))
      if LC_ALL=C grep -a -q '^\[  PASSED  \] 1 test' "$log"; then
        echo "seed $seed: $steps steps, no failure"
      elif ! LC_ALL=C grep -a -q 'Failure$' "$log"; then
        echo "seed $seed: stopped after $steps steps, no failure"
      else
        status=1
        echo "seed $seed: FAILED after $steps steps"
        LC_ALL=C sed -n '/Failure$/,/^Google Test trace/p' "$log" | LC_ALL=C grep -a -v '^Google Test trace'
      fi
    done
    echo "grid-walk: $total steps in all"
    exit $status
    ;;
  *) echo "usage: grid-walk.sh short | [JOBS=N] grid-walk.sh long [STEPS] [SEED...]" >&2; exit 2 ;;
esac
