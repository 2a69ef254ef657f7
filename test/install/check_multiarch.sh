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
bash "$(dirname "$0")/check_paths.sh" "$prefix" "$(cd "$(dirname "$0")/../.." && pwd)" "$cross" \
  "$native" "$work"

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

# A consumer of the cross toolchain file finds this tree's config package in that
# prefix by CMAKE_PREFIX_PATH alone (the native one beside it is not for its
# machine), links the target's modules and runs under qemu-user.
toolchain=$(cached "$cross" CMAKE_TOOLCHAIN_FILE)
cp -r "$(dirname "$0")/../consumer" "$work/src"
cmake -S "$work/src" -B "$work/consumer" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_BUILD_TYPE="$config" >"$work/configure.log" 2>&1 ||
  fail "a consumer of $(basename "$toolchain") does not configure: $(cat "$work/configure.log")"
grep -qF "from $prefix/$cross_lib/cmake/UlmoraSQL" "$work/configure.log" ||
  fail "the consumer found another package: $(grep -F -- "-- UlmoraSQL" "$work/configure.log")"
cmake --build "$work/consumer" >"$work/build.log" 2>&1 ||
  fail "the consumer does not build: $(cat "$work/build.log")"
answer=$(qemu-"${triple%%-*}" -L "/usr/$triple" "$work/consumer/consumer" 2>/dev/null) &&
  [ "$answer" = "consumer: ok" ] || fail "the consumer under qemu said: $answer"
echo "multiarch: a consumer of $(basename "$toolchain") found the package by CMAKE_PREFIX_PATH and ran"
