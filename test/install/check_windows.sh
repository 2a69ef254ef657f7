#!/usr/bin/env bash
# A Windows tree taken in as a user takes it: installed from its build tree, or
# unpacked from its ZIP into a fresh directory; the consumer project (test/consumer)
# built against it with a Windows toolchain file and CMAKE_PREFIX_PATH alone, each
# program's DLLs put beside it by $<TARGET_RUNTIME_DLLS> alone, and every program run
# under Wine from its folder. With the clang-cl toolchain file the programs take
# test/msvc/start.c as their start-up code: this machine has no Visual C++ runtime.
# Wine runs in the prefix of WINEPREFIX, as the caller set it.
# Usage: test/install/check_windows.sh <toolchain file> <build tree | ZIP> [configuration]
set -euo pipefail
toolchain=$1
tree=$2
config=${3:-Release}
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "check-windows: $*" >&2; exit 1; }
clang_cl=false
[[ $(basename "$toolchain") != clang-cl* ]] || clang_cl=true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $tree == *.zip ]]; then
  # The ZIP holds one folder, named as the ZIP.
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$(cd "$(dirname "$tree")" && pwd)/$(basename "$tree")")
  prefix=$work/unpacked/$(basename "$tree" .zip)
  [ -d "$prefix" ] || fail "$(basename "$tree") holds no folder $(basename "$prefix"): $(ls "$work/unpacked")"
  from="the ZIP $(basename "$tree")"
else
  prefix=$work/prefix
  cmake --install "$tree" --config "$config" --prefix "$prefix" >/dev/null
  from="the $config install of $(basename "$tree")"
fi

# What the tree holds for the configuration: both DLLs, their import libraries
# (MinGW's too for a MinGW consumer; an MSVC-built tree, which has none of those,
# the program databases of its Debug DLLs), the headers, the CMake package, the
# pkg-config files, the licence, the changelog and the reference.
flavour=opt
[ "$config" != Debug ] || flavour=dbg
sql=Ulmora.win64.$flavour.SQL.dll gen=Ulmora.win64.$flavour.GenLowLevel.dll
want=(bin/$sql bin/$gen lib/${sql%.dll}.lib lib/${gen%.dll}.lib include/ulmora/sql_utils.h
  include/ulmora/gen_lowlevel.h lib/cmake/UlmoraSQL/UlmoraSQLConfig.cmake
  lib/pkgconfig/ulmora-sql.pc lib/pkgconfig/ulmora-genlowlevel.pc share/doc/UlmoraSQL/LICENSE
  share/doc/UlmoraSQL/CHANGELOG.md)
$clang_cl || want+=("lib/$sql.a" "lib/$gen.a")
[ -f "$prefix/lib/$sql.a" ] || [ $flavour != dbg ] || want+=("bin/${sql%.dll}.pdb" "bin/${gen%.dll}.pdb")
! command -v doxygen >/dev/null || want+=(share/doc/UlmoraSQL/html/index.html)
for f in "${want[@]}"; do
  [ -f "$prefix/$f" ] || fail "$from holds no $f"
done

startup=()
! $clang_cl || startup=(-DCONSUMER_STARTUP="$src/test/msvc/start.c")
cp -r "$src/test/consumer" "$work/src"
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DCMAKE_BUILD_TYPE="$config" "${startup[@]}" >"$work/configure.log" 2>&1 ||
  fail "the consumer does not configure against $from: $(cat "$work/configure.log")"
grep -qF -- "-- UlmoraSQL " "$work/configure.log" && grep -qF "from $prefix/" "$work/configure.log" ||
  fail "the consumer found another package: $(grep -F -- "-- UlmoraSQL" "$work/configure.log")"
# The C programs: this machine has no MSVC-ABI C++ library for the C++ one, and a
# MinGW C++ program would need MinGW's own runtime DLLs beside it.
cmake --build "$work/build" --target consumer quickstart results >"$work/build.log" 2>&1 ||
  fail "the consumer does not build: $(cat "$work/build.log")"

# Each program in its folder, beside exactly the DLLs it needs, of the
# configuration's flavour, and its answer.
for run in "consumer:consumer: ok" "quickstart:SELECT count(*) FROM \"orders\"" "results:results: ok"; do
  program=${run%%:*}
  dir=$work/build/$program
  dlls=$(cd "$dir" && ls ./*.dll | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$dlls" = "$gen $sql " ] || fail "$program's folder holds the DLLs: $dlls"
  answer=$(cd "$dir" && wine "$program.exe" </dev/null 2>"$work/stderr" | tr -d '\r') ||
    fail "$program failed ($?): $answer $(cat "$work/stderr")"
  [ "$answer" = "${run#*:}" ] || fail "$program said: $answer $(cat "$work/stderr")"
done
echo "check-windows: the consumer built with $(basename "$toolchain") against $from, its DLLs" \
  "deployed by TARGET_RUNTIME_DLLS, ran under Wine"
