#!/usr/bin/env bash
# Makes the folders a person copies onto a Windows machine: build/Vestrel-x64.zip and
# build/Vestrel-x86.zip, each holding Vestrel/ with the stripped Vestrel.exe, a fresh
# DataBase/Custom.mdb and IMG/. The debugging information of each program is kept beside its
# build, in build/<target>/Vestrel.exe.debug, never in a package.
#   scripts/package.sh              builds both targets (as far as needed) and packs them
#   scripts/package.sh --no-build   packs what the builds already hold
#   scripts/package.sh --check      also starts the unpacked 64-bit program under Wine and waits
#                                   for its login window
#   scripts/package.sh ... x64      packs only the named packages (x64, x86; both by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=yes
check=no
arches=()
for arg in "$@"; do
  case "$arg" in
    --no-build) build=no ;;
    --check) check=yes ;;
    x64|x86) arches+=("$arg") ;;
    *) echo "package.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
[ ${#arches[@]} -gt 0 ] || arches=(x64 x86)

command -v zip >/dev/null || { echo "package.sh: zip is missing (scripts/setup.sh installs it)" >&2; exit 1; }

pack() { # target arch
  local target=$1 arch=$2
  local dir="$root/build/$target"
  local triple
  case "$arch" in
    x64) triple=x86_64-w64-mingw32 ;;
    x86) triple=i686-w64-mingw32 ;;
  esac
  if [ "$build" = yes ]; then
    "$root/scripts/build.sh" "$target" --target Vestrel >/dev/null
  fi
  local exe="$dir/Vestrel/Vestrel.exe"
  [ -f "$exe" ] || { echo "package.sh: $exe is missing (scripts/build.sh $target --target Vestrel)" >&2; exit 1; }
  local stage="$dir/package"
  rm -rf "$stage"
  mkdir -p "$stage/Vestrel/DataBase" "$stage/Vestrel/IMG"

  # The program without its debugging information, which stays beside the build; a debugger finds
  # it through the link the stripped program carries.
  "$triple-objcopy" --strip-debug --strip-unneeded "$exe" "$stage/Vestrel/Vestrel.exe"
  if "$triple-objdump" -h "$exe" | grep -q '\.debug_info'; then
    "$triple-objcopy" --only-keep-debug "$exe" "$dir/Vestrel.exe.debug"
    (cd "$dir" && "$triple-objcopy" --add-gnu-debuglink=Vestrel.exe.debug "$stage/Vestrel/Vestrel.exe")
  fi

  # A database as shipped, never the one a run of the program may have changed.
  local dbbuild="$dir/host-tools/dbbuild"
  [ -x "$dbbuild" ] || { echo "package.sh: $dbbuild is missing (configure $target first)" >&2; exit 1; }
  local password
  password=$(sed -n 's/^set(VESTREL_DATABASE_PASSWORD "\(.*\)")$/\1/p' "$root/db/CMakeLists.txt")
  [ -n "$password" ] || { echo "package.sh: db/CMakeLists.txt names no database password" >&2; exit 1; }
  "$dbbuild" "$stage/Vestrel/DataBase/Custom.mdb" "$password" "$root/db/schema.sql" "$root/db/seed.sql" >/dev/null

  cp "$dir/Vestrel/IMG/"* "$stage/Vestrel/IMG/"

  local zipfile="$root/build/Vestrel-$arch.zip"
  rm -f "$zipfile"
  (cd "$stage" && zip -q -r -X "$zipfile" Vestrel)
  echo "package: $zipfile ($(du -k "$zipfile" | cut -f1) KB)"
}

for arch in "${arches[@]}"; do
  case "$arch" in
    x64) pack windows-x64 x64 ;;
    x86) pack windows-x86 x86 ;;
  esac
done

if [ "$check" = yes ] && [[ " ${arches[*]} " == *" x64 "* ]]; then
  # The unpacked 64-bit package starts and shows its login window.
  source "$root/scripts/wine-env.sh"
  wine_ensure_prefix
  own_display=no
  if [ -z "${DISPLAY:-}" ]; then
    wine_ensure_display
    own_display=yes
  fi
  unpacked="$root/build/package-check"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  (cd "$unpacked" && unzip -q "$root/build/Vestrel-x64.zip")
  (cd "$unpacked/Vestrel" && exec "$WINELOADER" ./Vestrel.exe >"$unpacked/run.log" 2>&1) &
  pid=$!
  shown=no
  for _ in $(seq 1 150); do
    if xdotool search --onlyvisible --name '^登录$' >/dev/null 2>&1; then shown=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$own_display" = yes ] && wine_stop_display
  if [ "$shown" = yes ]; then
    echo "package: the unpacked Vestrel-x64 starts and shows its login window"
  else
    echo "package: the unpacked Vestrel-x64 did not show its login window (log: $unpacked/run.log)" >&2
    exit 1
  fi
fi
