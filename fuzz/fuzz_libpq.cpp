/*
** Fuzz target: the text conversions of the libpq bridge (sql_libpq.h). A result made
** on the client (PQmakeEmptyPGresult, PQsetvalue) of a few columns, each text or
** bytea, and rows of texts of any bytes or of numbers near the edges, is fetched
** from a row of any place into a set of cells of any types that may already hold
** rows, now and then with a memory failure armed. Checked against a plain model of
** the rules: an integer cell takes "-"? and digits worth at most 32 bits, a floating
** cell a decimal number that the C library reads in whole and that is finite (and
** then the same double as std::from_chars reads), a text cell a text without a
** zero byte (of at most 64 bytes for a character cell), bytea nowhere. On success the
** cells hold the model's values; on a refusal the call names the first refused cell
** and the set holds its rows of before; after any memory failure too.
*/
#include "fuzz_common.h"
#include "sql_libpq.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

/* Texts at the edges of the rules, which the fuzzer may pick instead of its bytes. */
const char *const kEdges[] = {
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "9223372036854775807",
    "-0",
    "007",
    "+1",
    " 1",
    "1 ",
    "",
    "-",
    "NaN",
    "Infinity",
    "-Infinity",
    "inf",
    "nan",
    "1e308",
    "1e309",
    "-1e400",
    "1e-400",
    "4.9e-324",
    "0x10",
    "1.5",
    ".5",
    "5.",
    "1e",
    "1e+",
    "--1",
    "+-1",
    "1.2.3",
    "9007199254740993",
    "123456789012345678901234567890",
};

/* The integer model: the text's digits compared as a text with the bounds. */
bool model_integer(const std::string &t, int *value, bool *beyond) {
  size_t i = t.size() && t[0] == '-' ? 1 : 0;
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); k++)
    if (t[k] < '0' || t[k] > '9') return false;
  std::string digits = t.substr(i);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  const std::string bound = i ? "2147483648" : "2147483647";
  *beyond = digits.size() > bound.size() || (digits.size() == bound.size() && digits > bound);
  if (!*beyond) *value = (int)std::strtoll(t.c_str(), nullptr, 10);
  return true;
}

/* The number model; answers whether the cell takes the text. */
bool model_double(const std::string &t, double *value) {
  if (t == "NaN" || t == "Infinity" || t == "-Infinity") {
    *value = t == "NaN" ? NAN : t[0] == '-' ? -INFINITY : INFINITY;
    return true;
  }
  if (t.empty() || t.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char *end;
  errno = 0;
  *value = std::strtod(t.c_str(), &end);
  if (*end || end == t.c_str() || std::isinf(*value)) return false;
  /* Another reader of the same decimal text agrees on the double. */
  const char *from = t.c_str() + (t[0] == '+' ? 1 : 0);
  double other = 0;
  const auto r = std::from_chars(from, t.c_str() + t.size(), other);
  if (r.ec == std::errc() && r.ptr == t.c_str() + t.size()) FUZZ_CHECK(other == *value);
  return true;
}

/* One cell of the model: whether it is taken, and its text as the set shows it. */
struct Model {
  bool taken;
  std::string shown;
};

std::string shown_double(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "f:%a", v);
  return std::isnan(v) ? "f:nan" : buf;
}

Model model(int type, bool bytea, bool null, const std::string &t) {
  if (null) return {true, "null"};
  if (bytea) return {false, ""};
  int i = 0;
  bool beyond = false;
  double d = 0;
  switch (type) {
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      if (!model_integer(t, &i, &beyond) || beyond) return {false, ""};
      return {true, "i:" + std::to_string(i)};
    case SQL_TYPE_FLOAT:
      if (!model_double(t, &d)) return {false, ""};
      return {true, shown_double(d)};
    default:
      if (t.find('\0') != std::string::npos) return {false, ""};
      if (type == SQL_TYPE_CHAR && t.size() > 64) return {false, ""};
      return {true, "t:" + t};
  }
}

std::string shown(const sql_results &set, int row, int col) {
  const sql_col &c = set.cols[col];
  if (c.nulls[row]) return "null";
  switch (c.type) {
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      return "i:" + std::to_string(((const int *)c.data)[row]);
    case SQL_TYPE_FLOAT:
      return shown_double(((const double *)c.data)[row]);
    case SQL_TYPE_CHAR:
      return "t:" + std::string(support::cell(c, row));
    default: {
      const sql_raw &raw = ((const sql_raw *)c.data)[row];
      FUZZ_CHECK(raw.raw && (size_t)raw.len == std::strlen(raw.raw));
      return "t:" + std::string(raw.raw);
    }
  }
}

std::vector<std::string> rows_of(const sql_results &set) {
  std::vector<std::string> rows;
  for (int r = 0; r < set.num_rows; r++)
    for (int c = 0; c < set.num_cols; c++) rows.push_back(shown(set, r, c));
  return rows;
}

void fetch_case(FuzzInput &in) {
  const int cols = in.range(1, 4), rows = in.range(0, 6);
  std::vector<int> types((size_t)cols);
  std::vector<bool> bytea((size_t)cols);
  std::vector<PGresAttDesc> attrs((size_t)cols);
  char name[] = "c";
  for (int c = 0; c < cols; c++) {
    types[(size_t)c] = in.range(0, 4);
    bytea[(size_t)c] = in.range(0, 15) == 0;
    attrs[(size_t)c] = PGresAttDesc{name, 0, 0, 0, bytea[(size_t)c] ? 17u : 25u, -1, -1};
  }
  PGresult *res = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
  FUZZ_CHECK(res && PQsetResultAttrs(res, cols, attrs.data()));
  std::vector<std::string> texts;
  std::vector<bool> nulls;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      const int pick = in.range(0, 7);
      std::string t = pick == 0  ? std::string()
                      : pick < 4 ? kEdges[in.range(0, 32)]
                                 : in.text(80);
      if (pick == 7 && in.range(0, 3) == 0) t += '\0'; /* a zero byte within the length */
      const bool null = pick == 0;
      FUZZ_CHECK(
          PQsetvalue(res, r, c, null ? nullptr : (char *)t.data(), null ? -1 : (int)t.size()));
      texts.push_back(t);
      nulls.push_back(null);
    }

  /* The set: the columns, and some rows of before, filled through the bridge. */
  sql_results set = support::new_set(types, 0);
  const int held = rows ? in.range(0, 1) : 0;
  if (held) sql_libpq_fetch(res, 0, 1, &set, nullptr);
  const std::vector<std::string> before = rows_of(set);
  const int from = in.range(-1, rows + 1), n = in.range(-1, rows + 1);
  const bool fail = in.range(0, 3) == 0;
  if (fail) gdbl_fail_nth(GDBL_MEM_ANY, in.range(1, 12), (ullong)in.range(0, 1) * 1000);
  sql_bridge_error err{};
  int done = -1;
  const int status = sql_libpq_fetch_why(res, from, n, &set, &done, &err);
  gdbl_fail_nth(0, 0, 0);

  if (from < 0 || from > rows || n < 0) {
    FUZZ_CHECK(status == SQL_ERR_INTERNAL && rows_of(set) == before);
  } else {
    const int count = std::min(n, rows - from);
    /* The first refused cell, row by row. */
    std::vector<std::string> expected = before;
    int bad_row = -1, bad_col = -1;
    for (int k = 0; k < count && bad_row < 0; k++)
      for (int c = 0; c < cols && bad_row < 0; c++) {
        const size_t i = (size_t)((from + k) * cols + c);
        const Model m = model(types[(size_t)c], bytea[(size_t)c], nulls[i], texts[i]);
        if (m.taken)
          expected.push_back(m.shown);
        else
          bad_row = k, bad_col = c;
      }
    if (status == SQL_ERR_NO_MEMORY) {
      FUZZ_CHECK(fail && err.why && rows_of(set) == before);
    } else if (bad_row >= 0) {
      FUZZ_CHECK(status == SQL_ERR_INTERNAL && err.row == bad_row && err.col == bad_col);
      FUZZ_CHECK(err.why && rows_of(set) == before);
    } else {
      FUZZ_CHECK(status == SQL_OK && rows_of(set) == expected);
      FUZZ_CHECK(done == (from + count == rows));
    }
  }
  sql__utils_free_results(&set);
  PQclear(res);
}

/* The readers alone, on a text of the fuzzer's: never past its terminator (the copy
** is exactly as long), and as the models say. */
void text_case(FuzzInput &in) {
  const std::string t = in.range(0, 1) ? kEdges[in.range(0, 32)] : in.text(400);
  FuzzText text(t);
  int64_t integer = 0;
  int model_value = 0;
  bool beyond = false;
  const char *why = sql_libpq_parse_integer(text.get(), t.size(), &integer);
  FUZZ_CHECK((why == nullptr) == model_integer(t, &model_value, &beyond));
  if (!why)
    FUZZ_CHECK(beyond ? integer > INT_MAX || integer < INT_MIN : integer == model_value);
  double value = 0, model_d = 0;
  why = sql_libpq_parse_double(text.get(), t.size(), &value);
  FUZZ_CHECK((why == nullptr) == model_double(t, &model_d));
  if (!why) FUZZ_CHECK(shown_double(value) == shown_double(model_d));
}

/* By the first byte's lowest bit: a fetch, or the readers. */
void (*const kCases[])(FuzzInput &) = {fetch_case, text_case};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) { kCases[in.byte() & 1](in); });
}
