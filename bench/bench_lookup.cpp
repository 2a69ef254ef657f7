/*
** bench_lookup.cpp: keyword and operator lookups and the identifier check, against
** a hand-written first-character dispatch over the same tables (the ideal), a
** std::unordered_map keyed by the keyword texts, and a hand-written identifier check.
*/
#include "bench.h"

#include "gen_lowlevel.h"
#include "sql_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

/* ---- The tables, as the library holds them ------------------------------------------ */

struct Row {
  // The trailing blank is part of the keyword: "SELECT " matches "SELECT name" but neither a bare
  // "SELECT" nor "SELECT*FROM t".
  const char *text;
  int code;
  // Handed back through flag_p for commands. The operator rows hold 0 here, and hand_get_op does
  // not read it.
  unsigned char flag;
};

// No row's text is a prefix of another's, so at most one row can match and the order does not
// decide the answer. "CREATE DATABASE ", with 16 characters, is the longest.
const Row command_rows[] = {
    {"SELECT ", SQL_CMD_SELECT, 1},
    {"UPDATE ", SQL_CMD_UPDATE, 1},
    {"INSERT INTO ", SQL_CMD_INSERT, 1},
    {"DELETE FROM ", SQL_CMD_DELETE, 1},
    {"CREATE TABLE ", SQL_CMD_CREATE_TABLE, 1},
    {"ALTER TABLE ", SQL_CMD_ALTER_TABLE, 1},
    {"DATABASE ", SQL_CMD_DATABASE, 0},
    {"CLOSE DATABASE", SQL_CMD_CLOSE_DATABASE, 1},
    {"CREATE DATABASE ", SQL_CMD_CREATE_DATABASE, 0},
    {"DROP TABLE ", SQL_CMD_DROP_TABLE, 1},
    {"BEGIN WORK", SQL_CMD_BEGIN_WORK, 1},
    {"COMMIT WORK", SQL_CMD_COMMIT_WORK, 1},
    {"ROLLBACK WORK", SQL_CMD_ROLLBACK_WORK, 1},
    {"NEXT", SQL_CMD_NEXT, 1},
    {"CLEANUP", SQL_CMD_CLEANUP, 1},
};

// Order matters here: "<>" and "<=" stand before "<", and ">=" before ">". With "<" first, "<= 10"
// would be taken as "<" and leave "= 10" as the operand.
const Row op_rows[] = {
    {"=", SQL_OP_EQ, 0},  {"LIKE", SQL_OP_LIKE, 0}, {"!=", SQL_OP_NE, 0},
    {"<>", SQL_OP_NE, 0}, {"<=", SQL_OP_LE, 0},     {">=", SQL_OP_GE, 0},
    {"<", SQL_OP_LT, 0},  {">", SQL_OP_GT, 0},      {"IS NULL", SQL_OP_IS_NULL, 0},
};

/* ---- Inputs -------------------------------------------------------------------------- */

const char *const command_hits[] = {
    "SELECT name, price FROM items WHERE id = 4",
    "select * from orders",
    "INSERT INTO orders (id, qty) VALUES (1, 2)",
    "update items set price = 3 where id = 7",
    "DELETE FROM items WHERE id = 9",
    "CREATE TABLE stock (id INT, qty INT)",
    "ALTER TABLE stock ADD place VARCHAR(18)",
    "DATABASE shop",
    "CLOSE DATABASE",
    "CREATE DATABASE shop",
    "DROP TABLE stock",
    "BEGIN WORK",
    "COMMIT WORK",
    "ROLLBACK WORK",
    "NEXT",
    "CLEANUP",
    "Select id, qty from stock",
    "Insert into log values (1, 'x')",
};

// Many of these share a first character, or more, with a keyword, so a lookup has to compare
// before it gives up: "DROP INDEX" fails only after "DROP ". Others, such as "VACUUM" and the
// empty text, begin with a character that no row has.
const char *const command_misses[] = {
    "WITH x AS (SELECT 1) SELECT * FROM x",
    "EXPLAIN SELECT 1",
    "SELECT",
    "SELECT*FROM t",
    " SELECT id FROM t",
    "DROP INDEX stock_id",
    "CREATE INDEX stock_id ON stock (id)",
    "GRANT ALL ON stock TO clerk",
    "VACUUM",
    "",
    "COMMIT",
    "TRUNCATE TABLE log",
    "MERGE INTO stock USING s ON (1 = 1)",
    "ROLLBACK",
    "BEGIN TRANSACTION",
    "PRAGMA foreign_keys",
};

// A match is a plain prefix with no word boundary after it: "<3" is "<" followed by "3", and "=="
// is "=" with the second "=" left over.
const char *const op_hits[] = {
    "= 5",  "LIKE 'ab*'", "like 'x*'", "!= 3",     "<> 'a'",  "<= 10",
    ">= 2", "< 7",        "> 0",       "IS NULL",  "is null", "=",
    "<3",   ">'b'",       "==",        "Like 'a'", "<= 'm'",  ">= 0.5",
};

// The inner blank must match exactly: "is  null" with two blanks fails against "IS NULL" at the
// fourth character.
const char *const op_misses[] = {
    "IN (1, 2)",    "BETWEEN 1 AND 2", " = 4", "IS NOT NULL", "NOT LIKE 'a*'", "is  null",
    "EXISTS (...)", "~ 'a'",           "!3",   "IS",          "LIK",           "",
    "ILIKE 'a*'",   "SIMILAR TO 'a'",  "+ 1",  "^= 2",
};

// Each entry must pass the check, or bm_val_id stops with an error. Some need trimming, some
// lowering, and "shipment_address_1" is 18 characters long, right at the limit.
const char *const identifiers[] = {
    "customer_id", "ORDER_DATE",         " item ", "qty",        "Price",
    "t_customer",  "shipment_address_1", "name",   "\tstatus\n", "x1",
    "created_at",  "Unit_Price",         "id",     "warehouse",  "line_no",
    "TOTAL_NET",   "  supplier ",        "_tmp",
};

template <size_t N>
std::vector<const char *> list(const char *const (&texts)[N], int repeat = 1) {
  // Only pointers to string literals are copied, so the vector can be copied freely and outlive
  // this call.
  std::vector<const char *> out;
  for (int r = 0; r < repeat; r++) out.insert(out.end(), texts, texts + N);
  return out;
}

/* A realistic mix: three hits to one miss, shuffled the same way on every run. */
template <size_t H, size_t M>
std::vector<const char *> mix(const char *const (&hits)[H], const char *const (&misses)[M]) {
  // With 18 hits and 16 misses this gives 3 * 18 + 16 = 70 texts.
  std::vector<const char *> out = list(hits, 3);
  out.insert(out.end(), misses, misses + M);
  BenchRand rng(7);
  // A Fisher-Yates shuffle: position i trades places with one from 0 to i. The list must not be
  // empty, since size() - 1 would wrap around.
  for (size_t i = out.size() - 1; i > 0; i--) std::swap(out[i], out[rng.next() % (i + 1)]);
  return out;
}

/* ---- The ideal: first-character dispatch, inline compare ----------------------------- */

int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The text may be shorter than len: its terminator differs from every keyword character, so the
// loop stops there. "COMMIT" against "COMMIT WORK" ends at i = 6, the terminator against the
// blank.
bool prefix_nc(const char *text, const char *keyword, int len) {
  for (int i = 0; i < len; i++)
    if (ascii_lower((unsigned char)text[i]) != ascii_lower((unsigned char)keyword[i]))
      return false;
  return true;
}

/* For each first character, the rows that begin with it in either case, in table order. */
struct Dispatch {
  // How many entries of rows[c] are in use; 0 means that no keyword begins with c.
  unsigned char count[256];
  // Row numbers, at most 8 for one first character. The fullest list is that of "C" in the command
  // table, with five.
  unsigned char rows[256][8];
  // Indexed by row number, not by character. There is room for 16 rows and the command table has
  // 15, so a larger table needs a larger array.
  int len[16];
  template <size_t N>
  explicit Dispatch(const Row (&table)[N]) {
    // Clearing the counts is enough: rows and len are read only where the loop below has written.
    std::memset(count, 0, sizeof count);
    for (size_t r = 0; r < N; r++) {
      len[r] = (int)std::strlen(table[r].text);
      int c = (unsigned char)table[r].text[0], lower = ascii_lower(c);
      int upper = (lower >= 'a' && lower <= 'z') ? lower - ('a' - 'A') : lower;
      add(lower, r);
      // A letter is listed under both cases, so the lookup need not lower the text's first
      // character. For a sign such as "<" both are the same, and a second add would list the row
      // twice.
      if (upper != lower) add(upper, r);
    }
  }
  // Appending keeps table order within a character, which the operators rely on: "<" lists "<>",
  // "<=", "<".
  void add(int c, size_t r) { rows[c][count[c]++] = (unsigned char)r; }
};

// The dispatch must have been built from the same table, since its row numbers index it. For "<=
// 10" the candidates are "<>", "<=" and "<", and the second one matches. The result points into
// the table, so callers can get the row number back by subtraction.
template <size_t N>
BENCH_NOINLINE const Row *ideal_match(const Row (&table)[N], const Dispatch &d,
                                      const char *text) {
  // Unsigned, so that bytes above 127 do not become negative indexes. An empty text gives 0, whose
  // count is 0, and so no match.
  unsigned char c = (unsigned char)text[0];
  for (int i = 0; i < d.count[c]; i++) {
    int r = d.rows[c][i];
    if (prefix_nc(text, table[r].text, d.len[r])) return &table[r];
  }
  return nullptr;
}

// Built on the first call. The comparison with the library's answers makes that call before the
// timed loop starts, so construction is not measured.
const Dispatch &command_dispatch() {
  static const Dispatch d(command_rows);
  return d;
}
const Dispatch &op_dispatch() {
  static const Dispatch d(op_rows);
  return d;
}

/* ---- A plain scan: the library's lookup without its index ---------------------------- */

/* Every row in table order, its first character tested inline, then the services'
** comparison, as the library compares. The library keeps its first-character index
** only while it beats this. */
template <size_t N>
BENCH_NOINLINE const Row *scan_match(const Row (&table)[N], const Dispatch &d,
                                     const char *text) {
  // Lowered once for the whole scan. The dispatch is passed in only for its keyword lengths; its
  // character index is not used here.
  const int first = ascii_lower((unsigned char)text[0]);
  for (size_t r = 0; r < N; r++)
    if (ascii_lower((unsigned char)table[r].text[0]) == first &&
        gen__str_ncmp_nc(text, table[r].text, d.len[r]) == 0)
      return &table[r];
  return nullptr;
}

/* The lookups over the hand-written dispatch (the ideal) or the plain scan. */
enum Way { IDEAL, SCAN };

template <Way W, size_t N>
const Row *hand_match(const Row (&table)[N], const Dispatch &d, const char *text) {
  // W is a template argument, so the choice is settled at compile time and adds no branch to the
  // measured path.
  return W == IDEAL ? ideal_match(table, d, text) : scan_match(table, d, text);
}

template <Way W>
BENCH_NOINLINE int hand_get_command(const char *text, int *command_p, int *len_p,
                                    unsigned char *flag_p) {
  // A miss is not an error: the code becomes -1, the length and flag 0, and the result is still
  // SQL_OK. The length includes the keyword's trailing blank, 7 for "SELECT ".
  const Row *row = hand_match<W>(command_rows, command_dispatch(), text);
  *command_p = row ? row->code : -1;
  *len_p = row ? command_dispatch().len[row - command_rows] : 0;
  *flag_p = row ? row->flag : 0;
  return SQL_OK;
}

template <Way W>
BENCH_NOINLINE int hand_get_op(const char *text, int *op_p, const char **next_p) {
  // next_p ends up just behind the operator: for "<= 10" it is text + 2, at " 10". On a miss it
  // stays at the start of the text.
  const Row *row = hand_match<W>(op_rows, op_dispatch(), text);
  *op_p = row ? row->code : -1;
  *next_p = row ? text + op_dispatch().len[row - op_rows] : text;
  return SQL_OK;
}

/* ---- What a user would write with std::unordered_map --------------------------------- */

/* Keyed by the upper-case keyword; a lookup upper-cases the start of the text once and
** tries each keyword length, longest first, which keeps the tables' answers (no
** keyword of the same table is a shorter prefix of an earlier row's text). */
struct MapLookup {
  // The keys are views of the rows' texts and the values point at the rows, so the table must
  // outlive the map; both tables are static.
  std::unordered_map<std::string_view, const Row *> map;
  // For the operators this is 7, 4, 2, 1; for the commands it runs from 16 down to 4.
  std::vector<int> lengths; /* distinct, longest first */
  // Bounds how much of a text is read: 16 characters for commands, 7 for operators.
  size_t longest = 0;
  template <size_t N>
  explicit MapLookup(const Row (&table)[N]) {
    for (const Row &row : table) {
      std::string_view key(row.text);
      map.emplace(key, &row); /* the first row of a text wins */
      if (std::find(lengths.begin(), lengths.end(), (int)key.size()) == lengths.end())
        lengths.push_back((int)key.size());
      longest = std::max(longest, key.size());
    }
    // Sorting through reverse iterators puts the largest length first.
    std::sort(lengths.rbegin(), lengths.rend());
  }
  BENCH_NOINLINE const Row *find(const char *text) const {
    // Must hold longest characters. No terminator is needed, because the lookups use views with an
    // explicit length.
    char upper[32];
    // Stops at longest, so a long statement is not read to its end.
    size_t n = strnlen(text, longest);
    for (size_t i = 0; i < n; i++) {
      unsigned char c = (unsigned char)text[i];
      upper[i] = (char)((c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c);
    }
    // Longest first keeps "<=" ahead of "<": for "<= 10", length 7 is skipped, "<= 1" is not
    // found, then "<=" is.
    for (int len : lengths) {
      if ((size_t)len > n) continue;
      auto it = map.find(std::string_view(upper, (size_t)len));
      if (it != map.end()) return it->second;
    }
    return nullptr;
  }
};

const MapLookup &command_map() {
  static const MapLookup m(command_rows);
  return m;
}
const MapLookup &op_map() {
  static const MapLookup m(op_rows);
  return m;
}

int map_get_command(const char *text, int *command_p, int *len_p, unsigned char *flag_p) {
  // The map yields only the row, so the keyword's length is counted again below, as part of this
  // contender's cost.
  const Row *row = command_map().find(text);
  *command_p = row ? row->code : -1;
  *len_p = row ? (int)std::strlen(row->text) : 0;
  *flag_p = row ? row->flag : 0;
  return SQL_OK;
}

int map_get_op(const char *text, int *op_p, const char **next_p) {
  const Row *row = op_map().find(text);
  *op_p = row ? row->code : -1;
  *next_p = row ? text + std::strlen(row->text) : text;
  return SQL_OK;
}

/* ---- The benchmarks ------------------------------------------------------------------ */

using CommandFn = int (*)(const char *, int *, int *, unsigned char *);
using OpFn = int (*)(const char *, int *, const char **);

// The three arrays run in parallel: entry i of impl_names labels entry i of both function arrays.
const CommandFn command_impls[] = {sql__utils_get_command, hand_get_command<IDEAL>,
                                   hand_get_command<SCAN>, map_get_command};
const OpFn op_impls[] = {sql__utils_get_op, hand_get_op<IDEAL>, hand_get_op<SCAN>, map_get_op};
// These become the last part of the benchmark names, which ratio_rows spells out again. A name
// changed only here makes print_table leave out its rows without a message.
const char *const impl_names[] = {"library", "ideal", "scan", "unordered_map"};
// Checks the lengths only; keeping the same order is up to whoever edits the arrays.
static_assert(std::size(command_impls) == std::size(impl_names) &&
              std::size(op_impls) == std::size(impl_names));

/* Every implementation must give the library's answers before it is timed. */
bool same_commands(const std::vector<const char *> &texts, CommandFn fn) {
  for (const char *t : texts) {
    int c1, l1, c2, l2;
    unsigned char f1, f2;
    sql__utils_get_command(t, &c1, &l1, &f1);
    fn(t, &c2, &l2, &f2);
    if (c1 != c2 || l1 != l2 || f1 != f2) return false;
  }
  return true;
}

bool same_ops(const std::vector<const char *> &texts, OpFn fn) {
  for (const char *t : texts) {
    int o1, o2;
    const char *n1, *n2;
    sql__utils_get_op(t, &o1, &n1);
    fn(t, &o2, &n2);
    // The pointers can be compared directly, since both must point into the same text t.
    if (o1 != o2 || n1 != n2) return false;
  }
  return true;
}

void bm_command(benchmark::State &state, std::vector<const char *> texts, CommandFn fn) {
  // Runs before the timed loop. After an error the reporter stores no time for this benchmark, so
  // its ratios are missing from the table.
  if (!same_commands(texts, fn))
    return state.SkipWithError("answers differ from the library's");
  for (auto _ : state) {
    for (const char *t : texts) {
      int command, len;
      unsigned char flag;
      fn(t, &command, &len, &flag);
      // Makes the compiler treat each result as used, so the work that produced it cannot be
      // dropped.
      benchmark::DoNotOptimize(command);
      benchmark::DoNotOptimize(len);
      benchmark::DoNotOptimize(flag);
    }
  }
  // The reporter divides the time per iteration by this count, so a pass over the 70 mixed texts
  // is reported per lookup.
  bench_ops(state, (double)texts.size());
}

void bm_op(benchmark::State &state, std::vector<const char *> texts, OpFn fn) {
  if (!same_ops(texts, fn)) return state.SkipWithError("answers differ from the library's");
  for (auto _ : state) {
    for (const char *t : texts) {
      int op;
      const char *next;
      fn(t, &op, &next);
      benchmark::DoNotOptimize(op);
      benchmark::DoNotOptimize(next);
    }
  }
  bench_ops(state, (double)texts.size());
}

/* ---- Identifier check ---------------------------------------------------------------- */

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Capital letters are refused here, so callers must lower first. Bytes from 128 up are refused as
// well.
bool id_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/* The identifier rule written by hand: trim, 1 to 18 characters, ASCII lowered, then
** letters, digits and "_" only. Typical identifiers pass, so no message is formatted. */
BENCH_NOINLINE int hand_val_sql_id(char *sql_id, const char *) {
  // The name kept is the range from start up to, but not including, end. A text of blanks alone
  // leaves the two equal.
  size_t end = std::strlen(sql_id), start = 0;
  while (start < end && is_blank(sql_id[start])) start++;
  while (end > start && is_blank(sql_id[end - 1])) end--;
  // Source and destination overlap when leading blanks are removed, hence memmove. The caller's
  // buffer is changed even when the identifier is then refused.
  std::memmove(sql_id, sql_id + start, end - start);
  size_t n = end - start;
  sql_id[n] = '\0';
  // The length counts after trimming, so blanks around an 18-character name do not make it too
  // long.
  if (n == 0 || n > ULMORA_SQL_ID_MAX_LEN) return SQL_ERR_BAD_ID;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)sql_id[i];
    // Updates both the buffer and c, so the test below sees the lowered character.
    if (c < 128) sql_id[i] = (char)(c = (unsigned char)ascii_lower(c));
    if (!id_char(c)) return SQL_ERR_BAD_ID;
  }
  return SQL_OK;
}

/* The same rule over the services the library's contract names: the trim and one
** lowering call per character. What is left beyond this is the library's own cost. */
BENCH_NOINLINE int services_val_sql_id(char *sql_id, const char *) {
  // The trim works in place, and its result serves as the new length.
  int n = gen__str_trim(sql_id);
  if (n == 0 || n > ULMORA_SQL_ID_MAX_LEN) return SQL_ERR_BAD_ID;
  for (char *p = sql_id; *p; p++) {
    unsigned char c = (unsigned char)*p;
    if (c < 128) *p = (char)(c = (unsigned char)gen__str_tolower2(c));
    if (!id_char(c)) return SQL_ERR_BAD_ID;
  }
  return SQL_OK;
}

using IdFn = int (*)(char *, const char *);

void bm_val_id(benchmark::State &state, IdFn fn) {
  std::vector<const char *> ids = list(identifiers);
  // One copy for the library and one for fn, as both rewrite their argument.
  char work[64], check[64];
  for (const char *id : ids) { /* every check lowers and trims alike, and accepts */
    std::strcpy(work, id);
    std::strcpy(check, id);
    if (sql__utils_val_sql_id(work, "column") != SQL_OK || fn(check, "column") != SQL_OK ||
        std::strcmp(work, check) != 0)
      return state.SkipWithError("identifier check differs from the library's");
  }
  std::vector<size_t> sizes;
  // Counted ahead, terminator included, so that the timed loop only copies.
  for (const char *id : ids) sizes.push_back(std::strlen(id) + 1);
  for (auto _ : state) {
    for (size_t i = 0; i < ids.size(); i++) {
      // Every call needs the original text again, since the one before trimmed and lowered it in
      // place. The copy is timed, equally for each contender.
      std::memcpy(work, ids[i], sizes[i]);
      benchmark::DoNotOptimize(fn(work, "column"));
      benchmark::ClobberMemory();
    }
  }
  bench_ops(state, (double)ids.size());
}

// Registers 27 benchmarks: three sets by four implementations for commands, the same for
// operators, and three identifier checks. The names must match those in ratio_rows.
int register_lookups() {
  struct Set {
    const char *name;
    std::vector<const char *> texts;
  };
  // Built once here; every implementation gets a copy of the same list, so all meet the texts in
  // the same order.
  const Set command_sets[] = {{"mix", mix(command_hits, command_misses)},
                              {"hits", list(command_hits)},
                              {"misses", list(command_misses)}};
  const Set op_sets[] = {
      {"mix", mix(op_hits, op_misses)}, {"hits", list(op_hits)}, {"misses", list(op_misses)}};
  for (const Set &set : command_sets)
    for (size_t i = 0; i < std::size(impl_names); i++)
      benchmark::RegisterBenchmark(
          (std::string("lookup/command/") + set.name + "/" + impl_names[i]).c_str(), bm_command,
          set.texts, command_impls[i]);
  for (const Set &set : op_sets)
    for (size_t i = 0; i < std::size(impl_names); i++)
      benchmark::RegisterBenchmark(
          (std::string("lookup/op/") + set.name + "/" + impl_names[i]).c_str(), bm_op,
          set.texts, op_impls[i]);
  benchmark::RegisterBenchmark("lookup/val_sql_id/library", bm_val_id, sql__utils_val_sql_id);
  benchmark::RegisterBenchmark("lookup/val_sql_id/hand_written", bm_val_id, hand_val_sql_id);
  benchmark::RegisterBenchmark("lookup/val_sql_id/over_services", bm_val_id,
                               services_val_sql_id);
  return 0;
}

}  // namespace

/* Called from main, after sql__utils_init: registration order is the report order. */
void register_lookup_benchmarks() { (void)register_lookups(); }
