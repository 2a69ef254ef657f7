#!/usr/bin/env bash
# The MSVC-ABI build of both DLLs (clang-cl and lld-link, cmake/clang-cl-msvc-x86_64.cmake;
# presets win64-msvc and win64-msvc-suite) and what proves it under Wine:
#   1. the whole Windows test suite, MinGW-built (msvcrt), run against the MSVC-ABI
#      DLLs (Universal C runtime): export and import tables with the filled
#      delay-import directory, loading test and the stand-in's log included;
#   2. the MSVC-style import libraries of both toolchains: a small C program compiled
#      with clang-cl and linked by lld-link against an installed .lib alone, run
#      beside the installed DLLs, for the MSVC-ABI tree and for the MinGW tree; and
#      the stand-in's log of each tree heard by such a program (test/msvc/standin_log.c);
#   3. the public headers after windows.h, sql.h and sqlext.h under clang-cl;
#   4. the config package giving an MSVC consumer the MinGW tree's .lib;
#   5. the program databases installed beside the Debug and RelWithDebInfo DLLs;
#   6. both trees taken in by a consumer project of the clang-cl toolchain file, by
#      CMAKE_PREFIX_PATH alone, its DLLs deployed by TARGET_RUNTIME_DLLS, under Wine.
# Run by the win64-msvc stage of scripts/test.sh, which has built the MinGW tree
# (build-win64-mingw), installed the packages and keeps Wine's server running for
# WINEPREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/ctest.sh
fail() { echo "test-msvc: $*" >&2; exit 1; }
mingw=/usr/x86_64-w64-mingw32
# The LLVM tools of the installed clang, by Debian's versioned names.
llvm=$(clang_major)

# Debug and Release in one tree of a multi-configuration generator, as Visual Studio
# builds: each flavour's DLLs import kernel32 and the Universal C runtime only, and
# the SQL DLL exports the 43 names and delay-loads the services DLL of its own
# flavour, named in the filled delay-import directory.
echo "== MSVC-ABI build: clang-cl and lld-link, Debug and Release"
cmake --workflow --preset win64-msvc
msvc=build-win64-msvc
for config in Debug Release; do
  flavour=opt
  [ $config = Debug ] && flavour=dbg
  dll=$msvc/bin/$config/Ulmora.win64.$flavour.SQL.dll
  [ -f "$msvc/bin/$config/Ulmora.win64.$flavour.GenLowLevel.dll" ] && [ -f "$dll" ] ||
    fail "$config built no $flavour DLLs: $(ls "$msvc/bin/$config")"
  grep -qx "LIBRARY \"Ulmora.win64.$flavour.SQL.dll\"" "$msvc/sql_exports.$flavour.def" ||
    fail "the $flavour definition file names another DLL"
  cmake -DMODULE="$dll" -DEXPORTS=code/sql/sql_exports.txt -DOBJDUMP=x86_64-w64-mingw32-objdump \
    -DWIN32=1 -P test/check_exports.cmake
  cmake -DMODULE="$dll" -DOBJDUMP=x86_64-w64-mingw32-objdump -DREADOBJ=llvm-readobj-$llvm \
    -DDIRECTORY=ON -DDELAYED="Ulmora.win64.$flavour.GenLowLevel.dll" -DRUNTIME=ucrt \
    -P test/check_imports.cmake
  cmake -DMODULE="$msvc/bin/$config/Ulmora.win64.$flavour.GenLowLevel.dll" \
    -DOBJDUMP=x86_64-w64-mingw32-objdump -DRUNTIME=ucrt -P test/check_imports.cmake
done

# The suite's tree takes the Release DLLs from there (ULMORA_TEST_DLLS_FROM).
echo "== the Windows suite against the MSVC-ABI DLLs (Release)"
suite=build-win64-msvc-suite
cmake --preset win64-msvc-suite -DULMORA_WINEPREFIX="$WINEPREFIX" >/dev/null
cmake --build --preset win64-msvc-suite
for m in SQL GenLowLevel; do
  cmp -s "$msvc/bin/Release/Ulmora.win64.opt.$m.dll" "$suite/bin/Ulmora.win64.opt.$m.dll" ||
    fail "the suite's tree does not hold the MSVC-ABI $m DLL"
done
run_ctest --preset win64-msvc-suite

echo "== MSVC-style import libraries: clang-cl and lld-link against an installed .lib"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$msvc" --config Release --prefix "$work/msvc" >/dev/null
cmake --install build-win64-mingw --prefix "$work/mingw" >/dev/null
cflags=(--target=x86_64-pc-windows-msvc -imsvc "$mingw/include" -fgnuc-version=4.2.1
  -D_UCRT -D__USE_MINGW_ANSI_STDIO=0 /GS- /W4 /WX /O2 /nologo)

# A C program under the MSVC rules, in a folder of its own: compiled by clang-cl with
# its start-up code, linked by lld-link with the Universal C runtime and kernel32
# (MinGW-w64's import libraries) and the stack probe of libgcc, as the toolchain
# file links the DLLs.
#   msvc_program EXE "LINK INPUTS" CLANG-CL-ARGUMENTS...
msvc_program() {
  local exe=$1 inputs=$2 out
  shift 2
  out=$(dirname "$exe")
  clang-cl-$llvm "${cflags[@]}" "$@" /c test/msvc/start.c /Fo"$out/" >/dev/null
  # shellcheck disable=SC2086 # the link inputs are words
  lld-link-$llvm /nologo /nodefaultlib /subsystem:console /out:"$exe" "$out"/*.obj $inputs \
    "$mingw/lib/libmingwex.a" "$mingw/lib/libucrt.a" "$mingw/lib/libkernel32.a" \
    "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)" /alternatename:__chkstk=___chkstk_ms
}
for tree in msvc mingw; do
  prefix=$work/$tree
  lib=$prefix/lib/Ulmora.win64.opt.SQL.lib
  [ -f "$lib" ] || fail "the $tree tree installs no $(basename "$lib")"
  out=$work/app-$tree
  mkdir -p "$out"
  # The library's .lib alone, beside the C runtime and kernel32.
  msvc_program "$out/consumer.exe" "$lib" -I"$prefix/include/ulmora" test/consumer/consumer.c
  cp "$prefix"/bin/*.dll "$out/"
  answer=$(cd "$out" && norandom wine consumer.exe </dev/null 2>"$out/stderr" | tr -d '\r') ||
    fail "the $tree consumer failed: $answer $(cat "$out/stderr")"
  [ "$answer" = "consumer: ok" ] || fail "the $tree consumer said: $answer $(cat "$out/stderr")"
  echo "test-msvc: a clang-cl program linked against the $tree tree's .lib alone ran"

  # The stand-in's log heard by a program of the Universal C runtime, beside the
  # stand-in of this tree: the MinGW one is of the other C runtime.
  out=$work/log-$tree
  mkdir -p "$out"
  msvc_program "$out/standin_log.exe" "$prefix/lib/Ulmora.win64.opt.GenLowLevel.lib" \
    -I"$prefix/include/ulmora" test/msvc/standin_log.c
  cp "$prefix/bin/Ulmora.win64.opt.GenLowLevel.dll" "$out/"
  answer=$(cd "$out" && norandom wine standin_log.exe </dev/null 2>&1 | tr -d '\r') ||
    fail "the log of the $tree stand-in: $answer"
  [ "$answer" = "standin_log: ok" ] || fail "the log of the $tree stand-in: $answer"
  echo "test-msvc: a clang-cl program heard the $tree stand-in's log"
done

# The public headers after windows.h, sql.h and sqlext.h under the MSVC rules, as C
# and as C++, warnings as errors, with their record layouts checked at run time.
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$msvc/UlmoraSQLConfigVersion.cmake")
IFS=. read -r major minor patch <<<"$version"
for source in header_odbc.c header_odbc.cpp; do
  out=$work/header-${source##*.}
  mkdir -p "$out"
  msvc_program "$out/header.exe" "" -Icode/sql -Icode/gen \
    -DHEADER_CHECK_MODE="\"MSVC $source\"" -DPROJECT_VERSION_TEXT="\"$version\"" \
    -DPROJECT_MAJOR="$major" -DPROJECT_MINOR="$minor" -DPROJECT_PATCH="$patch" "test/header/$source"
  norandom wine "$out/header.exe" </dev/null | tr -d '\r' || fail "the header's layouts differ under MSVC"
done

# The config package of the MinGW tree gives an MSVC consumer that .lib to link.
cmake -S test/consumer -B "$work/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang-cl-msvc-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DUlmoraSQL_DIR="$(dirname "$(find "$work/mingw" -name UlmoraSQLConfig.cmake)")" >/dev/null
grep -q "Ulmora.win64.opt.SQL.lib" "$work/consumer/build.ninja" &&
  ! grep -q "Ulmora.win64.opt.SQL.dll.a" "$work/consumer/build.ninja" ||
  fail "the config package does not give an MSVC consumer the .lib"
echo "test-msvc: the config package links an MSVC consumer against the .lib"

# Each configuration with debug information installs its DLLs' program databases
# beside them; Release has none.
cmake --build "$msvc" --config RelWithDebInfo >/dev/null
for config in Debug RelWithDebInfo Release; do
  cmake --install "$msvc" --config $config --prefix "$work/pdb-$config" >/dev/null
  dlls=$(cd "$work/pdb-$config/bin" && ls ./*.dll | sed 's|^\./||; s|\.dll$|.pdb|' | sort)
  pdbs=$(cd "$work/pdb-$config/bin" && ls ./*.pdb 2>/dev/null | sed 's|^\./||' | sort || true)
  [ $config = Release ] && want="" || want=$dlls
  [ "$pdbs" = "$want" ] || fail "$config installs the program databases '$pdbs', not '$want'"
done
echo "test-msvc: the Debug and RelWithDebInfo program databases are installed beside their DLLs"

# Both trees as a consumer of the clang-cl toolchain file takes them.
for tree in "$msvc" build-win64-mingw; do
  bash test/install/check_windows.sh "$PWD/cmake/clang-cl-msvc-x86_64.cmake" "$tree" Release
done
