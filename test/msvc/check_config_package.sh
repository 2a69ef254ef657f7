#!/usr/bin/env bash
# The config package of a MinGW-built tree gives a consumer of the clang-cl toolchain
# file the tree's MSVC-style import library (.lib) to link, not MinGW's (.dll.a).
# Usage: test/msvc/check_config_package.sh <build tree> <clang-cl toolchain file>
#   <configuration>
set -euo pipefail
tree=$1 toolchain=$2 config=$3
src=$(cd "$(dirname "$0")/../.." && pwd)
flavour=opt
[ "$config" != Debug ] || flavour=dbg
lib=Ulmora.win64.$flavour.SQL

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$tree" --config "$config" --prefix "$work/prefix" >/dev/null
cmake -S "$src/test/consumer" -B "$work/consumer" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE="$config" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  exit 1
}
grep -q "$lib\.lib" "$work/consumer/build.ninja" && ! grep -q "$lib\.dll\.a" "$work/consumer/build.ninja" || {
  echo "msvc: the config package gives an MSVC consumer: $(grep -o "[^ ]*${lib}[^ ]*" "$work/consumer/build.ninja" | sort -u)" >&2
  exit 1
}
echo "msvc: the config package of $(basename "$tree") links an MSVC consumer against $lib.lib"
