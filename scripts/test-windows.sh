#!/usr/bin/env bash
# Cross-builds the library for 64-bit Windows with MinGW-w64 and runs the whole test
# suite under Wine, in a Wine prefix of the build tree; then the same with Ninja
# Multi-Config (scripts/test-multiconfig.sh), and the MSVC-ABI DLLs built with
# clang-cl and lld-link with the suite run against them (scripts/test-msvc.sh).
# Installs what the builds need when it is missing (Debian packages; needs root or
# sudo). scripts/test.sh runs it after the Linux suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-win64

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
need=()
command -v cmake >/dev/null || need+=(cmake)
for pkg in g++-mingw-w64-x86-64 wine wine64 googletest ninja-build clang-14 lld-14 llvm-14; do
  installed "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# The settings the toolchain file gives the tests; every Windows build below shares
# the one prefix. The prefix is made once. Wine's server and its background services
# are started before the first test and away from its output: a test that started
# them would have them hold its output open, and CTest would wait for them to exit.
# They are stopped when the suites have run. (Wine's notes, such as the missing
# 32-bit half, say nothing a 64-bit test needs.)
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DULMORA_WINEPREFIX="$WINEPREFIX"
cmake --build "$build" -j "$jobs"

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
ctest --test-dir "$build" --output-on-failure || status=$?

# The same tests as on Linux, not a subset (when the Linux suite has been built).
if [ $status -eq 0 ] && [ -x build/test/sql_tests ]; then
  # Suite.Test per line, sorted: the two programs register their tests in different orders.
  test_names() { tr -d '\r' | awk '/^Running main/ {next} /^[^ ]/ {s = $1; next} {print s $1}' | sort; }
  if ! diff <(build/test/sql_tests --gtest_list_tests | test_names) \
    <(wine "$build/test/sql_tests.exe" --gtest_list_tests | test_names); then
    echo "the Windows suite's tests differ from the Linux suite's" >&2
    status=1
  fi
fi

# Debug and Release in one build tree of a multi-configuration generator.
if [ $status -eq 0 ]; then
  bash scripts/test-multiconfig.sh cmake/mingw-w64-x86_64.cmake build-win64-multi || status=$?
fi
# Both DLLs built with the MSVC toolchain's conventions (clang-cl, lld-link), the
# suite run against them, and the MSVC-style import libraries of both toolchains.
if [ $status -eq 0 ]; then
  bash scripts/test-msvc.sh || status=$?
fi
exit $status
