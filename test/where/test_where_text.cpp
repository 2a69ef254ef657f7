/*
** The WHERE renderer (sql_where.h): the text of every kind of condition in every
** placeholder style, the values handed back, the quoting of names and the escaping
** of patterns; fields read no further than their sizes; every refusal with the text
** left as it was; a failed growth at every point, leaking nothing.
*/
#include "sql_sweep.h"
#include "sql_where.h"
#include "where_search.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using WhereTest = SqlTest;

const char *const kGrowthCheck = "((ullong)(str->s) > 1000)";

std::vector<std::string> values_of(const sql_where &w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.num_values; i++) out.push_back(w.values[i]);
  return out;
}

std::string text_of(const sql_str &sql) {
  return sql.s ? std::string(sql.s, (size_t)sql.len) : "";
}

/* The record holds text, terminated at len. */
void expect_text(const sql_str &sql, const std::string &text) {
  ASSERT_NE(sql.s, nullptr);
  EXPECT_EQ(text_of(sql), text);
  EXPECT_EQ(sql.s[sql.len], '\0');
}

/* Every kind of condition, in each style, as text and values. */
TEST_F(WhereTest, EveryKindOfConditionInEveryStyle) {
  struct Case {
    const char *what;
    std::function<void(Search &)> build;
    int style, first;
    const char *text;
    std::vector<std::string> values;
  } cases[] = {
      {"no condition", [](Search &) {}, SQL_WHERE_DOLLAR, 1, "", {}},
      {"=",
       [](Search &s) { s.value("t", "c", SQL_OP_EQ, "v"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" = $1",
       {"v"}},
      {"!=",
       [](Search &s) { s.value("t", "c", SQL_OP_NE, "v"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" != $1",
       {"v"}},
      {"<",
       [](Search &s) { s.value("t", "c", SQL_OP_LT, "1"); },
       SQL_WHERE_QUESTION,
       1,
       " WHERE \"t\".\"c\" < ?",
       {"1"}},
      {"<=",
       [](Search &s) { s.value("t", "c", SQL_OP_LE, "2"); },
       SQL_WHERE_COLON,
       1,
       " WHERE \"t\".\"c\" <= :1",
       {"2"}},
      {">",
       [](Search &s) { s.value("t", "c", SQL_OP_GT, "3"); },
       SQL_WHERE_DOLLAR,
       4,
       " WHERE \"t\".\"c\" > $4",
       {"3"}},
      {">=",
       [](Search &s) { s.value("t", "c", SQL_OP_GE, "4"); },
       SQL_WHERE_COLON,
       12,
       " WHERE \"t\".\"c\" >= :12",
       {"4"}},
      {"IS NULL has no value",
       [](Search &s) { s.value("t", "c", SQL_OP_IS_NULL, "v"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" IS NULL",
       {}},
      {"IS NULL is not lowered",
       [](Search &s) { s.value("t", "c", SQL_OP_IS_NULL, "").not_sensitive(); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" IS NULL",
       {}},
      {"IS NULL of a column-to-column condition tests the first column",
       [](Search &s) { s.field("t", "c", SQL_OP_IS_NULL, "u", "d"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" IS NULL",
       {}},
      {"LIKE: * to %, and %, _ and \\ escaped",
       [](Search &s) { s.value("t", "c", SQL_OP_LIKE, "*a_b%c\\d*"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" LIKE $1 ESCAPE '\\'",
       {"%a\\_b\\%c\\\\d%"}},
      {"LIKE without * is stored as =, its value as it stands",
       [](Search &s) { s.value("t", "c", SQL_OP_LIKE, "a_b%"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" = $1",
       {"a_b%"}},
      {"LIKE set by hand without *: an exact pattern",
       [](Search &s) { s.value("t", "c", SQL_OP_EQ, "a_b").op(SQL_OP_LIKE); },
       SQL_WHERE_QUESTION,
       1,
       " WHERE \"t\".\"c\" LIKE ? ESCAPE '\\'",
       {"a\\_b"}},
      {"quotes in a value stay in the value",
       [](Search &s) { s.value("t", "c", SQL_OP_EQ, "x' OR 'a'='a\"--"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" = $1",
       {"x' OR 'a'='a\"--"}},
      {"case-insensitive =",
       [](Search &s) { s.value("t", "c", SQL_OP_EQ, "Berlin").not_sensitive(); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE lower(\"t\".\"c\") = lower($1)",
       {"Berlin"}},
      {"case-insensitive LIKE",
       [](Search &s) { s.value("t", "c", SQL_OP_LIKE, "B*").not_sensitive(); },
       SQL_WHERE_QUESTION,
       1,
       " WHERE lower(\"t\".\"c\") LIKE lower(?) ESCAPE '\\'",
       {"B%"}},
      {"column to column, table names lowered by the builder",
       [](Search &s) { s.field("Orders", "Id", SQL_OP_LT, "Items", "Order"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"orders\".\"Id\" < \"items\".\"Order\"",
       {}},
      {"case-insensitive column to column",
       [](Search &s) { s.field("a", "b", SQL_OP_EQ, "c", "d").not_sensitive(); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE lower(\"a\".\"b\") = lower(\"c\".\"d\")",
       {}},
      {"LIKE between columns",
       [](Search &s) { s.field("a", "b", SQL_OP_EQ, "c", "d").op(SQL_OP_LIKE); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"a\".\"b\" LIKE \"c\".\"d\" ESCAPE '\\'",
       {}},
      {"a quote in a name doubled",
       [](Search &s) { s.value("a\"b", "\"", SQL_OP_EQ, "v"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"a\"\"b\".\"\"\"\" = $1",
       {"v"}},
      {"numbers count the values only, in order",
       [](Search &s) {
         s.value("t", "a", SQL_OP_EQ, "1")
             .value("t", "b", SQL_OP_IS_NULL, "")
             .field("t", "c", SQL_OP_GE, "t", "d")
             .value("t", "e", SQL_OP_NE, "2");
       },
       SQL_WHERE_DOLLAR,
       7,
       " WHERE \"t\".\"a\" = $7 AND \"t\".\"b\" IS NULL AND \"t\".\"c\" >= \"t\".\"d\" AND "
       "\"t\".\"e\" != $8",
       {"1", "2"}},
      {"the largest first number",
       [](Search &s) { s.value("t", "a", SQL_OP_EQ, "1").value("t", "b", SQL_OP_EQ, "2"); },
       SQL_WHERE_DOLLAR,
       INT_MAX - 19,
       " WHERE \"t\".\"a\" = $2147483628 AND \"t\".\"b\" = $2147483629",
       {"1", "2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    Search s;
    c.build(s);
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1 FROM x", 0), SQL_OK);
    sql_where w;
    std::memset(&w, 0x5a, sizeof w);
    const int mark = gdbl_event_count();
    ASSERT_EQ(sql_where_append(&sql, &s.s, c.style, c.first, &w), SQL_OK);
    EXPECT_TRUE(support::log_since(mark).empty());
    expect_text(sql, std::string("SELECT 1 FROM x") + c.text);
    EXPECT_EQ(values_of(w), c.values);
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
}

/* No value enters the text: the same search with other values renders the same. */
TEST_F(WhereTest, TheTextDoesNotDependOnTheValues) {
  Search s;
  s.value("t", "a", SQL_OP_EQ, "x' OR 1=1 --")
      .value("t", "b", SQL_OP_LIKE, "*%_\\*")
      .not_sensitive()
      .value("t", "c", SQL_OP_LT, "$9 OR 1=1");
  sql_search other = s.s;
  for (int c = 0; c < other.num_conds; c++) std::strcpy(other.conds[c].value.s, "*?*");
  for (int style : {SQL_WHERE_DOLLAR, SQL_WHERE_QUESTION, SQL_WHERE_COLON}) {
    SCOPED_TRACE(style);
    sql_str a{}, b{};
    sql_where wa, wb;
    ASSERT_EQ(sql_where_append(&a, &s.s, style, 1, &wa), SQL_OK);
    ASSERT_EQ(sql_where_append(&b, &other, style, 1, &wb), SQL_OK);
    EXPECT_EQ(text_of(a), text_of(b));
    for (int v = 0; v < wa.num_values; v++)
      EXPECT_EQ(std::strstr(a.s, wa.values[v]), nullptr) << wa.values[v];
    EXPECT_EQ(values_of(wa),
              (std::vector<std::string>{"x' OR 1=1 --", "%\\%\\_\\\\%", "$9 OR 1=1"}));
    EXPECT_EQ(sql__utils_free_str(&a), SQL_OK);
    EXPECT_EQ(sql__utils_free_str(&b), SQL_OK);
  }
}

/* Twenty conditions, and the largest pattern: each escaped character takes two bytes. */
TEST_F(WhereTest, AFullSearchAndTheLongestPattern) {
  Search s;
  const std::string stars(ULMORA_SQL_VALUE_MAX_LEN, '%');
  s.value("t", "c", SQL_OP_LIKE, ("*" + stars.substr(1)).c_str());
  for (int c = 1; c < ULMORA_SQL_MAX_CONDS; c++) s.value("t", "c", SQL_OP_EQ, "v");
  sql_str sql{};
  sql_where w;
  ASSERT_EQ(sql_where_append(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w), SQL_OK);
  ASSERT_EQ(w.num_values, ULMORA_SQL_MAX_CONDS);
  std::string escaped = "%";
  for (int i = 1; i < ULMORA_SQL_VALUE_MAX_LEN; i++) escaped += "\\%";
  EXPECT_EQ(w.values[0], escaped);
  EXPECT_EQ(std::strlen(w.values[0]), (size_t)ULMORA_SQL_WHERE_VALUE_SIZE - 2);
  EXPECT_NE(text_of(sql).find(" AND \"t\".\"c\" = $20"), std::string::npos);
  EXPECT_EQ(text_of(sql).rfind(" AND "), text_of(sql).find(" AND \"t\".\"c\" = $20"));
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);

  /* A pattern all of escapes fills a value whole, terminator included. */
  sql_search full{};
  full.num_conds = 1;
  std::memset(full.conds[0].table, 't', 1);
  std::memset(full.conds[0].name, 'c', 1);
  full.conds[0].op = SQL_OP_LIKE;
  std::memset(full.conds[0].value.s, '_', ULMORA_SQL_VALUE_MAX_LEN);
  ASSERT_EQ(sql_where_append(&sql, &full, SQL_WHERE_DOLLAR, 1, &w), SQL_OK);
  EXPECT_EQ(std::strlen(w.values[0]), (size_t)ULMORA_SQL_WHERE_VALUE_SIZE - 1);
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* A search filled by hand may leave its fields unterminated: each is read no further
** than its size less the terminator's byte. */
TEST_F(WhereTest, FieldsAreReadNoFurtherThanTheirSizes) {
  sql_search s;
  std::memset(&s, 'x', sizeof s);
  s.num_conds = 2;
  for (sql_cond &c : s.conds) {
    c.op = SQL_OP_EQ;
    c.not_sensitive = 0;
    c.is_field = 0;
  }
  s.conds[1].is_field = 1;
  sql_str sql{};
  sql_where w;
  ASSERT_EQ(sql_where_append(&sql, &s, SQL_WHERE_QUESTION, 1, &w), SQL_OK);
  const std::string id = "\"" + std::string(ULMORA_SQL_ID_MAX_LEN, 'x') + "\"";
  expect_text(sql,
              " WHERE " + id + "." + id + " = ? AND " + id + "." + id + " = " + id + "." + id);
  EXPECT_EQ(values_of(w),
            (std::vector<std::string>{std::string(ULMORA_SQL_VALUE_MAX_LEN, 'x')}));
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* Each refusal: its status, what the services saw, and the text and values left. */
TEST_F(WhereTest, RefusalsLeaveTheTextAsItWas) {
  Search good;
  good.value("t", "c", SQL_OP_EQ, "v").value("t", "d", SQL_OP_LIKE, "*v*");
  Search no_op, empty_table, empty_column2, too_many, none;
  no_op.value("t", "c", SQL_OP_EQ, "v").value("t", "d", SQL_OP_EQ, "v").op(8);
  empty_table.value("t", "c", SQL_OP_EQ, "v").value("", "d", SQL_OP_EQ, "v");
  empty_column2.value("t", "c", SQL_OP_EQ, "v").field("t", "d", SQL_OP_EQ, "t", "");
  too_many.s = good.s;
  too_many.s.num_conds = ULMORA_SQL_MAX_CONDS + 1;
  none.s = good.s;
  none.s.num_conds = -3; /* no condition */
  struct Case {
    const char *what;
    bool null_sql, null_search, null_where;
    const sql_search *search;
    int style, first, status;
    int status_checks; /* what the operator lookup leaves */
  } cases[] = {
      {"sql null", true, false, false, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, 0},
      {"search null", false, true, false, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, 0},
      {"where null", false, false, true, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, 0},
      {"style 3", false, false, false, &good.s, 3, 1, SQL_ERR_INTERNAL, 0},
      {"style -1", false, false, false, &good.s, -1, 1, SQL_ERR_INTERNAL, 0},
      {"first 0", false, false, false, &good.s, SQL_WHERE_DOLLAR, 0, SQL_ERR_INTERNAL, 0},
      {"first 0 with ?", false, false, false, &good.s, SQL_WHERE_QUESTION, 0, SQL_ERR_INTERNAL,
       0},
      {"first leaves no room", false, false, false, &good.s, SQL_WHERE_DOLLAR, INT_MAX - 18,
       SQL_ERR_INTERNAL, 0},
      {"21 conditions", false, false, false, &too_many.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL,
       0},
      {"operator code 8", false, false, false, &no_op.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_NO_OP, 1},
      {"empty table name", false, false, false, &empty_table.s, SQL_WHERE_DOLLAR, 1,
       SQL_ERR_BAD_ID, 0},
      {"empty second column", false, false, false, &empty_column2.s, SQL_WHERE_DOLLAR, 1,
       SQL_ERR_BAD_ID, 0},
      {"a negative count is no condition", false, false, false, &none.s, SQL_WHERE_DOLLAR, 1,
       SQL_OK, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1", 0), SQL_OK);
    const sql_str before = sql;
    sql_where w;
    std::memset(&w, 0x5a, sizeof w);
    const int mark = gdbl_event_count();
    EXPECT_EQ(sql_where_append(c.null_sql ? bad_ptr<sql_str>(1000) : &sql,
                               c.null_search ? nullptr : c.search, c.style, c.first,
                               c.null_where ? nullptr : &w),
              c.status);
    EXPECT_TRUE(support::log_since(mark).empty());
    EXPECT_EQ(support::count_since(mark, GDBL_SIGNAL), 0);
    EXPECT_EQ(support::count_since(mark, GDBL_STATUS_CHECK), c.status_checks);
    EXPECT_EQ(sql.s, before.s);
    EXPECT_EQ(sql.size, before.size);
    expect_text(sql, "SELECT 1");
    if (c.null_sql || c.null_search || c.null_where) {
      EXPECT_EQ(gdbl_event_count(), mark) << "a refused pointer calls nothing";
      EXPECT_EQ(w.num_values, 0x5a5a5a5a) << "a refused pointer writes nothing";
    } else {
      EXPECT_EQ(w.num_values, 0);
    }
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
}

/* A refused trace gate refuses the operator lookup: SQL_ERR_INTERNAL, silently, the
** text as it was. */
TEST_F(WhereTest, ARefusedGateLeavesTheTextAsItWas) {
  Search s;
  s.value("t", "c", SQL_OP_EQ, "v");
  sql_str sql{};
  ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1", 0), SQL_OK);
  gdbl_set_gate(false);
  sql_where w;
  EXPECT_EQ(sql_where_append(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w), SQL_ERR_INTERNAL);
  EXPECT_SILENT();
  EXPECT_EQ(w.num_values, 0);
  expect_text(sql, "SELECT 1");
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* Every growth of the text may fail, from a record without a block and from one
** whose block is nearly full: SQL_ERR_NO_MEMORY with the module's one report, the
** text and values as before, nothing leaked. */
TEST_F(WhereTest, AFailedGrowthAtEveryPointLeavesTheTextAsItWas) {
  Search s;
  for (int c = 0; c < ULMORA_SQL_MAX_CONDS; c++)
    s.value("table_with_a_name", "column_name_too", c % 2 ? SQL_OP_LIKE : SQL_OP_EQ, "*v*")
        .not_sensitive();
  for (size_t prefill : {(size_t)0, (size_t)1990}) {
    SCOPED_TRACE(prefill);
    const std::string before(prefill, 'p');
    sweep_failures(GDBL_MEM_REALLOC, 0, [&](FailurePoint &point) {
      sql_str sql{};
      if (prefill) { /* a block of 2000 bytes, nearly full */
        ASSERT_EQ(sql__utils_clear_str(&sql), SQL_OK);
        ASSERT_EQ(sql__utils_add_str(&sql, before.c_str(), 0), SQL_OK);
      }
      sql_where w;
      point.arm();
      const int mark = gdbl_event_count();
      const int status = sql_where_append(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w);
      if (point.hit()) {
        EXPECT_EQ(status, SQL_ERR_NO_MEMORY);
        EXPECT_ONE_REPORT_SINCE(mark, kGrowthCheck);
        EXPECT_EQ(w.num_values, 0);
        EXPECT_EQ(text_of(sql), before);
        if (sql.s) {
          EXPECT_EQ(sql.s[sql.len], '\0');
        }
        point.checked();
      } else {
        EXPECT_EQ(status, SQL_OK);
        EXPECT_EQ(w.num_values, ULMORA_SQL_MAX_CONDS);
      }
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    });
  }
}

/* The name and placeholder helpers that a caller uses for the rest of a statement. */
TEST_F(WhereTest, NamesAndPlaceholders) {
  struct Name {
    const char *name, *text;
    int status;
  } names[] = {
      {"orders", "\"orders\"", SQL_OK},
      {"a\"b", "\"a\"\"b\"", SQL_OK},
      {"\"\"", "\"\"\"\"\"\"", SQL_OK},
      {"a name longer than any identifier, \"quoted\"",
       "\"a name longer than any identifier, \"\"quoted\"\"\"", SQL_OK},
      {"", "", SQL_ERR_BAD_ID},
      {nullptr, "", SQL_ERR_INTERNAL},
  };
  for (const Name &n : names) {
    SCOPED_TRACE(n.name ? n.name : "(null)");
    next_case();
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
    EXPECT_EQ(sql_where_add_name(&sql, n.name), n.status);
    expect_text(sql, std::string("x") + n.text);
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
  struct Placeholder {
    int style, number;
    const char *text;
    int status;
  } placeholders[] = {
      {SQL_WHERE_DOLLAR, 1, "$1", SQL_OK},
      {SQL_WHERE_DOLLAR, INT_MAX, "$2147483647", SQL_OK},
      {SQL_WHERE_QUESTION, 7, "?", SQL_OK},
      {SQL_WHERE_COLON, 10, ":10", SQL_OK},
      {SQL_WHERE_DOLLAR, 0, "", SQL_ERR_INTERNAL},
      {SQL_WHERE_QUESTION, -1, "", SQL_ERR_INTERNAL},
      {3, 1, "", SQL_ERR_INTERNAL},
  };
  for (const Placeholder &p : placeholders) {
    SCOPED_TRACE(p.text);
    next_case();
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
    EXPECT_EQ(sql_where_add_placeholder(&sql, p.style, p.number), p.status);
    expect_text(sql, std::string("x") + p.text);
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
  EXPECT_EQ(sql_where_add_name(nullptr, "x"), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_where_add_placeholder(bad_ptr<sql_str>(1000), SQL_WHERE_DOLLAR, 1),
            SQL_ERR_INTERNAL);

  /* A failed growth leaves the text as it was. */
  next_case();
  sql_str sql{};
  gdbl_fail_nth(GDBL_MEM_REALLOC, 2, 0);
  ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
  const std::string big(3000, 'n');
  EXPECT_EQ(sql_where_add_name(&sql, big.c_str()), SQL_ERR_NO_MEMORY);
  EXPECT_ONE_REPORT(kGrowthCheck);
  expect_text(sql, "x");
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

}  // namespace
