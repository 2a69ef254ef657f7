/*
** bench_results.cpp: building result sets. Ten thousand rows of a few typed columns,
** from an empty set to its release, through the C builder (sql_results.h), through
** the C++ layer's results (which wraps it), and filled by hand as a caller writes
** cells, flags and long texts into buffers of the services, with the same growth
** (8 rows, then doubling). Two sets of columns: fixed-width cells only, and one with
** a long text, whose allocation per row weighs in.
*/
#include "bench.h"

#include "gen_lowlevel.h"
#include "sql_results.h"
#include "sql_utils.h"
#include "sql_utils.hpp"

#include <cstring>
#include <string>
#include <vector>

void register_results_benchmarks();

namespace {

#define BENCH_SRC "bench/bench_results.cpp"

const int rows = 10000;

/* The values of every row, made once: every contender writes the same cells. Every
** seventh row is null in its last column. */
struct Values {
  std::vector<int> ints;
  std::vector<double> reals;
  std::vector<std::string> names, notes;
  Values() {
    BenchRand rng(99);
    for (int r = 0; r < rows; r++) {
      ints.push_back((int)rng.next());
      reals.push_back(rng.next() * 0.001);
      names.push_back(
          std::string((size_t)rng.between(4, 24), (char)('a' + rng.between(0, 25))));
      notes.push_back(
          std::string((size_t)rng.between(20, 80), (char)('a' + rng.between(0, 25))));
    }
  }
  bool null_last(int r) const { return r % 7 == 3; }
};

const Values &values() {
  static const Values v;
  return v;
}

/* The two sets of columns: the types, and whether the third is a long text. */
const std::vector<int> fixed_types = {SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_CHAR,
                                      SQL_TYPE_INT_ALT};
const std::vector<int> long_types = {SQL_TYPE_INT, SQL_TYPE_CHAR, SQL_TYPE_LONG};

/* The set is the same whoever built it: checked once per benchmark, outside timing. */
bool holds_values(const sql_results &set, bool with_long) {
  const Values &v = values();
  if (set.num_rows != rows) return false;
  for (int r = 0; r < rows; r++) {
    int i = 0;
    double d = 0;
    const char *text = nullptr;
    size_t len = 0;
    if (sql_results_get_int(&set, r, 0, &i) != SQL_OK || i != v.ints[(size_t)r]) return false;
    const int name_col = with_long ? 1 : 2;
    if (sql_results_get_text(&set, r, name_col, &text, &len) != SQL_OK ||
        std::string(text, len) != v.names[(size_t)r])
      return false;
    if (!with_long &&
        (sql_results_get_double(&set, r, 1, &d) != SQL_OK || d != v.reals[(size_t)r]))
      return false;
    const int last = with_long ? 2 : 3;
    if (sql_results_is_null(&set, r, last) != (v.null_last(r) ? 1 : 0)) return false;
    if (with_long && !v.null_last(r) &&
        (sql_results_get_text(&set, r, last, &text, &len) != SQL_OK ||
         std::string(text, len) != v.notes[(size_t)r]))
      return false;
  }
  return true;
}

/* ---- The C builder ---------------------------------------------------------------------- */

BENCH_NOINLINE int build_c(sql_results &set, const std::vector<int> &types, bool with_long) {
  const Values &v = values();
  for (int type : types)
    if (sql_results_add_column(&set, type) != SQL_OK) return 1;
  for (int r = 0; r < rows; r++) {
    const size_t i = (size_t)r;
    int bad = sql_results_add_row(&set);
    bad |= sql_results_set_int(&set, r, 0, v.ints[i]);
    if (with_long) {
      bad |= sql_results_set_text(&set, r, 1, v.names[i].data(), v.names[i].size());
      if (!v.null_last(r))
        bad |= sql_results_set_text(&set, r, 2, v.notes[i].data(), v.notes[i].size());
    } else {
      bad |= sql_results_set_double(&set, r, 1, v.reals[i]);
      bad |= sql_results_set_text(&set, r, 2, v.names[i].data(), v.names[i].size());
      if (!v.null_last(r)) bad |= sql_results_set_int(&set, r, 3, v.ints[i]);
    }
    if (bad) return 1;
  }
  return 0;
}

void bm_c_builder(benchmark::State &state, const std::vector<int> *types, bool with_long) {
  sql_results check{};
  if (build_c(check, *types, with_long) || !holds_values(check, with_long))
    state.SkipWithError("the C builder's set is not the values");
  sql__utils_free_results(&check);
  for (auto _ : state) {
    sql_results set{};
    if (build_c(set, *types, with_long)) return state.SkipWithError("build failed");
    benchmark::ClobberMemory();
    sql__utils_free_results(&set);
  }
  bench_ops(state, rows);
}

/* ---- The C++ layer ---------------------------------------------------------------------- */

namespace sql = ulmora::sql;

BENCH_NOINLINE int build_cpp(sql::results &set, const std::vector<int> &types, bool with_long) {
  const Values &v = values();
  for (int type : types)
    if (!set.add_column(static_cast<sql::column_type>(type)).ok()) return 1;
  for (int r = 0; r < rows; r++) {
    const size_t i = (size_t)r;
    bool ok = set.add_row().ok();
    ok &= set.set(r, 0, v.ints[i]).ok();
    if (with_long) {
      ok &= set.set(r, 1, std::string_view(v.names[i])).ok();
      if (!v.null_last(r)) ok &= set.set(r, 2, std::string_view(v.notes[i])).ok();
    } else {
      ok &= set.set(r, 1, v.reals[i]).ok();
      ok &= set.set(r, 2, std::string_view(v.names[i])).ok();
      if (!v.null_last(r)) ok &= set.set(r, 3, v.ints[i]).ok();
    }
    if (!ok) return 1;
  }
  return 0;
}

void bm_cpp_builder(benchmark::State &state, const std::vector<int> *types, bool with_long) {
  {
    sql::results check;
    if (build_cpp(check, *types, with_long) || !holds_values(*check.get(), with_long))
      state.SkipWithError("the C++ builder's set is not the values");
  }
  for (auto _ : state) {
    sql::results set;
    if (build_cpp(set, *types, with_long)) return state.SkipWithError("build failed");
    benchmark::ClobberMemory();
  }
  bench_ops(state, rows);
}

/* ---- By hand ------------------------------------------------------------------------------ */

void *grow(void *block, size_t bytes) {
  return block ? gen__mem_realloc(block, bytes, 1, BENCH_SRC, __LINE__)
               : gen__mem_malloc(bytes, 1, BENCH_SRC, __LINE__);
}

/* What a caller writes without the builder: the buffers grown as the builder grows
** them, each cell and flag written once, a long text copied into a block of its own;
** with checked, each text is also refused for a zero byte, as the builder does. */
BENCH_NOINLINE int build_hand(sql_results &set, const std::vector<int> &types, bool with_long,
                              bool checked) {
  const Values &v = values();
  const int ncols = (int)types.size();
  set.cols = (sql_col *)gen__mem_malloc(types.size() * sizeof(sql_col), 1, BENCH_SRC, __LINE__);
  if (!sql_ptr_ok(set.cols)) return 1;
  for (int c = 0; c < ncols; c++) set.cols[c] = sql_col{types[(size_t)c], nullptr, nullptr};
  set.num_cols = ncols;
  for (int r = 0; r < rows; r++) {
    const size_t i = (size_t)r;
    if (r == set.max_rows) {
      const int room = r < 8 ? 8 : 2 * r;
      for (int c = 0; c < ncols; c++) {
        sql_col &col = set.cols[c];
        void *nulls = grow(col.nulls, (size_t)room);
        if (!sql_ptr_ok(nulls)) return 1;
        col.nulls = (unsigned char *)nulls;
        void *data = grow(col.data, (size_t)room * sql_cell_size(col.type));
        if (!sql_ptr_ok(data)) return 1;
        col.data = data;
      }
      set.max_rows = room;
    }
    sql_col *cols = set.cols;
    ((int *)cols[0].data)[r] = v.ints[i];
    cols[0].nulls[r] = 0;
    const int name_col = with_long ? 1 : 2;
    if (checked && std::memchr(v.names[i].data(), '\0', v.names[i].size())) return 1;
    char *cell = (char *)cols[name_col].data + i * ULMORA_SQL_CHAR_CELL_SIZE;
    std::memcpy(cell, v.names[i].data(), v.names[i].size());
    cell[v.names[i].size()] = '\0';
    cols[name_col].nulls[r] = 0;
    if (with_long) {
      sql_raw &raw = ((sql_raw *)cols[2].data)[r];
      cols[2].nulls[r] = v.null_last(r);
      if (!v.null_last(r)) {
        const std::string &note = v.notes[i];
        if (checked && std::memchr(note.data(), '\0', note.size())) return 1;
        char *copy = (char *)gen__mem_malloc(note.size() + 1, 1, BENCH_SRC, __LINE__);
        if (!sql_ptr_ok(copy)) return 1;
        std::memcpy(copy, note.data(), note.size());
        copy[note.size()] = '\0';
        raw.raw = copy;
        raw.len = (int)note.size();
      }
    } else {
      ((double *)cols[1].data)[r] = v.reals[i];
      cols[1].nulls[r] = 0;
      ((int *)cols[3].data)[r] = v.ints[i];
      cols[3].nulls[r] = v.null_last(r);
    }
    set.num_rows = r + 1;
  }
  return 0;
}

void bm_hand(benchmark::State &state, const std::vector<int> *types, bool with_long,
             bool checked) {
  sql_results check{};
  if (build_hand(check, *types, with_long, checked) || !holds_values(check, with_long))
    state.SkipWithError("the hand-filled set is not the values");
  sql__utils_free_results(&check);
  for (auto _ : state) {
    sql_results set{};
    if (build_hand(set, *types, with_long, checked)) return state.SkipWithError("build failed");
    benchmark::ClobberMemory();
    sql__utils_free_results(&set);
  }
  bench_ops(state, rows);
}

}  // namespace

void register_results_benchmarks() {
  for (bool with_long : {false, true}) {
    const std::vector<int> *types = with_long ? &long_types : &fixed_types;
    const std::string base = std::string("results/") + (with_long ? "long" : "fixed") + "/";
    benchmark::RegisterBenchmark((base + "c_builder").c_str(), bm_c_builder, types, with_long);
    benchmark::RegisterBenchmark((base + "cpp_builder").c_str(), bm_cpp_builder, types,
                                 with_long);
    benchmark::RegisterBenchmark((base + "by_hand").c_str(), bm_hand, types, with_long, false);
    benchmark::RegisterBenchmark((base + "by_hand_checked").c_str(), bm_hand, types, with_long,
                                 true);
  }
}
