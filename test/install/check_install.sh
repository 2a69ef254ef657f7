#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, moves it, and builds two small consumers
# against it from a clean directory, one with find_package and one with pkg-config,
# then runs them. CTest runs it (label install) on the build it belongs to. A build
# with sanitizers names them (e.g. "-fsanitize=address,undefined") and its C and C++
# compilers: its consumers are built with those, as its modules need their
# sanitizers' run-time library in the program.
# Usage: test/install/check_install.sh <build-dir> <configuration> [<sanitizer flags>
#   <C compiler> <C++ compiler>]
set -euo pipefail
build=$(cd "$1" && pwd)
config=$2
sanitizers=${3:-}
cc=cc cxx=c++
[ -z "$sanitizers" ] || cc=$4 cxx=$5
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v pkg-config >/dev/null || { echo "test-install: needs pkg-config" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "test-install: $*" >&2; exit 1; }

# Installed elsewhere and then moved: the tree must not depend on where it was put,
# and names no directory of this machine, the install's, the build's or the sources'
# (test/install/check_paths.sh; in a build with sanitizers, their metadata's names of
# source files aside).
cmake --install "$build" --config "$config" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$prefix"
bash "$src/test/install/check_paths.sh" ${sanitizers:+--sanitized} "$prefix" "$src" "$build" \
  "$work"

# The installed tree: headers, both modules under their own names (no symlinks, the
# file name is the soname), the config package and the pkg-config file.
for f in include/ulmora/sql_utils.h include/ulmora/sql_utils.hpp include/ulmora/sql_where.h \
  include/ulmora/sql_results.h include/ulmora/sql_bridge.h include/ulmora/sql_sqlite.h \
  include/ulmora/sql_libpq.h include/ulmora/sql_bridge.hpp include/ulmora/sql_sqlite.hpp \
  include/ulmora/sql_libpq.hpp include/ulmora/gen_lowlevel.h share/doc/UlmoraSQL/LICENSE share/doc/UlmoraSQL/CHANGELOG.md; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
pc=$(find "$prefix" -name ulmora-sql.pc)
package=$(find "$prefix" -name UlmoraSQLConfig.cmake)
[ -n "$pc" ] && [ -n "$package" ] || fail "missing the pkg-config file or the config package"
libdir=$(dirname "$(dirname "$pc")")
for m in SQL GenLowLevel; do
  so=$(find "$libdir" -maxdepth 1 -name "Ulmora.linux64.*.$m.so")
  [ -n "$so" ] || fail "missing the $m module"
  [ ! -L "$so" ] || fail "$so is a symlink"
  soname=$(objdump -p "$so" | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = "$(basename "$so")" ] || fail "$so has soname '$soname'"
done
[ -z "$(find "$prefix" -type l)" ] || fail "symlinks installed: $(find "$prefix" -type l)"

# Runs a consumer and checks its answer and the lines that it logged.
run_consumer() {
  local exe=$1 log=$work/$2.log
  out=$(GEN_LOG_FILE=$log "$exe") || fail "$2 consumer failed"
  [ "$out" = "consumer: ok" ] || fail "$2 consumer said: $out"
  grep -qx "SQL: SELECT name FROM items" "$log" &&
    grep -q "^INTERNAL: (((ullong)(asc_type_p) > 1000)) at " "$log" &&
    grep -q "^INTERNAL: ((to_str->s) != ((void \*)0)) at " "$log" &&
    grep -qx "SQL: (null)" "$log" ||
    fail "$2 consumer logged: $(cat "$log")"
  # grep reads all of ldd's answer: grep -q in a pipe may end it early, and pipefail
  # would then count the broken pipe as a failure.
  grep -q "$prefix/.*Ulmora\..*\.SQL\.so" <<<"$(ldd "$exe")" || fail "$2 consumer bound another module"
  echo "test-install: $2 consumer ok"
}

# find_package, with only the prefix to search.
cp -r "$src/test/consumer" "$work/src-cmake"
instrumented=()
[ -z "$sanitizers" ] || instrumented=(-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers"
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers")
cmake -S "$work/src-cmake" -B "$work/build-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release "${instrumented[@]}" \
  >/dev/null
cmake --build "$work/build-cmake" >/dev/null
run_consumer "$work/build-cmake/consumer" cmake
out=$("$work/build-cmake/quickstart") && [ "$out" = 'SELECT count(*) FROM "orders"' ] ||
  fail "the README's quick start said: $out"
out=$("$work/build-cmake/quickstart_cpp") && [ "$out" = 'SELECT count(*) FROM "orders"' ] ||
  fail "the README's quick start in C++ said: $out"
echo "test-install: the README's quick start ok, in C and in C++"

# pkg-config, with only the installed file to find.
cp -r "$src/test/consumer" "$work/src-pc"
export PKG_CONFIG_LIBDIR=$(dirname "$pc") PKG_CONFIG_PATH=""
[ "$(pkg-config --modversion ulmora-sql)" = "$(sed -n 's/^Version: //p' "$pc")" ] ||
  fail "pkg-config cannot read ulmora-sql"
# shellcheck disable=SC2086 # the sanitizer flags are words
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror $sanitizers -o "$work/consumer-pc" \
  "$work/src-pc/consumer.c" $(pkg-config --cflags --libs ulmora-sql) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ulmora-sql)"
run_consumer "$work/consumer-pc" pkg-config
# shellcheck disable=SC2086 # the sanitizer flags are words
"$cxx" -std=c++17 -Wall -Wextra -pedantic -Werror $sanitizers -o "$work/quickstart-pc" \
  "$work/src-pc/quickstart.cpp" $(pkg-config --cflags --libs ulmora-sql) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ulmora-sql)"
out=$("$work/quickstart-pc") && [ "$out" = 'SELECT count(*) FROM "orders"' ] ||
  fail "the C++ quick start with pkg-config said: $out"

# A program that fills result sets by hand calls the services itself: ulmora-sql
# requires their own file, so that its flags alone link both modules, shared or static.
[ -f "$(dirname "$pc")/ulmora-genlowlevel.pc" ] || fail "missing ulmora-genlowlevel.pc"
[ "$(pkg-config --print-requires ulmora-sql)" = ulmora-genlowlevel ] ||
  fail "ulmora-sql requires '$(pkg-config --print-requires ulmora-sql)'"
for how in "" --static; do
  libs=" $(pkg-config $how --libs ulmora-sql) "
  for m in SQL GenLowLevel; do
    [[ $libs == *" -l:Ulmora.linux64."*".$m.so "* ]] || fail "pkg-config $how --libs: $libs"
  done
done
# shellcheck disable=SC2086 # the sanitizer flags are words
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror $sanitizers -o "$work/results-pc" \
  "$work/src-pc/results.c" $(pkg-config --cflags --libs ulmora-sql) \
  -Wl,-rpath,"$(pkg-config --variable=libdir ulmora-sql)"
for exe in "$work/results-pc" "$work/build-cmake/results"; do
  out=$("$exe") && [ "$out" = "results: ok" ] || fail "$exe said: $out"
done
echo "test-install: a result set filled by hand and merged, with pkg-config and find_package"

# The database bridges, where this machine has the databases' development files: a
# program of each, built with its CMake target and with its pkg-config file, whose
# requirements the system's own pkg-config files (sqlite3, libpq) answer.
export PKG_CONFIG_LIBDIR="$(dirname "$pc"):$(pkg-config --variable pc_path pkg-config)"
for bridge in sqlite:sqlite3:SQLite libpq:libpq:PostgreSQL; do
  IFS=: read -r name db target <<<"$bridge"
  if ! pkg-config --exists "$db"; then
    echo "test-install: no $db here: the $name bridge's programs not built"
    continue
  fi
  [ "$(pkg-config --print-requires "ulmora-sql-$name" | tr '\n' ' ')" = "ulmora-sql $db " ] ||
    fail "ulmora-sql-$name requires '$(pkg-config --print-requires "ulmora-sql-$name")'"
  # shellcheck disable=SC2086 # the sanitizer flags are words
  "$cc" -std=c99 -Wall -Wextra -pedantic -Werror $sanitizers -o "$work/bridge-$name-pc" \
    "$work/src-pc/bridge_$name.c" $(pkg-config --cflags --libs "ulmora-sql-$name") \
    -Wl,-rpath,"$(pkg-config --variable=libdir ulmora-sql)"
  [ -x "$work/build-cmake/bridge_$name" ] || fail "UlmoraSQL::$target did not build bridge_$name"
  for exe in "$work/bridge-$name-pc" "$work/build-cmake/bridge_$name"; do
    out=$("$exe") && [ "$out" = "bridge: ok" ] || fail "$exe said: $out"
  done
  echo "test-install: the $name bridge, with pkg-config and find_package"
done
