/*
** Searches: the two condition builders (operator rule, cut texts, lower-cased table
** names, the full search), the case-insensitive mark, copy and emptying.
*/
#include "sql_test.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using SearchTest = SqlTest;

// The expected check texts of the reports, spelled exactly as the builder's checks, so a reworded
// check in a builder needs the same change here. Each limit is the field's size less one, which
// leaves a byte for the terminator.
const std::string kTableCheck =
    "((table)?(int)strlen(table):0) <= (sizeof(ascii_cond->table)-1)";
const std::string kFieldCheck =
    "((field)?(int)strlen(field):0) <= (sizeof(ascii_cond->name)-1)";
const std::string kValCheck = "((val)?(int)strlen(val):0) <= (sizeof(ascii_cond->value.s)-1)";
// One condition more fits while the count is 0 to 19; at 20 all slots are taken. The lower bound
// matters as much, since the count is also the index of the slot to fill.
const std::string kFullCheck = "search->num_conds >= 0 && search->num_conds < 20";

/* A condition as a builder must leave it: every byte not named here zero. */
sql_cond ascii_cond(const char *table, const char *name, int op, const char *val) {
  sql_cond c;
  // The record is compared by memcmp, so padding and the bytes behind each terminator have to be
  // zero too, which member initialisation alone would not promise.
  std::memset(&c, 0, sizeof c);
  // These copies are unbounded: a caller must pass a table and a name of at most 18 characters and
  // a value of at most 64. Longer texts are tested through substr instead.
  std::strcpy(c.table, table);
  std::strcpy(c.name, name);
  c.op = op;
  c.value_type = SQL_TYPE_CHAR;
  std::strcpy(c.value.s, val);
  return c;
}

sql_cond field_cond(const char *table, const char *name, int op, const char *table2,
                    const char *name2) {
  sql_cond c;
  // The value and its type stay zero in a column-to-column condition; a builder that left
  // something in either would fail the comparison.
  std::memset(&c, 0, sizeof c);
  // Stored as passed, so the caller has to give the table names already in lower case, as the
  // builder is expected to store them.
  std::strcpy(c.table, table);
  std::strcpy(c.name, name);
  c.op = op;
  c.is_field = 1;
  std::strcpy(c.table2, table2);
  std::strcpy(c.name2, name2);
  return c;
}

// Compares the whole record, stray bytes behind a terminator included. Both arguments have their
// address taken, so they must be named objects, and a failure does not tell which field differs.
#define EXPECT_COND_EQ(actual, expected) \
  EXPECT_EQ(std::memcmp(&(actual), &(expected), sizeof(sql_cond)), 0)

/* A search whose every byte is set, so that a field a builder leaves alone shows. */
sql_search dirty_search() {
  sql_search s;
  // A non-zero fill also leaves the text fields without a terminator until a builder writes one.
  std::memset(&s, 0x5a, sizeof s);
  // The count has to be made valid again: the fill would leave 0x5a5a5a5a in it, far above 20, and
  // both builders would refuse the search.
  s.num_conds = 0;
  return s;
}

// Takes a length so that a tail of the condition array can be checked as well as a whole search.
// It reads plain bytes, padding included, and a length of 0 gives true.
bool all_zero(const void *p, size_t n) {
  const unsigned char *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

// Runs through 26 letters and starts over, so neighbouring characters differ and a cut one place
// off shows: 19 from 'A' gives A to S, and its first 18 end in R. No '*' occurs, so these texts
// cannot trigger the wildcard rule.
std::string text_of(size_t n, char first = 'a') {
  std::string s;
  for (size_t i = 0; i < n; i++) s += (char)(first + i % 26);
  return s;
}

std::string lower(std::string s) {
  // The cast is needed because tolower is undefined for a negative char other than EOF.
  for (char &ch : s) ch = (char)std::tolower((unsigned char)ch);
  return s;
}

// "LIKE" is kept if the value holds a '*' anywhere and becomes "equal" otherwise: "a*c" stays
// LIKE, "abc" and the empty value turn into EQ. The rule does not work backwards, so EQ with "a*"
// remains EQ.
TEST_F(SearchTest, AsciiCondOperatorRule) {
  struct Case {
    int op;
    const char *val;
    // The operator expected in the slot, which differs from op just where LIKE is given without a
    // '*'.
    int stored;
  } cases[] = {
      {SQL_OP_LIKE, "abc", SQL_OP_EQ},
      {SQL_OP_LIKE, "", SQL_OP_EQ},
      {SQL_OP_LIKE, "a*c", SQL_OP_LIKE},
      {SQL_OP_LIKE, "*", SQL_OP_LIKE},
      {SQL_OP_LIKE, "abc*", SQL_OP_LIKE},
      {SQL_OP_EQ, "a*", SQL_OP_EQ},
      {SQL_OP_NE, "x*", SQL_OP_NE},
      {SQL_OP_GE, "5", SQL_OP_GE},
      {SQL_OP_IS_NULL, "", SQL_OP_IS_NULL},
      /* A code of no operator is stored as given; only the code of "LIKE" is read. */
      {99, "x", 99},
      {-1, "*", -1},
      {-1, "x", -1},
      {8, "v*", 8},
      {1001, "v*", 1001},
      {INT_MIN, "v*", INT_MIN},
      {INT_MIN, "v", INT_MIN},
      {INT_MAX, "v*", INT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + c.val);
    next_case();
    sql_search s = dirty_search();
    EXPECT_EQ(sql__utils_build_ascii_cond("Orders", "OrderId", c.val, c.op, &s), SQL_OK);
    EXPECT_EQ(s.num_conds, 1);
    /* Names are stored as given, capitals included; the whole slot is written. */
    sql_cond want = ascii_cond("Orders", "OrderId", c.stored, c.val);
    EXPECT_COND_EQ(s.conds[0], want);
    EXPECT_SILENT();
    // The condition is stored inside the search itself, so building one needs no memory service
    // and leaves nothing to release.
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  }
}

// The same rule as for values, but read from the first column name: LIKE with "Id" and "I*" is
// stored as EQ, while LIKE with "I*" and "Id" stays LIKE.
TEST_F(SearchTest, FieldCondOperatorRuleLooksAtTheFirstColumnOnly) {
  struct Case {
    int op;
    const char *name, *name2;
    int stored;
  } cases[] = {
      {SQL_OP_LIKE, "Id", "Id", SQL_OP_EQ},
      {SQL_OP_LIKE, "Id", "I*", SQL_OP_EQ},
      {SQL_OP_LIKE, "I*", "Id", SQL_OP_LIKE},
      {SQL_OP_LT, "I*", "Id", SQL_OP_LT},
      {42, "Id", "Id", 42},
      {-1, "I*", "Id", -1},
      {-1, "Id", "Id", -1},
      {8, "I*", "Id", 8},
      {1001, "Id", "Id", 1001},
      {INT_MIN, "I*", "Id", INT_MIN},
      {INT_MAX, "Id", "Id", INT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.name2);
    next_case();
    sql_search s = dirty_search();
    EXPECT_EQ(sql__utils_build_field_cond("Orders", c.name, c.op, "ITEMS", c.name2, &s),
              SQL_OK);
    EXPECT_EQ(s.num_conds, 1);
    /* Table names lower-cased, column names unchanged. */
    sql_cond want = field_cond("orders", c.name, c.stored, "items", c.name2);
    EXPECT_COND_EQ(s.conds[0], want);
    EXPECT_SILENT();
  }
}

/* Each text of a column-to-value condition one short of its field's limit, at it and
** one past it: the longer one is cut with one report and one signal, and the call
** still succeeds. */
TEST_F(SearchTest, AsciiCondTextsAreCutToTheirFields) {
  // The over-long texts start at 'A' while the others are in lower case, so the cut cases also
  // show that this builder keeps capitals.
  const std::string t17 = text_of(17), t18 = text_of(18), t19 = text_of(19, 'A');
  const std::string v63 = text_of(63), v64 = text_of(64), v65 = text_of(65, 'A');
  struct Case {
    std::string table, field, val, check;
  } cases[] = {
      {t17, "f", "v", ""}, {t18, "f", "v", ""}, {t19, "f", "v", kTableCheck},
      {"t", t17, "v", ""}, {"t", t18, "v", ""}, {"t", t19, "v", kFieldCheck},
      {"t", "f", v63, ""}, {"t", "f", v64, ""}, {"t", "f", v65, kValCheck},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.check);
    next_case();
    sql_search s{};
    EXPECT_EQ(sql__utils_build_ascii_cond(c.table.c_str(), c.field.c_str(), c.val.c_str(),
                                          SQL_OP_EQ, &s),
              SQL_OK);
    EXPECT_EQ(s.num_conds, 1);
    // The field is read up to its terminator, so this also fails if the cut text is not ended
    // inside its field. For the 19-character table, A to R remain and S is lost.
    EXPECT_EQ(s.conds[0].table, c.table.substr(0, 18));
    EXPECT_EQ(s.conds[0].name, c.field.substr(0, 18));
    EXPECT_EQ(s.conds[0].value.s, c.val.substr(0, 64));
    if (c.check.empty())
      EXPECT_SILENT();
    else
      EXPECT_ONE_REPORT(c.check);
  }
}

// Each text is cut on its own: an over-long table does not keep the field and the value from being
// checked, and the reports come in the order table, field, value.
TEST_F(SearchTest, AsciiCondTextsAllTooLongGiveThreeReportsInOrder) {
  const std::string t = text_of(30), v = text_of(70);
  sql_search s{};
  EXPECT_EQ(sql__utils_build_ascii_cond(t.c_str(), t.c_str(), v.c_str(), SQL_OP_EQ, &s),
            SQL_OK);
  std::vector<LogLine> lines = log_lines();
  // Stops the test here on a wrong number, because the lines below index the first three reports.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(is_internal_report(lines[0], kTableCheck)) << lines[0];
  EXPECT_TRUE(is_internal_report(lines[1], kFieldCheck)) << lines[1];
  EXPECT_TRUE(is_internal_report(lines[2], kValCheck)) << lines[2];
  EXPECT_EQ(count_of(GDBL_SIGNAL), 3);
  EXPECT_EQ(s.conds[0].value.s, v.substr(0, 64));
}

/* A table name is cut to 64 characters for lower-casing, then to 18 for its field:
** 19 to 64 characters give one report, more than 64 two. */
TEST_F(SearchTest, FieldCondTextsAreCutToTheirFields) {
  const std::string lwr1 = "((table)?(int)strlen(table):0) <= (sizeof(table_lwr)-1)";
  const std::string fld1 =
      "((table_lwr)?(int)strlen(table_lwr):0) <= (sizeof(field_cond->table)-1)";
  const std::string lwr2 = "((table2)?(int)strlen(table2):0) <= (sizeof(table2_lwr)-1)";
  const std::string fld2 =
      "((table2_lwr)?(int)strlen(table2_lwr):0) <= (sizeof(field_cond->table2)-1)";
  const std::string name = "((name)?(int)strlen(name):0) <= (sizeof(field_cond->name)-1)";
  const std::string name2 = "((name2)?(int)strlen(name2):0) <= (sizeof(field_cond->name2)-1)";
  // Capitals throughout, so one set of texts shows both rules: table names come back in lower
  // case, column names unchanged.
  const std::string T18 = text_of(18, 'A'), T19 = text_of(19, 'A'), T64 = text_of(64, 'A'),
                    T65 = text_of(65, 'A'), T300 = text_of(300, 'A'), N18 = text_of(18, 'A'),
                    N19 = text_of(19, 'A');
  struct Case {
    std::string table, name, table2, name2;
    // The reports in the order they must appear. Both table names are lower-cased before a field
    // is filled, so the last case gives lwr1 and lwr2 first, then fld1, name, fld2 and name2.
    std::vector<std::string> checks;
  } cases[] = {
      {T18, "n", "t", "n", {}},
      {T19, "n", "t", "n", {fld1}},
      {T64, "n", "t", "n", {fld1}},
      {T65, "n", "t", "n", {lwr1, fld1}},
      {T300, "n", "t", "n", {lwr1, fld1}},
      {"t", "n", T18, "n", {}},
      {"t", "n", T19, "n", {fld2}},
      {"t", "n", T64, "n", {fld2}},
      {"t", "n", T65, "n", {lwr2, fld2}},
      {"t", N18, "t", "n", {}},
      {"t", N19, "t", "n", {name}},
      {"t", "n", "t", N18, {}},
      {"t", "n", "t", N19, {name2}},
      {T65, N19, T65, N19, {lwr1, lwr2, fld1, name, fld2, name2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.checks.size());
    next_case();
    sql_search s{};
    EXPECT_EQ(sql__utils_build_field_cond(c.table.c_str(), c.name.c_str(), SQL_OP_EQ,
                                          c.table2.c_str(), c.name2.c_str(), &s),
              SQL_OK);
    EXPECT_EQ(s.num_conds, 1);
    const sql_cond &got = s.conds[0];
    // Cutting in two steps gives the same text as one cut to 18: the 300-character name becomes 64
    // characters, then "abcdefghijklmnopqr".
    EXPECT_EQ(got.table, lower(c.table).substr(0, 18));
    EXPECT_EQ(got.name, c.name.substr(0, 18));
    EXPECT_EQ(got.table2, lower(c.table2).substr(0, 18));
    EXPECT_EQ(got.name2, c.name2.substr(0, 18));
    std::vector<LogLine> lines = log_lines();
    // A wrong number of reports must end the test before the loop indexes c.checks by the position
    // of a report.
    ASSERT_EQ(lines.size(), c.checks.size());
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_TRUE(is_internal_report(lines[i], c.checks[i])) << lines[i];
    EXPECT_EQ(count_of(GDBL_SIGNAL), (int)c.checks.size());
  }
}

/* Both builders refuse a search that has no free slot, or a count below zero, with
** the full-search report, and leave it as it was, byte for byte. */
void expect_both_builders_refuse(sql_search &s) {
  sql_search before;
  // A byte copy, since plain assignment need not carry padding over and the memcmp at the end
  // would then differ for no real reason.
  byte_copy(before, s);
  next_case();
  EXPECT_EQ(sql__utils_build_ascii_cond("T", "x", "v", SQL_OP_EQ, &s), SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT(kFullCheck);
  // Starts a fresh case, so that the report of the first builder is not counted against the
  // second.
  next_case();
  EXPECT_EQ(sql__utils_build_field_cond("T", "x", SQL_OP_EQ, "U", "y", &s), SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT(kFullCheck);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

/* Twenty conditions of both kinds fit; the 21st of either kind is refused. */
TEST_F(SearchTest, TwentyFirstConditionIsRefused) {
  sql_search s{};
  // Even turns add a column-to-column condition and odd turns a column-to-value one, ten of each,
  // so both builders are seen to append to the same array and share its count.
  for (int i = 0; i < 20; i++) {
    const std::string n = "c" + std::to_string(i);
    int rc = i % 2 ? sql__utils_build_ascii_cond("T", n.c_str(), "v", SQL_OP_EQ, &s)
                   : sql__utils_build_field_cond("T", n.c_str(), SQL_OP_EQ, "U", "d", &s);
    ASSERT_EQ(rc, SQL_OK);
    EXPECT_EQ(s.num_conds, i + 1);
    // The name carries the turn's number, which shows that the condition went to slot i and not
    // over an earlier one.
    EXPECT_EQ(s.conds[i].name, n);
    EXPECT_EQ(s.conds[i].is_field, i % 2 ? 0 : 1);
  }
  EXPECT_SILENT();
  expect_both_builders_refuse(s);
}

TEST_F(SearchTest, BadCountIsRefusedByBothBuilders) {
  // Values on both sides of the valid range: 20 is the first full count, the larger ones lie past
  // the array, and the negative ones would index in front of it.
  for (int count : {-1, 20, 21, 1 << 30, INT_MIN}) {
    SCOPED_TRACE(count);
    sql_search s = dirty_search();
    s.num_conds = count;
    expect_both_builders_refuse(s);
  }
}

/* A slot filled again after emptying carries nothing of the condition it held. */
TEST_F(SearchTest, ReusedSlotKeepsNothingOfItsOldCondition) {
  sql_search s{};
  // Fills the second table and column and the field flag, and the next call sets the mark.
  // Emptying resets the count alone, so all of these are still in slot 0 when the next builder
  // writes there.
  ASSERT_EQ(sql__utils_build_field_cond("A", "b", SQL_OP_EQ, "C", "d", &s), SQL_OK);
  ASSERT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_OK);
  ASSERT_EQ(sql__utils_free_search(&s), SQL_OK);
  ASSERT_EQ(sql__utils_build_ascii_cond("E", "f", "g", SQL_OP_GT, &s), SQL_OK);
  sql_cond want = ascii_cond("E", "f", SQL_OP_GT, "g");
  EXPECT_COND_EQ(s.conds[0], want);

  s.conds[0].value_type = 7; /* as a caller's own use of the slot may leave it */
  ASSERT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_OK);
  ASSERT_EQ(sql__utils_free_search(&s), SQL_OK);
  ASSERT_EQ(sql__utils_build_field_cond("H", "i", SQL_OP_LT, "J", "k", &s), SQL_OK);
  sql_cond want2 = field_cond("h", "i", SQL_OP_LT, "j", "k");
  EXPECT_COND_EQ(s.conds[0], want2);
  EXPECT_SILENT();
}

/* After emptying, slot 0 still holds its old texts; a caller may hand them back to
** the builder that fills that slot, and gets them stored, not an empty condition. */
TEST_F(SearchTest, BuildersReadTextsOfTheSlotTheyFillBeforeFillingIt) {
  sql_search s{};
  ASSERT_EQ(sql__utils_build_ascii_cond("Orders", "Name", "A*", SQL_OP_LIKE, &s), SQL_OK);
  ASSERT_EQ(sql__utils_free_search(&s), SQL_OK);
  // The arguments below point into the very slot being filled. A builder that cleared the slot
  // before reading them would see empty texts, and without the '*' it would store EQ instead of
  // LIKE.
  sql_cond *slot = &s.conds[0];
  EXPECT_EQ(
      sql__utils_build_ascii_cond(slot->table, slot->name, slot->value.s, SQL_OP_LIKE, &s),
      SQL_OK);
  sql_cond want = ascii_cond("Orders", "Name", SQL_OP_LIKE, "A*");
  EXPECT_COND_EQ(s.conds[0], want);

  ASSERT_EQ(sql__utils_free_search(&s), SQL_OK);
  ASSERT_EQ(sql__utils_build_field_cond("Orders", "Id", SQL_OP_EQ, "Items", "OrderId", &s),
            SQL_OK);
  ASSERT_EQ(sql__utils_free_search(&s), SQL_OK);
  EXPECT_EQ(sql__utils_build_field_cond(slot->table, slot->name, SQL_OP_EQ, slot->table2,
                                        slot->name2, &s),
            SQL_OK);
  sql_cond want2 = field_cond("orders", "Id", SQL_OP_EQ, "items", "OrderId");
  EXPECT_COND_EQ(s.conds[0], want2);
  EXPECT_SILENT();
}

TEST_F(SearchTest, NotSensitiveMarksTheLastCondition) {
  for (int count : {1, 2, 19, 20}) {
    SCOPED_TRACE(count);
    sql_search s{};
    for (int i = 0; i < count; i++)
      ASSERT_EQ(sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &s), SQL_OK);
    EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_OK);
    // The flag is compared with a truth value: for a count of 2, slot 0 must hold 0 and slot 1
    // must hold 1.
    for (int i = 0; i < count; i++) EXPECT_EQ(s.conds[i].not_sensitive, i == count - 1);
    EXPECT_EQ(s.num_conds, count);
  }
  /* A column-to-column condition is marked as well. */
  sql_search s{};
  ASSERT_EQ(sql__utils_build_field_cond("t", "n", SQL_OP_EQ, "u", "m", &s), SQL_OK);
  EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_OK);
  EXPECT_EQ(s.conds[0].not_sensitive, 1);
  EXPECT_SILENT();
}

// The valid range is 1 to 20 here, not 0 to 19 as for the builders, because the mark goes to an
// existing condition at index count - 1. A count of 0 has no such condition, and 21 would reach
// past the last slot.
TEST_F(SearchTest, NotSensitiveOnABadCountWritesNothing) {
  for (int count : {0, -1, 21, -2147483647 - 1}) {
    SCOPED_TRACE(count);
    next_case();
    sql_search s{};
    s.num_conds = count;
    sql_search before;
    byte_copy(before, s);
    EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_ERR_INTERNAL);
    EXPECT_ONE_REPORT("search->num_conds >= 1 && search->num_conds <= 20");
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
}

/* A search of 3 conditions copied over one of 10: exactly 3, every later slot zero. */
TEST_F(SearchTest, CopyReplacesTheWholeTarget) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    sql_search from{};
    ASSERT_EQ(sql__utils_build_ascii_cond("Orders", "Id", "7", SQL_OP_GE, &from), SQL_OK);
    if (n == 3) {
      ASSERT_EQ(
          sql__utils_build_field_cond("Orders", "Id", SQL_OP_EQ, "Items", "OrderId", &from),
          SQL_OK);
      // Marks the column-to-column condition, which is the last one at this point. The third is
      // added afterwards, so the copy has to carry a mark that sits in a middle slot.
      ASSERT_EQ(sql__utils_set_ascii_cond_not_sensitive(&from), SQL_OK);
      ASSERT_EQ(sql__utils_build_ascii_cond("Orders", "Name", "A*", SQL_OP_LIKE, &from),
                SQL_OK);
    }
    // Leaves slots 0 to 9 with old conditions and 10 to 19 with fill bytes. After a copy of 3,
    // slots 3 to 19 must be zero, which covers both kinds of leftover.
    sql_search to = dirty_search();
    for (int i = 0; i < 10; i++)
      ASSERT_EQ(sql__utils_build_ascii_cond("x", "y", "z", SQL_OP_NE, &to), SQL_OK);
    sql_search source;
    byte_copy(source, from);
    // Placed after the building, so that the checks below for silence and memory calls concern the
    // copy alone.
    next_case();

    EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_OK);
    EXPECT_EQ(to.num_conds, n);
    EXPECT_EQ(std::memcmp(to.conds, from.conds, (size_t)n * sizeof(sql_cond)), 0);
    EXPECT_TRUE(all_zero(to.conds + n, (size_t)(20 - n) * sizeof(sql_cond)));
    EXPECT_EQ(std::memcmp(&from, &source, sizeof from), 0);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  }
}

TEST_F(SearchTest, CopyOfAnEmptySearchIsAllZero) {
  // A count below zero is taken as an empty search and succeeds, unlike in the builders and the
  // mark, which refuse it. The source's slots are full of fill bytes, so copying even one of them
  // would show.
  for (int count : {0, -1, -5, INT_MIN}) {
    SCOPED_TRACE(count);
    sql_search from = dirty_search();
    from.num_conds = count;
    sql_search to = dirty_search();
    to.num_conds = 4;
    EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_OK);
    EXPECT_TRUE(all_zero(&to, sizeof to));
    EXPECT_EQ(from.num_conds, count);
  }
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  /* Emptying keeps the old slots; a copy of the emptied search has none of them. */
  sql_search from{};
  ASSERT_EQ(sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &from), SQL_OK);
  ASSERT_EQ(sql__utils_free_search(&from), SQL_OK);
  EXPECT_EQ(from.num_conds, 0);
  EXPECT_STREQ(from.conds[0].table, "t");
  sql_search to = dirty_search();
  EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_OK);
  EXPECT_TRUE(all_zero(&to, sizeof to));
  EXPECT_SILENT();
}

TEST_F(SearchTest, CopyRefusesASourceOfMoreThanTwentyConditions) {
  sql_search from{};
  from.num_conds = 21;
  sql_search to = dirty_search();
  to.num_conds = 2;
  sql_search before;
  byte_copy(before, to);
  // The target must be unchanged after the refusal, so the count has to be checked before the
  // target is cleared.
  EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT("search_from->num_conds <= 20");
  EXPECT_EQ(std::memcmp(&to, &before, sizeof to), 0);

  /* Twenty is a full search, copied whole. */
  next_case();
  // The size of 19 is the name's 18 characters and the terminator. Distinct names, "c0" to "c19",
  // would show slots copied out of order.
  for (int i = 0; i < 20; i++) std::snprintf(from.conds[i].name, 19, "c%d", i);
  from.num_conds = 20;
  EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_OK);
  EXPECT_EQ(std::memcmp(&to, &from, sizeof to), 0);
  EXPECT_SILENT();
}

/* A search copied onto itself keeps its conditions and clears the unused slots. */
TEST_F(SearchTest, CopyOntoItselfKeepsTheConditions) {
  // Slots 2 to 19 hold fill bytes here, so the clearing of the 18 unused slots can be seen.
  sql_search s = dirty_search();
  ASSERT_EQ(sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &s), SQL_OK);
  ASSERT_EQ(sql__utils_build_ascii_cond("u", "g", "w", SQL_OP_NE, &s), SQL_OK);
  sql_search before;
  byte_copy(before, s);
  // With source and target the same object, clearing the whole target first would wipe the
  // conditions before they were read.
  EXPECT_EQ(sql__utils_copy_search(&s, &s), SQL_OK);
  EXPECT_EQ(s.num_conds, 2);
  EXPECT_EQ(std::memcmp(s.conds, before.conds, 2 * sizeof(sql_cond)), 0);
  EXPECT_TRUE(all_zero(s.conds + 2, 18 * sizeof(sql_cond)));
  EXPECT_SILENT();
}

TEST_F(SearchTest, EmptyingResetsTheCountOnly) {
  sql_search s{};
  ASSERT_EQ(sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &s), SQL_OK);
  ASSERT_EQ(sql__utils_build_field_cond("t", "f", SQL_OP_EQ, "u", "g", &s), SQL_OK);
  sql_search before;
  byte_copy(before, s);
  EXPECT_EQ(sql__utils_free_search(&s), SQL_OK);
  EXPECT_EQ(s.num_conds, 0);
  // Adjusts the expected copy in the one field that may change; the comparison then proves that
  // both old conditions are still there byte for byte.
  before.num_conds = 0;
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  EXPECT_EQ(sql__utils_free_search(&s), SQL_OK);
  EXPECT_EQ(s.num_conds, 0);
  EXPECT_SILENT();
}

}  // namespace
