#!/usr/bin/env bash
# The reliability runs, after the ordinary test suite (scripts/test.sh calls this):
#   1. the whole suite built with AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. the concurrency test built with ThreadSanitizer;
#   3. the whole suite of the ordinary build under valgrind's memcheck, and the
#      stand-in's own copy tests, which then take its plain path;
#   4. every libFuzzer target for FUZZ_SECONDS (default 30) from its seed corpus.
# Any finding fails the script. Installs what is missing (Debian packages; needs
# root or sudo). Build directories: build-asan, build-tsan, build-fuzz, and build
# for the ordinary build that valgrind runs.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)

need=()
command -v clang++ >/dev/null || need+=(clang)
command -v valgrind >/dev/null || need+=(valgrind)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# ThreadSanitizer cannot map its shadow memory under the address-space randomisation
# of some kernels; the runs below do without randomisation where setarch allows it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULMORA_BENCH=OFF \
  -DULMORA_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure

echo "== ThreadSanitizer: lookups on many threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULMORA_BENCH=OFF \
  -DULMORA_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target sql_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "${norandom[@]}" build-tsan/test/sql_tests --gtest_filter='ThreadsTest.*'

echo "== valgrind memcheck: the whole suite, the stand-in's copy"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
for program in build/test/sql_tests build/bin/standin_tests; do
  valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=all \
    --show-leak-kinds=all --track-origins=yes "$program"
done

echo "== libFuzzer: ${fuzz_seconds} s per target"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DULMORA_FUZZ=ON -DBUILD_TESTING=OFF -DULMORA_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
summary=build-fuzz/summary.txt
: >"$summary"
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work=build-fuzz/corpus/$name
  mkdir -p "$work" build-fuzz/findings
  # New inputs go to the build's own corpus; the seeds in the repository stay as they are.
  "${norandom[@]}" "build-fuzz/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
    -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$name-" "$work" "$seeds" 2>"build-fuzz/$name.log" || {
    tail -n 40 "build-fuzz/$name.log"
    echo "fuzz_$name found a failing input (build-fuzz/findings/)" >&2
    exit 1
  }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$name.log")
  echo "fuzz_$name: $runs runs in ${fuzz_seconds} s, no finding" | tee -a "$summary"
done
