#!/usr/bin/env bash
# A Debug build of these sources in a build tree outside them, as a user makes one:
# configured with Ninja in a fresh temporary directory, its modules, reference and
# examples built (not the tests), installed into a temporary prefix. No installed file
# names the sources, the build tree or the prefix (test/install/check_paths.sh), and
# the modules' debug information names each source file from the source root, the
# compiler's working directory as ".", so that a debugger started there finds them.
# CTest runs it (label install) in a native build, with that build's compilers and
# sanitizer flags (e.g. "-fsanitize=address,undefined"), whose metadata's names of
# source files are the one exception.
# Usage: test/install/check_out_of_tree.sh <C compiler> <C++ compiler> [<sanitizer flags>]
set -euo pipefail
cc=$1 cxx=$2 sanitizers=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "out-of-tree: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $work/ in "$src"/*) fail "the temporary directory $work is inside the sources" ;; esac
build=$work/build prefix=$work/prefix
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
  -DULMORA_BENCH=OFF -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" >"$work/configure.log" 2>&1 ||
  fail "does not configure: $(cat "$work/configure.log")"
cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || fail "does not build: $(cat "$work/build.log")"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "does not install: $(cat "$work/install.log")"
bash "$src/test/install/check_paths.sh" ${sanitizers:+--sanitized} "$prefix" "$src" "$work"

# Each compilation unit of each module: its source file from the source root, the
# working directory ".".
for so in "$prefix"/lib/Ulmora.linux64.dbg.*.so; do
  units=$(readelf --debug-dump=info "$so" 2>/dev/null |
    awk '/DW_TAG_compile_unit/ { unit = 1 } unit && /DW_AT_name/ { print $NF }
         unit && /DW_AT_comp_dir/ { print $NF; unit = 0 }' | paste -d' ' - -)
  [ -n "$units" ] || fail "$(basename "$so") has no debug information"
  while read -r name dir; do
    [ "$dir" = . ] && [ -f "$src/$name" ] ||
      fail "$(basename "$so") names the unit '$name' compiled in '$dir'"
  done <<<"$units"
  echo "out-of-tree: $(basename "$so"): $(wc -l <<<"$units") units, named from the source root"
done
