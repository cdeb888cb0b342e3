#!/usr/bin/env bash
# Sets up whatever is missing, builds every target and runs every test tier.
# Exit status 0 only if every tier passes.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

# Each phase's time in seconds, printed at the end.
phase_times=()
phase_name=""
phase_start=$SECONDS
phase() { # NAME (empty: the last phase ends)
  [ -z "$phase_name" ] || phase_times+=("$(printf '%6d s  %s' $((SECONDS - phase_start)) "$phase_name")")
  phase_name=$1
  phase_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

phase "set-up"
scripts/setup.sh
phase "third-party libraries"
scripts/deps.sh

phase "Wine prefix and display"
source scripts/wine-env.sh
wine_ensure_prefix
wine_ensure_display
trap wine_stop_display EXIT

for target in native windows-x64 windows-x86; do
  phase "build $target"
  scripts/build.sh "$target"
done

status=0
phase "tier 1: native tests"
# The native programs share nothing but the source tree, so they run side by side.
ctest --test-dir build/native --output-on-failure --timeout 900 -j "$(nproc)" || status=1
phase "tier 2: Windows tests under Wine"
ctest --test-dir build/windows-x64 --output-on-failure --timeout 900 || status=1
if [ -x tests/e2e/run.sh ]; then
  phase "tier 3: end-to-end tests"
  tests/e2e/run.sh build/windows-x64 || status=1
fi

phase "packages"
scripts/package.sh --no-build --check || status=1
phase ""

echo "== times"
printf '%s\n' "${phase_times[@]}"
printf '%6d s  in all\n' "$SECONDS"

if [ $status -eq 0 ]; then echo "== all tiers passed"; else echo "== FAILED"; fi
exit $status
