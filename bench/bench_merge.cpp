/*
** bench_merge.cpp: result-set merges. One merge of a million rows of each
** fixed-width type into a target without buffers and into one that has room, and
** of long texts; then a thousand merges of thousand-row batches into one growing
** target. Against the limit (the same bytes with malloc or realloc and memcpy, and
** a strdup per long row) and std::vector::insert.
*/
#include "bench.h"

#include "gen_lowlevel.h"
#include "sql_support.h"
#include "sql_utils.h"

#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

namespace {

#define BENCH_SRC "bench/bench_merge.cpp"

const int big_rows = 1000000;
const int batch_rows = 1000;
const int batches = 1000;

using support::cell_width;

/* Gives the freed memory back to the system, so that the next large block is fresh
** from it, whatever ran before: "fresh" means the same for every contender. */
void give_back() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void bench_free(void *p) {
  if (p) gen__mem_free(p, 1, BENCH_SRC, __LINE__);
}

/* A result set of the given column types, as a caller builds one: every buffer
** through the low-level services. With rows, the cells are filled; room without rows
** gives buffers for that many rows and num_rows 0. */
sql_results make_set(const std::vector<int> &types, int rows, int room) {
  sql_results set = support::new_set(types, rows > room ? rows : room);
  BenchRand rng(1234);
  for (int c = 0; c < set.num_cols; c++) {
    sql_col &col = set.cols[c];
    for (int r = 0; r < rows; r++) {
      bool null = col.type != SQL_TYPE_LONG && rng.between(0, 19) == 0;
      col.nulls[r] = null ? 1 : 0;
      switch (col.type) {
        case SQL_TYPE_CHAR: {
          char *cell = support::cell(col, r);
          for (int i = 0, len = rng.between(1, 64); i < len; i++)
            cell[i] = (char)('a' + rng.between(0, 25));
          break;
        }
        case SQL_TYPE_FLOAT:
          ((double *)col.data)[r] = rng.next() * 0.001;
          break;
        case SQL_TYPE_LONG: {
          std::string text((size_t)rng.between(20, 200), 'x');
          for (char &ch : text) ch = (char)('a' + rng.between(0, 25));
          sql_raw &cell = ((sql_raw *)col.data)[r];
          cell.raw = gen__str_dup_fn(text.c_str(), BENCH_SRC, __LINE__);
          cell.len = (int)text.size();
          break;
        }
        default:
          ((int *)col.data)[r] = (int)rng.next();
          break;
      }
    }
  }
  set.num_rows = rows;
  return set;
}

/* Gives back the rows' buffers but keeps the columns, so the set can be merged into
** again from nothing. */
void empty_columns(sql_results &set) {
  for (int c = 0; c < set.num_cols; c++) {
    sql_col &col = set.cols[c];
    if (col.type == SQL_TYPE_LONG && col.data)
      for (int r = 0; r < set.num_rows; r++)
        if (!col.nulls[r]) bench_free(((sql_raw *)col.data)[r].raw);
    bench_free(col.nulls), bench_free(col.data);
    col.nulls = nullptr, col.data = nullptr;
  }
  set.num_rows = set.max_rows = 0;
}

struct SetHolder { /* releases a set at the end of a benchmark */
  sql_results set;
  ~SetHolder() { sql__utils_free_results(&set); }
};

/* The target holds the source's rows, byte for byte (long texts as copies). */
bool same_rows(const sql_results &target, const sql_results &source, int from) {
  for (int c = 0; c < source.num_cols; c++) {
    const sql_col &t = target.cols[c], &s = source.cols[c];
    if (std::memcmp(t.nulls + from, s.nulls, (size_t)source.num_rows) != 0) return false;
    size_t w = cell_width(s.type);
    if (s.type != SQL_TYPE_LONG) {
      if (std::memcmp((char *)t.data + w * (size_t)from, s.data, w * (size_t)source.num_rows))
        return false;
      continue;
    }
    for (int r = 0; r < source.num_rows; r++) {
      const sql_raw &a = ((sql_raw *)t.data)[from + r], &b = ((sql_raw *)s.data)[r];
      if (a.raw == b.raw || std::strcmp(a.raw, b.raw) != 0 || a.len != b.len) return false;
    }
  }
  return true;
}

/* ---- One big merge ------------------------------------------------------------------- */

void bm_fresh_library(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)}, target{make_set({type}, 0, 0)};
  if (sql__utils_merge_results(&target.set, &source.set) != SQL_OK ||
      !same_rows(target.set, source.set, 0))
    return state.SkipWithError("merge failed");
  for (auto _ : state) {
    state.PauseTiming();
    empty_columns(target.set);
    give_back();
    state.ResumeTiming();
    if (sql__utils_merge_results(&target.set, &source.set) != SQL_OK)
      return state.SkipWithError("merge failed");
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

void bm_fresh_memcpy(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)};
  const sql_col &s = source.set.cols[0];
  size_t cells = cell_width(type) * big_rows;
  void *data = nullptr;
  unsigned char *nulls = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    std::free(data), std::free(nulls);
    give_back();
    state.ResumeTiming();
    data = std::malloc(cells), nulls = (unsigned char *)std::malloc(big_rows);
    std::memcpy(nulls, s.nulls, big_rows);
    std::memcpy(data, s.data, cells);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  std::free(data), std::free(nulls);
  bench_ops(state, 1);
}

void bm_fresh_vector(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)};
  const sql_col &s = source.set.cols[0];
  const char *cells = (const char *)s.data;
  size_t bytes = cell_width(type) * big_rows;
  std::vector<char> data;
  std::vector<unsigned char> nulls;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<char>().swap(data), std::vector<unsigned char>().swap(nulls);
    give_back();
    state.ResumeTiming();
    nulls.insert(nulls.end(), s.nulls, s.nulls + big_rows);
    data.insert(data.end(), cells, cells + bytes);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

void bm_room_library(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)}, target{make_set({type}, 0, big_rows)};
  if (sql__utils_merge_results(&target.set, &source.set) != SQL_OK ||
      !same_rows(target.set, source.set, 0) || target.set.max_rows != big_rows)
    return state.SkipWithError("merge failed");
  for (auto _ : state) {
    target.set.num_rows = 0; /* max_rows stays: the buffers have room for every row */
    if (sql__utils_merge_results(&target.set, &source.set) != SQL_OK)
      return state.SkipWithError("merge failed");
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

void bm_room_memcpy(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)}, target{make_set({type}, 0, big_rows)};
  const sql_col &s = source.set.cols[0], &t = target.set.cols[0];
  size_t cells = cell_width(type) * big_rows;
  for (auto _ : state) {
    std::memcpy(t.nulls, s.nulls, big_rows);
    std::memcpy(t.data, s.data, cells);
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

void bm_room_vector(benchmark::State &state, int type) {
  SetHolder source{make_set({type}, big_rows, 0)};
  const sql_col &s = source.set.cols[0];
  const char *cells = (const char *)s.data;
  size_t bytes = cell_width(type) * big_rows;
  std::vector<char> data;
  std::vector<unsigned char> nulls;
  data.reserve(bytes), nulls.reserve(big_rows);
  for (auto _ : state) {
    data.clear(), nulls.clear();
    nulls.insert(nulls.end(), s.nulls, s.nulls + big_rows);
    data.insert(data.end(), cells, cells + bytes);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

/* The limit for long texts: the cell and flag arrays, then a strdup per row. */
void bm_long_strdup(benchmark::State &state) {
  SetHolder source{make_set({SQL_TYPE_LONG}, big_rows, 0)};
  const sql_col &s = source.set.cols[0];
  const sql_raw *from = (const sql_raw *)s.data;
  sql_raw *cells = nullptr;
  unsigned char *nulls = nullptr;
  auto release = [&] {
    if (cells)
      for (int r = 0; r < big_rows; r++) std::free(cells[r].raw);
    std::free(cells), std::free(nulls);
  };
  for (auto _ : state) {
    state.PauseTiming();
    release();
    give_back();
    state.ResumeTiming();
    cells = (sql_raw *)std::malloc(sizeof(sql_raw) * big_rows);
    nulls = (unsigned char *)std::malloc(big_rows);
    std::memcpy(nulls, s.nulls, big_rows);
    for (int r = 0; r < big_rows; r++) {
      cells[r].raw = strdup(from[r].raw);
      cells[r].len = from[r].len;
    }
    benchmark::ClobberMemory();
  }
  release();
  bench_ops(state, 1);
}

/* ---- A thousand batches into one growing target -------------------------------------- */

const std::vector<int> batch_types = {SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_CHAR};

void bm_batches_library(benchmark::State &state) {
  SetHolder batch{make_set(batch_types, batch_rows, 0)}, target{make_set(batch_types, 0, 0)};
  for (int i = 0; i < 3; i++) sql__utils_merge_results(&target.set, &batch.set);
  if (target.set.num_rows != 3 * batch_rows ||
      !same_rows(target.set, batch.set, 2 * batch_rows))
    return state.SkipWithError("merge failed");
  for (auto _ : state) {
    state.PauseTiming();
    empty_columns(target.set);
    state.ResumeTiming();
    for (int i = 0; i < batches; i++) sql__utils_merge_results(&target.set, &batch.set);
    benchmark::ClobberMemory();
  }
  bench_ops(state, batches);
}

/* The same batches into a target presized for all of them. A merge leaves max_rows
** at its new total, so the caller, who knows the room it gave, sets it back before
** each merge; then no merge reallocates. */
void bm_batches_presized(benchmark::State &state) {
  SetHolder batch{make_set(batch_types, batch_rows, 0)};
  SetHolder target{make_set(batch_types, 0, batch_rows * batches)};
  for (sql_col *col = target.set.cols; col < target.set.cols + target.set.num_cols; col++) {
    std::memset(col->nulls, 0, (size_t)batch_rows * batches); /* the caller's buffers, */
    std::memset(col->data, 0, cell_width(col->type) * batch_rows * batches); /* in use */
  }
  for (auto _ : state) {
    target.set.num_rows = 0;
    for (int i = 0; i < batches; i++) {
      target.set.max_rows = batch_rows * batches;
      sql__utils_merge_results(&target.set, &batch.set);
    }
    benchmark::ClobberMemory();
  }
  if (target.set.num_rows != batch_rows * batches ||
      !same_rows(target.set, batch.set, batch_rows * (batches - 1)))
    return state.SkipWithError("merge failed");
  bench_ops(state, batches);
}

/* The floor of the contract's exact growth: each column grown to exactly the new total. */
void bm_batches_realloc(benchmark::State &state) {
  SetHolder batch{make_set(batch_types, batch_rows, 0)};
  const size_t ncols = batch_types.size();
  std::vector<char *> data(ncols, nullptr);
  std::vector<unsigned char *> nulls(ncols, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t c = 0; c < ncols; c++) std::free(data[c]), std::free(nulls[c]);
    std::fill(data.begin(), data.end(), nullptr),
        std::fill(nulls.begin(), nulls.end(), nullptr);
    state.ResumeTiming();
    size_t rows = 0;
    for (int i = 0; i < batches; i++, rows += batch_rows) {
      for (size_t c = 0; c < ncols; c++) {
        const sql_col &s = batch.set.cols[c];
        size_t w = cell_width(s.type);
        data[c] = (char *)std::realloc(data[c], w * (rows + batch_rows));
        nulls[c] = (unsigned char *)std::realloc(nulls[c], rows + batch_rows);
        std::memcpy(nulls[c] + rows, s.nulls, batch_rows);
        std::memcpy(data[c] + w * rows, s.data, w * batch_rows);
      }
    }
    benchmark::ClobberMemory();
  }
  for (size_t c = 0; c < ncols; c++) std::free(data[c]), std::free(nulls[c]);
  bench_ops(state, batches);
}

void bm_batches_vector(benchmark::State &state) {
  SetHolder batch{make_set(batch_types, batch_rows, 0)};
  const size_t ncols = batch_types.size();
  std::vector<std::vector<char>> data(ncols);
  std::vector<std::vector<unsigned char>> nulls(ncols);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t c = 0; c < ncols; c++)
      std::vector<char>().swap(data[c]), std::vector<unsigned char>().swap(nulls[c]);
    state.ResumeTiming();
    for (int i = 0; i < batches; i++) {
      for (size_t c = 0; c < ncols; c++) {
        const sql_col &s = batch.set.cols[c];
        const char *cells = (const char *)s.data;
        nulls[c].insert(nulls[c].end(), s.nulls, s.nulls + batch_rows);
        data[c].insert(data[c].end(), cells, cells + cell_width(s.type) * batch_rows);
      }
    }
    benchmark::ClobberMemory();
  }
  bench_ops(state, batches);
}

}  // namespace

void register_merge_benchmarks() {
  const struct {
    int type;
    const char *name;
  } types[] = {{SQL_TYPE_CHAR, "char"},
               {SQL_TYPE_FLOAT, "float"},
               {SQL_TYPE_INT, "int"},
               {SQL_TYPE_INT_ALT, "int_alt"}};
  auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond); };
  for (const auto &t : types) {
    std::string fresh = std::string("merge/fresh/") + t.name + "/";
    std::string room = std::string("merge/room/") + t.name + "/";
    ms(benchmark::RegisterBenchmark((fresh + "library").c_str(), bm_fresh_library, t.type));
    ms(benchmark::RegisterBenchmark((fresh + "malloc_memcpy").c_str(), bm_fresh_memcpy,
                                    t.type));
    ms(benchmark::RegisterBenchmark((fresh + "vector").c_str(), bm_fresh_vector, t.type));
    ms(benchmark::RegisterBenchmark((room + "library").c_str(), bm_room_library, t.type));
    ms(benchmark::RegisterBenchmark((room + "memcpy").c_str(), bm_room_memcpy, t.type));
    ms(benchmark::RegisterBenchmark((room + "vector").c_str(), bm_room_vector, t.type));
  }
  ms(benchmark::RegisterBenchmark("merge/fresh/long/library", bm_fresh_library, SQL_TYPE_LONG));
  ms(benchmark::RegisterBenchmark("merge/fresh/long/strdup", bm_long_strdup));
  ms(benchmark::RegisterBenchmark("merge/batches/library", bm_batches_library));
  ms(benchmark::RegisterBenchmark("merge/batches/realloc_memcpy", bm_batches_realloc));
  ms(benchmark::RegisterBenchmark("merge/batches/vector", bm_batches_vector));
  ms(benchmark::RegisterBenchmark("merge/batches/presized", bm_batches_presized));
}
