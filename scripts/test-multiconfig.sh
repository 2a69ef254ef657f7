#!/usr/bin/env bash
# Builds the library with a multi-configuration generator (Ninja Multi-Config), Debug
# and Release in one build tree, and runs the tests of both configurations; the
# tree's own tests (label multiconfig) check that the flavour follows the
# configuration and install both into one prefix.
# Usage: scripts/test-multiconfig.sh [toolchain-file [build-dir]]; with the MinGW-w64
# toolchain file it is the Windows cross build, whose tests run under Wine (the
# caller, the win64-multiconfig stage of scripts/test.sh, keeps Wine's server running).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ctest.sh
toolchain=${1:-}
build=${2:-build-multi}
jobs=$(nproc 2>/dev/null || echo 2)
fail() { echo "test-multiconfig: $*" >&2; exit 1; }
command -v ninja >/dev/null || fail "needs ninja (Debian: ninja-build)"

args=()
if [ -n "$toolchain" ]; then
  args+=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$toolchain")")
  # The Wine prefix whose server the caller keeps running.
  [ -z "${WINEPREFIX:-}" ] || args+=(-DULMORA_WINEPREFIX="$WINEPREFIX")
fi
cmake -S . -B "$build" -G "Ninja Multi-Config" -DCMAKE_CONFIGURATION_TYPES="Debug;Release" \
  -DULMORA_BENCH=OFF "${args[@]}" >/dev/null
# Both before the tests of either: each configuration's install test installs both.
for config in Debug Release; do
  cmake --build "$build" --config $config -j "$jobs"
done
status=0
for config in Debug Release; do
  echo "== $config"
  # The ABI description is of the optimised module: a Debug run leaves its check out.
  skip=()
  [ $config = Debug ] && skip=(-E '^sql_abi$')
  run_ctest --test-dir "$build" -C $config "${skip[@]}" --output-on-failure || status=1
done
exit $status
