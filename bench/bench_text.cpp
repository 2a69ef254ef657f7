/*
** bench_text.cpp: SQL text assembly. Statements of 20 to 40 pieces of typical sizes
** (keywords, identifiers of 3 to 18 characters, values up to 64, punctuation) are
** built in one buffer that is emptied between statements, and one statement of
** several megabytes is built from nothing; the library's sql_str against SQLite's
** sqlite3_str, libpq's PQExpBuffer, std::string and memcpy into a presized buffer.
*/
#include "bench.h"

#include "gen_lowlevel.h"
#include "sql_utils.h"

#include <sqlite3.h>
/* libpq's buffer header expects its own configuration header to have defined this. */
#ifndef pg_attribute_printf
#define pg_attribute_printf(f, a) __attribute__((format(printf, f, a)))
#endif
extern "C" {
#include <internal/pqexpbuffer.h>
}

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Piece {
  const char *text; /* terminated, so the whole-text form (length 0) can be used */
  int len;
};

struct Statements {
  std::vector<std::string> texts; /* owns the piece texts */
  std::vector<std::vector<Piece>> statements;
  size_t longest = 0; /* characters of the longest statement */
};

const char *const keywords[] = {"SELECT ",      " FROM ",       " WHERE ",  " AND ",   " OR ",
                                " ORDER BY ",   "INSERT INTO ", " VALUES ", "UPDATE ", " SET ",
                                "DELETE FROM ", " GROUP BY ",   " IS NULL", " LIKE ",  " DESC"};
const char *const punctuation[] = {", ", " = ", "(", ")", " <> ", " >= ", " < ", "'"};

std::string identifier(BenchRand &rng) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
  std::string s(1, letters[rng.between(0, 25)]);
  for (int n = rng.between(3, 18); (int)s.size() < n;) s += letters[rng.between(0, 36)];
  return s;
}

std::string value(BenchRand &rng) {
  if (rng.between(0, 2) == 0) return std::to_string(rng.between(0, 99999));
  std::string s = "'";
  for (int n = rng.between(3, 64); (int)s.size() < n - 1;)
    s += (char)('a' + rng.between(0, 25));
  return s + "'";
}

/* A statement of 20 to 40 pieces: a keyword, then identifiers, values and punctuation
** in the proportions of real statements, now and then another keyword. */
std::vector<std::string> statement(BenchRand &rng) {
  std::vector<std::string> out{keywords[rng.between(0, 1) ? 0 : 6]};
  for (int n = rng.between(20, 40); (int)out.size() < n;) {
    switch (rng.between(0, 9)) {
      case 0:
        out.push_back(keywords[rng.between(1, 14)]);
        break;
      case 1:
      case 2:
      case 3:
        out.push_back(identifier(rng));
        break;
      case 4:
      case 5:
        out.push_back(value(rng));
        break;
      default:
        out.push_back(punctuation[rng.between(0, 7)]);
        break;
    }
  }
  return out;
}

const Statements &statements() {
  static const Statements set = [] {
    Statements s;
    BenchRand rng(42);
    std::vector<std::vector<std::string>> raw;
    for (int i = 0; i < 256; i++) raw.push_back(statement(rng));
    for (auto &st : raw)
      for (auto &p : st) s.texts.push_back(p);
    size_t k = 0;
    for (auto &st : raw) {
      std::vector<Piece> pieces;
      size_t chars = 0;
      for (size_t i = 0; i < st.size(); i++, k++) {
        pieces.push_back({s.texts[k].c_str(), (int)s.texts[k].size()});
        chars += s.texts[k].size();
      }
      s.longest = std::max(s.longest, chars);
      s.statements.push_back(pieces);
    }
    return s;
  }();
  return set;
}

/* The huge statement: every statement's pieces, over and over, to 4 MiB. */
const std::vector<Piece> &huge() {
  static const std::vector<Piece> pieces = [] {
    std::vector<Piece> out;
    size_t chars = 0;
    while (chars < (4u << 20))
      for (const auto &st : statements().statements)
        for (const Piece &p : st) out.push_back(p), chars += (size_t)p.len;
    return out;
  }();
  return pieces;
}

size_t huge_chars() {
  size_t n = 0;
  for (const Piece &p : huge()) n += (size_t)p.len;
  return n;
}

/* With the piece's length, or with 0 (the whole text, whose length the callee finds). */
enum Form { WITH_LEN, WHOLE };

/* ---- Each implementation as an appender over one buffer ----------------------------- */

struct Library {
  sql_str str{};
  Library() { sql__utils_clear_str(&str); }
  ~Library() { sql__utils_free_str(&str); }
  void reset() { sql__utils_clear_str(&str); }
  void add(const Piece &p, Form f) {
    sql__utils_add_str(&str, p.text, f == WITH_LEN ? p.len : 0);
  }
  const char *text() const { return str.s; }
  size_t len() const { return (size_t)str.len; }
};

struct Sqlite {
  sqlite3_str *str = sqlite3_str_new(nullptr);
  ~Sqlite() { sqlite3_free(sqlite3_str_finish(str)); }
  void reset() { sqlite3_str_reset(str); }
  void add(const Piece &p, Form f) {
    if (f == WITH_LEN)
      sqlite3_str_append(str, p.text, p.len);
    else
      sqlite3_str_appendall(str, p.text);
  }
  const char *text() const { return sqlite3_str_value(str); }
  size_t len() const { return (size_t)sqlite3_str_length(str); }
};

struct Pq {
  PQExpBufferData buf;
  Pq() { initPQExpBuffer(&buf); }
  ~Pq() { termPQExpBuffer(&buf); }
  void reset() { resetPQExpBuffer(&buf); }
  void add(const Piece &p, Form f) {
    if (f == WITH_LEN)
      appendBinaryPQExpBuffer(&buf, p.text, (size_t)p.len);
    else
      appendPQExpBufferStr(&buf, p.text);
  }
  const char *text() const { return buf.data; }
  size_t len() const { return buf.len; }
};

struct StdString {
  std::string s;
  void reset() { s.clear(); }
  void add(const Piece &p, Form f) {
    if (f == WITH_LEN)
      s.append(p.text, (size_t)p.len);
    else
      s.append(p.text);
  }
  const char *text() const { return s.c_str(); }
  size_t len() const { return s.size(); }
};

/* What the buffer's contract asks for, written inline over the stand-in: the same
** growth, then the bounded copy of the low-level services. The library's own cost is
** what it takes beyond this; the cost of the services call is the contract's. */
struct OverServices {
  sql_str str{};
  OverServices() { reset(); }
  ~OverServices() {
    if (str.s) gen__mem_free(str.s, 1, "bench/bench_text.cpp", __LINE__);
  }
  void reset() {
    if (!str.s) {
      str.s = (char *)gen__mem_malloc(2000, 1, "bench/bench_text.cpp", __LINE__);
      str.size = 2000;
    }
    str.s[0] = '\0', str.len = 0;
  }
  void add(const Piece &p, Form f) {
    int count = f == WITH_LEN ? p.len : (int)std::strlen(p.text);
    int need = str.len + count + 1;
    if (need > str.size) {
      int size = need + 2000 > 2 * need ? need + 2000 : 2 * need;
      str.s =
          (char *)gen__mem_realloc(str.s, (ullong)size, 1, "bench/bench_text.cpp", __LINE__);
      str.size = size;
    }
    gen__str_strncpy(str.s + str.len, p.text, count);
    str.len += count;
    str.s[str.len] = '\0';
  }
  const char *text() const { return str.s; }
  size_t len() const { return (size_t)str.len; }
};

/* The limit: the same bytes copied into a buffer that is already big enough. */
struct Memcpy {
  std::vector<char> buf;
  size_t n = 0;
  explicit Memcpy(size_t room) : buf(room + 1) {}
  Memcpy() : Memcpy(statements().longest) {}
  void reset() { n = 0, buf[0] = '\0'; }
  void add(const Piece &p, Form f) {
    size_t len = f == WITH_LEN ? (size_t)p.len : std::strlen(p.text);
    std::memcpy(buf.data() + n, p.text, len);
    n += len;
    buf[n] = '\0';
  }
  const char *text() const { return buf.data(); }
  size_t len() const { return n; }
};

/* Each statement's text, for the check that every implementation builds the same. */
std::string expected(const std::vector<Piece> &pieces) {
  std::string s;
  for (const Piece &p : pieces) s.append(p.text, (size_t)p.len);
  return s;
}

template <class Impl>
void bm_reused(benchmark::State &state, Form form) {
  const auto &set = statements().statements;
  Impl impl;
  for (const auto &st : set) {
    impl.reset();
    for (const Piece &p : st) impl.add(p, form);
    if (std::string(impl.text(), impl.len()) != expected(st))
      return state.SkipWithError("assembled text differs");
  }
  for (auto _ : state) {
    for (const auto &st : set) {
      impl.reset();
      for (const Piece &p : st) impl.add(p, form);
      benchmark::DoNotOptimize(impl.text());
      benchmark::ClobberMemory();
    }
  }
  bench_ops(state, (double)set.size());
}

/* One statement of several megabytes into a buffer that starts empty; the limit's
** buffer is presized once, outside the timing. */
template <class Impl>
void bm_huge(benchmark::State &state) {
  const std::vector<Piece> &pieces = huge();
  const size_t chars = huge_chars();
  for (auto _ : state) {
    Impl impl;
    impl.reset();
    for (const Piece &p : pieces) impl.add(p, WITH_LEN);
    if (impl.len() != chars) return state.SkipWithError("assembled text differs");
    benchmark::DoNotOptimize(impl.text());
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

void bm_huge_memcpy(benchmark::State &state) {
  const std::vector<Piece> &pieces = huge();
  Memcpy impl(huge_chars());
  for (auto _ : state) {
    impl.reset();
    for (const Piece &p : pieces) impl.add(p, WITH_LEN);
    benchmark::DoNotOptimize(impl.text());
    benchmark::ClobberMemory();
  }
  bench_ops(state, 1);
}

}  // namespace

void register_text_benchmarks() {
  const struct {
    Form form;
    const char *name;
  } forms[] = {{WITH_LEN, "len"}, {WHOLE, "whole"}};
  for (const auto &f : forms) {
    std::string base = std::string("text/reused/") + f.name + "/";
    benchmark::RegisterBenchmark((base + "library").c_str(), bm_reused<Library>, f.form);
    benchmark::RegisterBenchmark((base + "sqlite3_str").c_str(), bm_reused<Sqlite>, f.form);
    benchmark::RegisterBenchmark((base + "PQExpBuffer").c_str(), bm_reused<Pq>, f.form);
    benchmark::RegisterBenchmark((base + "std_string").c_str(), bm_reused<StdString>, f.form);
    benchmark::RegisterBenchmark((base + "memcpy").c_str(), bm_reused<Memcpy>, f.form);
    benchmark::RegisterBenchmark((base + "over_services").c_str(), bm_reused<OverServices>,
                                 f.form);
  }
  benchmark::RegisterBenchmark("text/huge/library", bm_huge<Library>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("text/huge/sqlite3_str", bm_huge<Sqlite>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("text/huge/PQExpBuffer", bm_huge<Pq>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("text/huge/std_string", bm_huge<StdString>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("text/huge/over_services", bm_huge<OverServices>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("text/huge/memcpy", bm_huge_memcpy)
      ->Unit(benchmark::kMicrosecond);
}
