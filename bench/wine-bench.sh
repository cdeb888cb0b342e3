# What the benchmarks that run under Wine share; source it after setting `root` and `build`.
#   bench_build_windows TARGET...  builds the Windows bench programs (Release) in $build
#   bench_start_wine               the prefix, a display with a resource database, and the whole
#                                  Wine session on one CPU
#
# Why one CPU: a window or drawing call under Wine is a round trip to the Wine server, another
# process. On a machine whose other CPUs are idle every round trip wakes one, which costs about
# 30-40 us on the project's 8-core machine against 4-5 us when the program and the server share a
# CPU; the figures then measure how fast an idle CPU wakes, and change with whatever else runs.
# (On Windows these calls are system calls.) VESTREL_BENCH_CPU names the CPU (default: the last one
# this shell may use); VESTREL_BENCH_CPU=all leaves the session on every CPU.

bench_build_windows() {
  cmake -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" >/dev/null
  source "$root/bench/bench-build.sh"
  bench_build "$@"
}

# Pins this shell, and so everything it starts from now on, to one CPU.
bench_pin_cpu() {
  local cpu=${VESTREL_BENCH_CPU:-}
  [ "$cpu" = all ] && return 0
  [ -n "$cpu" ] || cpu=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
  # A server started earlier would stay on every CPU: wait for it to end (it does a few seconds
  # after its last program).
  if ! timeout 15 /usr/lib/wine/wineserver -w; then
    echo "bench: the prefix's Wine server is still in use; it is not held to CPU $cpu" >&2
  fi
  taskset -cp "$cpu" $$ >/dev/null
  echo "bench: the Wine session runs on CPU $cpu" >&2
}

# An X desktop session carries a resource database (RESOURCE_MANAGER on the root window); a bare
# Xvfb has none, and libX11 keeps no empty database, so every font Wine selects into a window's DC
# reads the missing resource files again (Wine asks for the Xft settings on each selection): a cost
# per font selection that neither Windows nor a desktop session has. A display this script starts
# gets one resource that nothing reads, and keeps it between clients.
bench_display_resources() {
  [ -n "${VESTREL_XVFB_PID:-}" ] || return 0
  xprop -root RESOURCE_MANAGER 2>/dev/null | grep -q '=' && return 0
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'vestrel.bench: 1'
}

bench_start_wine() {
  source "$root/scripts/wine-env.sh"
  bench_pin_cpu
  wine_ensure_prefix
  VESTREL_XVFB_OPTIONS=-noreset wine_ensure_display
  trap wine_stop_display EXIT
  bench_display_resources
}
