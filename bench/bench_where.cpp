/*
** bench_where.cpp: the WHERE renderer (sql_where.h) against what a user writes by hand
** for the same clause: once over the module's calls, each piece of the text its own
** sql__utils_add_str with its length, and once on a reused std::string. Each writes
** the same text and the same values, with the operator's text from the module's
** lookup; searches of 4 and of 20 conditions of every kind, names of 3 to 18
** characters, some with a quote, values of up to 64 characters.
*/
#include "bench.h"

#include "sql_utils.h"
#include "sql_where.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts with a letter; each later character is a double quote once in 41 draws, so some names
// exercise the quote doubling in the renderers.
std::string name(BenchRand &rng) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
  std::string s(1, letters[rng.between(0, 25)]);
  for (int n = rng.between(3, ULMORA_SQL_ID_MAX_LEN); (int)s.size() < n;)
    s += rng.between(0, 40) ? letters[rng.between(0, 36)] : '"';
  return s;
}

std::string value(BenchRand &rng, bool like) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789 %_.-!\\";
  std::string s = like ? "*" : "";
  // The length stops two short of the limit because a pattern gains a closing star after the loop:
  // at the largest n it ends at ULMORA_SQL_VALUE_MAX_LEN - 1 characters.
  for (int n = rng.between(1, ULMORA_SQL_VALUE_MAX_LEN - 2); (int)s.size() < n;)
    s += chars[rng.between(0, (int)sizeof chars - 2)];
  return like ? s + "*" : s;
}

/* A search of n conditions: comparisons, patterns, IS NULL and column-to-column ones,
** a third of them case-insensitive, through the module's builders. */
sql_search search(BenchRand &rng, int n) {
  sql_search s{};
  for (int c = 0; c < n; c++) {
    /* two in ten column to column, three LIKE, one IS NULL, four comparisons */
    static const int ops[] = {SQL_OP_EQ,      SQL_OP_LT, SQL_OP_LIKE, SQL_OP_LIKE, SQL_OP_LIKE,
                              SQL_OP_IS_NULL, SQL_OP_EQ, SQL_OP_NE,   SQL_OP_LE,   SQL_OP_GT};
    // One draw picks both the operator and the form: kinds 0 and 1 compare two columns, with
    // SQL_OP_EQ or SQL_OP_LT, and the rest go through the value builder, SQL_OP_IS_NULL included.
    const int kind = rng.between(0, 9), op = ops[kind];
    const std::string t = name(rng), f = name(rng);
    if (kind < 2)
      sql__utils_build_field_cond(t.c_str(), f.c_str(), op, name(rng).c_str(),
                                  name(rng).c_str(), &s);
    else
      sql__utils_build_ascii_cond(t.c_str(), f.c_str(), value(rng, op == SQL_OP_LIKE).c_str(),
                                  op, &s);
    // Follows the build because the call is given only the search, not which condition it is meant
    // for.
    if (rng.between(0, 2) == 0) sql__utils_set_ascii_cond_not_sensitive(&s);
  }
  return s;
}

// Filled on the first request for a size and kept, so every contender gets the same 64 searches.
// The seed depends only on n, which makes a set independent of the order of calls. n indexes the
// array and must lie in 0 to ULMORA_SQL_MAX_CONDS.
const std::vector<sql_search> &searches(int n) {
  static std::vector<sql_search> sets[ULMORA_SQL_MAX_CONDS + 1];
  if (sets[n].empty()) {
    BenchRand rng(7 + (uint64_t)n);
    for (int i = 0; i < 64; i++) sets[n].push_back(search(rng, n));
  }
  return sets[n];
}

/* ---- By hand over the module's calls ------------------------------------------------ */

/* The field's characters, read no further than its size. */
size_t field_len(const char *f, size_t max) {
  size_t n = 0;
  while (n < max && f[n]) n++;
  return n;
}

// Writes the name in double quotes with inner quotes doubled, in runs rather than character by
// character.
void hand_name(sql_str *sql, const char *f) {
  const size_t n = field_len(f, ULMORA_SQL_ID_MAX_LEN);
  size_t from = 0;
  sql__utils_add_str(sql, "\"", 1);
  for (size_t i = 0; i < n; i++)
    if (f[i] == '"') {
      sql__utils_add_str(sql, f + from, (int)(i + 1 - from));
      // The next run starts at the quote just written, not after it, and that overlap is what
      // doubles it: a"b goes out as a" and then "b, giving a""b.
      from = i;
    }
  // Also writes the second half of a quote that ends the name. An empty name skips the call, since
  // a length of 0 would ask for the whole text.
  if (n > from) sql__utils_add_str(sql, f + from, (int)(n - from));
  sql__utils_add_str(sql, "\"", 1);
}

void hand_column(sql_str *sql, const char *table, const char *f, bool lower) {
  if (lower) sql__utils_add_str(sql, "lower(", 6);
  hand_name(sql, table);
  sql__utils_add_str(sql, ".", 1);
  hand_name(sql, f);
  if (lower) sql__utils_add_str(sql, ")", 1);
}

// out needs room for twice the value's characters plus the terminator, as a pattern may have every
// character escaped.
void hand_value(char *out, const char *v, bool like) {
  const size_t n = field_len(v, ULMORA_SQL_VALUE_MAX_LEN);
  for (size_t i = 0; i < n; i++) {
    const char c = v[i];
    // Wildcards of SQL and the escape character itself are made literal, while a star becomes the
    // real wildcard: the pattern *5%* turns into %5!%%. Other operators copy the value unchanged.
    if (like && (c == '%' || c == '_' || c == '!')) *out++ = '!';
    *out++ = like && c == '*' ? '%' : c;
  }
  *out = '\0';
}

/* The placeholder's text at the end of buf; answers its length. */
int hand_number(char (&buf)[16], int number) {
  char *p = buf + sizeof buf;
  // Digits come out last first, so they are laid down backwards from the end; 12 leaves $12 in the
  // last three bytes and answers 3. No terminator is written, so callers must use the length.
  do *--p = (char)('0' + number % 10);
  while ((number /= 10) > 0);
  *--p = '$';
  return (int)(buf + sizeof buf - p);
}

// Appends to whatever sql holds and restarts the values at zero. An unknown operator returns early
// with the earlier conditions already in the text.
BENCH_NOINLINE int by_hand(sql_str *sql, const sql_search *s, sql_where *w) {
  w->num_values = 0;
  for (int c = 0; c < s->num_conds; c++) {
    const sql_cond &cond = s->conds[c];
    char op[ULMORA_SQL_ASC_OP_SIZE];
    if (sql__utils_get_asc_op(cond.op, op) != SQL_OK) return SQL_ERR_NO_OP;
    const bool is_null = cond.op == SQL_OP_IS_NULL, like = cond.op == SQL_OP_LIKE;
    // IS NULL gives the same answer in either case, so its column is never wrapped in lower().
    const bool lower = cond.not_sensitive && !is_null;
    sql__utils_add_str(sql, c ? " AND " : " WHERE ", c ? 5 : 7);
    hand_column(sql, cond.table, cond.name, lower);
    sql__utils_add_str(sql, " ", 1);
    sql__utils_add_str(sql, op, (int)std::strlen(op));
    // No right-hand side, so no value or placeholder number is used up: with IS NULL between two
    // comparisons, those get $1 and $2.
    if (is_null) continue;
    sql__utils_add_str(sql, " ", 1);
    if (cond.is_field) {
      hand_column(sql, cond.table2, cond.name2, lower);
    } else {
      hand_value(w->values[w->num_values], cond.value.s, like);
      char buf[16];
      // The increment comes after the value is stored, so values[0] belongs to $1.
      const int n = hand_number(buf, ++w->num_values);
      if (lower) sql__utils_add_str(sql, "lower(", 6);
      sql__utils_add_str(sql, buf + sizeof buf - n, n);
      if (lower) sql__utils_add_str(sql, ")", 1);
    }
    // Must name the same character that hand_value puts before literal wildcards.
    if (like) sql__utils_add_str(sql, " ESCAPE '!'", 11);
  }
  return SQL_OK;
}

/* ---- By hand on std::string --------------------------------------------------------- */

void string_name(std::string &out, const char *f) {
  const size_t n = field_len(f, ULMORA_SQL_ID_MAX_LEN);
  out += '"';
  for (size_t i = 0; i < n; i++) {
    out += f[i];
    if (f[i] == '"') out += '"';
  }
  out += '"';
}

void string_column(std::string &out, const char *table, const char *f, bool lower) {
  if (lower) out += "lower(";
  string_name(out, table);
  out += '.';
  string_name(out, f);
  if (lower) out += ')';
}

// Has to stay in step with by_hand, condition by condition; bm_where rejects any difference in
// text or values before it times anything.
BENCH_NOINLINE int on_string(std::string &out, const sql_search *s, sql_where *w) {
  w->num_values = 0;
  for (int c = 0; c < s->num_conds; c++) {
    const sql_cond &cond = s->conds[c];
    char op[ULMORA_SQL_ASC_OP_SIZE];
    if (sql__utils_get_asc_op(cond.op, op) != SQL_OK) return SQL_ERR_NO_OP;
    const bool is_null = cond.op == SQL_OP_IS_NULL, like = cond.op == SQL_OP_LIKE;
    const bool lower = cond.not_sensitive && !is_null;
    out += c ? " AND " : " WHERE ";
    string_column(out, cond.table, cond.name, lower);
    out += ' ';
    out += op;
    if (is_null) continue;
    out += ' ';
    if (cond.is_field) {
      string_column(out, cond.table2, cond.name2, lower);
    } else {
      hand_value(w->values[w->num_values], cond.value.s, like);
      char buf[16];
      const int n = hand_number(buf, ++w->num_values);
      if (lower) out += "lower(";
      out.append(buf + sizeof buf - n, (size_t)n);
      if (lower) out += ')';
    }
    if (like) out += " ESCAPE '!'";
  }
  return SQL_OK;
}

/* ---- The benchmarks ----------------------------------------------------------------- */

const char kStatement[] = "SELECT * FROM \"trips\"";

struct Library {
  sql_str sql{};
  Library() { sql__utils_clear_str(&sql); }
  ~Library() { sql__utils_free_str(&sql); }
  int render(const sql_search &s, sql_where &w) {
    sql__utils_clear_str(&sql);
    sql__utils_add_str(&sql, kStatement, sizeof kStatement - 1);
    return sql_where_append(&sql, &s, SQL_WHERE_DOLLAR, 1, &w);
  }
  std::string text() const { return std::string(sql.s, (size_t)sql.len); }
};

// Inherits the buffer and text(), but its render hides the base one without being virtual. The
// right one is picked only because bm_where holds the concrete type.
struct OverModule : Library {
  int render(const sql_search &s, sql_where &w) {
    sql__utils_clear_str(&sql);
    sql__utils_add_str(&sql, kStatement, sizeof kStatement - 1);
    return by_hand(&sql, &s, &w);
  }
};

struct StdString {
  std::string out;
  int render(const sql_search &s, sql_where &w) {
    out.clear();
    out.append(kStatement, sizeof kStatement - 1);
    return on_string(out, &s, &w);
  }
  std::string text() const { return out; }
};

// The untimed pass checks every search against the renderer and also lets impl's buffer grow, so
// the timed loop measures work on a reused buffer.
template <class Impl>
void bm_where(benchmark::State &state, int conds) {
  const auto &set = searches(conds);
  Impl impl;
  Library check;
  // Two separate outputs, so the contender's values can't overwrite those they are compared with.
  static sql_where w, expected;
  for (const sql_search &s : set) { /* the same text and values as the renderer's */
    if (check.render(s, expected) != SQL_OK || impl.render(s, w) != SQL_OK)
      return state.SkipWithError("a search was refused");
    if (impl.text() != check.text() || w.num_values != expected.num_values)
      return state.SkipWithError("rendered text differs");
    // Only the first num_values entries count; later ones may be left from an earlier search.
    for (int v = 0; v < w.num_values; v++)
      if (std::strcmp(w.values[v], expected.values[v]) != 0)
        return state.SkipWithError("a value differs");
  }
  for (auto _ : state) {
    for (const sql_search &s : set) {
      benchmark::DoNotOptimize(impl.render(s, w));
      benchmark::ClobberMemory();
    }
  }
  // One iteration renders the whole set, so the count passed on is the number of searches.
  bench_ops(state, (double)set.size());
}

}  // namespace

void register_where_benchmarks() {
  // Each count is used as an index in searches() and so may not exceed ULMORA_SQL_MAX_CONDS.
  for (int conds : {4, 20}) {
    const std::string base = "where/" + std::to_string(conds) + "/";
    benchmark::RegisterBenchmark((base + "library").c_str(), bm_where<Library>, conds);
    benchmark::RegisterBenchmark((base + "over_module").c_str(), bm_where<OverModule>, conds);
    benchmark::RegisterBenchmark((base + "std_string").c_str(), bm_where<StdString>, conds);
  }
}
