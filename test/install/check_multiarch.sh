#!/usr/bin/env bash
# A cross build and the native build installed into one prefix: each tree's modules,
# config package and pkg-config files in its own library directory, of its own machine,
# and nothing of the tree installed first changed by the second. CTest runs it (label
# install) in a Linux cross build; exit status 77 (skipped) when the native build
# named is not there.
# Usage: test/install/check_multiarch.sh <cross-build> <its configuration> <native-build>
#   <cross C compiler>
set -euo pipefail
cross=$(cd "$1" && pwd)
config=$2
[ -f "$3/CMakeCache.txt" ] || {
  echo "multiarch: no native build in $3 (build the release preset first)"
  exit 77
}
native=$(cd "$3" && pwd)
fail() { echo "multiarch: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }
cross_lib=$(cached "$cross" CMAKE_INSTALL_LIBDIR)
native_lib=$(cached "$native" CMAKE_INSTALL_LIBDIR)
# The target's triple, as its compiler names it.
triple=$("$4" -dumpmachine)
[ "$cross_lib" = "lib/$triple" ] || fail "the cross build installs into '$cross_lib', not lib/$triple"
[ "$native_lib" != "$cross_lib" ] || fail "both builds install into $cross_lib"

cmake --install "$native" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f -exec sha256sum {} +) | sort >"$work/native.sum"
cmake --install "$cross" --config "$config" --prefix "$prefix" >/dev/null
(cd "$prefix" && sha256sum --quiet -c "$work/native.sum") ||
  fail "the cross install changed files of the native one"

# Each library directory: both modules of its own machine, its config package and
# pkg-config files pointing at itself.
machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
check_tree() { # libdir, expected machine of the modules
  local dir=$prefix/$1 m so
  for m in SQL GenLowLevel; do
    so=$(find "$dir" -maxdepth 1 -name "Ulmora.linux64.*.$m.so")
    [ -n "$so" ] || fail "no $m module in $1"
    [ "$(machine "$so")" = "$2" ] || fail "$so is for $(machine "$so"), not $2"
  done
  [ -f "$dir/cmake/UlmoraSQL/UlmoraSQLConfig.cmake" ] || fail "no config package in $1"
  for pc in ulmora-sql ulmora-genlowlevel; do
    grep -qx "libdir=\${exec_prefix}/$1" "$dir/pkgconfig/$pc.pc" ||
      fail "the pkg-config file $pc in $1 names another library directory"
  done
}
check_tree "$native_lib" "$(machine "$(find "$native/lib" -name 'Ulmora.linux64.*.SQL.so')")"
check_tree "$cross_lib" "$(machine "$(find "$cross/lib" -name 'Ulmora.linux64.*.SQL.so')")"
[ "$(machine "$(find "$prefix/$cross_lib" -name '*.SQL.so')")" != \
  "$(machine "$(find "$prefix/$native_lib" -name '*.SQL.so')")" ] ||
  fail "the two trees are for the same machine"
echo "multiarch: $native_lib and $cross_lib side by side under one prefix"
