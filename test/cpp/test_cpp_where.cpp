/*
** The C++ layer's WHERE renderer: what sql::str appends for a search, a name, a
** placeholder and the statement parts is what sql_where.h appends for the same
** records, the values come back in placeholder order, and a refusal leaves the text as
** it was and gives the renderer's own reason.
*/
#include "sql_test.h"
#include "sql_utils.hpp"

#include <climits>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace sql = ulmora::sql;

using CppWhereTest = SqlTest;

// The checked form is what the tests build on: spaces around the name go and capitals fold, so "
// Trips " comes out as "trips" in the clause of TheExamplesClauseWordForWord.
sql::identifier id(std::string_view name) {
  const auto checked = sql::check_identifier(name, "name");
  // EXPECT and not ASSERT, since a fatal gtest assertion needs a function that returns void; the
  // rejected name goes into the message.
  EXPECT_TRUE(checked.ok()) << name;
  return *checked;
}

/* A search of every kind of condition. */
sql::search every_kind() {
  // Five conditions but three values: the pattern, the city and the amount take a placeholder
  // each, while the null test and the comparison of two columns take none. Tests that count the
  // values of this search expect 3.
  sql::search search;
  const sql::identifier t = id("Trips");
  // The stars are the search's own wildcards and come back as %, as "*a*" does as "%a%" below; the
  // _ and % between them are characters that LIKE would itself read as wildcards, which is what
  // the ESCAPE of the clause is for.
  EXPECT_TRUE(search.add(t, id("traveller"), sql::op::like, "*a_%*").ok());
  EXPECT_TRUE(search.add(t, id("city"), sql::op::eq, "Berlin").ok());
  // Acts on the condition added last, here the city, so its place between the calls matters: moved
  // down a line it would apply to the amount.
  EXPECT_TRUE(search.ignore_case().ok());
  EXPECT_TRUE(search.add(t, id("spent"), sql::op::le, "900").ok());
  EXPECT_TRUE(search.add(t, id("notes"), sql::op::is_null).ok());
  EXPECT_TRUE(search.add_columns(t, id("spent"), sql::op::lt, t, id("budget")).ok());
  return search;
}

/* A fetch list and a record value list of the same columns, given as table and name
** ("" for an empty one), their arrays from the services, which the owners release. */
struct Lists {
  sql::fetch attrs;
  sql::rec entries;
};

// Fills both records from the same pairs, so that one Lists serves the parts that take a fetch
// list and those that take a record. A record entry has no table, so the table goes to the
// attribute alone.
Lists lists_of(std::initializer_list<std::pair<const char *, const char *>> columns) {
  sql_fetch fetch{};
  sql_rec rec{};
  const int n = int(columns.size());
  // An empty list keeps null arrays and counts of 0, the input of the refusal "a list of no
  // entries".
  if (n > 0) {
    fetch.attrs =
        static_cast<sql_fetch_attr *>(support::alloc(size_t(n) * sizeof(sql_fetch_attr)));
    rec.vals = static_cast<sql_rec_val *>(support::alloc(size_t(n) * sizeof(sql_rec_val)));
  }
  int i = 0;
  for (const auto &[table, name] : columns) {
    // strncpy fills up with zero bytes behind a name shorter than the bound, so such a name is
    // terminated whatever the new memory held.
    std::strncpy(fetch.attrs[i].table, table, ULMORA_SQL_ID_MAX_LEN);
    std::strncpy(fetch.attrs[i].name, name, ULMORA_SQL_ID_MAX_LEN);
    std::strncpy(rec.vals[i].name, name, ULMORA_SQL_ID_MAX_LEN);
    // One type does for every column: the parts under test write names and placeholders, and no
    // type shows in their text.
    fetch.attrs[i].type = rec.vals[i].type = SQL_TYPE_INT;
    i++;
  }
  fetch.num_attrs = rec.num_vals = rec.max_vals = n;
  // The moves hand the arrays to the owners, which end with the Lists; nothing here frees them by
  // hand.
  return Lists{sql::fetch(std::move(fetch)), sql::rec(std::move(rec))};
}

/* A search record as it may come from elsewhere: counting count, its first condition
** of op between table and name. */
sql::search raw_search(int count, int op, const char *table, const char *name) {
  // Filled directly instead of through search.add, so that a count or an operator code that the
  // typed calls cannot express reaches the renderer. The conditions after the first stay zeroed,
  // whatever count says.
  sql_search raw{};
  raw.num_conds = count;
  raw.conds[0].op = op;
  std::strncpy(raw.conds[0].table, table, ULMORA_SQL_ID_MAX_LEN);
  std::strncpy(raw.conds[0].name, name, ULMORA_SQL_ID_MAX_LEN);
  std::strncpy(raw.conds[0].value.s, "v", ULMORA_SQL_VALUE_MAX_LEN);
  return sql::search(std::move(raw));
}

std::string text_of(const sql_str &sql) {
  // Built from the length and not from a terminator; a string never appended to has a null s,
  // which std::string must not be given.
  return sql.s ? std::string(sql.s, size_t(sql.len)) : "";
}

// Renders one search twice, through the layer and through the C function, in each style, and
// compares text and values. No literal is involved, so this shows agreement only; the next test
// pins the wording.
TEST_F(CppWhereTest, TheClauseAndValuesAreTheRenderersOwn) {
  const sql::search search = every_kind();
  for (sql::placeholder style :
       {sql::placeholder::dollar, sql::placeholder::question, sql::placeholder::colon}) {
    SCOPED_TRACE(sql::code_of(style));
    sql::str text;
    ASSERT_TRUE(text.append("SELECT * FROM \"trips\"").ok());
    sql::where_values values;
    // Numbering starts at 3, as in a statement that already holds two placeholders: the three
    // values take 3, 4 and 5 in the styles that write numbers.
    ASSERT_TRUE(text.append_where(search, style, 3, values).ok());

    // The C side starts from the same text, so the comparison covers the whole statement and not
    // just the clause.
    sql_str c_text{};
    sql_where c_values{};
    ASSERT_EQ(sql__utils_add_str(&c_text, "SELECT * FROM \"trips\"", 0), SQL_OK);
    ASSERT_EQ(sql_where_append(&c_text, search.get(), sql::code_of(style), 3, &c_values),
              SQL_OK);
    EXPECT_EQ(text.view(), std::string_view(c_text.s, size_t(c_text.len)));
    // Fatal on a mismatch, because the loop below indexes both value lists by the same count.
    ASSERT_EQ(values.size(), c_values.num_values);
    std::vector<std::string> seen;
    for (std::string_view value : values) seen.push_back(std::string(value));
    ASSERT_EQ(seen.size(), 3u);
    // The same value is read three ways, by iteration, by index and as a C string, and each must
    // match the slot of the C record.
    for (int v = 0; v < values.size(); v++) {
      EXPECT_EQ(seen[size_t(v)], c_values.values[v]);
      EXPECT_EQ(values[v], c_values.values[v]);
      EXPECT_STREQ(values.c_str(v), c_values.values[v]);
    }
    // A plain sql_str has no owner to release it, unlike sql::str, so each round frees its own.
    EXPECT_EQ(sql__utils_free_str(&c_text), SQL_OK);
  }
}

TEST_F(CppWhereTest, TheExamplesClauseWordForWord) {
  sql::search search;
  const sql::identifier t = id(" Trips "), spent = id("Spent");
  // Capitals and outer spaces are put into these names on purpose; the expected clause shows them
  // folded and trimmed.
  ASSERT_TRUE(search.add(t, id("Traveller"), sql::op::like, "*a*").ok());
  ASSERT_TRUE(search.add(t, id(" City"), sql::op::eq, "berlin").ok());
  ASSERT_TRUE(search.ignore_case().ok());
  ASSERT_TRUE(search.add(t, spent, sql::op::le, "900").ok());
  ASSERT_TRUE(search.add_columns(t, spent, sql::op::lt, t, id("Budget")).ok());
  sql::str text;
  sql::where_values values;
  ASSERT_TRUE(text.append_where(search, sql::placeholder::dollar, 1, values).ok());
  // Only the city is wrapped in lower(), on both sides, as ignore_case followed it. Four
  // conditions use the numbers 1 to 3, because the last one compares two columns.
  EXPECT_EQ(text.view(),
            " WHERE \"trips\".\"traveller\" LIKE $1 ESCAPE '!' AND lower(\"trips\".\"city\") = "
            "lower($2) AND \"trips\".\"spent\" <= $3 AND \"trips\".\"spent\" < "
            "\"trips\".\"budget\"");
  ASSERT_EQ(values.size(), 3);
  // Values come back in the form to bind: the stars of the pattern turned into %, while "berlin"
  // is unchanged, its case being handled by lower() in the SQL.
  EXPECT_EQ(values[0], "%a%");
  EXPECT_EQ(values[1], "berlin");
  EXPECT_EQ(values[2], "900");
}

TEST_F(CppWhereTest, NamesAndPlaceholdersAroundTheClause) {
  sql::str text;
  // ORDER is a reserved word of SQL, so this name works as a column only because it is written in
  // quotes.
  ASSERT_TRUE(text.append_name(id("Order")).ok());
  ASSERT_TRUE(text.append(" = ").ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::dollar, 12).ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::question, 3).ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::colon, 1).ok());
  // The number shows in the styles dollar and colon; question writes a bare ? and drops the 3 it
  // was given.
  EXPECT_EQ(text.view(), "\"order\" = $12?:1");
}

/* Each part written after a text of its own is what the C part writes there, in each
** style; the literal for one style holds both to the part's form. */
TEST_F(CppWhereTest, TheStatementPartsAreTheRenderersOwn) {
  // These names skip check_identifier, so they are written as they stand: "Trips" keeps its
  // capital, and the quote inside a"b must be doubled to stay within the quoted name.
  const Lists l = lists_of({{"Trips", "city"}, {"trips", "a\"b"}, {"t", "spent"}});
  struct Part {
    const char *what;
    // Both calls take the style so that one loop can drive every part; the two column lists write
    // no placeholder and ignore it.
    std::function<sql::status(sql::str &, sql::placeholder)> cpp;
    std::function<int(sql_str *, int)> c;
    const char *dollar; /* the text after "x " in the style dollar */
  } const parts[] = {
      {"columns", [&](sql::str &t, sql::placeholder) { return t.append_columns(l.attrs); },
       [&](sql_str *t, int) { return sql_where_add_columns(t, l.attrs.get()); },
       "\"Trips\".\"city\", \"trips\".\"a\"\"b\", \"t\".\"spent\""},
      {"rec columns",
       [&](sql::str &t, sql::placeholder) { return t.append_rec_columns(l.entries); },
       [&](sql_str *t, int) { return sql_where_add_rec_columns(t, l.entries.get()); },
       "\"city\", \"a\"\"b\", \"spent\""},
      {"rec values",
       [&](sql::str &t, sql::placeholder p) { return t.append_rec_values(l.entries, p, 4); },
       [&](sql_str *t, int p) { return sql_where_add_rec_values(t, l.entries.get(), p, 4); },
       "$4, $5, $6"},
      {"rec assignments",
       [&](sql::str &t, sql::placeholder p) {
         // Three entries counted from 4 give $4, $5 and $6; a start other than 1 shows that the
         // first number is honoured.
         return t.append_rec_assignments(l.entries, p, 4);
       },
       [&](sql_str *t, int p) {
         return sql_where_add_rec_assignments(t, l.entries.get(), p, 4);
       },
       "\"city\" = $4, \"a\"\"b\" = $5, \"spent\" = $6"},
  };
  for (const Part &part : parts)
    for (sql::placeholder style :
         {sql::placeholder::dollar, sql::placeholder::question, sql::placeholder::colon}) {
      SCOPED_TRACE(part.what);
      SCOPED_TRACE(sql::code_of(style));
      sql::str text;
      sql_str c_text{};
      // Text already present shows that a part appends and does not overwrite.
      ASSERT_TRUE(text.append("x ").ok());
      ASSERT_EQ(sql__utils_add_str(&c_text, "x ", 0), SQL_OK);
      const sql::status st = part.cpp(text, style);
      ASSERT_EQ(part.c(&c_text, sql::code_of(style)), SQL_OK);
      EXPECT_TRUE(st.ok());
      EXPECT_EQ(text.view(), text_of(c_text));
      // The literal exists for one style only; in the other two the C part's text is the sole
      // measure.
      if (style == sql::placeholder::dollar) {
        EXPECT_EQ(text.view(), "x " + std::string(part.dollar));
      }
      EXPECT_EQ(sql__utils_free_str(&c_text), SQL_OK);
    }
}

/* A search record that counts fewer than 0 conditions, never filled or damaged, is
** refused with the renderer's reason: the text as it was and no values, where the
** values held those of the call before. */
TEST_F(CppWhereTest, ASearchCountingFewerThanNoneIsRefused) {
  // The first condition is a valid one, so only the count of -1 can cause the refusal.
  const sql::search damaged = raw_search(-1, SQL_OP_EQ, "t", "c");
  sql::str text, scratch;
  sql::where_values values;
  // Fills the values with three entries first, into a text of its own, so that the check for 0 at
  // the end proves that the refusal cleared them.
  ASSERT_TRUE(scratch.append_where(every_kind(), sql::placeholder::dollar, 1, values).ok());
  ASSERT_EQ(values.size(), 3);
  // A DELETE shows what is at stake: if the damaged search passed for an empty one, no WHERE would
  // be written and the statement would delete every row.
  ASSERT_TRUE(text.append("DELETE FROM \"trips\"").ok());
  const sql::status st = text.append_where(damaged, sql::placeholder::dollar, 1, values);
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "a search counting fewer than 0 conditions");
  EXPECT_EQ(text.view(), "DELETE FROM \"trips\"") << "no statement that reaches every row";
  EXPECT_EQ(values.get()->num_values, 0);
}

/* Every refusal of the renderer through the layer: its code, and the reason that the
** C form with _why gives for the same records; the text as it was. */
TEST_F(CppWhereTest, RefusalsGiveTheRenderersReasons) {
  const sql::identifier t = id("t");
  // A valid search, used where the refusal has to come from the number or the style alone.
  sql::search one;
  ASSERT_TRUE(one.add(t, t, sql::op::eq, "v").ok());
  const sql::search negative = raw_search(-1, SQL_OP_EQ, "t", "c");
  // One more than the record has slots for: 21, against the 20 that the reason names.
  const sql::search overcounted = raw_search(ULMORA_SQL_MAX_CONDS + 1, SQL_OP_EQ, "t", "c");
  const sql::search no_op = raw_search(1, 99, "t", "c");
  const sql::search no_table = raw_search(1, SQL_OP_EQ, "", "c");
  const Lists good = lists_of({{"t", "c"}, {"t", "d"}}), none = lists_of({});
  const Lists no_name = lists_of({{"t", ""}}), no_attr_table = lists_of({{"", "c"}});
  sql_rec raw_rec{};
  raw_rec.num_vals = -1;
  const sql::rec negative_rec(std::move(raw_rec));
  // 7 is the code of no style. The C calls below pass the codes as plain numbers, 0 for dollar and
  // 7 for this one.
  const auto dollar = sql::placeholder::dollar, unknown = static_cast<sql::placeholder>(7);
  // Shared by the cases and never filled by any of them, which the check after each case relies
  // on.
  sql::where_values values;
  sql_where c_values{};
  // Each case makes the same faulty call through both interfaces; code and reason are what both
  // must answer.
  struct Case {
    const char *what;
    std::function<sql::status(sql::str &)> cpp;
    std::function<int(sql_str *, const char **)> c;
    int code;
    const char *reason;
  } const cases[] = {
      {"an empty name", [&](sql::str &s) { return s.append_name(sql::identifier()); },
       [&](sql_str *s, const char **w) { return sql_where_add_name_why(s, "", w); },
       SQL_ERR_BAD_ID, "an empty name"},
      {"a placeholder numbered 0", [&](sql::str &s) { return s.append_placeholder(dollar, 0); },
       [&](sql_str *s, const char **w) { return sql_where_add_placeholder_why(s, 0, 0, w); },
       SQL_ERR_INTERNAL, "placeholders count from 1"},
      {"a placeholder of no style",
       [&](sql::str &s) { return s.append_placeholder(unknown, 1); },
       [&](sql_str *s, const char **w) { return sql_where_add_placeholder_why(s, 7, 1, w); },
       SQL_ERR_INTERNAL, "an unknown placeholder style"},
      {"a search counting fewer than 0",
       [&](sql::str &s) { return s.append_where(negative, dollar, 1, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, negative.get(), 0, 1, &c_values, w);
       },
       SQL_ERR_INTERNAL, "a search counting fewer than 0 conditions"},
      {"a search counting more than its slots",
       [&](sql::str &s) { return s.append_where(overcounted, dollar, 1, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, overcounted.get(), 0, 1, &c_values, w);
       },
       SQL_ERR_INTERNAL, "more than 20 conditions"},
      {"a clause numbered from 0",
       [&](sql::str &s) { return s.append_where(one, dollar, 0, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, one.get(), 0, 0, &c_values, w);
       },
       SQL_ERR_INTERNAL, "placeholders count from 1"},
      {"a clause of no style",
       [&](sql::str &s) { return s.append_where(one, unknown, 1, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, one.get(), 7, 1, &c_values, w);
       },
       SQL_ERR_INTERNAL, "an unknown placeholder style"},
      {"a clause numbered too high",
       [&](sql::str &s) { return s.append_where(one, dollar, INT_MAX, values); },
       [&](sql_str *s, const char **w) {
         // Refused although this search needs a single number: the room asked for is that of a
         // full search, 20 placeholders, and counting 20 up from INT_MAX overflows an int.
         return sql_where_append_why(s, one.get(), 0, INT_MAX, &c_values, w);
       },
       SQL_ERR_INTERNAL, "a first number leaving no room for 20 placeholders"},
      {"an operator code of no operator",
       [&](sql::str &s) { return s.append_where(no_op, dollar, 1, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, no_op.get(), 0, 1, &c_values, w);
       },
       SQL_ERR_NO_OP, "an operator code of no operator"},
      {"a condition of no table",
       [&](sql::str &s) { return s.append_where(no_table, dollar, 1, values); },
       [&](sql_str *s, const char **w) {
         return sql_where_append_why(s, no_table.get(), 0, 1, &c_values, w);
       },
       SQL_ERR_BAD_ID, "an empty table or column name"},
      {"columns of no attribute", [&](sql::str &s) { return s.append_columns(none.attrs); },
       [&](sql_str *s, const char **w) {
         return sql_where_add_columns_why(s, none.attrs.get(), w);
       },
       SQL_ERR_INTERNAL, "a list of no entries"},
      {"an attribute of no table",
       [&](sql::str &s) { return s.append_columns(no_attr_table.attrs); },
       [&](sql_str *s, const char **w) {
         // Only the table is empty here, and the name is valid, so the reason can name the table.
         return sql_where_add_columns_why(s, no_attr_table.attrs.get(), w);
       },
       SQL_ERR_BAD_ID, "an attribute with an empty table name"},
      {"an entry of no name",
       [&](sql::str &s) { return s.append_rec_columns(no_name.entries); },
       [&](sql_str *s, const char **w) {
         return sql_where_add_rec_columns_why(s, no_name.entries.get(), w);
       },
       SQL_ERR_BAD_ID, "an entry with an empty name"},
      {"a list counting fewer than 0",
       [&](sql::str &s) { return s.append_rec_values(negative_rec, dollar, 1); },
       [&](sql_str *s, const char **w) {
         return sql_where_add_rec_values_why(s, negative_rec.get(), 0, 1, w);
       },
       SQL_ERR_INTERNAL, "a list counting a negative number of entries"},
      {"values numbered from 0",
       [&](sql::str &s) { return s.append_rec_values(good.entries, dollar, 0); },
       [&](sql_str *s, const char **w) {
         return sql_where_add_rec_values_why(s, good.entries.get(), 0, 0, w);
       },
       SQL_ERR_INTERNAL, "placeholders count from 1"},
      {"assignments of no style",
       [&](sql::str &s) { return s.append_rec_assignments(good.entries, unknown, 1); },
       [&](sql_str *s, const char **w) {
         return sql_where_add_rec_assignments_why(s, good.entries.get(), 7, 1, w);
       },
       SQL_ERR_INTERNAL, "an unknown placeholder style"},
      {"assignments numbered too high",
       [&](sql::str &s) { return s.append_rec_assignments(good.entries, dollar, INT_MAX); },
       [&](sql_str *s, const char **w) {
         // Here the room depends on the list: its two entries would need INT_MAX and INT_MAX + 1,
         // and the second does not fit an int.
         return sql_where_add_rec_assignments_why(s, good.entries.get(), 0, INT_MAX, w);
       },
       SQL_ERR_INTERNAL, "first leaves no room for a number per entry"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    sql::str text;
    sql_str c_text{};
    ASSERT_TRUE(text.append("x").ok());
    ASSERT_EQ(sql__utils_add_str(&c_text, "x", 0), SQL_OK);
    // Starts null, so a C form that refused without giving a reason would fail the comparison
    // below.
    const char *c_why = nullptr;
    const sql::status st = k.cpp(text);
    ASSERT_EQ(k.c(&c_text, &c_why), k.code);
    EXPECT_EQ(st.code(), k.code);
    // The reason is held to the literal and then to the C form's, so a change of wording on both
    // sides at once still shows.
    EXPECT_STREQ(st.reason(), k.reason);
    EXPECT_STREQ(st.reason(), c_why);
    EXPECT_EQ(text.view(), "x");
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(sql__utils_free_str(&c_text), SQL_OK);
  }
}

/* A failed growth of the text and a refusing trace gate, which the module reports,
** also come back with the renderer's reason, the text as it was. */
TEST_F(CppWhereTest, AFailedGrowthAndARefusingGateGiveTheRenderersReasons) {
  const Lists l = lists_of({{"t", "c"}});
  sql::search one;
  ASSERT_TRUE(one.add(id("t"), id("c"), sql::op::eq, "v").ok());
  sql::where_values values;
  // Four of the appending calls, each run on an empty text, where the first append has to
  // allocate.
  const std::function<sql::status(sql::str &)> calls[] = {
      [&](sql::str &s) { return s.append_placeholder(sql::placeholder::dollar, 1); },
      [&](sql::str &s) { return s.append_where(one, sql::placeholder::dollar, 1, values); },
      [&](sql::str &s) { return s.append_columns(l.attrs); },
      [&](sql::str &s) {
        return s.append_rec_assignments(l.entries, sql::placeholder::colon, 1);
      },
  };
  for (const auto &call : calls) {
    sql::str text;
    // Set right before the call, once the records exist, so that the first memory call to fail is
    // the growth of the text and not the building of the input.
    gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
    const sql::status st = call(text);
    EXPECT_EQ(st, sql::errc::no_memory);
    EXPECT_STREQ(st.reason(), "the text could not grow");
    EXPECT_EQ(text.view(), "");
  }
  sql::str text;
  gdbl_set_gate(false);
  const sql::status st = text.append_where(one, sql::placeholder::dollar, 1, values);
  // Opened again before anything is checked, so that neither the checks nor later calls run
  // against a closed gate.
  gdbl_set_gate(true);
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "the trace gate refused the operator lookup");
  EXPECT_EQ(text.view(), "");
}

/* A refusal leaves the text as it was and hands back no values. */
TEST_F(CppWhereTest, RefusalsLeaveTheTextAsItWas) {
  const sql::search search = every_kind();
  sql::str text;
  ASSERT_TRUE(text.append("SELECT 1").ok());
  sql::where_values values;
  ASSERT_TRUE(text.append_where(search, sql::placeholder::dollar, 1, values).ok());
  // The values hold three entries at this point, which makes the emptiness after the next refusal
  // meaningful.
  EXPECT_EQ(values.size(), 3);
  // Clearing and appending again takes the clause off, so that the refusals start from a text
  // known word for word.
  ASSERT_TRUE(text.clear().ok());
  ASSERT_TRUE(text.append("SELECT 1").ok());
  EXPECT_EQ(text.append_where(search, sql::placeholder::dollar, 0, values),
            sql::errc::internal);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(text.append_where(search, static_cast<sql::placeholder>(7), 1, values),
            sql::errc::internal);
  EXPECT_EQ(text.append_placeholder(sql::placeholder::dollar, 0), sql::errc::internal);
  EXPECT_EQ(text.append_name(sql::identifier()), sql::errc::bad_id);
  // One check covers the four refusals above, since a trace left by any of them would still be in
  // the text.
  EXPECT_EQ(text.view(), "SELECT 1");
  /* An empty search restricts nothing. */
  ASSERT_TRUE(text.append_where(sql::search(), sql::placeholder::dollar, 1, values).ok());
  // No conditions means no WHERE at all, and it counts as success, unlike a negative count, which
  // is refused.
  EXPECT_EQ(text.view(), "SELECT 1");
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(values.begin(), values.end());
  /* A record that counts fewer than none, or more than its slots, is read within them. */
  values.get()->num_values = -1;
  // The count is written straight into the record: -1 reads as 0, and begin() meets end(), so a
  // loop over the values does not start.
  EXPECT_EQ(values.size(), 0);
  EXPECT_EQ(values.begin(), values.end());
  values.get()->num_values = ULMORA_SQL_MAX_CONDS + 1;
  // One past the slots is cut to the number of slots, so iterating stays inside the array.
  EXPECT_EQ(values.size(), ULMORA_SQL_MAX_CONDS);
  values.get()->num_values = 1;
  // A count within the range is reported as it stands, so the limits apply only at the two ends.
  EXPECT_EQ(values.size(), 1);
  EXPECT_FALSE(values.empty());
}

}  // namespace
