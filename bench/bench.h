/*
** bench.h: what the benchmark files share: a small deterministic generator, so
** every run measures the same inputs, and the counter that says how many
** operations one benchmark iteration performs.
*/
#ifndef SQL_BENCH_H
#define SQL_BENCH_H

#include <benchmark/benchmark.h>

#include <cstdint>

/* A 64-bit linear congruential generator: fixed seed, same sequence on every run. */
struct BenchRand {
  uint64_t state;
  explicit BenchRand(uint64_t seed) : state(seed) {}
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(state >> 33);
  }
  /* A number from lo to hi, both included. */
  int between(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
};

/* The comparisons are called through a real call, as the library's functions are. */
#if defined(_MSC_VER)
#define BENCH_NOINLINE __declspec(noinline)
#else
#define BENCH_NOINLINE __attribute__((noinline))
#endif

/* One iteration performs n operations; the ratio table reports time per operation. */
inline void bench_ops(benchmark::State &state, double n) { state.counters["ops"] = n; }

#endif
