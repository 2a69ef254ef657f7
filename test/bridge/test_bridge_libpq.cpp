/*
** The libpq bridge (sql_libpq.h) against the PostgreSQL server that libpq's PG*
** environment variables name (a throwaway cluster of examples/with_postgres.sh), the
** recording double bound for the services: the strict reading of each text, each
** conversion of a value of the server's types into a cell of each type, refusals with
** their row, column and rule, pages of a result that end at its last row and past it,
** parameter arrays from a WHERE clause and from a record value list read back by the
** server, a failed result, and a memory failure at every point of a fetch.
*/
#include "bridge_test.h"
#include "guarded_pages.h"
#include "sql_libpq.h"
#include "sql_libpq.hpp"

#include <clocale>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using bridge::cell;
using bridge::Expect;
using bridge::refused;
using bridge::rows_of;

// One connection serves the whole program: the first call opens it and every later call gets the
// same pointer, so a temporary table or a session setting made by one test is still there for the
// next. PQconnectdb answers an object even when the server refuses, so a pointer that is not null
// says nothing of success; SetUp reads the status for that.
PGconn *connection() {
  static PGconn *conn = nullptr;
  if (!conn) conn = PQconnectdb("");
  return conn;
}

// Holds one result at a time. run() replaces it and TearDown clears the last, so a test never
// clears what run() gave it, and must not use such a pointer, or a name or message read from it,
// after the next run().
class LibpqBridgeTest : public SqlTest {
 protected:
  // The status is asserted here and not in connection(), which returns a value. A fatal failure in
  // SetUp keeps googletest from running the test's body, while TearDown still runs.
  void SetUp() override {
    SqlTest::SetUp();
    ASSERT_EQ(PQstatus(connection()), CONNECTION_OK) << PQerrorMessage(connection());
  }
  // PQclear takes a null pointer, so a test that ran no statement passes through here as well.
  void TearDown() override {
    PQclear(res_);
    SqlTest::TearDown();
  }
  /* Runs sql with text parameters as the result of the test, clearing the one before. */
  PGresult *run(const std::string &sql, const std::vector<const char *> &params = {},
                int format = 0) {
    // The earlier result goes first, and with it all the texts that libpq handed out from it.
    PQclear(res_);
    // No parameter types are given, so the server infers them, which is why the statements cast
    // each $n. Lengths are null because every parameter is a terminated text, and a null entry of
    // params is an SQL NULL. The format is that of the result: 0 for text, 1 for binary.
    res_ = PQexecParams(connection(), sql.c_str(), (int)params.size(), nullptr,
                        params.empty() ? nullptr : params.data(), nullptr, nullptr, format);
    return res_;
  }
  // Owned by the fixture, and null until the first run().
  PGresult *res_ = nullptr;
};

// The types stand in the order of the select list of seven below; a change to one needs the same
// change to the other and to seven_rows.
const std::vector<int> five = {SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_CHAR, SQL_TYPE_LONG,
                               SQL_TYPE_INT_ALT};
/* Seven rows of the five types, as the SQLite bridge's tests have them. */
const char *const seven =
    "SELECT i, i + 0.5, 'n' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || i END, "
    "CASE WHEN i % 2 = 1 THEN NULL ELSE -i END FROM generate_series(1, 7) i";
// What rows_of() gives for seven. For i = 3 both CASE expressions give NULL (3 % 3 = 0 and 3 % 2 =
// 1), hence two nulls at the end; for i = 6 the note alone is null and the last cell is -6.
const std::vector<std::string> seven_rows = {
    "i:1|f:1.5|t:n1|t:note 1|null", "i:2|f:2.5|t:n2|t:note 2|i:-2", "i:3|f:3.5|t:n3|null|null",
    "i:4|f:4.5|t:n4|t:note 4|i:-4", "i:5|f:5.5|t:n5|t:note 5|null", "i:6|f:6.5|t:n6|null|i:-6",
    "i:7|f:7.5|t:n7|t:note 7|null"};

/* ---- The texts ----------------------------------------------------------------------- */

TEST(LibpqTexts, IntegersAreReadWholeAndStrictly) {
  struct Case {
    const char *text;
    const char *why; /* null: read as value */
    // Wider than a cell on purpose: a text beyond the range is answered as 2^40 or -2^40, which no
    // 32-bit value equals, so the caller can still refuse it as too large and not as malformed.
    int64_t value;
  };
  // The least 32-bit value is written as -2147483647 - 1 because 2147483648 does not fit an int.
  // Leading zeros and "-0" are read, while a plus sign, blanks, a fraction and an exponent are
  // refused, even where the number would be whole, as in "1.0" and "1e3".
  const Case cases[] = {
      {"0", nullptr, 0},
      {"-0", nullptr, 0},
      {"2147483647", nullptr, 2147483647},
      {"-2147483648", nullptr, -2147483647 - 1},
      {"9223372036854775807", nullptr, (int64_t)1 << 40}, /* beyond: answered as beyond */
      {"-99999999999999999999999", nullptr, -((int64_t)1 << 40)},
      {"18446744073709551616", nullptr, (int64_t)1 << 40}, /* 2^64: no wrap to 0 */
      {"007", nullptr, 7},
      {"", "a text that is not an integer", 0},
      {"-", "a text that is not an integer", 0},
      {"+1", "a text that is not an integer", 0},
      {" 1", "a text that is not an integer", 0},
      {"1 ", "a text that is not an integer", 0},
      {"1.0", "a text that is not an integer", 0},
      {"1e3", "a text that is not an integer", 0},
      {"0x10", "a text that is not an integer", 0},
      {"--1", "a text that is not an integer", 0},
      {"t", "a text that is not an integer", 0},
  };
  for (const Case &c : cases) {
    // No case expects 12345, so a reader that answered success without writing the value would
    // fail the comparison below.
    int64_t value = 12345;
    const char *why = sql_libpq_parse_integer(c.text, std::strlen(c.text), &value);
    // EXPECT_STREQ holds two null pointers equal, so this one line checks both an acceptance (null
    // against null) and the wording of a refusal.
    EXPECT_STREQ(why, c.why) << '"' << c.text << '"';
    if (!c.why) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(LibpqTexts, NumbersAreReadWholeAndStrictly) {
  struct Case {
    const char *text;
    const char *why;
    double value;
  };
  // Too small and too large are treated differently: 1e-400 is read as 0, 1e400 is refused.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, and rounds to the even neighbour
  // 9007199254740992. "Nab" and "Infinitx" are as long as the accepted words and differ in the
  // last letter alone, so a check of length or prefix would let them through. " 1", "0x1p3", "inf"
  // and "nan" are texts that strtod by itself would take.
  const Case cases[] = {
      {"1.5", nullptr, 1.5},
      {"-0.1", nullptr, -0.1},
      {"1e300", nullptr, 1e300},
      {"1E-5", nullptr, 1e-5},
      {"+2", nullptr, 2},
      {"9007199254740993", nullptr, 9007199254740992.0},
      {"1e-400", nullptr, 0},
      {"4.9e-324", nullptr, 4.9e-324},
      {"Infinity", nullptr, INFINITY},
      {"-Infinity", nullptr, -INFINITY},
      {"1e400", "a number beyond the range of a double", 0},
      {"-1e400", "a number beyond the range of a double", 0},
      {"", "a text that is not a number", 0},
      {".", "a text that is not a number", 0},
      {"1e", "a text that is not a number", 0},
      {"1.5.", "a text that is not a number", 0},
      {" 1", "a text that is not a number", 0},
      {"1,5", "a text that is not a number", 0},
      {"0x1p3", "a text that is not a number", 0},
      {"inf", "a text that is not a number", 0},
      {"nan", "a text that is not a number", 0},
      {"+Infinity", "a text that is not a number", 0},
      {"-NaN", "a text that is not a number", 0},
      {"Nab", "a text that is not a number", 0},
      {"Infinitx", "a text that is not a number", 0},
      {"-Infinitx", "a text that is not a number", 0},
      {"abc", "a text that is not a number", 0},
  };
  for (const Case &c : cases) {
    double value = 12345;
    const char *why = sql_libpq_parse_double(c.text, std::strlen(c.text), &value);
    EXPECT_STREQ(why, c.why) << '"' << c.text << '"';
    if (!c.why) {
      // Compared exactly, with no tolerance: the reader must give the very double that the
      // compiler gives for the literal.
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // NaN has its own check because it equals nothing, itself included, so the EXPECT_EQ of the
  // table could not pass for it.
  double value = 0;
  EXPECT_EQ(sql_libpq_parse_double("NaN", 3, &value), nullptr);
  EXPECT_TRUE(std::isnan(value));
}

/* Under a locale whose decimal point is not '.' (a comma, and one of two bytes: the
** test setup makes them and names their folder in LOCPATH), texts and numbers keep
** the point. The reader copies a text with the locale's point, which must fit its
** buffer of 64 bytes; its cases run long ones first, so that a copy not cut at its
** end would read what a longer one left. */
TEST(LibpqTexts, TheDecimalPointIsAPointInEveryLocale) {
  struct Locale {
    const char *name;
    size_t longest; /* the longest number read in it: 63 bytes, less a wider point */
  };
  const Locale locales[] = {{"de_DE.UTF-8", 63}, {"ps_AF.UTF-8", 61}};
  int tried = 0;
  for (const Locale &l : locales) {
    // setlocale answers null for a locale that is not installed; that one is passed over, and
    // tried tells at the end whether one was found.
    if (!std::setlocale(LC_NUMERIC, l.name)) continue;
    tried++;
    // Copied into a string, since a later call of setlocale or localeconv may overwrite what
    // localeconv points to.
    const std::string point = std::localeconv()->decimal_point;
    EXPECT_NE(point, ".") << l.name;
    // "1." and the last "1" make three bytes, so the zeros bring the text to exactly l.longest: 2
    // + 60 + 1 = 63 for the first locale. The final digit is far below the precision of a double,
    // so the value is exactly 1.
    const std::string longest = "1." + bridge::repeat('0', l.longest - 3) + "1";
    struct Case {
      std::string text;
      const char *why;
      double value;
    };
    // "1,5" stays refused even where the comma is the locale's own point: the reader must look at
    // the text before it puts in the locale's point, or this case would read as 1.5.
    const Case cases[] = {
        {longest + "0", "a number too long to read in this locale", 0},
        {longest, nullptr, 1},
        {"-2.5e-3", nullptr, -2.5e-3},
        {"1.25", nullptr, 1.25},
        {"7", nullptr, 7},
        {"1,5", "a text that is not a number", 0},
        {"1.", nullptr, 1},
    };
    for (const Case &c : cases) {
      double value = 12345;
      const char *why = sql_libpq_parse_double(c.text.c_str(), c.text.size(), &value);
      EXPECT_STREQ(why, c.why) << l.name << ": " << c.text;
      if (!c.why) {
        EXPECT_EQ(value, c.value) << l.name << ": " << c.text;
      }
    }
    // The expected texts have up to 17 significant digits, enough for each double to be read back
    // unchanged: 0.1 becomes 0.10000000000000001, while 42 gets neither a point nor zeros.
    const struct {
      double value;
      const char *text;
    } numbers[] = {{-0.5, "-0.5"},
                   {0.1, "0.10000000000000001"},
                   {1e300, "1.0000000000000001e+300"},
                   {-1.5e-300, "-1.5000000000000001e-300"},
                   {42, "42"}};
    for (const auto &n : numbers) {
      sql_libpq_number number;
      // Filled with 'x' so that the terminator found by the comparison can only be one that the
      // writer put there.
      std::memset(number.text, 'x', sizeof number.text);
      sql_libpq_write_double(n.value, number.text, sizeof number.text);
      EXPECT_STREQ(number.text, n.text) << l.name;
    }
  }
  // The locale belongs to the whole process, and cell_text() prints doubles through it, so it goes
  // back to "C" before anything else runs. The checks above do not return early, and GTEST_SKIP,
  // which does, comes after.
  std::setlocale(LC_NUMERIC, "C");
  if (!tried) GTEST_SKIP() << "no locale with another decimal point";
}

/* ---- Fetching ------------------------------------------------------------------------ */

struct Conversion {
  // One value and one cell: type is the type of the set's column, expr the SQL expression that is
  // pasted into the query, expect the cell's text or the reason of the refusal.
  int type;
  std::string expr;
  Expect expect;
};

// Built once, at the first call, and returned by reference to the same table after that.
const std::vector<Conversion> &conversions() {
  const std::string x64 = bridge::repeat('x', 64), x100k = bridge::repeat('y', 100000);
  // The cases sit on both sides of each limit: 2147483647 fits an integer cell and 2147483648 does
  // not; 64 bytes fit a character cell and 65 do not, while a long cell takes 100000. What counts
  // is the text the server sends: true arrives as "t" and is no integer. A bytea is refused for a
  // cell of every type tried, even where its bytes are letters.
  static const std::vector<Conversion> all = {
      {SQL_TYPE_INT, "2147483647::int4", cell("i:2147483647")},
      {SQL_TYPE_INT, "(-2147483648)::int4", cell("i:-2147483648")},
      {SQL_TYPE_INT, "2147483648::int8", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "(-2147483649)::int8", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "9223372036854775807::int8", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "(-9223372036854775808)::int8", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "12::int2", cell("i:12")},
      {SQL_TYPE_INT, "2.0::float8", cell("i:2")}, /* its text is "2" */
      {SQL_TYPE_INT, "1.5::numeric", refused("a text that is not an integer")},
      {SQL_TYPE_INT, "'abc'::text", refused("a text that is not an integer")},
      {SQL_TYPE_INT, "' 12'::text", refused("a text that is not an integer")},
      {SQL_TYPE_INT, "true", refused("a text that is not an integer")},
      {SQL_TYPE_INT, "'\\x01'::bytea", refused("a blob for an integer cell")},
      {SQL_TYPE_INT, "NULL::int4", cell("null")},
      {SQL_TYPE_INT_ALT, "2147483647::int4", cell("i:2147483647")},
      {SQL_TYPE_INT_ALT, "2147483648::int8", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT_ALT, "NULL::int8", cell("null")},
      {SQL_TYPE_FLOAT, "1.5::float8", cell("f:1.5")},
      {SQL_TYPE_FLOAT, "0.1::float8", cell("f:0.10000000000000001")},
      {SQL_TYPE_FLOAT, "'NaN'::float8", cell("f:nan")},
      {SQL_TYPE_FLOAT, "'Infinity'::float8", cell("f:inf")},
      {SQL_TYPE_FLOAT, "'-Infinity'::float8", cell("f:-inf")},
      {SQL_TYPE_FLOAT, "'NaN'::numeric", cell("f:nan")},
      {SQL_TYPE_FLOAT, "9007199254740993::int8", cell("f:9007199254740992")},
      {SQL_TYPE_FLOAT, "9223372036854775807::int8", cell("f:9.2233720368547758e+18")},
      {SQL_TYPE_FLOAT, "123456789012345678901234567890::numeric",
       cell("f:1.2345678901234568e+29")},
      {SQL_TYPE_FLOAT, "1e400::numeric", refused("a number beyond the range of a double")},
      {SQL_TYPE_FLOAT, "1e-400::numeric", cell("f:0")},
      {SQL_TYPE_FLOAT, "'abc'::text", refused("a text that is not a number")},
      {SQL_TYPE_FLOAT, "'\\x00'::bytea", refused("a blob for a floating cell")},
      {SQL_TYPE_FLOAT, "NULL::float8", cell("null")},
      {SQL_TYPE_CHAR, "''::text", cell("t:")},
      {SQL_TYPE_CHAR, "repeat('x', 64)", cell("t:" + x64)},
      {SQL_TYPE_CHAR, "repeat('x', 65)", refused("a text longer than 64 bytes")},
      {SQL_TYPE_CHAR, "42::int4", cell("t:42")},
      {SQL_TYPE_CHAR, "'\\x00'::bytea", refused("a blob for a text cell")},
      {SQL_TYPE_CHAR, "'\\x6162'::bytea", refused("a blob for a text cell")},
      {SQL_TYPE_CHAR, "NULL::text", cell("null")},
      {SQL_TYPE_LONG, "''::text", cell("t:")},
      {SQL_TYPE_LONG, "repeat('y', 100000)", cell("t:" + x100k)},
      {SQL_TYPE_LONG, "'\\x6162'::bytea", refused("a blob for a text cell")},
      {SQL_TYPE_LONG, "NULL::text", cell("null")},
  };
  return all;
}

TEST_F(LibpqBridgeTest, EachValueGoesIntoItsCellOrIsRefusedWithItsRowColumnAndRule) {
  for (const Conversion &c : conversions()) {
    const std::string what = std::to_string(c.type) + " <- " + c.expr;
    /* The value in the second column of the third row of the result, fetched from the
    ** second row on: the row counts from the call's first row. */
    PGresult *res = run("SELECT a, value FROM (VALUES (0, NULL), (1, NULL), (3, " + c.expr +
                        ")) AS v (a, value)");
    // A failure here means that the case's own expression is not valid SQL, not that the bridge is
    // wrong. The two NULLs in front have no type of their own and take that of the expression in
    // the third row.
    ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK)
        << what << ": " << PQresultErrorMessage(res);
    sql_results set = bridge::new_set({SQL_TYPE_INT, c.type});
    sql_bridge_error err{};
    // Neither 0 nor 1, so that the check of done below proves that the fetch wrote it.
    int done = -1;
    // Five rows are asked for from row 1 of a result of three: two remain, so the page holds two
    // and is the last. The value lies in row 2 of the result, which is row 1 of the call.
    const int status = sql_libpq_fetch_why(res, 1, 5, &set, &done, &err);
    if (!c.expect.why) {
      EXPECT_EQ(status, SQL_OK) << what << ": " << err.message;
      EXPECT_EQ(done, 1) << what;
      EXPECT_EQ(set.num_rows, 2) << what;
      // EXPECT_EQ lets the test go on after a failure, so the cells are read only when both rows
      // are there.
      if (set.num_rows == 2) {
        EXPECT_EQ(bridge::cell_text(set, 0, 1), "null") << what;
        EXPECT_EQ(bridge::cell_text(set, 1, 1), c.expect.cell) << what;
      }
    } else {
      EXPECT_EQ(status, SQL_ERR_INTERNAL) << what;
      EXPECT_STREQ(err.why, c.expect.why) << what;
      // Zero because the bridge refused the value itself: the statement succeeded and there is no
      // failure of the database to name.
      EXPECT_EQ(err.db_code, 0) << what;
      EXPECT_EQ(err.row, 1) << what;
      EXPECT_EQ(err.col, 1) << what;
      EXPECT_EQ(std::string(err.message),
                "row 1, column 1 \"value\": " + std::string(c.expect.why))
          << what;
      EXPECT_EQ(set.num_rows, 0) << what << ": the first row taken back";
    }
    sql__utils_free_results(&set);
    next_case();
  }
}

TEST_F(LibpqBridgeTest, PagesEndAtTheLastRowAndPastIt) {
  PGresult *res = run(seven);
  ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQresultErrorMessage(res);
  /* page size -> the rows of each call and whether it said done */
  struct Paging {
    int page;
    std::vector<std::pair<int, int>> calls;
  };
  // With seven rows, pages of 3 start at 0, 3 and 6 and hold 3, 3 and 1, the last one done. A page
  // of 7 is done at its first call, and a call from row 7, just past the last, is still allowed
  // and gives no rows. A page of 0 reads nothing and is not done, since rows remain.
  const std::vector<Paging> pagings = {
      {3, {{3, 0}, {3, 0}, {1, 1}}}, {7, {{7, 1}, {0, 1}}}, {8, {{7, 1}}}, {0, {{0, 0}}}};
  for (const Paging &p : pagings) {
    sql_results set = bridge::new_set(five), page = bridge::new_set(five);
    int from = 0;
    for (const auto &call : p.calls) {
      int done = -1;
      ASSERT_EQ(sql_libpq_fetch(res, from, p.page, &page, &done), SQL_OK);
      EXPECT_EQ(page.num_rows, call.first) << "page " << p.page << " from " << from;
      EXPECT_EQ(done, call.second) << "page " << p.page << " from " << from;
      // Advanced by the rows received and not by the page size, and before the page is merged and
      // freed, while its count still stands.
      from += page.num_rows;
      ASSERT_EQ(sql__utils_merge_results(&set, &page), SQL_OK);
      sql__utils_free_results(&page);
      // A fetch appends to what the set holds, so each call gets a new, empty page; otherwise
      // num_rows would count the earlier rows too.
      page = bridge::new_set(five);
    }
    // A page size of 0 never gets to the end of the result, so there is no whole set to compare.
    if (p.page) {
      EXPECT_EQ(rows_of(set), seven_rows) << "page " << p.page;
    }
    sql__utils_free_results(&set);
    sql__utils_free_results(&page);
  }
  /* Into a set that holds rows: appended after them. */
  sql_results set = bridge::new_set(five);
  // done may be null when the caller does not want the answer. The second call asks for 100 rows
  // and gets the five that are left.
  ASSERT_EQ(sql_libpq_fetch(res, 0, 2, &set, nullptr), SQL_OK);
  ASSERT_EQ(sql_libpq_fetch(res, 2, 100, &set, nullptr), SQL_OK);
  EXPECT_EQ(rows_of(set), seven_rows);
  /* Past the end. */
  sql_bridge_error err{};
  // Row 8 is refused although row 7 was not: the start may equal the number of rows, but not
  // exceed it.
  EXPECT_EQ(sql_libpq_fetch_why(res, 8, 1, &set, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.why, "rows from beyond the result");
  EXPECT_EQ(sql_libpq_fetch_why(res, -1, 1, &set, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.why, "rows from beyond the result");
  EXPECT_EQ(set.num_rows, 7);
  sql__utils_free_results(&set);
}

TEST_F(LibpqBridgeTest, AnEmptyResultIsDoneAtOnce) {
  // The series ends at 7, so the added condition leaves the five columns and no row.
  PGresult *res = run(std::string(seven) + " WHERE i > 10");
  sql_results set = bridge::new_set(five);
  int done = 0;
  ASSERT_EQ(sql_libpq_fetch(res, 0, 100, &set, &done), SQL_OK);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(set.num_rows, 0);
  sql__utils_free_results(&set);
  /* A command's result has no columns and no rows. */
  res = run("SET search_path TO public");
  // The set has no columns either, which matches a result without fields; any other set would be
  // refused for its shape.
  sql_results none = bridge::new_set({});
  done = 0;
  EXPECT_EQ(sql_libpq_fetch(res, 0, 10, &none, &done), SQL_OK);
  EXPECT_EQ(done, 1);
}

TEST_F(LibpqBridgeTest, AFailedResultAnswersLibpqsStatusAndMessage) {
  // The table is temporary but the connection is shared, so it outlives this test and stays until
  // the connection ends.
  ASSERT_EQ(PQresultStatus(run("CREATE TEMP TABLE u (id int PRIMARY KEY)")), PGRES_COMMAND_OK);
  ASSERT_EQ(PQresultStatus(run("INSERT INTO u VALUES (1)")), PGRES_COMMAND_OK);
  PGresult *res = run("INSERT INTO u VALUES (1) RETURNING id");
  sql_results set = bridge::new_set({SQL_TYPE_INT});
  sql_bridge_error err{};
  EXPECT_EQ(sql_libpq_fetch_why(res, 0, 10, &set, nullptr, &err), SQL_ERR_DATABASE);
  EXPECT_EQ(err.status, SQL_ERR_DATABASE);
  // For a result that libpq marks as failed, db_code is the result's ExecStatusType, not the
  // server's five-character SQLSTATE.
  EXPECT_EQ(err.db_code, PGRES_FATAL_ERROR);
  EXPECT_STREQ(err.message, PQresultErrorMessage(res));
  EXPECT_NE(std::string(err.message).find("duplicate key value"), std::string::npos)
      << err.message;
  // message carries the server's own text here, while why keeps a fixed wording that code can
  // compare. The -1 in row and col means that the failure belongs to no cell.
  EXPECT_STREQ(err.why, "the database failed the call");
  EXPECT_EQ(err.row, -1);
  EXPECT_EQ(err.col, -1);
  EXPECT_EQ(set.num_rows, 0);
  EXPECT_EQ(sql_libpq_fetch(res, 0, 10, &set, nullptr), SQL_ERR_DATABASE);
  /* A result in binary format: refused, not read as text. */
  res = run("SELECT 1::int4", {}, 1);
  // In binary format an int4 of 1 is the bytes 0, 0, 0, 1, which read as text would end at the
  // first byte; hence the refusal of the whole result before a value is looked at.
  EXPECT_EQ(sql_libpq_fetch_why(res, 0, 10, &set, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.why, "a result in binary format");
  /* Results of other statuses, made on the client: a COPY's and an aborted pipeline's
  ** hold no rows; one of single-row mode holds its row. */
  for (const ExecStatusType none : {PGRES_COPY_OUT, PGRES_COPY_IN, PGRES_PIPELINE_ABORTED}) {
    // Made without a connection and not through run(), so the test clears it itself.
    PGresult *made = PQmakeEmptyPGresult(nullptr, none);
    EXPECT_EQ(sql_libpq_fetch_why(made, 0, 10, &set, nullptr, &err), SQL_ERR_INTERNAL) << none;
    EXPECT_STREQ(err.why, "a result that holds no rows");
    PQclear(made);
  }
  PGresult *single = PQmakeEmptyPGresult(nullptr, PGRES_SINGLE_TUPLE);
  // Arrays and not literals, because libpq declares both the attribute's name and the value as
  // pointers to char that is not const.
  char name[] = "id", one[] = "1";
  PGresAttDesc attr = {name, 0, 0, 0, 23, 4, -1};
  // The order matters: PQsetvalue needs the columns that PQsetResultAttrs defines. Writing to row
  // 0 of a result without rows appends that row. A result accepts its attributes only once.
  ASSERT_TRUE(PQsetResultAttrs(single, 1, &attr) && PQsetvalue(single, 0, 0, one, 1));
  int done = 0;
  EXPECT_EQ(sql_libpq_fetch(single, 0, 10, &set, &done), SQL_OK);
  EXPECT_EQ(done, 1);
  // The one row is the one just fetched, which also shows that none of the refused calls before it
  // left a row in the set.
  EXPECT_EQ(rows_of(set), (std::vector<std::string>{"i:1"}));
  PQclear(single);
  /* Sets of another shape, and arguments. */
  res = run("SELECT 1, 2");
  // The set has one column and the result two. The last case therefore breaks two rules, and the
  // reason expected is the negative count: that is tested before the shape.
  const struct {
    const PGresult *res;
    sql_results *set;
    int n;
    const char *why;
  } refusals[] = {
      {nullptr, &set, 1, "no result"},
      {res, nullptr, 1, "the set fails the pointer rule"},
      {res, &set, 1, "a set of another number of columns than the result"},
      {res, &set, -1, "a negative number of rows"},
  };
  for (const auto &r : refusals) {
    EXPECT_EQ(sql_libpq_fetch_why(r.res, 0, r.n, r.set, nullptr, &err), SQL_ERR_INTERNAL)
        << r.why;
    EXPECT_STREQ(err.why, r.why);
    EXPECT_EQ(sql_libpq_fetch(r.res, 0, r.n, r.set, nullptr), SQL_ERR_INTERNAL) << r.why;
  }
  sql__utils_free_results(&set);
}

TEST_F(LibpqBridgeTest, ARefusedValueTakesBackTheRowsOfThePage) {
  // With one row already in the set, the failing call reads "note 2" with 2, then "note 3" with
  // 'x'. The first is a good row, and the second has a good long text beside the bad number, so
  // there is something to take back in both; the row fetched earlier must stay.
  PGresult *res =
      run("SELECT 'note ' || i, CASE WHEN i = 3 THEN 'x' ELSE i::text END AS n "
          "FROM generate_series(1, 4) i");
  sql_results set = bridge::new_set({SQL_TYPE_LONG, SQL_TYPE_INT});
  ASSERT_EQ(sql_libpq_fetch(res, 0, 1, &set, nullptr), SQL_OK);
  sql_bridge_error err{};
  EXPECT_EQ(sql_libpq_fetch_why(res, 1, 10, &set, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_EQ(err.row, 1) << "the result's row 2, the call's row 1";
  EXPECT_EQ(err.col, 1);
  EXPECT_STREQ(err.message, "row 1, column 1 \"n\": a text that is not an integer");
  EXPECT_EQ(rows_of(set), (std::vector<std::string>{"t:note 1|i:1"}));
  sql__utils_free_results(&set);
}

TEST_F(LibpqBridgeTest, AMemoryFailureAtEveryPointOfAFetchLeavesTheSetAsItWas) {
  PGresult *res = run(seven);
  // A lambda that returns a value cannot use ASSERT_EQ, which returns without one; hence
  // EXPECT_EQ. The caller frees the set it gets.
  const auto prefilled = [&]() {
    sql_results set = bridge::new_set(five);
    EXPECT_EQ(sql_libpq_fetch(res, 0, 2, &set, nullptr), SQL_OK);
    return set;
  };
  sql_results set = prefilled();
  const std::vector<std::string> before = rows_of(set);
  // Taken after the prefill, whose own memory calls must not count. The difference is then the
  // number of calls that one successful fetch of this page makes, and so the number of points at
  // which it can fail.
  const int mark = gdbl_memory_calls(GDBL_MEM_ANY);
  ASSERT_EQ(sql_libpq_fetch(res, 2, 100, &set, nullptr), SQL_OK);
  const int calls = gdbl_memory_calls(GDBL_MEM_ANY) - mark;
  // The page holds i = 3 to 7, of which 4, 5 and 7 have a note: three texts to copy. More than
  // three calls therefore means that the columns' growth is counted too.
  ASSERT_GT(calls, 3) << "growth of the columns and the long texts";
  sql__utils_free_results(&set);
  std::set<int> rows; /* the rows of the failures seen */
  // The sweep over all the calls runs once for each value, and expects the same outcome from both.
  for (const ullong value : {0ull, 1000ull}) {
    for (int nth = 1; nth <= calls; nth++) {
      next_case();
      set = prefilled();
      // Set after the prefill, so that nth counts calls of the fetch under test and not those that
      // build its starting state.
      gdbl_fail_nth(GDBL_MEM_ANY, nth, value);
      sql_bridge_error err{};
      const int status = sql_libpq_fetch_why(res, 2, 100, &set, nullptr, &err);
      // Reset before the checks, so that neither the comparison nor the freeing below can meet the
      // planned failure.
      gdbl_fail_nth(0, 0, 0);
      EXPECT_EQ(status, SQL_ERR_NO_MEMORY) << "call " << nth;
      EXPECT_EQ(err.status, status);
      ASSERT_NE(err.why, nullptr);
      /* Room for every row is made first, with no row named; then each long cell's
      ** text is copied, named by its row and column. */
      if (err.row == -1) {
        EXPECT_EQ(err.col, -1) << "call " << nth;
        EXPECT_EQ(err.message, std::string(err.why)) << "call " << nth;
      } else {
        // Column 3 is the one long column of five, and so the one whose cells need memory of their
        // own.
        EXPECT_EQ(err.col, 3) << "call " << nth;
        EXPECT_EQ(err.message, "row " + std::to_string(err.row) + ", column 3 \"" +
                                   PQfname(res, 3) + "\": " + err.why)
            << "call " << nth;
      }
      rows.insert(err.row);
      EXPECT_EQ(rows_of(set), before) << "call " << nth;
      sql__utils_free_results(&set);
    }
  }
  // Both kinds of failure must have been seen, or one branch above would have gone unchecked. The
  // first row of the page, i = 3, has a null note; the first text to copy is that of i = 4, row 1
  // of the call.
  EXPECT_EQ(rows.count(-1), 1u) << "a failure to make room";
  EXPECT_EQ(rows.count(1), 1u) << "a failure in the first long text of the page, its row 1";
}

/* A set of no columns counts rows all the same, up to INT_MAX: a page that would count
** more is refused before anything changes. */
TEST_F(LibpqBridgeTest, APageBeyondWhatASetCountsIsRefused) {
  PGresult *res = run("SELECT FROM generate_series(1, 3)");
  ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQresultErrorMessage(res);
  ASSERT_EQ(PQnfields(res), 0);
  sql_results set = bridge::new_set({});
  // Set by hand, which works only because a set without columns has no buffers that the count must
  // agree with. Three more rows would make INT_MAX + 1; two make exactly INT_MAX.
  set.num_rows = INT_MAX - 2;
  sql_bridge_error err{};
  EXPECT_EQ(sql_libpq_fetch_why(res, 0, 3, &set, nullptr, &err), SQL_ERR_NO_MEMORY);
  EXPECT_EQ(err.status, SQL_ERR_NO_MEMORY);
  EXPECT_EQ(err.row, -1);
  EXPECT_EQ(err.col, -1);
  EXPECT_STREQ(err.message, "more rows than a set counts");
  EXPECT_EQ(sql_libpq_fetch(res, 0, 3, &set, nullptr), SQL_ERR_NO_MEMORY);
  EXPECT_EQ(set.num_rows, INT_MAX - 2);
  int done = 0;
  // Three rows are asked for but only rows 1 and 2 are left: the limit applies to the rows there
  // are, not to the number requested.
  EXPECT_EQ(sql_libpq_fetch(res, 1, 3, &set, &done), SQL_OK) << "two rows fit";
  EXPECT_EQ(set.num_rows, INT_MAX);
  EXPECT_EQ(done, 1);
  // Back to 0 before the set is freed, as the count describes rows that never had any storage.
  set.num_rows = 0;
  sql__utils_free_results(&set);
}

/* libpq tells of every request for a cell beyond a result through the result's
** notice hook: a fetch makes none, neither when it succeeds nor when it refuses. */
namespace notices {
// A global counter, as the receiver is a plain function; its pointer argument is null and unused.
int count = 0;
void receive(void *, const PGresult *) { count++; }
}  // namespace notices

TEST_F(LibpqBridgeTest, AFetchAsksForNoCellBeyondTheResult) {
  // Set before the statement runs, because libpq copies the connection's notice handling into a
  // result when it creates it; a receiver set later would not hear of this result.
  PQnoticeReceiver before = PQsetNoticeReceiver(connection(), notices::receive, nullptr);
  notices::count = 0;
  PGresult *res = run(seven);
  sql_results set = bridge::new_set(five);
  EXPECT_EQ(sql_libpq_fetch(res, 0, 100, &set, nullptr), SQL_OK);
  EXPECT_EQ(set.num_rows, 7);
  sql__utils_free_results(&set);
  res = run("SELECT 1, 'x' AS t");
  // The text 'x' meets an integer cell, so the path of a refusal, which names the column, is
  // watched as well as that of a success.
  set = bridge::new_set({SQL_TYPE_INT, SQL_TYPE_INT});
  EXPECT_EQ(sql_libpq_fetch(res, 0, 100, &set, nullptr), SQL_ERR_INTERNAL);
  sql__utils_free_results(&set);
  // The connection is shared with the other tests, so the former receiver goes back. The checks
  // before it are EXPECTs, so this line is always reached.
  PQsetNoticeReceiver(connection(), before, nullptr);
  EXPECT_EQ(notices::count, 0);
}

/* A column of the set of no type refuses its value, with its row and column. */
TEST_F(LibpqBridgeTest, AColumnOfNoTypeIsRefused) {
  PGresult *res = run("SELECT 1, 2 AS b");
  // The first column is valid and its value good; the second column's type 7 is what the fetch
  // refuses, and no row may stay behind.
  sql_results set = bridge::new_set({SQL_TYPE_INT, 7});
  sql_bridge_error err{};
  EXPECT_EQ(sql_libpq_fetch_why(res, 0, 1, &set, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.message, "row 0, column 1 \"b\": a column of no type");
  EXPECT_EQ(set.num_rows, 0);
  sql__utils_free_results(&set);
}

/* ---- Parameters ---------------------------------------------------------------------- */

TEST_F(LibpqBridgeTest, WhereValuesFillTheArrayFromTheirFirstNumber) {
  sql_where where{};
  where.num_values = 2;
  std::strcpy(where.values[0], "12");
  std::strcpy(where.values[1], "it's 50%");
  const char *values[3] = {"own", nullptr, nullptr};
  // The values go to the entries from first - 1 on: with first = 2 and two values, entries 1 and 2
  // are written and entry 0, the caller's own $1, is left alone.
  ASSERT_EQ(sql_libpq_where_params(&where, SQL_WHERE_DOLLAR, 2, values, 3), SQL_OK);
  EXPECT_EQ(values[0], std::string("own"));
  // Compares addresses, not texts. The array borrows from the record, so the record must stay
  // unchanged and alive until the statement has been sent.
  EXPECT_EQ(values[1], where.values[0]) << "a pointer into the record";
  EXPECT_EQ(values[2], where.values[1]);
  PGresult *res =
      run("SELECT $1::text, $2::int4 + 1, $3::text", {values[0], values[1], values[2]});
  sql_results set = bridge::new_set({SQL_TYPE_LONG, SQL_TYPE_INT, SQL_TYPE_CHAR});
  ASSERT_EQ(sql_libpq_fetch(res, 0, 1, &set, nullptr), SQL_OK) << PQresultErrorMessage(res);
  EXPECT_EQ(rows_of(set), (std::vector<std::string>{"t:own|i:13|t:it's 50%"}));
  sql__utils_free_results(&set);

  sql_where bad = where, many = where;
  bad.num_values = -1;
  many.num_values = ULMORA_SQL_MAX_CONDS + 1;
  // The room needed is first - 1 plus the number of values: first = 3 with two values needs 4
  // entries and has 3, first = 1 needs 2 and has 1. With first = INT_MAX that sum exceeds an int,
  // and the call must still be refused and not wrap to a small number.
  const struct {
    const sql_where *where;
    int style, first;
    const char **values;
    int room;
    const char *why;
  } refusals[] = {
      {&where, SQL_WHERE_COLON, 1, values, 3, "libpq reads $n placeholders only"},
      {&where, SQL_WHERE_QUESTION, 1, values, 3, "libpq reads $n placeholders only"},
      {nullptr, SQL_WHERE_DOLLAR, 1, values, 3, "the list fails the pointer rule"},
      {&where, SQL_WHERE_DOLLAR, 1, nullptr, 3, "the parameter array fails the pointer rule"},
      {&bad, SQL_WHERE_DOLLAR, 1, values, 3, "a negative number of values"},
      {&many, SQL_WHERE_DOLLAR, 1, values, 3, "more values than the record holds"},
      {&where, SQL_WHERE_DOLLAR, 0, values, 3, "placeholders count from 1"},
      {&where, SQL_WHERE_DOLLAR, 3, values, 3, "a parameter array without room for the values"},
      {&where, SQL_WHERE_DOLLAR, 1, values, 1, "a parameter array without room for the values"},
      {&where, SQL_WHERE_DOLLAR, INT_MAX, values, 3,
       "a parameter array without room for the values"},
  };
  /* No values: nothing written, even into an array of no entries. */
  const sql_where none{};
  const char *untouched[2] = {"u", "v"}; /* room said smaller than it is */
  EXPECT_EQ(sql_libpq_where_params(&none, SQL_WHERE_DOLLAR, 1, untouched, 0), SQL_OK);
  EXPECT_EQ(sql_libpq_where_params(&none, SQL_WHERE_DOLLAR, 2, untouched, 1), SQL_OK);
  EXPECT_EQ(untouched[0], std::string("u"));
  EXPECT_EQ(untouched[1], std::string("v"));
  /* As many values as a search holds, and nothing written past them. */
  sql_where full{};
  full.num_values = ULMORA_SQL_MAX_CONDS;
  for (int i = 0; i < ULMORA_SQL_MAX_CONDS; i++) std::snprintf(full.values[i], 8, "%d", i);
  // One entry more at each end than the values need, all set to "past", so that a write before
  // entry 1 or after the last value would show.
  std::vector<const char *> wide(ULMORA_SQL_MAX_CONDS + 2, "past");
  ASSERT_EQ(sql_libpq_where_params(&full, SQL_WHERE_DOLLAR, 2, wide.data(), (int)wide.size()),
            SQL_OK);
  EXPECT_EQ(wide[0], std::string("past"));
  for (int i = 0; i < ULMORA_SQL_MAX_CONDS; i++) EXPECT_EQ(wide[(size_t)i + 1], full.values[i]);
  EXPECT_EQ(wide.back(), std::string("past"));
  // The two values go to entries 0 and 1. Entry 2 still points to the second value of full, left
  // there by the call before.
  const sql_where two = where;
  ASSERT_EQ(sql_libpq_where_params(&two, SQL_WHERE_DOLLAR, 1, wide.data(), (int)wide.size()),
            SQL_OK);
  EXPECT_EQ(wide[2], full.values[1]) << "the entry after the values as it was";

  for (const auto &r : refusals) {
    const char *fresh[3] = {"a", "b", "c"};
    // Of r.values only whether it is null matters. Each case writes to a new array, so that a
    // partial write shows and cannot carry over to the next case.
    const char **to = r.values ? fresh : nullptr;
    sql_bridge_error err{};
    EXPECT_EQ(sql_libpq_where_params_why(r.where, r.style, r.first, to, r.room, &err),
              SQL_ERR_INTERNAL)
        << r.why;
    EXPECT_STREQ(err.why, r.why);
    EXPECT_EQ(sql_libpq_where_params(r.where, r.style, r.first, to, r.room), SQL_ERR_INTERNAL);
    EXPECT_EQ(fresh[0], std::string("a")) << "the array as it was: " << r.why;
    EXPECT_EQ(fresh[2], std::string("c")) << "the array as it was: " << r.why;
  }
}

TEST_F(LibpqBridgeTest, RecordEntriesAreTheirTextsAndTheServerReadsTheSameValues) {
  std::vector<sql_rec_val> vals(10);
  for (sql_rec_val &v : vals) v = sql_rec_val{};
  char long_text[] = "long text";
  vals[0].type = SQL_TYPE_CHAR;
  std::strcpy(vals[0].s, "abc");
  vals[1].type = SQL_TYPE_FLOAT;
  vals[1].f = 0.1;
  vals[2].type = SQL_TYPE_INT;
  vals[2].i = -2147483647 - 1;
  vals[3].type = SQL_TYPE_INT_ALT;
  vals[3].i = 2147483647;
  vals[4].type = SQL_TYPE_LONG;
  vals[4].raw = long_text;
  vals[4].len = 9;
  // Its raw pointer is null, which becomes a null entry of the array and so an SQL NULL. An empty
  // text is another thing: it has a buffer and a len of 0.
  vals[5].type = SQL_TYPE_LONG; /* no buffer: NULL */
  vals[6].type = SQL_TYPE_FLOAT;
  vals[6].f = NAN;
  vals[7].type = SQL_TYPE_FLOAT;
  vals[7].f = -INFINITY;
  vals[8].type = SQL_TYPE_FLOAT;
  vals[8].f = 4.9406564584124654e-324;
  vals[9].type = SQL_TYPE_FLOAT;
  vals[9].f = -1.7976931348623157e308;
  const sql_rec rec = {vals.data(), (int)vals.size(), (int)vals.size()};
  std::vector<const char *> values(11, nullptr);
  // One buffer for each entry of the list, in the caller's hands: the texts of the numbers are
  // written here, so the array must live until the statement has been sent.
  std::vector<sql_libpq_number> numbers(vals.size());
  values[0] = "own";
  ASSERT_EQ(sql_libpq_rec_params(&rec, 2, values.data(), 11, numbers.data()), SQL_OK);
  // Character and long entries are not copied: their parameters point into the record and to its
  // buffer.
  EXPECT_EQ(values[1], vals[0].s);
  EXPECT_EQ(values[5], long_text);
  EXPECT_EQ(values[6], nullptr);
  PGresult *res = run(
      "SELECT $1::text, $2::text, $3::float8, $4::int4, $5::int4, $6::text, $7::text IS NULL, "
      "$8::float8, $9::float8, $10::float8, $11::float8",
      values);
  sql_results set =
      bridge::new_set({SQL_TYPE_CHAR, SQL_TYPE_CHAR, SQL_TYPE_FLOAT, SQL_TYPE_INT,
                       SQL_TYPE_INT_ALT, SQL_TYPE_LONG, SQL_TYPE_CHAR, SQL_TYPE_FLOAT,
                       SQL_TYPE_FLOAT, SQL_TYPE_FLOAT, SQL_TYPE_FLOAT});
  sql_bridge_error err{};
  ASSERT_EQ(sql_libpq_fetch_why(res, 0, 1, &set, nullptr, &err), SQL_OK)
      << err.message << PQresultErrorMessage(res);
  // The seventh cell is "t:t" because $7::text IS NULL is a boolean that the server writes as "t".
  // The integer and float parameters were sent as text and come back as the same values, the
  // smallest subnormal and the largest negative double included.
  EXPECT_EQ(rows_of(set), (std::vector<std::string>{
                              "t:own|t:abc|f:0.10000000000000001|i:-2147483648|i:2147483647|"
                              "t:long text|t:t|f:nan|f:-inf|f:4.9406564584124654e-324|"
                              "f:-1.7976931348623157e+308"}));
  sql__utils_free_results(&set);

  /* What an entry cannot be: the entry's index and the rule. */
  struct Bad {
    // A plain function pointer is enough, as the lambdas capture nothing. The texts in them are
    // static because the entry keeps pointing to them after the lambda returns.
    void (*spoil)(sql_rec_val &);
    const char *why;
  };
  const Bad bad[] = {
      {[](sql_rec_val &v) { v.type = -1; }, "an entry of no type"},
      {[](sql_rec_val &v) {
         v.type = SQL_TYPE_CHAR;
         std::memset(v.s, 'x', sizeof v.s);
       },
       "a character value without its terminator"},
      {[](sql_rec_val &v) {
         static char text[] = "abc";
         v.type = SQL_TYPE_LONG;
         v.raw = text;
         v.len = 2;
       },
       "a long value whose text does not end at its len"},
      {[](sql_rec_val &v) {
         static char text[] = "a\0c";
         v.type = SQL_TYPE_LONG;
         // The text ends at its second byte although len says 3: a terminator inside the length is
         // refused just like a length that stops short.
         v.raw = text;
         v.len = 3;
       },
       "a long value whose text does not end at its len"},
      {[](sql_rec_val &v) {
         static char text[] = "abc";
         v.type = SQL_TYPE_LONG;
         v.raw = text;
         v.len = -1;
       },
       "a long value whose text does not end at its len"},
  };
  for (const Bad &b : bad) {
    // A copy of the good list with entry 3 spoilt, so that the refusal can have no other cause.
    // The entry's index is answered in col, as a list has no rows.
    std::vector<sql_rec_val> spoilt = vals;
    b.spoil(spoilt[3]);
    const sql_rec r = {spoilt.data(), (int)spoilt.size(), 0};
    EXPECT_EQ(sql_libpq_rec_params_why(&r, 1, values.data(), 11, numbers.data(), &err),
              SQL_ERR_INTERNAL)
        << b.why;
    EXPECT_STREQ(err.why, b.why);
    EXPECT_EQ(err.col, 3);
    EXPECT_EQ(std::string(err.message), "value 3: " + std::string(b.why));
  }
  EXPECT_EQ(sql_libpq_rec_params_why(&rec, 1, values.data(), 11, nullptr, &err),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.why, "the number array fails the pointer rule");
  // Ten values from $1 on need ten entries; nine is one too few.
  EXPECT_EQ(sql_libpq_rec_params_why(&rec, 1, values.data(), 9, numbers.data(), &err),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.why, "a parameter array without room for the values");
  const sql_rec no_array = {nullptr, 2, 2}, one_without = {nullptr, 1, 1};
  for (const sql_rec *r : {&no_array, &one_without}) {
    EXPECT_EQ(sql_libpq_rec_params_why(r, 1, values.data(), 11, numbers.data(), &err),
              SQL_ERR_INTERNAL);
    EXPECT_STREQ(err.why, "the list's entries fail the pointer rule");
  }
  /* No entries: neither entries nor numbers needed. */
  const sql_rec empty = {nullptr, 0, 0};
  EXPECT_EQ(sql_libpq_rec_params(&empty, 1, values.data(), 11, nullptr), SQL_OK);
  /* A long entry of len 0 is the empty text; one of a negative len is refused without
  ** reading its text, here three bytes before an inaccessible page. */
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  // The three letters end at the edge of the readable page and have no terminator, so measuring
  // the text, or looking at the byte after it, would fault.
  char *abc = pages.end() - 3;
  std::memcpy(abc, "abc", 3);
  char empty_text[] = "";
  sql_rec_val edge{};
  edge.type = SQL_TYPE_LONG;
  edge.raw = empty_text;
  const sql_rec one = {&edge, 1, 1};
  ASSERT_EQ(sql_libpq_rec_params(&one, 1, values.data(), 11, numbers.data()), SQL_OK);
  EXPECT_EQ(values[0], empty_text);
  edge.raw = abc;
  // The list holds the address of edge, so this change is seen by the next call without building
  // the list again.
  edge.len = -1;
  EXPECT_EQ(sql_libpq_rec_params_why(&one, 1, values.data(), 11, numbers.data(), &err),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.message, "value 0: a long value whose text does not end at its len");
}

}  // namespace

/* ---- The C++ forms ------------------------------------------------------------------- */

namespace cpp {

namespace sql = ulmora::sql;

TEST_F(LibpqBridgeTest, TheCppFormsFillTheParametersFetchAndSayWhy) {
  sql::search search;
  const sql::identifier v = sql::check_identifier("v", "table").value();
  const sql::identifier n = sql::check_identifier("n", "column").value();
  ASSERT_TRUE(search.add(v, n, sql::op::ge, "3").ok());
  sql::str text;
  sql::where_values values;
  ASSERT_TRUE(text.append("SELECT n, 'x' || n FROM generate_series(1, 5) AS v (n)").ok());
  // The style and the first number given here must be given again to params() below: the text says
  // $1, and the array has to put the value where $1 looks for it.
  ASSERT_TRUE(text.append_where(search, sql::placeholder::dollar, 1, values).ok());
  const char *params[ULMORA_SQL_MAX_CONDS] = {};
  ASSERT_TRUE(sql::libpq::params(values, sql::placeholder::dollar, 1, params).ok());
  sql::bridge_error err;
  EXPECT_STREQ(sql::libpq::params(values, sql::placeholder::colon, 1, params, &err).reason(),
               "libpq reads $n placeholders only");
  EXPECT_EQ(err.column(), -1);
  PGresult *res = run(std::string(text.c_str()) + " ORDER BY n", {params[0]});
  sql::results set;
  ASSERT_TRUE(set.add_column(sql::column_type::integer_alt).ok());
  ASSERT_TRUE(set.add_column(sql::column_type::character).ok());
  // The condition n >= 3 leaves the rows 3, 4 and 5. Two are read here, so more remain and the
  // answer is false; the next call starts at 2, reads the last and answers true. Both append to
  // the same set.
  sql::result<bool> done = sql::libpq::fetch(res, 0, 2, set);
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(done.value());
  done = sql::libpq::fetch(res, 2, 2, set);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(done.value());
  EXPECT_EQ(rows_of(*set.get()),
            (std::vector<std::string>{"i:3|t:x3", "i:4|t:x4", "i:5|t:x5"}));

  /* The entries of a record value list, their numbers in an array of the caller's. */
  sql_rec_val vals[2] = {};
  vals[0].type = SQL_TYPE_INT;
  vals[0].i = 42;
  vals[1].type = SQL_TYPE_FLOAT;
  vals[1].f = 2.5;
  // The entries are copied from the local array into memory from support::alloc, because the
  // sql::rec below takes the record over by move; raw is not used after that.
  sql_rec raw = {(sql_rec_val *)support::alloc(sizeof vals), 2, 2};
  std::memcpy(raw.vals, vals, sizeof vals);
  sql::rec entries(std::move(raw));
  const char *array[2] = {};
  sql_libpq_number numbers[2];
  ASSERT_TRUE(sql::libpq::params(entries, 1, array, numbers).ok());
  EXPECT_STREQ(array[0], "42");
  EXPECT_STREQ(array[1], "2.5");
  // One buffer for two entries is refused even though the parameter array is large enough: this
  // form knows the size of the number array, which the C function above is not given.
  sql_libpq_number one[1];
  EXPECT_STREQ(sql::libpq::params(entries, 1, array, one).reason(),
               "a number array without room for the entries");

  /* A refused value: the reason, the row and the column. */
  res = run("SELECT 1, repeat('y', 65) AS long");
  const sql::status st = sql::libpq::fetch(res, 0, 1, set, &err).status();
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "a text longer than 64 bytes");
  EXPECT_EQ(err.row(), 0);
  EXPECT_EQ(err.column(), 1);
  EXPECT_EQ(err.message(), "row 0, column 1 \"long\": a text longer than 64 bytes");
  // The refused fetch left the three rows of the earlier calls in place, although its first cell
  // was good.
  EXPECT_EQ(set.num_rows(), 3);
  /* libpq's failed result. */
  res = run("SELECT 1/0, 'x'");
  EXPECT_EQ(sql::libpq::fetch(res, 0, 1, set, &err).status().code(), SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code(), PGRES_FATAL_ERROR);
  EXPECT_NE(err.message().find("division by zero"), std::string_view::npos);
}

}  // namespace cpp
