#!/usr/bin/env bash
# Builds the optimised library with its benchmark program and runs every workload
# side by side with the libraries users would pick instead, then prints the table
# of ratios of median times from that one run. Installs what is missing (Debian
# packages; needs root or sudo). Extra arguments go to the benchmark program, e.g.
# --benchmark_filter=lookup; BENCH_REPETITIONS sets the repetitions (default 9).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
need_packages cmake g++ ninja-build libbenchmark-dev libsqlite3-dev libpq-dev

# The optimised modules and the benchmark program alone: preset "bench", in build-bench.
cmake --preset bench
cmake --build --preset bench

# Repetitions interleaved at random, so a slow spell of a noisy machine falls on
# every benchmark alike; only the aggregates are shown, the table uses the medians.
build-bench/bin/sql_bench \
  --benchmark_repetitions="${BENCH_REPETITIONS:-9}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
  "$@"
