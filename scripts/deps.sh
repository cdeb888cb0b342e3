#!/usr/bin/env bash
# Builds the third-party libraries Debian does not ship for mingw, from Debian's source packages,
# into build/deps. Each step is skipped when its result is already there.
#
# What is built is kept in a cache of the machine (VESTREL_DEPS_CACHE, by default
# ~/.cache/vestrel-deps), one folder per source package version and, for a Windows library, per
# toolchain file, compiler and build options; a checkout copies it from there. So a fresh clone on
# a machine that has built them once copies them in a second, and a new source package version or
# a changed toolchain builds anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
cache=${VESTREL_DEPS_CACHE:-}
if [ -z "$cache" ] && { [ -n "${XDG_CACHE_HOME:-}" ] || [ -n "${HOME:-}" ]; }; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/vestrel-deps
fi
mkdir -p "$deps"
# Without a writable cache folder the checkout keeps its own.
{ [ -n "$cache" ] && mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ]; } || cache="$root/build/deps-cache"
mkdir -p "$cache"

# The version apt would fetch of source package PKG, e.g. sqlite3_3.40.1-2+deb12u2 (no download).
source_version() {
  local dsc
  dsc=$(apt-get source --print-uris -qq "$1" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2; exit }')
  [ -n "$dsc" ] || { echo "deps: apt knows no source package $1 (scripts/setup.sh adds the deb-src entry)" >&2; exit 1; }
  echo "${dsc%.dsc}"
}

# Fetches source package PKG at VERSION into the cache once; prints the unpacked folder.
fetch_source() { # package, version
  local pkg=$1 version=$2
  local dir="$cache/src/$version"
  if [ ! -f "$dir/.unpacked" ]; then
    echo "deps: fetching source package $version" >&2
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg" >/dev/null 2>&1) || { echo "deps: apt-get source $pkg failed" >&2; exit 1; }
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# cached KEY FUNCTION: makes the cache folder KEY once, by FUNCTION FOLDER into a scratch folder that
# becomes KEY when FUNCTION succeeds; another checkout making the same KEY at the same time waits.
cached() {
  local key=$1 make=$2
  [ -f "$cache/$key/.complete" ] && return 0
  (
    flock 9
    if [ ! -f "$cache/$key/.complete" ]; then
      local scratch="$cache/.scratch-$key"
      rm -rf "$scratch" "$cache/$key" && mkdir -p "$scratch"
      "$make" "$scratch"
      touch "$scratch/.complete"
      mv "$scratch" "$cache/$key"
    fi
  ) 9>"$cache/.lock-$key"
}

# Copies cache folder KEY into FOLDER of build/deps.
copy_cached() { # key, folder
  rm -rf "${deps:?}/$2" && mkdir -p "$deps/$2"
  cp -a "$cache/$1/." "$deps/$2/"
  rm -f "$deps/$2/.complete"
}

# SQLite: the amalgamation, compiled by each target's own build.
make_sqlite() { # folder
  local sqlite_src build="$1/build"
  sqlite_src=$(fetch_source sqlite3 "$sqlite_version")
  echo "deps: making the SQLite amalgamation" >&2
  mkdir -p "$build"
  (cd "$build" && "$sqlite_src/configure" >/dev/null && make -s sqlite3.c >/dev/null)
  cp "$build/sqlite3.c" "$build/sqlite3.h" "$1/"
  rm -rf "$build"
}
if [ ! -f "$deps/sqlite/sqlite3.c" ]; then
  sqlite_version=$(source_version sqlite3)
  cached "sqlite-$sqlite_version" make_sqlite
  copy_cached "sqlite-$sqlite_version" sqlite
fi

# libjpeg-turbo (API version 62) for both Windows targets.
jpeg_options=(-DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0)
make_jpeg() { # folder
  local jpeg_src bdir="$1/build"
  jpeg_src=$(fetch_source libjpeg-turbo "$jpeg_version")
  echo "deps: building libjpeg-turbo for $triple" >&2
  cmake -S "$jpeg_src" -B "$bdir" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${jpeg_options[@]}" \
    -DCMAKE_INSTALL_PREFIX="$1" >/dev/null
  cmake --build "$bdir" --target install >/dev/null
  rm -rf "$bdir"
}
for triple in x86_64-w64-mingw32 i686-w64-mingw32; do
  if [ ! -f "$deps/$triple/jpeg/lib/libjpeg.a" ]; then
    [ -n "${jpeg_version:-}" ] || jpeg_version=$(source_version libjpeg-turbo)
    toolchain="$root/cmake/toolchain-$triple.cmake"
    compiler=$(sed -n 's/^set(CMAKE_C_COMPILER \(.*\))$/\1/p' "$toolchain")
    # The folder's key: what the library is built from and with.
    key=$( { cat "$toolchain"; sha256sum <"$(readlink -f "$(command -v "$compiler")")"; echo "${jpeg_options[*]}"; } |
      sha256sum | cut -c1-16)
    cached "jpeg-$jpeg_version-$triple-$key" make_jpeg
    copy_cached "jpeg-$jpeg_version-$triple-$key" "$triple/jpeg"
  fi
done
