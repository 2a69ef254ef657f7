#!/usr/bin/env bash
# The full test command (CI's .ci/run calls it): installs what is missing, then runs
# every stage below in turn and ends with one line `summary: P passed, F failed` over
# the tests of all stages. `bash scripts/test.sh asan fuzz` runs only the stages
# named. FUZZ_SECONDS (default 30) is how long each fuzz target runs. The optional
# stages (coverage, mutants) run only when named.
#
# This script only sequences: what a stage configures, builds and tests is a workflow
# preset of CMakePresets.json, run by `cmake --workflow`, and every check is a CTest
# test of the tree it checks, so that `ctest --test-dir TREE -R NAME` reruns it.
# Adding a stage: one line `stage NAME COMMAND...` in the list at the bottom
# (`stage --optional NAME COMMAND...` for one that runs only when named; a shell
# function for a command of several steps; the packages it needs go into the one
# need_packages call). CTest keeps the score: each test preset writes its JUnit file
# into its tree (Testing/junit-PRESET.xml), CTEST_PARALLEL_LEVEL (default: the
# machine's processors) tests at once, and the stage collects the files of the test
# steps it ran. The stage's tests are their test cases: one that passed counts as
# passed, any other (failed, skipped, not run, disabled) as failed, as a stage runs
# every test it has. A stage that writes none counts as one test, which passed if its
# command did. A stage whose command fails counts at least one failure; the next
# stage still runs.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/ctest.sh

# The example programs need SQLite, libpq and a PostgreSQL server; the header checks
# unixODBC's headers; the ABI check abigail-tools; the MSVC-ABI build clang-cl,
# lld-link and the llvm tools (of clang 16 where the installed clang is older:
# scripts/packages.sh); the Debian packages dpkg-shlibdeps, file and lintian; the
# API reference doxygen and man-db.
need_packages cmake ninja-build g++ make pkg-config binutils libgtest-dev googletest \
  libsqlite3-dev libpq-dev postgresql locales unixodbc-dev abigail-tools clang valgrind \
  dpkg-dev file lintian libjs-jquery doxygen man-db gcovr \
  g++-mingw-w64-x86-64 wine wine64 g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user &&
  need_packages "$(clang_runtime)" $(llvm_packages) &&
  export ULMORA_LLVM_VERSION=${ULMORA_LLVM_VERSION:-$(llvm_major)} || {
  echo "test: the packages could not be installed" >&2
  echo "summary: 0 passed, 1 failed"
  exit 1
}

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# Runs workflow presets, each to its end or its first failing step, all of them even
# when one fails; with --norandom first, without address-space randomisation. The
# JUnit file of each test step it ran (cmake names the step's preset as it starts
# it) goes into the stage's results, unless the step wrote none.
workflow() {
  local launcher=() preset status=0 log=$ULMORA_RESULTS/workflow.log test
  [ "$1" != --norandom ] || { launcher=(norandom); shift; }
  for preset in "$@"; do
    "${launcher[@]}" cmake --workflow --preset "$preset" | tee "$log" || status=1
    for test in $(sed -n 's/^Executing workflow step .*: test preset "\(.*\)"$/\1/p' "$log"); do
      find . -maxdepth 3 -path "./build-*/Testing/junit-$test.xml" \
        -newer "$ULMORA_RESULTS/started" -exec cp {} "$ULMORA_RESULTS/" \;
    done
  done
  return $status
}

# The optimised native build, which other stages compare with or install beside.
release_built() { quiet cmake --preset release && quiet cmake --build --preset release; }

# Runs a command with its output held back, shown only when it fails.
quiet() {
  local out
  out=$("$@" 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
}

# The tests of the modules' programs under valgrind's memcheck. CTest writes the results
# of a memcheck run in its dashboard form only (DynamicAnalysis-Test.xml in the folder
# that Testing/TAG names), which the stage counts too.
memcheck() {
  local testing=build-release/Testing status=0
  release_built
  rm -rf "$testing"
  run_ctest --test-dir build-release -T memcheck -L '^(unit|fuzz-replay)$' --output-on-failure ||
    status=1
  [ -z "${ULMORA_RESULTS:-}" ] ||
    cp "$testing/$(head -n 1 "$testing/TAG")/DynamicAnalysis-Test.xml" "$ULMORA_RESULTS/"
  return $status
}

# Each libFuzzer target for FUZZ_SECONDS, as CTest tests of the fuzz build; then, for
# the reader, how many inputs each one ran.
fuzz() {
  quiet cmake --preset fuzz -DULMORA_FUZZ_SECONDS="${FUZZ_SECONDS:-30}" &&
    workflow --norandom fuzz || return 1
  awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
       /^stat::number_of_executed_units:/ { print name ": " $2 " runs, no finding" }' \
    build-fuzz/Testing/Temporary/LastTest.log
}

# Wine's server for the prefix that every Windows stage shares. The server and Wine's
# background services are started before the first test (the discovery of the test
# cases included) and away from CTest's output: a test that started them would have
# them hold its output open. They stop with the stage.
wine_ready() {
  export WINEPREFIX=$PWD/build-win64-mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  trap 'wineserver -k 2>/dev/null || true' EXIT
  [ -f "$WINEPREFIX/system.reg" ] || norandom wineboot -i </dev/null >/dev/null 2>&1 || true
  norandom wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# A Windows stage: the native build that the cross builds compare with, Wine's
# server, then the stage's workflows.
#   The Windows suite under Wine (win64-mingw): its test same_cases holds it to the
#   native one's cases, as in every cross build.
#   Debug and Release in one tree of Ninja Multi-Config (win64-multiconfig).
#   The MSVC-ABI DLLs of clang-cl and lld-link (win64-msvc): the checks of their tree
#   (label msvc) in each configuration, the Windows suite against them
#   (win64-msvc-suite), and the MinGW tree's files as an MSVC program takes them
#   (win64-mingw-msvc: the MinGW tree's tests of label msvc).
windows() { release_built && wine_ready && workflow "$@"; }

# A Linux cross build's suite under qemu-user: the native one's cases, and its install
# test puts it beside the native build in one prefix.
cross() { release_built && workflow "$1"; }

# The packages, made by CPack from the install rules, and their tests: the Debian
# packages of the package preset (build-package/packages/), and the ZIP of each
# Windows tree (build-win64-mingw-package/packages/, build-win64-msvc-package/packages/,
# the MSVC one of its Debug and Release builds), taken in under Wine.
package() {
  local failed=0
  workflow package || failed=1
  { wine_ready && workflow win64-mingw-package win64-msvc-package; } || failed=1
  return $failed
}

# Mutation testing of the module, the layers, the bridges and the stand-in
# (scripts/mutate.sh), each file by the tests that reach it: it fails when a file's
# score is below 99%, and lists the survivors; every file is run either way.
mutants() {
  local status=0
  bash scripts/mutate.sh code/sql/sql_utils.cpp code/sql/sql_where.h code/sql/sql_results.h \
    code/sql/sql_utils.hpp standin/genlowlevel/gen_standin.cpp || status=1
  # The database bridges, by their own tests and the libpq fuzz target's seeds.
  bash scripts/mutate.sh --preset release --labels '^(bridge|fuzz-replay)$' \
    code/sql/sql_bridge.h code/sql/sql_sqlite.h code/sql/sql_libpq.h || status=1
  return $status
}

# Line and branch coverage of code/ and standin/ by the fast tests (the coverage
# preset's), counted afresh: an HTML report with each file's lines in
# build-coverage/coverage/, and a one-line summary. Branches the compiler adds for
# exceptions and those it proves unreachable are left out. gcovr looks for the counts
# in the coverage tree alone: the rest of the checkout holds Wine's prefix, whose
# drive Z: is a link to the root.
coverage() {
  local report=build-coverage/coverage
  [ ! -d build-coverage ] || find build-coverage -name '*.gcda' -delete
  workflow coverage || return 1
  rm -rf "$report" && mkdir -p "$report"
  gcovr --root . --object-directory build-coverage --filter 'code/' --filter 'standin/' \
    --exclude-unreachable-branches --exclude-throw-branches --html-details "$report/index.html" \
    --print-summary build-coverage >"$report/summary.txt" || return 1
  awk '/^lines:/ { l = $2 } /^branches:/ { b = $2 }
       END { print "coverage: lines " l ", branches " b " (report: '"$report"'/index.html)" }' \
    "$report/summary.txt"
}

# The number of test cases of the stage's results whose status matches $1 in a JUnit
# file, $2 in a dashboard file. CTest writes each case's element on a line of its own,
# its status last.
cases() {
  cat "$ULMORA_RESULTS"/*.xml |
    grep -cE "^[[:space:]]*(<testcase .* status=\"($1)\"/?>|<Test Status=\"($2)\">)\$"
}

# Runs one stage: its output shown as it comes, its tests counted from the JUnit files
# in ULMORA_RESULTS (those of its workflows' test steps, those of its own CTest runs),
# its time taken.
wanted=" $* "
total_passed=0 total_failed=0 results=() known=()
stage() {
  local optional=0 name start rc passed=0 failed=0 not_passed
  [ "$1" != --optional ] || { optional=1; shift; }
  name=$1
  shift
  known+=("$name")
  if [ "$wanted" = "  " ]; then
    [ $optional -eq 0 ] || return 0
  else
    [[ $wanted == *" $name "* ]] || return 0
  fi
  start=$SECONDS
  echo "== stage $name: started"
  export ULMORA_RESULTS
  ULMORA_RESULTS=$(mktemp -d)
  touch "$ULMORA_RESULTS/started"
  (set -e; "$@")
  rc=$?
  if compgen -G "$ULMORA_RESULTS/*.xml" >/dev/null; then
    passed=$(cases run passed)
    failed=$(($(cases '[a-z]+' '[a-z]+') - passed))
    not_passed=$(cases 'notrun|disabled' notrun)
    if [ "$not_passed" -gt 0 ]; then
      echo "== stage $name: $not_passed test(s) skipped or not run, counted as failed"
      rc=1
    fi
  elif [ "$rc" -eq 0 ]; then
    passed=1
  fi
  rm -rf "$ULMORA_RESULTS"
  unset ULMORA_RESULTS
  [ "$rc" -eq 0 ] || [ "$failed" -gt 0 ] || failed=1
  total_passed=$((total_passed + passed)) total_failed=$((total_failed + failed))
  results+=("$(printf '%-18s %-6s %5d passed %4d failed %5d s' "$name" \
    "$([ "$rc" -eq 0 ] && echo ok || echo FAILED)" "$passed" "$failed" $((SECONDS - start)))")
  echo "== stage $name: $([ "$rc" -eq 0 ] && echo passed || echo FAILED)," \
    "$passed passed, $failed failed, $((SECONDS - start)) s"
}

# The stages. linux is the native suite; abi holds the binary interface to its stored
# description (test/abi/); docs builds the API reference with every doxygen warning
# an error and tests it: each preset's test must be there (a run that finds no test
# fails).
stage linux workflow release
stage abi workflow abi
stage docs workflow docs
stage multiconfig workflow multiconfig
stage memcheck memcheck
stage asan workflow asan
stage tsan workflow --norandom tsan
stage fuzz fuzz
stage win64-mingw windows win64-mingw
stage win64-multiconfig windows win64-multiconfig
stage win64-msvc windows win64-msvc win64-msvc-suite win64-mingw-msvc
stage linux-aarch64 cross linux-aarch64
stage linux-s390x cross linux-s390x
stage package package
# Optional stages: they run only when named.
stage --optional coverage coverage
stage --optional mutants mutants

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
