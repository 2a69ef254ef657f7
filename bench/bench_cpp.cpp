/*
** bench_cpp.cpp: the C++ layer against the C calls it wraps, on the same inputs in
** the same process: the keyword and operator lookups on views against the C lookups
** on the terminated texts, and str::append against sql__utils_add_str with the
** length given.
*/
#include "bench.h"

#include "sql_utils.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace sql = ulmora::sql;

/* Statements as a program hands them over, with a few that start with no keyword and
** a few shorter than the longest keyword, which the layer copies. */
const char *const commands[] = {
    "SELECT name, price FROM items WHERE id = 4",
    "select * from orders",
    "INSERT INTO orders (id, qty) VALUES (1, 2)",
    "update items set price = 3 where id = 7",
    "DELETE FROM items WHERE id = 9",
    "CREATE TABLE stock (id INT, qty INT)",
    "DROP TABLE stock",
    "BEGIN WORK",
    "COMMIT WORK",
    "NEXT",
    "CLOSE DATABASE",
    "WITH x AS (SELECT 1) SELECT * FROM x",
    "EXPLAIN SELECT 1",
    "VACUUM",
    "Select id, qty from stock",
    "CREATE DATABASE shop",
};

/* What follows a column's name in a condition: operators and the value after them. */
const char *const ops[] = {
    "= 5",  "LIKE 'ab*'", "!= 3",        "<> 'a'", "<= 10",     ">= 2", "< 7",
    "> 0",  "IS NULL",    "is null",     "=",      "IN (1, 2)", "<3",   "BETWEEN 1 AND 2",
    "LIKE", ">= 0.5",     "IS NOT NULL",
};

/* The pieces of a typical statement, appended in turn to a buffer emptied before each. */
const char *const pieces[] = {
    "SELECT ", "\"name\"", ", ",  "\"price\"", ", ",    "\"qty\"", " FROM ", "\"items\"",
    " WHERE ", "\"id\"",   " = ", "$1",        " AND ", "\"qty\"", " > ",    "$2",
};

/* Pieces longer than 16 characters, which the layer scans with memchr. */
const char *const long_pieces[] = {
    "SELECT \"name\", \"price\", \"qty\"",
    " FROM \"items\" JOIN \"stock\" USING (\"id\")",
    " WHERE \"items\".\"price\" > $1",
    " AND \"stock\".\"qty\" < $2 ORDER BY \"name\"",
};

template <size_t N>
std::vector<std::string_view> views(const char *const (&texts)[N]) {
  return std::vector<std::string_view>(texts, texts + N);
}

/* The texts of a set, all of them or only those of at least min characters. */
template <size_t N>
std::vector<const char *> texts_of(const char *const (&texts)[N], size_t min) {
  std::vector<const char *> out;
  for (const char *text : texts)
    if (std::strlen(text) >= min) out.push_back(text);
  return out;
}

/* Each side reads what a caller reads: the status and the three answers. */
struct Command {
  static void layer(std::string_view text) {
    const auto match = sql::lookup_command(text);
    benchmark::DoNotOptimize(match.ok());
    benchmark::DoNotOptimize(match->code);
    benchmark::DoNotOptimize(match->length);
    benchmark::DoNotOptimize(match->flag);
  }
  static void c_call(const char *text) {
    int code, len;
    unsigned char flag;
    int st = sql__utils_get_command(text, &code, &len, &flag);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(len);
    benchmark::DoNotOptimize(flag);
  }
};

struct Op {
  static void layer(std::string_view text) {
    const auto match = sql::lookup_op(text);
    benchmark::DoNotOptimize(match.ok());
    benchmark::DoNotOptimize(match->code);
    benchmark::DoNotOptimize(match->length);
  }
  static void c_call(const char *text) {
    int code;
    const char *next;
    int st = sql__utils_get_op(text, &code, &next);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(next);
  }
};

template <class Lookup>
void bm_lookup_library(benchmark::State &state, std::vector<const char *> texts) {
  const std::vector<std::string_view> parts(texts.begin(), texts.end());
  for (auto _ : state)
    for (std::string_view part : parts) Lookup::layer(part);
  bench_ops(state, double(parts.size()));
}

template <class Lookup>
void bm_lookup_c(benchmark::State &state, std::vector<const char *> texts) {
  for (auto _ : state)
    for (const char *text : texts) Lookup::c_call(text);
  bench_ops(state, double(texts.size()));
}

template <size_t N>
void bm_append_library(benchmark::State &state, const char *const (&texts)[N]) {
  const std::vector<std::string_view> parts = views(texts);
  sql::str text;
  for (auto _ : state) {
    (void)text.clear();
    for (std::string_view part : parts) {
      const sql::status st = text.append(part);
      benchmark::DoNotOptimize(st.code());
    }
    benchmark::DoNotOptimize(text.get()->s);
  }
  bench_ops(state, double(N));
}

template <size_t N>
void bm_append_c(benchmark::State &state, const char *const (&texts)[N]) {
  const std::vector<std::string_view> parts = views(texts);
  sql_str text{};
  for (auto _ : state) {
    (void)sql__utils_clear_str(&text);
    for (std::string_view part : parts) {
      int st = sql__utils_add_str(&text, part.data(), static_cast<int>(part.size()));
      benchmark::DoNotOptimize(st);
    }
    benchmark::DoNotOptimize(text.s);
  }
  (void)sql__utils_free_str(&text);
  bench_ops(state, double(N));
}

}  // namespace

void register_cpp_benchmarks() {
  /* Every text, and only those that hold the longest entry, which the layer passes
  ** without a copy (16 characters for the keywords, 7 for the operators). */
  for (size_t min : {size_t(0), size_t(1)}) {
    const char *form = min ? "long" : "mix";
    const std::vector<const char *> command_texts = texts_of(commands, min * 16);
    const std::vector<const char *> op_texts = texts_of(ops, min * 7);
    benchmark::RegisterBenchmark(
        ("cpp/lookup_command/" + std::string(form) + "/library").c_str(),
        bm_lookup_library<Command>, command_texts);
    benchmark::RegisterBenchmark(
        ("cpp/lookup_command/" + std::string(form) + "/c_call").c_str(), bm_lookup_c<Command>,
        command_texts);
    benchmark::RegisterBenchmark(("cpp/lookup_op/" + std::string(form) + "/library").c_str(),
                                 bm_lookup_library<Op>, op_texts);
    benchmark::RegisterBenchmark(("cpp/lookup_op/" + std::string(form) + "/c_call").c_str(),
                                 bm_lookup_c<Op>, op_texts);
  }
  benchmark::RegisterBenchmark("cpp/append/short/library", [](benchmark::State &state) {
    bm_append_library(state, pieces);
  });
  benchmark::RegisterBenchmark("cpp/append/short/c_call",
                               [](benchmark::State &state) { bm_append_c(state, pieces); });
  benchmark::RegisterBenchmark("cpp/append/long/library", [](benchmark::State &state) {
    bm_append_library(state, long_pieces);
  });
  benchmark::RegisterBenchmark("cpp/append/long/c_call", [](benchmark::State &state) {
    bm_append_c(state, long_pieces);
  });
}
