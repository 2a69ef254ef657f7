#!/usr/bin/env bash
# The full test command (CI's .ci/run calls it): installs what is missing, then runs
# every stage below in turn, each in the build directory of its CMake preset, and
# ends with one line `summary: P passed, F failed` over the tests of all stages.
# `bash scripts/test.sh asan fuzz` runs only the stages named. FUZZ_SECONDS (default
# 30) is how long each fuzz target runs.
#
# Adding a stage: one line `stage NAME COMMAND...` in the list at the bottom (a shell
# function for a command of several steps; the packages it needs go into the one
# need_packages call). A stage's tests are counted from the CTest summaries it prints
# ("... tests passed, F tests failed out of T"); a stage that prints none counts as
# one test. A test that CTest reports as skipped or not run counts as failed: a stage
# runs every test it has. A stage that fails counts at least one failure; the next
# stage still runs.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# The example programs need SQLite, libpq and a PostgreSQL server; the header checks
# unixODBC's headers; the ABI check abigail-tools; the MSVC-ABI build clang-cl,
# lld-link and the llvm tools of the installed clang; the Debian packages
# dpkg-shlibdeps, file and lintian; the API reference doxygen and man-db.
need_packages cmake ninja-build g++ make pkg-config binutils libgtest-dev googletest \
  libsqlite3-dev libpq-dev postgresql unixodbc-dev abigail-tools clang valgrind \
  dpkg-dev file lintian doxygen man-db \
  g++-mingw-w64-x86-64 wine wine64 g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user &&
  need_packages "$(clang_runtime)" $(llvm_packages) || {
  echo "test: the packages could not be installed" >&2
  echo "summary: 0 passed, 1 failed"
  exit 1
}

# ThreadSanitizer and libFuzzer's sanitizers map fixed shadow memory, which the
# address-space randomisation of some kernels gets in the way of: where setarch can,
# their stages run without it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

# A preset's configure, build and test steps.
workflow() { cmake --workflow --preset "$1"; }

# The native suite.
linux() { workflow release; }

# The binary interface against its stored description (test/abi/): the check must
# be there (abigail-tools installed above) and pass.
abi() { release_built && ctest --test-dir build-release -R '^sql_abi$' --no-tests=error --output-on-failure; }

# The optimised native build, which other stages compare with or install beside.
release_built() { quiet cmake --preset release && quiet cmake --build --preset release; }

# Runs a command with its output held back, shown only when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
}

# The GoogleTest cases of a build, one name a line.
unit_tests() { ctest --test-dir "$1" -N -L '^unit$' | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }

# Another platform's suite lists the same cases as the native one, not a subset.
same_tests() {
  diff <(unit_tests build-release) <(unit_tests "$1") >/dev/null || {
    echo "the tests of $1 differ from the native suite's:" >&2
    diff <(unit_tests build-release) <(unit_tests "$1") >&2
    return 1
  }
  echo "$1 runs the same $(unit_tests "$1" | wc -l) test cases as the native suite"
}

# The tests of the modules' programs under valgrind's memcheck.
memcheck() {
  release_built
  ctest --test-dir build-release -T memcheck -L '^(unit|fuzz-replay)$' -j 8 --no-tests=error \
    --output-on-failure
}

# Each libFuzzer target for FUZZ_SECONDS, as CTest tests of the fuzz build.
fuzz() {
  cmake --preset fuzz -DULMORA_FUZZ_SECONDS="${FUZZ_SECONDS:-30}" &&
    cmake --build --preset fuzz &&
    "${norandom[@]}" ctest --preset fuzz || return 1
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       /^stat::number_of_executed_units:/ { print name ": " $2 " runs, no finding" }' \
    build-fuzz/Testing/Temporary/LastTest.log
}

# The MinGW-w64 build, and Wine's server for its prefix, which every Windows stage
# shares. The server and Wine's background services are started before the first
# test (the discovery of the test cases included) and away from CTest's output: a
# test that started them would have them hold its output open. They stop with the stage.
win64_ready() {
  cmake --preset win64-mingw && cmake --build --preset win64-mingw || return 1
  export WINEPREFIX=$PWD/build-win64-mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  trap 'wineserver -k 2>/dev/null || true' EXIT
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The Windows suite under Wine: the same cases as the native one.
win64_mingw() {
  release_built && win64_ready && ctest --preset win64-mingw && same_tests build-win64-mingw
}

# Debug and Release in one tree of Ninja Multi-Config, for Windows.
win64_multiconfig() {
  win64_ready && bash scripts/test-multiconfig.sh cmake/mingw-w64-x86_64.cmake build-win64-multi
}

# The MSVC-ABI DLLs (clang-cl, lld-link) under the Windows suite, and their .lib files.
win64_msvc() { win64_ready && bash scripts/test-msvc.sh; }

# The API reference with every doxygen warning an error (the build fails on one),
# and its tests: the docs target and docs_reference must be there.
docs() {
  release_built && quiet cmake --build --preset release --target docs || return 1
  ctest --test-dir build-release -N -R '^docs_reference$' | grep -q 'Total Tests: 1' || {
    echo "docs: the reference's test is not built (doxygen or man missing)" >&2
    return 1
  }
  ctest --test-dir build-release -L '^docs$' --output-on-failure
}

# A Linux cross build's suite under qemu-user; its install test puts it beside the
# native build in one prefix.
cross() { release_built && workflow "$1" && same_tests "build-$1"; }

# The packages, made by CPack from the install rules, and their tests: the Debian
# packages of the package preset (build-package/packages/).
package() { workflow package; }

# Runs one stage: its output shown as it comes, its tests counted, its time taken.
wanted=" $* "
total_passed=0 total_failed=0 results=() known=()
stage() {
  local name=$1 log start rc passed=0 failed=0 counted skipped
  shift
  known+=("$name")
  [ "$wanted" = "  " ] || [[ $wanted == *" $name "* ]] || return 0
  log=$(mktemp)
  start=$SECONDS
  echo "== stage $name: started"
  (set -e; "$@") 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  counted=$(grep -oE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" |
    awk '{ f += $3; t += $8 } END { if (NR) print t - f, f }')
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .+ \((Skipped|Not Run|Disabled)\)$' "$log")
  rm -f "$log"
  if [ -n "$counted" ]; then
    read -r passed failed <<<"$counted"
  elif [ "$rc" -eq 0 ]; then
    passed=1
  fi
  if [ "$skipped" -gt 0 ]; then
    echo "== stage $name: $skipped test(s) skipped or not run, counted as failed"
    passed=$((passed - skipped)) failed=$((failed + skipped)) rc=1
  fi
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
  results+=("$(printf '%-18s %-6s %5d passed %4d failed %5d s' "$name" \
    "$([ "$rc" -eq 0 ] && echo ok || echo FAILED)" "$passed" "$failed" $((SECONDS - start)))")
  echo "== stage $name: $([ "$rc" -eq 0 ] && echo passed || echo FAILED)," \
    "$passed passed, $failed failed, $((SECONDS - start)) s"
}

stage linux linux
stage abi abi
stage docs docs
stage multiconfig bash scripts/test-multiconfig.sh
stage memcheck memcheck
stage asan workflow asan
stage tsan "${norandom[@]}" cmake --workflow --preset tsan
stage fuzz fuzz
stage win64-mingw win64_mingw
stage win64-multiconfig win64_multiconfig
stage win64-msvc win64_msvc
stage linux-aarch64 cross linux-aarch64
stage linux-s390x cross linux-s390x
stage package package

for name in "$@"; do
  [[ " ${known[*]} " == *" $name "* ]] || {
    echo "test: no stage named $name (stages: ${known[*]})" >&2
    total_failed=$((total_failed + 1))
  }
done
echo "== stages"
[ ${#results[@]} -eq 0 ] || printf '%s\n' "${results[@]}"
echo "summary: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
