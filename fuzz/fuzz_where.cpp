/*
** Fuzz target: the WHERE renderer (sql_where.h) over searches whose fields are raw
** bytes of the input, terminated or not, with any counts, operator codes and flags,
** any placeholder style and first number, after a text of the buffer's own, with a
** refusing trace gate now and then and a failed memory call of the text's growth.
** Each answer is held to a plain model of the rendering: the text appended and the
** values handed back, or on a failure the text as it was, no values and a reason.
** And whatever the bytes, what a clause holds outside its quoted names is the
** renderer's own vocabulary: no byte of a value, a pattern or a name reaches the
** statement there.
*/
#include "fuzz_common.h"
#include "sql_where.h"

#include <climits>

namespace {

/* The characters of a record's field: up to its terminator, and no further than its
** last byte but one, terminated or not. */
template <size_t N>
std::string field(const char (&f)[N]) {
  size_t n = 0;
  while (n < N - 1 && f[n]) n++;
  return std::string(f, n);
}

std::string quoted(const std::string &name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

/* A side of a comparison, inside lower() for a case-insensitive condition. */
std::string lowered(const std::string &side, bool lower) {
  return lower ? "lower(" + side + ")" : side;
}

std::string column(const std::string &table, const std::string &name, bool lower) {
  return lowered(quoted(table) + "." + quoted(name), lower);
}

std::string pattern(const std::string &value) {
  std::string out;
  for (char c : value) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c == '*' ? '%' : c;
  }
  return out;
}

std::string placeholder(int style, int number) {
  if (style == SQL_WHERE_QUESTION) return "?";
  return (style == SQL_WHERE_DOLLAR ? "$" : ":") + std::to_string(number);
}

/* The operator texts by code, as a statement writes them. */
const char *const kOps[] = {"=", "LIKE", "!=", "<", "<=", ">", ">=", "IS NULL"};

/* What follows a LIKE condition: the escape character, a string literal. */
constexpr char kEscape[] = " ESCAPE '!'";

struct Expect {
  int status = SQL_OK;
  bool own_refusal = false; /* the renderer's own: no report */
  std::string text;
  std::vector<std::string> values;
};

Expect refused(int status) {
  Expect e;
  e.status = status;
  return e;
}

/* What the renderer appends for one condition, or the status that refuses it. */
int model_cond(const sql_cond &c, int style, int number, Expect &e) {
  if (c.op < 0 || c.op > SQL_OP_IS_NULL) return SQL_ERR_NO_OP;
  const bool is_null = c.op == SQL_OP_IS_NULL, like = c.op == SQL_OP_LIKE;
  const bool lower = c.not_sensitive && !is_null;
  const std::string table = field(c.table), name = field(c.name);
  if (table.empty() || name.empty()) return SQL_ERR_BAD_ID;
  e.text += column(table, name, lower) + " " + kOps[c.op];
  if (is_null) return SQL_OK;
  if (c.is_field) {
    const std::string table2 = field(c.table2), name2 = field(c.name2);
    if (table2.empty() || name2.empty()) return SQL_ERR_BAD_ID;
    e.text += " " + column(table2, name2, lower);
  } else {
    const std::string value = field(c.value.s);
    e.values.push_back(like ? pattern(value) : value);
    e.text += " " + lowered(placeholder(style, number), lower);
  }
  if (like) e.text += kEscape;
  return SQL_OK;
}

Expect model(const sql_search &s, int style, int first, bool gate) {
  const bool style_ok =
      style == SQL_WHERE_DOLLAR || style == SQL_WHERE_QUESTION || style == SQL_WHERE_COLON;
  if (!style_ok || first < 1 || first > INT_MAX - ULMORA_SQL_MAX_CONDS + 1 || s.num_conds < 0 ||
      s.num_conds > ULMORA_SQL_MAX_CONDS) {
    Expect e = refused(SQL_ERR_INTERNAL);
    e.own_refusal = true;
    return e;
  }
  if (s.num_conds > 0 && !gate) return refused(SQL_ERR_INTERNAL);
  Expect e;
  for (int k = 0; k < s.num_conds; k++) {
    e.text += k ? " AND " : " WHERE ";
    const int status = model_cond(s.conds[k], style, first + (int)e.values.size(), e);
    if (status != SQL_OK) return refused(status);
  }
  return e;
}

/* The clause outside its quoted names and its escape literal: the renderer's own
** words, operators, placeholders and punctuation only. */
void check_vocabulary(const std::string &clause) {
  for (size_t i = 0; i < clause.size();) {
    if (clause[i] == '"') { /* to the quote that ends the name: not one of a pair */
      size_t end = i + 1;
      while ((end = clause.find('"', end)) != std::string::npos && end + 1 < clause.size() &&
             clause[end + 1] == '"')
        end += 2;
      FUZZ_CHECK(end != std::string::npos);
      i = end + 1;
    } else if (clause.compare(i, sizeof kEscape - 1, kEscape) == 0) {
      i += sizeof kEscape - 1;
    } else {
      const char c = clause[i++];
      FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 (c && std::strchr(" $?:=<>!().", c)));
    }
  }
}

/* A field of a condition: up to its size in raw bytes of the input, terminators
** included; with room left, a terminator after them. What follows is the filler. */
template <size_t N>
void put(FuzzInput &in, char (&f)[N]) {
  const int len = in.range(0, (int)N);
  for (int i = 0; i < len; i++) f[i] = (char)in.byte();
  if (len < (int)N) f[len] = '\0';
}

void decode_search(FuzzInput &in, sql_search &s) {
  static const char kFiller[] = {'\0', 'x', '"', '*', '\x80'};
  std::memset(&s, kFiller[in.range(0, 4)], sizeof s);
  const int counts[] = {-1, ULMORA_SQL_MAX_CONDS + 1, (int)0x80000000, INT_MAX};
  const uint8_t count = in.byte();
  s.num_conds = count < 200 ? count % (ULMORA_SQL_MAX_CONDS + 1) : counts[count % 4];
  for (int k = 0; k < ULMORA_SQL_MAX_CONDS && k < s.num_conds && !in.empty(); k++) {
    sql_cond &c = s.conds[k];
    put(in, c.table);
    put(in, c.name);
    const uint8_t op = in.byte();
    c.op = (op & 0x80) ? in.int32() : (int)(op & 0x0f) - 2;
    c.not_sensitive = in.range(0, 3) == 0 ? in.byte() : 0;
    c.is_field = in.range(0, 2) == 0 ? in.byte() : 0;
    if (c.is_field) {
      put(in, c.table2);
      put(in, c.name2);
    } else {
      put(in, c.value.s);
    }
  }
}

/* One clause appended to the buffer, whose text the model holds. */
void render(FuzzInput &in, sql_str &sql, std::string &text) {
  sql_search s;
  decode_search(in, s);
  const int style = in.range(0, 7) == 0 ? in.range(-1, 3) : in.range(0, 2);
  const int firsts[] = {1, 2, 9, 0, -1, INT_MAX - ULMORA_SQL_MAX_CONDS + 1, INT_MAX};
  const int first = firsts[in.range(0, 15) % 7];
  const bool gate = in.range(0, 15) != 0;
  const int nth = in.range(0, 3) == 0 ? in.range(1, 6) : 0;
  const ullong fail_values[] = {0, 1, 1000};
  const Expect e = model(s, style, first, gate);

  sql_where where;
  std::memset(&where, 0xA5, sizeof where);
  const int from = gdbl_event_count();
  const int memory_before = gdbl_memory_calls(GDBL_MEM_ANY);
  gdbl_set_gate(gate);
  if (nth) gdbl_fail_nth(GDBL_MEM_ANY, nth, fail_values[in.range(0, 2)]);
  const char *why = nullptr;
  const int status = sql_where_append_why(&sql, &s, style, first, &where, &why);
  gdbl_fail_nth(0, 0, 0);
  gdbl_set_gate(true);
  const bool failed = nth && gdbl_memory_calls(GDBL_MEM_ANY) - memory_before >= nth;

  FUZZ_CHECK(status == (failed ? SQL_ERR_NO_MEMORY : e.status));
  FUZZ_CHECK((status == SQL_OK) == (why == nullptr)); /* a reason for each refusal only */
  FUZZ_CHECK(sql.len >= 0 && (sql.s ? sql.s[sql.len] == '\0' : sql.len == 0));
  const std::string now = sql.s ? std::string(sql.s, (size_t)sql.len) : std::string();
  if (status != SQL_OK) {
    FUZZ_CHECK(now == text && where.num_values == 0);
    if (e.own_refusal) FUZZ_CHECK(support::log_since(from).empty());
    return;
  }
  FUZZ_CHECK(now == text + e.text);
  check_vocabulary(e.text);
  FUZZ_CHECK(where.num_values == (int)e.values.size());
  for (size_t v = 0; v < e.values.size(); v++) FUZZ_CHECK(e.values[v] == where.values[v]);
  FUZZ_CHECK(support::log_since(from).empty());
  text = now;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) {
    sql_str sql = {nullptr, 0, 0};
    std::string text;
    if (in.range(0, 1)) {
      text = "SELECT * FROM \"t\"";
      FUZZ_CHECK(sql__utils_add_str(&sql, text.c_str(), 0) == SQL_OK);
    }
    for (int round = 0; round < 4 && !in.empty(); round++) render(in, sql, text);
    FUZZ_CHECK(sql__utils_free_str(&sql) == SQL_OK);
  });
}
