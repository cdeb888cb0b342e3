# What every benchmark script shares; source it after setting `root` and `build`.
#   bench_build TARGET...  builds the targets in $build quietly; a build that fails stops the script
#                          and shows why (the end of the build's output), so no figure goes missing
#                          without a word.
bench_build() {
  local log="$build/bench-build.log"
  if ! cmake --build "$build" --target "$@" >"$log" 2>&1; then
    echo "bench: building $* failed:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}
