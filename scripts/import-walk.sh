#!/usr/bin/env bash
# The import mapping grid's random walk (tests/win/ImportGridWalkTest.cpp) outside the test run.
#   scripts/import-walk.sh short                  the fixed seed and steps of the test run
#   scripts/import-walk.sh long [STEPS] [SEED...] STEPS steps (default 1000000) of each SEED (default:
#                                                 one seed from the clock), on one core
#   scripts/import-walk.sh road FILE              replays the road written in FILE (shrunk if it fails)
# Needs the Windows test program (scripts/build.sh windows-x64 --target win_tests). Every road that
# breaks an invariant is printed shrunk to its shortest failing form: mend the fault, then keep the
# road as a named case in tests/win/ImportGridWalkTest.cpp. Progress goes to the output every 1000
# steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-short}
exe=build/windows-x64/tests/win_tests.exe
if [ ! -f "$exe" ]; then
  echo "import-walk: build the Windows tests first: scripts/build.sh windows-x64 --target win_tests" >&2
  exit 2
fi
pin=()
filter='ImportGridWalkTest.SeededRoads*'
export VESTREL_WALK_SHRINK=1
case "$mode" in
  short) ;;
  long)
    export VESTREL_WALK_STEPS=${2:-1000000}
    seeds=("${@:3}")
    [ ${#seeds[@]} -gt 0 ] || seeds=("$(date +%s)")
    VESTREL_WALK_SEEDS=$(IFS=,; echo "${seeds[*]}")
    export VESTREL_WALK_SEEDS VESTREL_WALK_PROGRESS=1
    core=$(( $(nproc) - 1 ))
    pin=(taskset -c "$core")
    echo "import-walk: $VESTREL_WALK_STEPS steps of seed(s) $VESTREL_WALK_SEEDS on core $core"
    ;;
  road)
    [ -n "${2:-}" ] || { echo "usage: import-walk.sh road FILE" >&2; exit 2; }
    VESTREL_WALK_ROAD=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    export VESTREL_WALK_ROAD
    filter='ImportGridWalkTest.ReplaysTheRoadOfAFile'
    ;;
  *) echo "usage: import-walk.sh short | long [STEPS] [SEED...] | road FILE" >&2; exit 2 ;;
esac
source scripts/wine-env.sh
wine_ensure_prefix
started_display=${DISPLAY:-}
wine_ensure_display
status=0
"${pin[@]}" "$WINELOADER" "$exe" --gtest_filter="$filter" 2>&1 | grep --line-buffered -v ':fixme:' || status=$?
[ -n "$started_display" ] || wine_stop_display
exit $status
