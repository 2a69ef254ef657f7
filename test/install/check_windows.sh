#!/usr/bin/env bash
# A Windows tree taken in as a user takes it: installed from its build tree, or
# unpacked from its ZIP into a fresh directory; the consumer project (test/consumer)
# built against it with a Windows toolchain file and CMAKE_PREFIX_PATH alone, each
# program's DLLs put beside it by $<TARGET_RUNTIME_DLLS> alone, and every program run
# under Wine from its folder. With the clang-cl toolchain file the programs take
# test/msvc/start.c as their start-up code: this machine has no Visual C++ runtime.
# A ZIP stands on its own besides: its README.txt names only files it holds and the
# C runtime its DLLs import, and the two ways in it gives from another system work
# with nothing of the source tree but the consumer's sources: CMake with an ordinary
# MinGW-w64 toolchain file (one that searches its own root alone, where
# CMAKE_PREFIX_PATH does not reach the folder) and UlmoraSQL_DIR, and the compiler
# and linker alone with the import library it names.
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
# pkg-config files, the licence, the changelog, the reference, the guides and the
# examples.
flavour=opt
[ "$config" != Debug ] || flavour=dbg
sql=Ulmora.win64.$flavour.SQL.dll gen=Ulmora.win64.$flavour.GenLowLevel.dll
want=(bin/$sql bin/$gen lib/${sql%.dll}.lib lib/${gen%.dll}.lib include/ulmora/sql_utils.h
  include/ulmora/gen_lowlevel.h lib/cmake/UlmoraSQL/UlmoraSQLConfig.cmake
  lib/pkgconfig/ulmora-sql.pc lib/pkgconfig/ulmora-genlowlevel.pc share/doc/UlmoraSQL/LICENSE
  share/doc/UlmoraSQL/CHANGELOG.md share/doc/UlmoraSQL/guides/overview.md
  share/doc/UlmoraSQL/examples/CMakeLists.txt share/doc/UlmoraSQL/examples/sql_example.c
  share/doc/UlmoraSQL/examples/sql_example.cpp share/doc/UlmoraSQL/examples/expected_output.txt)
$clang_cl || want+=("lib/$sql.a" "lib/$gen.a")
[ -f "$prefix/lib/$sql.a" ] || [ $flavour != dbg ] || want+=("bin/${sql%.dll}.pdb" "bin/${gen%.dll}.pdb")
! command -v doxygen >/dev/null || want+=(share/doc/UlmoraSQL/html/index.html)
for f in "${want[@]}"; do
  [ -f "$prefix/$f" ] || fail "$from holds no $f"
done
bash "$src/test/install/check_docs.sh" links "$prefix/share/doc/UlmoraSQL/guides" >/dev/null ||
  fail "the guides' links do not resolve in $from"

# Runs a program under Wine from its folder, which holds exactly the two DLLs of the
# configuration's flavour, and checks its answer.
run_program() { # <folder> <program> <answer>
  local dir=$1 program=$2 dlls answer
  dlls=$(cd "$dir" && ls ./*.dll | sed 's|^\./||' | sort | tr '\n' ' ')
  [ "$dlls" = "$gen $sql " ] || fail "$program's folder holds the DLLs: $dlls"
  answer=$(cd "$dir" && wine "$program.exe" </dev/null 2>"$work/stderr" | tr -d '\r') ||
    fail "$program failed ($?): $answer $(cat "$work/stderr")"
  [ "$answer" = "$3" ] || fail "$program said: $answer $(cat "$work/stderr")"
}
quickstart_answer='SELECT count(*) FROM "orders"'

# The consumer, copied afresh, configured with a toolchain file and the given way to
# the package, built, and each C program run: this machine has no MSVC-ABI C++
# library for the C++ one, and a MinGW C++ program would need MinGW's own runtime
# DLLs beside it.
consume() { # <name> <toolchain file> <cmake arguments>...
  local name=$1 toolchain_file=$2 run
  shift 2
  rm -rf "$work/src"
  cp -r "$src/test/consumer" "$work/src"
  cmake -S "$work/src" -B "$work/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE="$config" "$@" \
    >"$work/$name.log" 2>&1 ||
    fail "the consumer does not configure against $from ($*): $(cat "$work/$name.log")"
  grep -qF -- "-- UlmoraSQL " "$work/$name.log" && grep -qF "from $prefix/" "$work/$name.log" ||
    fail "the consumer found another package: $(grep -F -- "-- UlmoraSQL" "$work/$name.log")"
  cmake --build "$work/$name" --target consumer quickstart results >"$work/build.log" 2>&1 ||
    fail "the consumer does not build ($*): $(cat "$work/build.log")"
  for run in "consumer:consumer: ok" "quickstart:$quickstart_answer" "results:results: ok"; do
    run_program "$work/$name/${run%%:*}" "${run%%:*}" "${run#*:}"
  done
}

startup=()
! $clang_cl || startup=(-DCONSUMER_STARTUP="$src/test/msvc/start.c")
consume build "$toolchain" -DCMAKE_PREFIX_PATH="$prefix" "${startup[@]}"
echo "check-windows: the consumer built with $(basename "$toolchain") against $from, its DLLs" \
  "deployed by TARGET_RUNTIME_DLLS, ran under Wine"
[[ $tree == *.zip ]] || exit 0

# The ZIP's README.txt, with Windows' line ends: each path in the folder that it
# names (<folder>/...) is there, and the C runtime it names is the one the DLLs
# import, with the system's kernel32.dll alone beside it.
readme=$prefix/README.txt
[ -f "$readme" ] || fail "$from holds no README.txt at the top of its folder"
! grep -qv $'\r$' "$readme" || fail "README.txt has a line without Windows' line end"
text=$(tr -d '\r' <"$readme")
while read -r path; do
  [ -e "$prefix/$path" ] || fail "README.txt names <folder>/$path, which $from does not hold"
done < <(grep -oE '<folder>/[A-Za-z0-9_./-]+' <<<"$text" | sed 's|^<folder>/||; s|[.]$||' | sort -u)
runtime='^msvcrt\.dll$' runtime_name=msvcrt.dll
! $clang_cl || runtime='^api-ms-win-crt-[a-z0-9-]+\.dll$' runtime_name="Universal C runtime"
[[ $text == *"$runtime_name"* ]] || fail "README.txt does not name the C runtime, $runtime_name"
for dll in "$prefix"/bin/*.dll; do
  imports=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  grep -qE "$runtime" <<<"$imports" || fail "$(basename "$dll") imports no $runtime_name: $imports"
  others=$(grep -vE -e "$runtime" -e '^kernel32\.dll$' <<<"$imports" || true)
  [ -z "$others" ] || fail "$(basename "$dll") imports, beside what README.txt names: $others"
done

# From another system with an ordinary MinGW-w64 toolchain file, which searches for
# packages, libraries and headers in its own root alone: CMAKE_PREFIX_PATH does not
# reach the folder, UlmoraSQL_DIR, as README.txt has it, does.
way_in='-DUlmoraSQL_DIR=<folder>/lib/cmake/UlmoraSQL'
[[ $text == *"$way_in"* ]] || fail "README.txt does not give the way in $way_in"
cat >"$work/mingw.cmake" <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN
cp -r "$src/test/consumer" "$work/src-alone"
! cmake -S "$work/src-alone" -B "$work/by-prefix" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/by-prefix.log" 2>&1 ||
  fail "the ordinary toolchain file found the package by CMAKE_PREFIX_PATH: not the case README.txt is for"
grep -qF 'provided by "UlmoraSQL"' "$work/by-prefix.log" ||
  fail "the consumer failed otherwise than by not finding the package: $(cat "$work/by-prefix.log")"
consume by-dir "$work/mingw.cmake" "${way_in/<folder>/$prefix}"
echo "check-windows: the consumer built with an ordinary MinGW-w64 toolchain file and" \
  "UlmoraSQL_DIR, as README.txt says, ran under Wine"
# The examples' folder configures the same way; their programs need SQLite's
# development files for Windows, which this machine has not.
cmake -S "$prefix/share/doc/UlmoraSQL/examples" -B "$work/examples" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" "${way_in/<folder>/$prefix}" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/examples.log" 2>&1 &&
  grep -qF "from $prefix/" "$work/examples.log" ||
  fail "the examples do not configure against $from: $(cat "$work/examples.log")"

# The compiler and the linker alone, with the header folder and the SQL module's
# import library as README.txt names them (MinGW's gcc links either kind), the
# DLLs put beside the program by hand.
implib=$(grep -oE "^ *x86_64-w64-mingw32-gcc .*<folder>/lib/Ulmora\.win64\.opt\.SQL\.(dll\.a|lib)$" \
  <<<"$text" | grep -oE '[^/]+$') || fail "README.txt gives no gcc line with an import library"
implib=${implib/.opt./.$flavour.}
[[ $text == *"-I<folder>/include/ulmora"* ]] || fail "README.txt names no header folder"
mkdir "$work/alone"
x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -pedantic -Werror -I"$prefix/include/ulmora" \
  -o "$work/alone/quickstart.exe" "$work/src-alone/quickstart.c" "$prefix/lib/$implib" ||
  fail "the quick start does not build with the compiler and $implib alone"
cp "$prefix/bin/$sql" "$prefix/bin/$gen" "$work/alone/"
run_program "$work/alone" quickstart "$quickstart_answer"
echo "check-windows: the quick start built with the compiler and $implib alone, as" \
  "README.txt says, ran under Wine"
