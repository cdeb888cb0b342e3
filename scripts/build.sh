#!/usr/bin/env bash
# Configures (once) and builds one target: native, windows-x64 or windows-x86.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: build.sh native|windows-x64|windows-x86 [cmake build arguments]}
shift
case "$target" in
  native) toolchain=() ;;
  windows-x64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake") ;;
  windows-x86) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake") ;;
  *) echo "build.sh: unknown target $target" >&2; exit 2 ;;
esac
dir="$root/build/$target"
# The compiler cache is keyed on paths relative to the checkout, so another clone on the same machine
# reuses what this one compiled.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  # A miss takes the included files from the compiler's own dependency list (every object is built
  # with -MD) instead of running the preprocessor once more.
  export CCACHE_DEPEND=1
fi
# The cache keys on the locale too (the compilers' messages follow it), and the tests' Wine
# environment sets a Chinese one: every build compiles in the same locale, so that a build from
# ./test.sh and one from a plain shell share what they compiled.
unset LC_ALL LC_CTYPE LC_MESSAGES
export LANG=C.UTF-8
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -Wno-dev "${toolchain[@]}" "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" "$@"
