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

// Both growth sweeps pass this text to EXPECT_ONE_REPORT_SINCE as the check that the one report of
// a failed growth must carry. It is compared as text, so a new wording of that check in the module
// must be copied here.
const char *const kGrowthCheck = "((ullong)(str->s) > 1000)";

// Copies the first num_values entries and looks at nothing after them, so tests may fill the rest
// of a where with junk. Copies as strings make a comparison go by content and also by count.
std::vector<std::string> values_of(const sql_where &w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.num_values; i++) out.push_back(w.values[i]);
  return out;
}

// Takes len bytes and does not stop at a terminator, so a wrong len shows up as a wrong text. A
// record without a block counts as the empty text, which lets the growth sweep compare a failed
// first growth with an empty prefill.
std::string text_of(const sql_str &sql) {
  return sql.s ? std::string(sql.s, (size_t)sql.len) : "";
}

/* The record holds text, terminated at len. */
void expect_text(const sql_str &sql, const std::string &text) {
  // A failed ASSERT leaves this helper but not the test that called it. It is here to keep the
  // last line from reading through a null block.
  ASSERT_NE(sql.s, nullptr);
  EXPECT_EQ(text_of(sql), text);
  EXPECT_EQ(sql.s[sql.len], '\0');
}

/* Every kind of condition, in each style, as text and values. */
TEST_F(WhereTest, EveryKindOfConditionInEveryStyle) {
  // One row is one rendering: build fills the search, style picks the placeholder's form and first
  // is the number given to the first value. text is what must follow the statement's start, and
  // values are the where's entries in the order of their placeholders.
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
      {"IS NULL of a column-to-column condition needs no second column",
       [](Search &s) {
         // The names are emptied after the builder has run, so the renderer meets a
         // column-to-column condition without a second column. With = the same gap is refused, as
         // the rows "empty second table" and "empty second column" further down show; IS NULL does
         // not read that side.
         s.field("t", "c", SQL_OP_IS_NULL, "u", "d");
         s.s.conds[0].table2[0] = s.s.conds[0].name2[0] = '\0';
       },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" IS NULL",
       {}},
      {"LIKE: * to %, and %, _ and ! escaped, a backslash as it stands",
       [](Search &s) { s.value("t", "c", SQL_OP_LIKE, "*a_b%c!d\\e\\%*"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"t\".\"c\" LIKE $1 ESCAPE '!'",
       {"%a!_b!%c!!d\\e\\!%%"}},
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
       " WHERE \"t\".\"c\" LIKE ? ESCAPE '!'",
       {"a!_b"}},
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
       " WHERE lower(\"t\".\"c\") LIKE lower(?) ESCAPE '!'",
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
       " WHERE \"a\".\"b\" LIKE \"c\".\"d\" ESCAPE '!'",
       {}},
      {"a quote in a name doubled",
       [](Search &s) { s.value("a\"b", "\"", SQL_OP_EQ, "v"); },
       SQL_WHERE_DOLLAR,
       1,
       " WHERE \"a\"\"b\".\"\"\"\" = $1",
       {"v"}},
      {"numbers count the values only, in order",
       [](Search &s) {
         // With 7 as the first number, column a takes $7, IS NULL and the column comparison take
         // no number, and column e takes $8. Numbering by condition instead would give e the
         // number 10, and the two values would no longer match their placeholders.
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
    // The renderer appends, so it starts from a text that already holds a statement. The row
    // without conditions must leave exactly this text.
    ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1 FROM x", 0), SQL_OK);
    sql_where w;
    // Fills the where with junk, so that a count or value the renderer forgot to write cannot pass
    // by finding zeros on the stack. The row without conditions relies on it: its num_values must
    // be set to 0.
    std::memset(&w, 0x5a, sizeof w);
    // A marker for the reason pointer: a rendering that succeeds must leave it alone, so a caller
    // can tell a reason from none by what it stored there before the call.
    const char *why = "not written";
    // Taken after the text was set up, so that what the log check below sees comes from the
    // renderer.
    const int mark = gdbl_event_count();
    ASSERT_EQ(sql_where_append_why(&sql, &s.s, c.style, c.first, &w, &why), SQL_OK);
    EXPECT_STREQ(why, "not written");
    EXPECT_TRUE(support::log_since(mark).empty());
    expect_text(sql, std::string("SELECT 1 FROM x") + c.text);
    // In the long LIKE row the outer stars become %, the inner _, % and ! each get a ! before
    // them, and backslashes pass unchanged: *a_b%c!d\e\%* becomes %a!_b!%c!!d\e\!%%.
    EXPECT_EQ(values_of(w), c.values);
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
}

/* No value enters the text: the same search with other values renders the same. */
TEST_F(WhereTest, TheTextDoesNotDependOnTheValues) {
  Search s;
  // The values hold what would change a statement if it reached the text: a closing quote, a
  // comment mark, wildcards with the escape character, and something that looks like a
  // placeholder.
  s.value("t", "a", SQL_OP_EQ, "x' OR 1=1 --")
      .value("t", "b", SQL_OP_LIKE, "*%_!\\*")
      .not_sensitive()
      .value("t", "c", SQL_OP_LT, "$9 OR 1=1");
  // A copy of the whole search keeps names, operators and flags the same, so the two searches
  // differ in their values alone and a difference in the texts can come from nothing else.
  sql_search other = s.s;
  for (int c = 0; c < other.num_conds; c++) std::strcpy(other.conds[c].value.s, "*?*");
  for (int style : {SQL_WHERE_DOLLAR, SQL_WHERE_QUESTION, SQL_WHERE_COLON}) {
    SCOPED_TRACE(style);
    sql_str a{}, b{};
    sql_where wa, wb;
    ASSERT_EQ(sql_where_append(&a, &s.s, style, 1, &wa), SQL_OK);
    ASSERT_EQ(sql_where_append(&b, &other, style, 1, &wb), SQL_OK);
    EXPECT_EQ(text_of(a), text_of(b));
    // Equal texts would not rule out a value written the same way in both, so each value handed
    // back is also looked for in the text. None of them is empty; an empty one would be found in
    // whatever text it is searched in.
    for (int v = 0; v < wa.num_values; v++)
      EXPECT_EQ(std::strstr(a.s, wa.values[v]), nullptr) << wa.values[v];
    // The LIKE value *%_!\* is translated one character at a time: %, then !%, !_ and !!, the
    // backslash as it stands, and % for the last star. The values of = and < come back unchanged,
    // with no escaping.
    EXPECT_EQ(values_of(wa),
              (std::vector<std::string>{"x' OR 1=1 --", "%!%!_!!\\%", "$9 OR 1=1"}));
    EXPECT_EQ(sql__utils_free_str(&a), SQL_OK);
    EXPECT_EQ(sql__utils_free_str(&b), SQL_OK);
  }
}

/* Twenty conditions, and the largest pattern: each escaped character takes two bytes. */
TEST_F(WhereTest, AFullSearchAndTheLongestPattern) {
  Search s;
  // Despite its name the string holds percent signs. The pattern below trades the first for a
  // star, which keeps the length at the maximum and makes the builder store the condition as LIKE.
  const std::string stars(ULMORA_SQL_VALUE_MAX_LEN, '%');
  s.value("t", "c", SQL_OP_LIKE, ("*" + stars.substr(1)).c_str());
  // Starts at 1 because the LIKE above is condition 0; together they fill the search to its limit.
  for (int c = 1; c < ULMORA_SQL_MAX_CONDS; c++) s.value("t", "c", SQL_OP_EQ, "v");
  sql_str sql{};
  sql_where w;
  ASSERT_EQ(sql_where_append(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w), SQL_OK);
  ASSERT_EQ(w.num_values, ULMORA_SQL_MAX_CONDS);
  std::string escaped = "%";
  for (int i = 1; i < ULMORA_SQL_VALUE_MAX_LEN; i++) escaped += "!%";
  EXPECT_EQ(w.values[0], escaped);
  // With N for the longest value, the star gives 1 byte and the other N - 1 characters give 2
  // each, 2N - 1 in all. The pattern further down has no star and gives 2N, one byte more, which
  // leaves room for just the terminator.
  EXPECT_EQ(std::strlen(w.values[0]), (size_t)ULMORA_SQL_WHERE_VALUE_SIZE - 2);
  EXPECT_NE(text_of(sql).find(" AND \"t\".\"c\" = $20"), std::string::npos);
  // The last " AND " of the text is the one before $20, so nothing is appended after the twentieth
  // condition. The literal 20 must follow ULMORA_SQL_MAX_CONDS if that changes.
  EXPECT_EQ(text_of(sql).rfind(" AND "), text_of(sql).find(" AND \"t\".\"c\" = $20"));
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);

  /* A pattern all of escapes fills a value whole, terminator included. */
  sql_search full{};
  // Filled by hand because the builder stores a LIKE without a star as =, and a star would take
  // one byte instead of two. The record starts zeroed, so the bytes after the names and the value
  // are their terminators.
  full.num_conds = 1;
  std::memset(full.conds[0].table, 't', 1);
  std::memset(full.conds[0].name, 'c', 1);
  full.conds[0].op = SQL_OP_LIKE;
  std::memset(full.conds[0].value.s, '_', ULMORA_SQL_VALUE_MAX_LEN);
  // The same record and where serve again: the text was freed just before, and the where is filled
  // from values[0] on, replacing the twenty values of the first rendering.
  ASSERT_EQ(sql_where_append(&sql, &full, SQL_WHERE_DOLLAR, 1, &w), SQL_OK);
  EXPECT_EQ(std::strlen(w.values[0]), (size_t)ULMORA_SQL_WHERE_VALUE_SIZE - 1);
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* A search filled by hand may leave its fields unterminated: each is read no further
** than its size less the terminator's byte. */
TEST_F(WhereTest, FieldsAreReadNoFurtherThanTheirSizes) {
  sql_search s;
  // Fills the whole record with one letter, so that a read past a field's end runs on into more of
  // the same and makes a name or value too long, which the exact comparisons below catch.
  std::memset(&s, 'x', sizeof s);
  s.num_conds = 3;
  // The fill also went into the members that steer the rendering. They need real values again, or
  // the operator code and the flags would be made of the letter's bytes.
  for (sql_cond &c : s.conds) {
    c.op = SQL_OP_EQ;
    c.not_sensitive = 0;
    c.is_field = 0;
  }
  // Makes the second condition read table2 and name2 as well, which the other two leave unread.
  s.conds[1].is_field = 1;
  s.conds[2].op = SQL_OP_LIKE; /* the pattern is read as far as the value */
  sql_str sql{};
  sql_where w;
  ASSERT_EQ(sql_where_append(&sql, &s, SQL_WHERE_QUESTION, 1, &w), SQL_OK);
  const std::string id = "\"" + std::string(ULMORA_SQL_ID_MAX_LEN, 'x') + "\"";
  expect_text(sql, " WHERE " + id + "." + id + " = ? AND " + id + "." + id + " = " + id + "." +
                       id + " AND " + id + "." + id + " LIKE ? ESCAPE '!'");
  const std::string value(ULMORA_SQL_VALUE_MAX_LEN, 'x');
  // Two values for three conditions, since the second compares columns. The letter x needs no
  // escaping, so the LIKE's pattern equals the plain value.
  EXPECT_EQ(values_of(w), (std::vector<std::string>{value, value}));
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* The longest condition there is: every name of 18 double quotes, both sides lowered,
** and a LIKE's escape, after " WHERE ". It is written whole, and fits the buffer that
** the renderer writes a condition in. */
TEST_F(WhereTest, TheLongestConditionFitsItsBuffer) {
  sql_search s{};
  // Two conditions, because the first is written after " WHERE " and the second after " AND ".
  s.num_conds = 2;
  for (sql_cond &c : s.conds) {
    std::memset(c.table, '"', ULMORA_SQL_ID_MAX_LEN);
    std::memset(c.name, '"', ULMORA_SQL_ID_MAX_LEN);
    std::memset(c.table2, '"', ULMORA_SQL_ID_MAX_LEN);
    std::memset(c.name2, '"', ULMORA_SQL_ID_MAX_LEN);
    c.op = SQL_OP_LIKE;
    c.not_sensitive = 1;
    c.is_field = 1;
  }
  sql_str sql{};
  sql_where w;
  ASSERT_EQ(sql_where_append(&sql, &s, SQL_WHERE_DOLLAR, 1, &w), SQL_OK);
  // Eighteen quotes doubled are 36, and the enclosing pair makes 38. One side is then 6 + 38 + 1 +
  // 38 + 1 = 84 bytes: "lower(", the two names with their dot, and the closing parenthesis.
  const std::string id = "\"" + std::string(2 * ULMORA_SQL_ID_MAX_LEN, '"') + "\"";
  const std::string side = "lower(" + id + "." + id + ")";
  const std::string cond = side + " LIKE " + side + " ESCAPE '!'";
  expect_text(sql, " WHERE " + cond + " AND " + cond);
  // Two sides of 84, " LIKE " with 6 and the escape with 11 make 185 bytes, and " WHERE " brings
  // it to 192. The first condition is the one to measure, as " AND " is two bytes shorter. A
  // longer name limit or a new wrapper around a side must raise SQL_WHERE_COND_SIZE with it.
  EXPECT_LE((" WHERE " + cond).size(), (size_t)SQL_WHERE_COND_SIZE);
  // A LIKE between columns takes its pattern from the database, so there is nothing to escape or
  // hand back.
  EXPECT_EQ(w.num_values, 0);
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* Each refusal: its status and reason, in both forms, what the services saw, and the
** text and values left: whichever argument was refused, a usable where holds no values. */
TEST_F(WhereTest, RefusalsLeaveTheTextAsItWasAndSayWhy) {
  Search good, no_values;
  good.value("t", "c", SQL_OP_EQ, "v").value("t", "d", SQL_OP_LIKE, "*v*");
  no_values.value("t", "c", SQL_OP_IS_NULL, "").field("t", "c", SQL_OP_EQ, "t", "d");
  Search no_op, negative_op, empty_table, empty_column, empty_table2, empty_column2;
  // The faulty condition stands second here and in several searches below. A renderer that wrote
  // conditions into the text as it went would leave the good first one behind, and the check of
  // the text would show it.
  no_op.value("t", "c", SQL_OP_EQ, "v").value("t", "d", SQL_OP_EQ, "v").op(8);
  negative_op.value("t", "c", SQL_OP_EQ, "v").op(-1);
  empty_table.value("t", "c", SQL_OP_EQ, "v").value("", "d", SQL_OP_EQ, "v");
  Search empty_first;
  // The reverse order: the fault comes first, and the good condition after it must not turn the
  // refusal into a success.
  empty_first.value("t", "", SQL_OP_EQ, "v").value("t", "d", SQL_OP_EQ, "v");
  empty_column.value("t", "", SQL_OP_IS_NULL, "");
  empty_table2.field("t", "c", SQL_OP_EQ, "", "d");
  empty_column2.value("t", "c", SQL_OP_EQ, "v").field("t", "d", SQL_OP_EQ, "t", "");
  Search too_many, negative, most_negative;
  // Only the count is changed, to values the array of conditions cannot back. The renderer has to
  // refuse the count before it uses it to walk the conditions.
  too_many.s = good.s;
  too_many.s.num_conds = ULMORA_SQL_MAX_CONDS + 1;
  negative.s = good.s;
  negative.s.num_conds = -1;
  most_negative.s = good.s;
  most_negative.s.num_conds = INT_MIN;
  // The values index pointer_why, so both lists must stay in the same order. none must stay 0,
  // because the loop below uses c.bad as a condition.
  enum Bad { none, bad_sql, bad_search, bad_where };
  const char *const pointer_why[] = {nullptr, "a text buffer pointer of 1000 or less",
                                     "a search pointer of 1000 or less",
                                     "a values pointer of 1000 or less"};
  // Room for twenty is demanded whatever the search or style needs. INT_MAX - 18 is 2147483629,
  // whose twentieth number would be 2147483648, one above INT_MAX; INT_MAX - 19 ends exactly at
  // INT_MAX and is accepted in the first test's last row.
  const char *const no_room = "a first number leaving no room for 20 placeholders";
  // pointer counts only in rows whose bad is not none. Those rows leave why null, as their reason
  // comes from pointer_why.
  struct Case {
    const char *what;
    Bad bad;
    uintptr_t pointer; /* the refused pointer's value */
    const sql_search *search;
    int style, first, status;
    const char *why;
    // The expected number of GDBL_STATUS_CHECK events: 1 for the two unknown operator codes, where
    // the lookup itself refuses, and 0 for refusals that do not come from it.
    int status_checks; /* what the operator lookup leaves */
  } cases[] = {
      {"sql 1000", bad_sql, 1000, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr, 0},
      {"sql null", bad_sql, 0, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr, 0},
      {"search 1000", bad_search, 1000, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr,
       0},
      {"search null", bad_search, 0, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr,
       0},
      {"where 1000", bad_where, 1000, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr,
       0},
      {"where null", bad_where, 0, &good.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL, nullptr, 0},
      {"style 3", none, 0, &good.s, 3, 1, SQL_ERR_INTERNAL, "an unknown placeholder style", 0},
      {"style -1", none, 0, &good.s, -1, 1, SQL_ERR_INTERNAL, "an unknown placeholder style",
       0},
      {"first 0", none, 0, &good.s, SQL_WHERE_DOLLAR, 0, SQL_ERR_INTERNAL,
       "placeholders count from 1", 0},
      {"first 0 with ?", none, 0, &good.s, SQL_WHERE_QUESTION, 0, SQL_ERR_INTERNAL,
       "placeholders count from 1", 0},
      {"first 0, no condition taking a value", none, 0, &no_values.s, SQL_WHERE_COLON, 0,
       SQL_ERR_INTERNAL, "placeholders count from 1", 0},
      {"first INT_MIN", none, 0, &good.s, SQL_WHERE_DOLLAR, INT_MIN, SQL_ERR_INTERNAL,
       "placeholders count from 1", 0},
      {"first leaves no room", none, 0, &good.s, SQL_WHERE_DOLLAR, INT_MAX - 18,
       SQL_ERR_INTERNAL, no_room, 0},
      {"first leaves no room, no condition taking a value", none, 0, &no_values.s,
       SQL_WHERE_QUESTION, INT_MAX, SQL_ERR_INTERNAL, no_room, 0},
      {"21 conditions", none, 0, &too_many.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL,
       "more than 20 conditions", 0},
      {"-1 conditions", none, 0, &negative.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_INTERNAL,
       "a search counting fewer than 0 conditions", 0},
      {"INT_MIN conditions", none, 0, &most_negative.s, SQL_WHERE_QUESTION, 1, SQL_ERR_INTERNAL,
       "a search counting fewer than 0 conditions", 0},
      {"operator code 8", none, 0, &no_op.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_NO_OP,
       "an operator code of no operator", 1},
      {"operator code -1", none, 0, &negative_op.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_NO_OP,
       "an operator code of no operator", 1},
      {"empty table name", none, 0, &empty_table.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_BAD_ID,
       "an empty table or column name", 0},
      {"empty column name, a good condition after it", none, 0, &empty_first.s,
       SQL_WHERE_DOLLAR, 1, SQL_ERR_BAD_ID, "an empty table or column name", 0},
      {"empty column name of IS NULL", none, 0, &empty_column.s, SQL_WHERE_DOLLAR, 1,
       SQL_ERR_BAD_ID, "an empty table or column name", 0},
      {"empty second table", none, 0, &empty_table2.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_BAD_ID,
       "an empty table or column name", 0},
      {"empty second column", none, 0, &empty_column2.s, SQL_WHERE_DOLLAR, 1, SQL_ERR_BAD_ID,
       "an empty table or column name", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const char *const why_expected = c.bad ? pointer_why[c.bad] : c.why;
    // Each refusal runs once through either form. Both must give the same status, and the form
    // without a reason must leave the marker in why.
    for (bool with_why : {false, true}) {
      next_case();
      sql_str sql{};
      ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1", 0), SQL_OK);
      // A shallow copy that shares its block with sql. It serves for comparing the pointer and the
      // size and must not be freed too.
      const sql_str before = sql;
      sql_where w;
      std::memset(&w, 0x5a, sizeof w);
      const char *why = "not written";
      const int mark = gdbl_event_count();
      // At most one of the three pointers is bad in a row. The others stay usable, so the reason
      // names the argument under test.
      sql_str *const s = c.bad == bad_sql ? bad_ptr<sql_str>(c.pointer) : &sql;
      const sql_search *const search =
          c.bad == bad_search ? bad_ptr<const sql_search>(c.pointer) : c.search;
      sql_where *const where = c.bad == bad_where ? bad_ptr<sql_where>(c.pointer) : &w;
      EXPECT_EQ(with_why ? sql_where_append_why(s, search, c.style, c.first, where, &why)
                         : sql_where_append(s, search, c.style, c.first, where),
                c.status);
      EXPECT_STREQ(why, with_why ? why_expected : "not written");
      EXPECT_TRUE(support::log_since(mark).empty());
      EXPECT_EQ(support::count_since(mark, GDBL_SIGNAL), 0);
      EXPECT_EQ(support::count_since(mark, GDBL_STATUS_CHECK), c.status_checks);
      // An unchanged block and size show that the refusal came before any growth, which is
      // stricter than finding the old text again.
      EXPECT_EQ(sql.s, before.s);
      EXPECT_EQ(sql.size, before.size);
      expect_text(sql, "SELECT 1");
      if (c.bad) {
        EXPECT_EQ(gdbl_event_count(), mark) << "a refused pointer calls nothing";
      }
      // A refused where was never handed over, so w still holds its fill. After the other refusals
      // the count is 0, even when sql or the search was the bad pointer, so a caller that loops
      // over the values finds none.
      if (c.bad == bad_where) {
        EXPECT_EQ(w.num_values, 0x5a5a5a5a) << "a refused where is not written";
      } else {
        EXPECT_EQ(w.num_values, 0);
      }
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    }
  }
}

/* A refused trace gate refuses the operator lookup: SQL_ERR_INTERNAL, silently, the
** text as it was. */
TEST_F(WhereTest, ARefusedGateLeavesTheTextAsItWas) {
  Search s;
  s.value("t", "c", SQL_OP_EQ, "v");
  sql_str sql{};
  ASSERT_EQ(sql__utils_add_str(&sql, "SELECT 1", 0), SQL_OK);
  // Closed after the text was set up, so the refusal falls on the renderer's operator lookup and
  // not on the preparation.
  gdbl_set_gate(false);
  sql_where w;
  const char *why = nullptr;
  EXPECT_EQ(sql_where_append_why(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "the trace gate refused the operator lookup");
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
  // Long names, lowered sides and alternating = and LIKE make a text of nearly 1400 bytes, far
  // more than the few bytes left in the nearly full block, so it has to grow there too.
  for (int c = 0; c < ULMORA_SQL_MAX_CONDS; c++)
    s.value("table_with_a_name", "column_name_too", c % 2 ? SQL_OP_LIKE : SQL_OP_EQ, "*v*")
        .not_sensitive();
  for (size_t prefill : {(size_t)0, (size_t)1990}) {
    SCOPED_TRACE(prefill);
    const std::string before(prefill, 'p');
    // The lambda is run again for one failing growth after another, so it must build its record
    // afresh and free it in each run.
    sweep_failures(GDBL_MEM_REALLOC, 0, [&](FailurePoint &point) {
      sql_str sql{};
      if (prefill) { /* a block of 2000 bytes, nearly full */
        ASSERT_EQ(sql__utils_clear_str(&sql), SQL_OK);
        ASSERT_EQ(sql__utils_add_str(&sql, before.c_str(), 0), SQL_OK);
      }
      sql_where w;
      const char *why = "not written";
      // Armed after the prefill, so that the failure hits a growth of the rendering and the
      // setup's own allocations go through.
      point.arm();
      const int mark = gdbl_event_count();
      const int status = sql_where_append_why(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &w, &why);
      if (point.hit()) {
        EXPECT_EQ(status, SQL_ERR_NO_MEMORY);
        EXPECT_STREQ(why, "the text could not grow");
        EXPECT_ONE_REPORT_SINCE(mark, kGrowthCheck);
        EXPECT_EQ(w.num_values, 0);
        // The failure may come after several conditions were already appended. They must be taken
        // back, down to the text that was there before the call.
        EXPECT_EQ(text_of(sql), before);
        // When the first growth of a record without a block fails, there is still no block, and so
        // no terminator to look at.
        if (sql.s) {
          EXPECT_EQ(sql.s[sql.len], '\0');
        }
        point.checked();
      } else {
        EXPECT_EQ(status, SQL_OK);
        EXPECT_STREQ(why, "not written");
        EXPECT_EQ(w.num_values, ULMORA_SQL_MAX_CONDS);
      }
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    });
  }
}

/* A name between double quotes, each quote doubled: what the test expects. */
std::string quote_name(const std::string &name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

/* The name and placeholder helpers that a caller uses for the rest of a statement,
** in both forms: their text, status and reason. */
TEST_F(WhereTest, NamesAndPlaceholders) {
  /* Long names are appended in pieces: quotes on either side of a piece's end. */
  std::string edge(127, 'n');
  // These two quotes are characters 128 and 129, one on either side of the end of a 128-byte
  // piece. With the letters and the quote at the end the name has 330 characters.
  edge += "\"\"";
  edge += std::string(200, 'm') + "\"";
  // Lengths on and just past a piece's end, and one that takes many pieces.
  const std::string piece(128, 'p'), piece_and_one(129, 'q'), big(1000, 'b');
  // Doubling makes 2002 bytes of the 1000 quotes and 258 of the 128, the enclosing pair included.
  const std::string quotes(1000, '"'), piece_of_quotes(128, '"'); /* each doubles whole */
  // name points into the strings above, which must outlive the table; text is a copy of its own.
  struct Name {
    const char *name;
    std::string text;
    int status;
    const char *why;
  } names[] = {
      {"orders", "\"orders\"", SQL_OK, nullptr},
      {"a\"b", "\"a\"\"b\"", SQL_OK, nullptr},
      {"\"\"", "\"\"\"\"\"\"", SQL_OK, nullptr},
      {"a name longer than any identifier, \"quoted\"",
       "\"a name longer than any identifier, \"\"quoted\"\"\"", SQL_OK, nullptr},
      {edge.c_str(), quote_name(edge), SQL_OK, nullptr},
      {piece.c_str(), quote_name(piece), SQL_OK, nullptr},
      {piece_and_one.c_str(), quote_name(piece_and_one), SQL_OK, nullptr},
      {big.c_str(), quote_name(big), SQL_OK, nullptr},
      {quotes.c_str(), quote_name(quotes), SQL_OK, nullptr},
      {piece_of_quotes.c_str(), quote_name(piece_of_quotes), SQL_OK, nullptr},
      {"", "", SQL_ERR_BAD_ID, "an empty name"},
      {nullptr, "", SQL_ERR_INTERNAL, "a name pointer of 1000 or less"},
  };
  for (const Name &n : names) {
    // A null name cannot be made into a string, so it gets a label of its own. The cut keeps the
    // thousand-character names out of the failure message.
    SCOPED_TRACE(n.name ? std::string(n.name).substr(0, 40) : "(null)");
    for (bool with_why : {false, true}) {
      next_case();
      sql_str sql{};
      ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
      const char *why = "not written";
      EXPECT_EQ(with_why ? sql_where_add_name_why(&sql, n.name, &why)
                         : sql_where_add_name(&sql, n.name),
                n.status);
      EXPECT_STREQ(why, with_why && n.why ? n.why : "not written");
      // A refused name has an empty text in the table, so the same check covers both outcomes: on
      // a refusal just the "x" remains.
      expect_text(sql, "x" + n.text);
      EXPECT_SILENT();
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    }
  }
  // The question style writes no number, so 7 gives a plain "?", but the number is still checked
  // and -1 is refused in that style too.
  struct Placeholder {
    int style, number;
    const char *text;
    int status;
    const char *why;
  } placeholders[] = {
      {SQL_WHERE_DOLLAR, 1, "$1", SQL_OK, nullptr},
      {SQL_WHERE_DOLLAR, INT_MAX, "$2147483647", SQL_OK, nullptr},
      {SQL_WHERE_QUESTION, 7, "?", SQL_OK, nullptr},
      {SQL_WHERE_COLON, 10, ":10", SQL_OK, nullptr},
      {SQL_WHERE_COLON, 1234567890, ":1234567890", SQL_OK, nullptr},
      {SQL_WHERE_DOLLAR, 0, "", SQL_ERR_INTERNAL, "placeholders count from 1"},
      {SQL_WHERE_QUESTION, -1, "", SQL_ERR_INTERNAL, "placeholders count from 1"},
      {3, 1, "", SQL_ERR_INTERNAL, "an unknown placeholder style"},
      {-1, 1, "", SQL_ERR_INTERNAL, "an unknown placeholder style"},
  };
  for (const Placeholder &p : placeholders) {
    SCOPED_TRACE(p.text);
    for (bool with_why : {false, true}) {
      next_case();
      sql_str sql{};
      ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
      const char *why = "not written";
      EXPECT_EQ(with_why ? sql_where_add_placeholder_why(&sql, p.style, p.number, &why)
                         : sql_where_add_placeholder(&sql, p.style, p.number),
                p.status);
      EXPECT_STREQ(why, with_why && p.why ? p.why : "not written");
      expect_text(sql, std::string("x") + p.text);
      EXPECT_SILENT();
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    }
  }
  next_case();
  const char *why = nullptr;
  EXPECT_EQ(sql_where_add_name_why(nullptr, "x", &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text buffer pointer of 1000 or less");
  // Cleared before the next call, so that each one has to set the reason itself and cannot pass on
  // what the last one left.
  why = nullptr;
  EXPECT_EQ(sql_where_add_name_why(bad_ptr<sql_str>(1000), "x", &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text buffer pointer of 1000 or less");
  why = nullptr;
  EXPECT_EQ(sql_where_add_placeholder_why(bad_ptr<sql_str>(1000), SQL_WHERE_DOLLAR, 1, &why),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text buffer pointer of 1000 or less");
  EXPECT_EQ(sql_where_add_name(nullptr, "x"), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_where_add_placeholder(nullptr, SQL_WHERE_DOLLAR, 1), SQL_ERR_INTERNAL);
  EXPECT_EQ(gdbl_calls(), 0) << "a refused pointer calls nothing";
}

/* A failed growth leaves the text as it was, also when a long name's first pieces
** were appended: every growth of the name's appends fails once in turn. */
TEST_F(WhereTest, AFailedGrowthOfANameOrPlaceholderLeavesTheTextAsItWas) {
  std::string name;
  // A quote at every seventh place, the first included, gives 429 quotes among 3000 characters and
  // 3431 bytes once quoted. That is long enough to need growth partway through the name.
  for (int i = 0; i < 3000; i++) name += i % 7 ? 'n' : '"';
  for (bool placeholder : {false, true}) {
    SCOPED_TRACE(placeholder ? "placeholder" : "name");
    sweep_failures(GDBL_MEM_REALLOC, 0, [&](FailurePoint &point) {
      sql_str sql{};
      ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
      if (placeholder) { /* a full block: the placeholder's append must grow it */
        // Fills the block up to its last byte, which the terminator takes. A short ":12" would
        // otherwise fit without growing, and the sweep would have nothing to fail.
        const std::string fill((size_t)(sql.size - sql.len - 1), 'f');
        ASSERT_EQ(sql__utils_add_str(&sql, fill.c_str(), 0), SQL_OK);
      }
      // Copied as a string and not kept as a pointer, because a growth may move the block.
      const std::string before = text_of(sql);
      const char *why = "not written";
      point.arm();
      const int mark = gdbl_event_count();
      const int status = placeholder
                             ? sql_where_add_placeholder_why(&sql, SQL_WHERE_COLON, 12, &why)
                             : sql_where_add_name_why(&sql, name.c_str(), &why);
      if (point.hit()) {
        EXPECT_EQ(status, SQL_ERR_NO_MEMORY);
        EXPECT_STREQ(why, "the text could not grow");
        EXPECT_ONE_REPORT_SINCE(mark, kGrowthCheck);
        expect_text(sql, before);
        point.checked();
      } else {
        EXPECT_EQ(status, SQL_OK);
        EXPECT_STREQ(why, "not written");
        expect_text(sql, before + (placeholder ? ":12" : quote_name(name)));
      }
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    });
  }
}

/* Every byte of a value but the wildcard stands for itself in a pattern: only "%",
** "_" and the escape character are escaped, whatever their neighbours in the code
** table, bytes of 128 and more included. */
TEST_F(WhereTest, APatternEscapesOnlyItsThreeCharacters) {
  // Starts at 1, since a zero byte would end the value.
  for (int b = 1; b < 256; b++) {
    SCOPED_TRACE(b);
    const char c = (char)b;
    Search s;
    // The leading star keeps the condition a LIKE, as the builder would store a value without one
    // as =. The byte comes twice to show that a neighbour of the same kind does not change how it
    // is treated.
    s.value("t", "c", SQL_OP_LIKE, (std::string("*") + c + c).c_str());
    sql_str sql{};
    sql_where w;
    ASSERT_EQ(sql_where_append(&sql, &s.s, SQL_WHERE_QUESTION, 1, &w), SQL_OK);
    // The star itself is the wildcard and becomes %, so *** gives %%%. A percent sign gives %!%!%,
    // and a letter such as a gives %aa.
    const std::string one = c == '*'                           ? std::string("%")
                            : c == '%' || c == '_' || c == '!' ? std::string("!") + c
                                                               : std::string(1, c);
    EXPECT_EQ(values_of(w), std::vector<std::string>{"%" + one + one});
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
}

}  // namespace
