/*
** The SQLite bridge (sql_sqlite.h) against SQLite in memory, the recording double bound
** for the services: each conversion of a value into a cell of each type, refusals
** with their row, column and rule, pages that end at the last row and past it, binds
** in every placeholder style, SQLite's own failures of a step and of a bind, and a
** memory failure at every point of a fetch, after which the set holds what it held.
*/
#include "bridge_test.h"
#include "sql_sqlite.h"
#include "sql_sqlite.hpp"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using bridge::cell;
using bridge::Expect;
using bridge::refused;
using bridge::rows_of;

class SqliteBridgeTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
    SqlTest::TearDown();
  }
  void exec(const std::string &sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
  }
  /* Prepares sql as the statement of the test, finalising the one before. */
  sqlite3_stmt *prepare(const std::string &sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    return stmt_;
  }
  /* A table of five typed columns and rows rows: id, a real, a short text, a long
  ** text (null in every third row) and a number that is null in odd rows. */
  void make_table(int rows) {
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY, x REAL, name TEXT, note TEXT, n INT)");
    for (int i = 1; i <= rows; i++)
      exec("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ".5, 'n" +
           std::to_string(i) + "', " + (i % 3 ? "'note " + std::to_string(i) + "'" : "NULL") +
           ", " + (i % 2 ? "NULL" : std::to_string(-i)) + ")");
  }
  const std::vector<int> five_ = {SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_CHAR, SQL_TYPE_LONG,
                                  SQL_TYPE_INT_ALT};
  sqlite3 *db_ = nullptr;
  sqlite3_stmt *stmt_ = nullptr;
};

/* One value selected, into a cell of one type. */
struct Conversion {
  int type;
  std::string expr;
  Expect expect;
};

const std::vector<Conversion> &conversions() {
  const std::string x64 = bridge::repeat('x', 64), x100k = bridge::repeat('0', 100000);
  static const std::vector<Conversion> all = {
      {SQL_TYPE_INT, "2147483647", cell("i:2147483647")},
      {SQL_TYPE_INT, "-2147483648", cell("i:-2147483648")},
      {SQL_TYPE_INT, "2147483648", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "-2147483649", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "9223372036854775807", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT, "0", cell("i:0")},
      {SQL_TYPE_INT, "1.5", refused("a real for an integer cell")},
      {SQL_TYPE_INT, "2.0", refused("a real for an integer cell")},
      {SQL_TYPE_INT, "'12'", refused("a text for an integer cell")},
      {SQL_TYPE_INT, "'abc'", refused("a text for an integer cell")},
      {SQL_TYPE_INT, "x'01'", refused("a blob for an integer cell")},
      {SQL_TYPE_INT, "NULL", cell("null")},
      {SQL_TYPE_INT_ALT, "2147483647", cell("i:2147483647")},
      {SQL_TYPE_INT_ALT, "-2147483648", cell("i:-2147483648")},
      {SQL_TYPE_INT_ALT, "2147483648", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT_ALT, "-2147483649", refused("an integer beyond 32 bits")},
      {SQL_TYPE_INT_ALT, "'7'", refused("a text for an integer cell")},
      {SQL_TYPE_INT_ALT, "NULL", cell("null")},
      {SQL_TYPE_FLOAT, "1.5", cell("f:1.5")},
      {SQL_TYPE_FLOAT, "-2.5", cell("f:-2.5")},
      {SQL_TYPE_FLOAT, "42", cell("f:42")},
      {SQL_TYPE_FLOAT, "9007199254740993", cell("f:9007199254740992")},
      {SQL_TYPE_FLOAT, "9223372036854775807", cell("f:9.2233720368547758e+18")},
      {SQL_TYPE_FLOAT, "-9223372036854775808", cell("f:-9.2233720368547758e+18")},
      {SQL_TYPE_FLOAT, "'1.5'", refused("a text for a floating cell")},
      {SQL_TYPE_FLOAT, "x'00'", refused("a blob for a floating cell")},
      {SQL_TYPE_FLOAT, "NULL", cell("null")},
      {SQL_TYPE_CHAR, "''", cell("t:")},
      {SQL_TYPE_CHAR, "'" + x64 + "'", cell("t:" + x64)},
      {SQL_TYPE_CHAR, "'" + x64 + "y'", refused("a text longer than 64 bytes")},
      {SQL_TYPE_CHAR, "CAST(x'610062' AS TEXT)", refused("a text holding a zero byte")},
      {SQL_TYPE_CHAR, "x'6162'", cell("t:ab")},
      {SQL_TYPE_CHAR, "x''", cell("t:")},
      {SQL_TYPE_CHAR, "x'610062'", refused("a text holding a zero byte")},
      {SQL_TYPE_CHAR, "-42", cell("t:-42")},
      {SQL_TYPE_CHAR, "0.1", refused("a real for a text cell")},
      {SQL_TYPE_CHAR, "NULL", cell("null")},
      {SQL_TYPE_LONG, "''", cell("t:")},
      {SQL_TYPE_LONG, "'" + x64 + "y'", cell("t:" + x64 + "y")},
      {SQL_TYPE_LONG, "hex(zeroblob(50000))", cell("t:" + x100k)},
      {SQL_TYPE_LONG, "CAST(x'610062' AS TEXT)", refused("a text holding a zero byte")},
      {SQL_TYPE_LONG, "x'00'", refused("a text holding a zero byte")},
      {SQL_TYPE_LONG, "x'616263'", cell("t:abc")},
      {SQL_TYPE_LONG, "9223372036854775807", cell("t:9223372036854775807")},
      {SQL_TYPE_LONG, "1.5", refused("a real for a text cell")},
      {SQL_TYPE_LONG, "NULL", cell("null")},
  };
  return all;
}

TEST_F(SqliteBridgeTest, EachValueGoesIntoItsCellOrIsRefusedWithItsRowColumnAndRule) {
  for (const Conversion &c : conversions()) {
    const std::string what = std::to_string(c.type) + " <- " + c.expr.substr(0, 40);
    /* The value as the second column of the second row: the row and column count. */
    sqlite3_stmt *stmt = prepare("SELECT 1 AS a, NULL AS value UNION ALL SELECT 3, " + c.expr);
    sql_results set = bridge::new_set({SQL_TYPE_INT, c.type});
    sql_bridge_error err{};
    int done = -1;
    const int status = sql_sqlite_fetch_why(stmt, &set, 5, &done, &err);
    if (!c.expect.why) {
      EXPECT_EQ(status, SQL_OK) << what << ": " << err.message;
      EXPECT_EQ(done, 1) << what;
      EXPECT_EQ(set.num_rows, 2) << what;
      if (set.num_rows == 2) {
        EXPECT_EQ(bridge::cell_text(set, 0, 1), "null") << what;
        EXPECT_EQ(bridge::cell_text(set, 1, 1), c.expect.cell) << what;
      }
    } else {
      EXPECT_EQ(status, SQL_ERR_INTERNAL) << what;
      EXPECT_STREQ(err.why, c.expect.why) << what;
      EXPECT_EQ(err.status, SQL_ERR_INTERNAL) << what;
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

/* An integer into a text cell where SQLite's first column is a number: the same value
** in both text cells, and SQL NULL in every type is the null flag, never a value. */
TEST_F(SqliteBridgeTest, NullIsTheNullFlagInEveryTypeAndAnIntegerIsItsText) {
  sqlite3_stmt *stmt =
      prepare("SELECT NULL, NULL, NULL, NULL, NULL UNION ALL SELECT 1, 2, 3, 4, 5");
  sql_results set = bridge::new_set(five_);
  int done = 0;
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 2, &done), SQL_OK);
  EXPECT_EQ(done, 0) << "a page full at the last row does not know it is the last";
  EXPECT_EQ(rows_of(set),
            (std::vector<std::string>{"null|null|null|null|null", "i:1|f:2|t:3|t:4|i:5"}));
  sql__utils_free_results(&set);
}

TEST_F(SqliteBridgeTest, PagesEndAtTheLastRowAndPastIt) {
  make_table(7);
  const std::vector<std::string> all = {
      "i:1|f:1.5|t:n1|t:note 1|null", "i:2|f:2.5|t:n2|t:note 2|i:-2",
      "i:3|f:3.5|t:n3|null|null",     "i:4|f:4.5|t:n4|t:note 4|i:-4",
      "i:5|f:5.5|t:n5|t:note 5|null", "i:6|f:6.5|t:n6|null|i:-6",
      "i:7|f:7.5|t:n7|t:note 7|null"};
  /* page size -> the rows of each call and whether it said done */
  struct Paging {
    int page;
    std::vector<std::pair<int, int>> calls;
  };
  const std::vector<Paging> pagings = {
      {3, {{3, 0}, {3, 0}, {1, 1}}},
      {7, {{7, 0}, {0, 1}}},
      {8, {{7, 1}}},
      {1, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 1}}}};
  for (const Paging &p : pagings) {
    sqlite3_stmt *stmt = prepare("SELECT id, x, name, note, n FROM t ORDER BY id");
    sql_results set = bridge::new_set(five_), page = bridge::new_set(five_);
    for (const auto &call : p.calls) {
      int done = -1;
      ASSERT_EQ(sql_sqlite_fetch(stmt, &page, p.page, &done), SQL_OK);
      EXPECT_EQ(page.num_rows, call.first) << "page " << p.page;
      EXPECT_EQ(done, call.second) << "page " << p.page;
      ASSERT_EQ(sql__utils_merge_results(&set, &page), SQL_OK);
      sql__utils_free_results(&page);
      page = bridge::new_set(five_);
    }
    EXPECT_EQ(rows_of(set), all) << "page " << p.page;
    sql__utils_free_results(&set);
    sql__utils_free_results(&page);
  }
  /* A fetch appends after the rows the set holds, and 0 rows asked steps nothing. */
  sqlite3_stmt *stmt = prepare("SELECT id, x, name, note, n FROM t ORDER BY id");
  sql_results set = bridge::new_set(five_);
  int done = -1;
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 0, &done), SQL_OK);
  EXPECT_EQ(set.num_rows, 0);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 2, &done), SQL_OK);
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 10, &done), SQL_OK);
  EXPECT_EQ(rows_of(set), all);
  sql__utils_free_results(&set);
}

/* The fetch reads the statement's columns only: no column call beyond them leaves its
** error on the connection, which still tells of the step's row. */
TEST_F(SqliteBridgeTest, AFetchAsksForNoColumnBeyondTheStatements) {
  make_table(3);
  sql_results set = bridge::new_set(five_);
  sqlite3_stmt *stmt = prepare("SELECT id, x, name, note, n FROM t ORDER BY id");
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 2, nullptr), SQL_OK);
  EXPECT_EQ(sqlite3_errcode(db_), SQLITE_ROW) << sqlite3_errmsg(db_);
  sql__utils_free_results(&set);
}

TEST_F(SqliteBridgeTest, AnEmptyResultIsDoneAtOnce) {
  make_table(2);
  sqlite3_stmt *stmt = prepare("SELECT id, x, name, note, n FROM t WHERE id > 5");
  sql_results set = bridge::new_set(five_);
  int done = 0;
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 100, &done), SQL_OK);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(set.num_rows, 0);
  sql__utils_free_results(&set);
}

TEST_F(SqliteBridgeTest, ArgumentsAndSetsOfAnotherShapeAreRefused) {
  make_table(1);
  sqlite3_stmt *stmt = prepare("SELECT id, x FROM t");
  sql_results two = bridge::new_set({SQL_TYPE_INT, SQL_TYPE_FLOAT});
  sql_results three = bridge::new_set({SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_INT});
  sql_results odd = bridge::new_set({SQL_TYPE_INT, 7});
  struct Refusal {
    sqlite3_stmt *stmt;
    sql_results *set;
    int rows;
    const char *why;
  };
  const Refusal refusals[] = {
      {nullptr, &two, 1, "no statement"},
      {stmt, nullptr, 1, "the set fails the pointer rule"},
      {stmt, bad_ptr<sql_results>(1000), 1, "the set fails the pointer rule"},
      {stmt, &two, -1, "a negative number of rows"},
      {stmt, &three, 1, "a set of another number of columns than the result"},
      {stmt, &odd, 1, "a column of no type"},
  };
  for (const Refusal &r : refusals) {
    sql_bridge_error err{};
    EXPECT_EQ(sql_sqlite_fetch_why(r.stmt, r.set, r.rows, nullptr, &err), SQL_ERR_INTERNAL)
        << r.why;
    EXPECT_STREQ(err.why, r.why);
    sqlite3_reset(stmt);
    EXPECT_EQ(sql_sqlite_fetch(r.stmt, r.set, r.rows, nullptr), SQL_ERR_INTERNAL) << r.why;
    sqlite3_reset(stmt);
  }
  EXPECT_EQ(two.num_rows, 0);
  EXPECT_EQ(odd.num_rows, 0);
  sql__utils_free_results(&two);
  sql__utils_free_results(&three);
  sql__utils_free_results(&odd);
}

/* A step that fails in the middle of a page: SQLite's code and message as SQLite gave
** them, the page's rows taken back (their long texts freed), the set's own kept. */
TEST_F(SqliteBridgeTest, AFailedStepAnswersSqlitesCodeAndMessageAndTakesThePageBack) {
  make_table(5);
  sql_results set = bridge::new_set({SQL_TYPE_INT, SQL_TYPE_LONG});
  sqlite3_stmt *stmt = prepare("SELECT id, note FROM t WHERE id = 1");
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 10, nullptr), SQL_OK);
  const std::vector<std::string> before = rows_of(set);
  ASSERT_EQ(before, (std::vector<std::string>{"i:1|t:note 1"}));
  /* abs() of the smallest integer fails the step of the fourth row. */
  stmt = prepare(
      "SELECT id, note || 'x' FROM t WHERE id < 4 UNION ALL "
      "SELECT abs(-9223372036854775807 - 1), 'y'");
  sql_bridge_error err{};
  EXPECT_EQ(sql_sqlite_fetch_why(stmt, &set, 10, nullptr, &err), SQL_ERR_DATABASE);
  EXPECT_EQ(err.status, SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_ERROR);
  EXPECT_STREQ(err.message, sqlite3_errmsg(db_));
  EXPECT_STREQ(err.message, "integer overflow");
  EXPECT_STREQ(err.why, "the database failed the call");
  EXPECT_EQ(rows_of(set), before);

  /* A constraint: SQLite's extended code when the connection asks for them. */
  sqlite3_extended_result_codes(db_, 1);
  stmt = prepare("INSERT INTO t (id) VALUES (1)");
  sql_results none = bridge::new_set({});
  EXPECT_EQ(sql_sqlite_fetch_why(stmt, &none, 1, nullptr, &err), SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_STREQ(err.message, "UNIQUE constraint failed: t.id");
  EXPECT_EQ(err.row, -1) << "a failure of the database names no row";
  EXPECT_EQ(err.col, -1);
  /* Without a record, the same status. */
  stmt = prepare("INSERT INTO t (id) VALUES (1)");
  EXPECT_EQ(sql_sqlite_fetch(stmt, &none, 1, nullptr), SQL_ERR_DATABASE);
  /* The record filled again by a refusal: no database code left from before. */
  EXPECT_EQ(sql_sqlite_fetch_why(prepare("SELECT 'x', 1"), &set, 1, nullptr, &err),
            SQL_ERR_INTERNAL);
  EXPECT_EQ(err.db_code, 0);
  EXPECT_STREQ(err.message, "row 0, column 0 \"'x'\": a text for an integer cell");
  sql__utils_free_results(&set);
}

/* The message of the error record names the row, the column and its name where they are
** known, each left out at -1; the name only with both. */
TEST(BridgeErrorRecord, TheMessageNamesWhatIsKnown) {
  const struct {
    int row, col;
    const char *name, *message;
  } cases[] = {
      {2, 1, "n", "row 2, column 1 \"n\": rule"},
      {0, 0, "n", "row 0, column 0 \"n\": rule"},
      {0, 0, nullptr, "row 0, column 0: rule"},
      {3, 0, nullptr, "row 3, column 0: rule"},
      {0, 2, nullptr, "row 0, column 2: rule"},
      {0, -1, "n", "row 0: rule"},
      {4, -1, nullptr, "row 4: rule"},
      {-1, 0, "n", "value 0: rule"},
      {-1, 5, nullptr, "value 5: rule"},
      {-1, -1, "n", "rule"},
  };
  for (const auto &c : cases) {
    sql_bridge_error err{};
    err.db_code = 7;
    EXPECT_EQ(sql_bridge_fail(&err, SQL_ERR_NO_MEMORY, c.row, c.col, c.name, "rule"),
              SQL_ERR_NO_MEMORY);
    EXPECT_EQ(err.status, SQL_ERR_NO_MEMORY);
    EXPECT_EQ(err.db_code, 0);
    EXPECT_EQ(err.row, c.row);
    EXPECT_EQ(err.col, c.col);
    EXPECT_STREQ(err.why, "rule");
    EXPECT_STREQ(err.message, c.message);
  }
  EXPECT_EQ(sql_bridge_fail(nullptr, SQL_ERR_INTERNAL, 0, 0, "n", "rule"), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_bridge_db_fail(nullptr, 19, "m"), SQL_ERR_DATABASE);
  sql_bridge_error err{};
  err.row = 3;
  err.col = 4;
  EXPECT_EQ(sql_bridge_db_fail(&err, 19, nullptr), SQL_ERR_DATABASE);
  EXPECT_EQ(err.row, -1);
  EXPECT_EQ(err.col, -1);
  EXPECT_STREQ(err.message, "");
}

/* A refused value in the third row of a page: the rows before it, their texts
** included, are taken back; the row counts from the call's first row. */
TEST_F(SqliteBridgeTest, ARefusedValueTakesBackTheRowsOfThePage) {
  make_table(4);
  sql_results set = bridge::new_set({SQL_TYPE_LONG, SQL_TYPE_INT});
  sqlite3_stmt *stmt = prepare("SELECT note, id FROM t WHERE id = 1");
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 10, nullptr), SQL_OK);
  stmt = prepare("SELECT name, CASE id WHEN 3 THEN 1e10 ELSE id END AS big FROM t");
  sql_bridge_error err{};
  EXPECT_EQ(sql_sqlite_fetch_why(stmt, &set, 10, nullptr, &err), SQL_ERR_INTERNAL);
  EXPECT_EQ(err.row, 2);
  EXPECT_EQ(err.col, 1);
  EXPECT_STREQ(err.message, "row 2, column 1 \"big\": a real for an integer cell");
  EXPECT_EQ(rows_of(set), (std::vector<std::string>{"t:note 1|i:1"}));
  /* The statement stands on the refused row, which SQLite still reads. */
  EXPECT_EQ(sqlite3_column_double(stmt, 1), 1e10);
  sql__utils_free_results(&set);
}

/* A memory failure at every memory call of a fetch into a set that holds rows: each
** fails the call with the builder's status, and leaves the set holding exactly its
** rows, which it still releases whole. */
TEST_F(SqliteBridgeTest, AMemoryFailureAtEveryPointOfAFetchLeavesTheSetAsItWas) {
  make_table(9);
  const std::string page_sql = "SELECT id, x, name, note, n FROM t WHERE id > 2 ORDER BY id";
  const auto prefilled = [&]() {
    sql_results set = bridge::new_set(five_);
    EXPECT_EQ(sql_sqlite_fetch(prepare("SELECT id, x, name, note, n FROM t WHERE id <= 2"),
                               &set, 10, nullptr),
              SQL_OK);
    return set;
  };
  sql_results set = prefilled();
  const std::vector<std::string> before = rows_of(set);
  ASSERT_EQ(before.size(), 2u);
  sqlite3_stmt *stmt = prepare(page_sql);
  const int mark = gdbl_memory_calls(GDBL_MEM_ANY);
  ASSERT_EQ(sql_sqlite_fetch(stmt, &set, 100, nullptr), SQL_OK);
  const int calls = gdbl_memory_calls(GDBL_MEM_ANY) - mark;
  ASSERT_GT(calls, 3) << "growth of the columns and the long texts";
  sql__utils_free_results(&set);
  std::set<int> columns; /* the failing columns seen */
  for (const ullong value : {0ull, 1000ull}) {
    for (int nth = 1; nth <= calls; nth++) {
      next_case();
      set = prefilled();
      stmt = prepare(page_sql);
      gdbl_fail_nth(GDBL_MEM_ANY, nth, value);
      sql_bridge_error err{};
      const int status = sql_sqlite_fetch_why(stmt, &set, 100, nullptr, &err);
      gdbl_fail_nth(0, 0, 0);
      EXPECT_EQ(status, SQL_ERR_NO_MEMORY) << "call " << nth;
      EXPECT_EQ(err.status, status);
      ASSERT_NE(err.why, nullptr);
      /* The row of the page, and the long cell whose text was copied or -1: the row
      ** that could not be added. */
      EXPECT_GE(err.row, 0) << "call " << nth;
      EXPECT_TRUE(err.col == -1 || err.col == 3) << "call " << nth << ": " << err.col;
      const std::string where =
          "row " + std::to_string(err.row) + (err.col == 3 ? ", column 3 \"note\"" : "");
      EXPECT_EQ(err.message, where + ": " + err.why) << "call " << nth;
      columns.insert(err.col);
      EXPECT_EQ(rows_of(set), before) << "call " << nth;
      sql__utils_free_results(&set);
    }
  }
  EXPECT_EQ(columns, (std::set<int>{-1, 3}));
}

/* SQLite's own memory failing while the bridge asks it for the text of an integer:
** SQLite's code, never an empty text, and the page taken back. SQLite's allocator is
** replaced by one that fails when told, for this test alone. */
namespace sqlite_memory {
sqlite3_mem_methods base;
bool failing = false;
void *fail_malloc(int n) { return failing ? nullptr : base.xMalloc(n); }
void *fail_realloc(void *p, int n) { return failing ? nullptr : base.xRealloc(p, n); }
}  // namespace sqlite_memory

TEST_F(SqliteBridgeTest, SqlitesMemoryFailureInAColumnCallIsSqlitesFailure) {
  using namespace sqlite_memory;
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
  ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
  ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base), SQLITE_OK);
  sqlite3_mem_methods failing_methods = base;
  failing_methods.xMalloc = fail_malloc;
  failing_methods.xRealloc = fail_realloc;
  ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &failing_methods), SQLITE_OK);
  ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  /* No lookaside: every block of the connection comes from the allocator. */
  ASSERT_EQ(sqlite3_db_config(db_, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0), SQLITE_OK);
  sql_results set = bridge::new_set({SQL_TYPE_LONG, SQL_TYPE_LONG});
  ASSERT_EQ(sql_sqlite_fetch(prepare("SELECT 'kept', 1"), &set, 1, nullptr), SQL_OK);
  const std::vector<std::string> before = rows_of(set);
  ASSERT_EQ(before, (std::vector<std::string>{"t:kept|t:1"}));
  /* Its step allocates nothing; the text of its integer is made when it is asked for. */
  sqlite3_stmt *stmt = prepare("SELECT 'x', 123456789");
  failing = true;
  sql_bridge_error err{};
  const int status = sql_sqlite_fetch_why(stmt, &set, 1, nullptr, &err);
  failing = false;
  EXPECT_EQ(status, SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_NOMEM);
  EXPECT_EQ(rows_of(set), before);
  sql__utils_free_results(&set);
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
  ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
  ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, &base), SQLITE_OK);
  ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
}

/* ---- Binding ------------------------------------------------------------------------- */

/* The bound values read back through the bridge: a statement of texts. */
std::vector<std::string> read_back(sqlite3_stmt *stmt, int cols) {
  sql_results set = bridge::new_set(std::vector<int>((size_t)cols, SQL_TYPE_LONG));
  sql_bridge_error err{};
  EXPECT_EQ(sql_sqlite_fetch_why(stmt, &set, 1, nullptr, &err), SQL_OK) << err.message;
  std::vector<std::string> rows = rows_of(set);
  sql__utils_free_results(&set);
  return rows;
}

sql_where where_of(const std::vector<std::string> &values) {
  sql_where where{};
  for (const std::string &v : values) std::strcpy(where.values[where.num_values++], v.c_str());
  return where;
}

TEST_F(SqliteBridgeTest, WhereValuesBindInEveryStyleFromTheirFirstNumber) {
  const sql_where where = where_of({"a", "b%", "c"});
  struct Style {
    int style;
    const char *sql; /* three own placeholders, then the clause's: in reverse order */
    const char *own; /* the name of the own first, or null for positions */
  };
  const Style styles[] = {
      {SQL_WHERE_DOLLAR, "SELECT $6 || $5 || $4 || $1, $2 || $3", "$1"},
      {SQL_WHERE_COLON, "SELECT :6 || :5 || :4 || :1, :2 || :3", ":1"},
      {SQL_WHERE_QUESTION, "SELECT ? || ? || ?, ? || ? || ?", nullptr},
  };
  for (const Style &s : styles) {
    sqlite3_stmt *stmt = prepare(s.sql);
    for (int i = 1; i <= 3; i++) {
      const std::string own = (s.own ? std::string(1, s.own[0]) + std::to_string(i) : "");
      const int index = s.own ? sqlite3_bind_parameter_index(stmt, own.c_str()) : i;
      ASSERT_EQ(sqlite3_bind_text(stmt, index, ("o" + std::to_string(i)).c_str(), -1,
                                  SQLITE_TRANSIENT),
                SQLITE_OK);
    }
    ASSERT_EQ(sql_sqlite_bind_where(stmt, &where, s.style, 4), SQL_OK);
    if (s.own)
      EXPECT_EQ(read_back(stmt, 2), (std::vector<std::string>{"t:cb%ao1|t:o2o3"})) << s.sql;
    else
      EXPECT_EQ(read_back(stmt, 2), (std::vector<std::string>{"t:o1o2o3|t:ab%c"})) << s.sql;
  }
  /* SQLite keeps copies: the record may change before the step. */
  sql_where changing = where_of({"before"});
  sqlite3_stmt *stmt = prepare("SELECT $1");
  ASSERT_EQ(sql_sqlite_bind_where(stmt, &changing, SQL_WHERE_DOLLAR, 1), SQL_OK);
  std::strcpy(changing.values[0], "after!");
  EXPECT_EQ(read_back(stmt, 1), (std::vector<std::string>{"t:before"}));
  /* No values: nothing bound, success. */
  const sql_where none{};
  EXPECT_EQ(sql_sqlite_bind_where(prepare("SELECT 1"), &none, SQL_WHERE_DOLLAR, 1), SQL_OK);
}

TEST_F(SqliteBridgeTest, ABindThatSqliteRefusesAnswersItsCodeAndMessage) {
  const sql_where where = where_of({"a", "bcdefghijk"});
  /* A position beyond the statement's placeholders. */
  sqlite3_stmt *stmt = prepare("SELECT ?");
  sql_bridge_error err{};
  EXPECT_EQ(sql_sqlite_bind_where_why(stmt, &where, SQL_WHERE_QUESTION, 1, &err),
            SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_RANGE);
  EXPECT_STREQ(err.message, sqlite3_errmsg(db_));
  EXPECT_STREQ(err.message, "column index out of range");
  /* A text beyond the connection's length limit. */
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 5);
  stmt = prepare("SELECT $1, $2");
  EXPECT_EQ(sql_sqlite_bind_where_why(stmt, &where, SQL_WHERE_DOLLAR, 1, &err),
            SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_TOOBIG);
  EXPECT_STREQ(err.message, sqlite3_errmsg(db_));
  sql_rec_val val{};
  val.type = SQL_TYPE_LONG;
  char text[] = "a long text";
  val.raw = text;
  val.len = 11;
  const sql_rec rec = {&val, 1, 1};
  EXPECT_EQ(sql_sqlite_bind_rec_why(stmt, &rec, SQL_WHERE_DOLLAR, 1, &err), SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_TOOBIG);
}

TEST_F(SqliteBridgeTest, BindsRefuseWhatTheyCannotPlace) {
  sqlite3_stmt *stmt = prepare("SELECT $1, $2");
  sql_where where = where_of({"a", "b"}), three = where_of({"a", "b", "c"}), bad = where;
  bad.num_values = -1;
  sql_where many = where;
  many.num_values = ULMORA_SQL_MAX_CONDS + 1;
  struct Refusal {
    sqlite3_stmt *stmt;
    const sql_where *where;
    int style, first;
    const char *why;
    int col;
  };
  const Refusal refusals[] = {
      {nullptr, &where, SQL_WHERE_DOLLAR, 1, "no statement", -1},
      {stmt, nullptr, SQL_WHERE_DOLLAR, 1, "the list fails the pointer rule", -1},
      {stmt, bad_ptr<sql_where>(1000), SQL_WHERE_DOLLAR, 1, "the list fails the pointer rule",
       -1},
      {stmt, &bad, SQL_WHERE_DOLLAR, 1, "a negative number of values", -1},
      {stmt, &many, SQL_WHERE_DOLLAR, 1, "more values than the record holds", -1},
      {stmt, &where, 3, 1, "an unknown placeholder style", -1},
      {stmt, &where, SQL_WHERE_DOLLAR, 0, "placeholders count from 1", -1},
      {stmt, &where, SQL_WHERE_DOLLAR, INT_MAX - 1,
       "first leaves no room for a number per value", -1},
      {stmt, &three, SQL_WHERE_DOLLAR, 1, "a placeholder that the statement does not name", 2},
      {stmt, &where, SQL_WHERE_COLON, 1, "a placeholder that the statement does not name", 0},
      {stmt, &where, SQL_WHERE_DOLLAR, 2, "a placeholder that the statement does not name", 1},
  };
  for (const Refusal &r : refusals) {
    sql_bridge_error err{};
    EXPECT_EQ(sql_sqlite_bind_where_why(r.stmt, r.where, r.style, r.first, &err),
              SQL_ERR_INTERNAL)
        << r.why;
    EXPECT_STREQ(err.why, r.why);
    EXPECT_EQ(err.col, r.col) << r.why;
    EXPECT_EQ(err.row, -1) << r.why;
    EXPECT_EQ(sql_sqlite_bind_where(r.stmt, r.where, r.style, r.first), SQL_ERR_INTERNAL)
        << r.why;
  }
  sql_bridge_error err{};
  EXPECT_EQ(sql_sqlite_bind_where_why(stmt, &three, SQL_WHERE_DOLLAR, 1, &err),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.message, "value 2: a placeholder that the statement does not name");
  EXPECT_EQ(sql_sqlite_bind_where_why(stmt, &where, SQL_WHERE_COLON, 1, &err),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(err.message, "value 0: a placeholder that the statement does not name");
  /* The last numbers that fit: the values reach the statement, which has no such
  ** placeholder, so SQLite refuses the bind. */
  EXPECT_EQ(sql_sqlite_bind_where_why(stmt, &where, SQL_WHERE_QUESTION, INT_MAX - 2, &err),
            SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code, SQLITE_RANGE);
}

/* A clause of as many values as a search holds binds them all. */
TEST_F(SqliteBridgeTest, AFullClauseBindsEveryValue) {
  std::vector<std::string> texts;
  std::string sql = "SELECT ''";
  for (int i = 1; i <= ULMORA_SQL_MAX_CONDS; i++) {
    texts.push_back(std::to_string(i % 10));
    sql += " || $" + std::to_string(i);
  }
  const sql_where where = where_of(texts);
  ASSERT_EQ(where.num_values, ULMORA_SQL_MAX_CONDS);
  sqlite3_stmt *stmt = prepare(sql);
  ASSERT_EQ(sql_sqlite_bind_where(stmt, &where, SQL_WHERE_DOLLAR, 1), SQL_OK);
  EXPECT_EQ(read_back(stmt, 1), (std::vector<std::string>{"t:12345678901234567890"}));
}

/* A record value list: each entry bound by its type, read back with SQLite's own
** typeof(), and through the bridge into cells of the same types. */
TEST_F(SqliteBridgeTest, RecordEntriesBindByTheirTypes) {
  std::vector<sql_rec_val> vals(7);
  for (sql_rec_val &v : vals) v = sql_rec_val{};
  char long_text[] = "long text, cut at len";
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
  vals[5].type = SQL_TYPE_LONG; /* no buffer: NULL */
  vals[5].len = 3;
  vals[6].type = SQL_TYPE_CHAR; /* the empty text */
  const sql_rec rec = {vals.data(), (int)vals.size(), (int)vals.size()};
  sqlite3_stmt *stmt = prepare(
      "SELECT typeof(:2) || typeof(:3) || typeof(:4) || typeof(:5) || typeof(:6) || "
      "typeof(:7) || typeof(:8), :2, :3, :4, :5, :6, :7, :8");
  ASSERT_EQ(sql_sqlite_bind_rec(stmt, &rec, SQL_WHERE_COLON, 2), SQL_OK);
  sql_results set =
      bridge::new_set({SQL_TYPE_LONG, SQL_TYPE_CHAR, SQL_TYPE_FLOAT, SQL_TYPE_INT,
                       SQL_TYPE_INT_ALT, SQL_TYPE_LONG, SQL_TYPE_LONG, SQL_TYPE_CHAR});
  sql_bridge_error err{};
  ASSERT_EQ(sql_sqlite_fetch_why(stmt, &set, 1, nullptr, &err), SQL_OK) << err.message;
  EXPECT_EQ(rows_of(set),
            (std::vector<std::string>{
                "t:textrealintegerintegertextnulltext|t:abc|f:0.10000000000000001|"
                "i:-2147483648|i:2147483647|t:long text|null|t:"}));
  sql__utils_free_results(&set);

  /* What an entry cannot bind: the entry's index and the rule. */
  struct Bad {
    void (*spoil)(sql_rec_val &);
    const char *why;
  };
  const Bad bad[] = {
      {[](sql_rec_val &v) { v.type = -1; }, "an entry of no type"},
      {[](sql_rec_val &v) { v.type = 7; }, "an entry of no type"},
      {[](sql_rec_val &v) {
         v.type = SQL_TYPE_CHAR;
         std::memset(v.s, 'x', sizeof v.s);
       },
       "a character value without its terminator"},
      {[](sql_rec_val &v) {
         static char text[] = "x";
         v.type = SQL_TYPE_LONG;
         v.raw = text;
         v.len = -1;
       },
       "a long value of a negative length"},
  };
  for (const Bad &b : bad) {
    std::vector<sql_rec_val> spoilt = vals;
    b.spoil(spoilt[3]);
    const sql_rec r = {spoilt.data(), (int)spoilt.size(), 0};
    stmt = prepare("SELECT :1, :2, :3, :4, :5, :6, :7");
    EXPECT_EQ(sql_sqlite_bind_rec_why(stmt, &r, SQL_WHERE_COLON, 1, &err), SQL_ERR_INTERNAL)
        << b.why;
    EXPECT_STREQ(err.why, b.why);
    EXPECT_EQ(err.col, 3);
  }
  /* What a list cannot be. */
  const sql_rec no_array = {nullptr, 2, 2}, one_without = {nullptr, 1, 1},
                negative = {vals.data(), -1, 0};
  const struct {
    const sql_rec *rec;
    int first;
    const char *why;
  } refusals[] = {
      {&no_array, 1, "the list's entries fail the pointer rule"},
      {&one_without, 1, "the list's entries fail the pointer rule"},
      {&negative, 1, "a negative number of values"},
      {nullptr, 1, "the list fails the pointer rule"},
      {&rec, INT_MAX - 6, "first leaves no room for a number per value"},
  };
  for (const auto &r : refusals) {
    EXPECT_EQ(sql_sqlite_bind_rec_why(stmt, r.rec, SQL_WHERE_COLON, r.first, &err),
              SQL_ERR_INTERNAL)
        << r.why;
    EXPECT_STREQ(err.why, r.why);
    EXPECT_EQ(sql_sqlite_bind_rec(stmt, r.rec, SQL_WHERE_COLON, r.first), SQL_ERR_INTERNAL);
  }
  const sql_rec empty = {nullptr, 0, 0};
  EXPECT_EQ(sql_sqlite_bind_rec(stmt, &empty, SQL_WHERE_COLON, 1), SQL_OK);

  /* Long entries at the edges: no buffer binds NULL whatever its len; a buffer of len 0
  ** the empty text. */
  char text[] = "kept";
  sql_rec_val edges[3] = {};
  edges[0].type = SQL_TYPE_LONG;
  edges[0].len = -1;
  edges[1].type = SQL_TYPE_LONG;
  edges[1].raw = text;
  edges[2].type = SQL_TYPE_LONG;
  edges[2].raw = text;
  edges[2].len = 2;
  const sql_rec edge_rec = {edges, 3, 3};
  stmt = prepare("SELECT typeof(?1) || '/' || typeof(?2), ?2, ?3");
  ASSERT_EQ(sql_sqlite_bind_rec_why(stmt, &edge_rec, SQL_WHERE_QUESTION, 1, &err), SQL_OK)
      << err.message;
  EXPECT_EQ(read_back(stmt, 3), (std::vector<std::string>{"t:null/text|t:|t:ke"}));
}

}  // namespace

/* ---- The C++ forms ------------------------------------------------------------------- */

namespace cpp {

namespace sql = ulmora::sql;

/* A search written by the C++ layer, its values bound and its rows fetched into a
** results owner, page by page; a refused value's status carries the rule, the error
** record its row and column; SQLite's failure its code and message. */
TEST_F(SqliteBridgeTest, TheCppFormsBindFetchAndSayWhy) {
  make_table(5);
  sql::search search;
  const sql::identifier t = sql::check_identifier("t", "table").value();
  const sql::identifier id = sql::check_identifier("id", "column").value();
  ASSERT_TRUE(search.add(t, id, sql::op::gt, "1").ok());
  sql::str text;
  sql::where_values values;
  ASSERT_TRUE(text.append("SELECT id, note FROM t").ok());
  ASSERT_TRUE(text.append_where(search, sql::placeholder::colon, 1, values).ok());
  ASSERT_TRUE(text.append(" ORDER BY id").ok());
  sqlite3_stmt *stmt = prepare(text.c_str());
  ASSERT_TRUE(sql::sqlite::bind(stmt, values, sql::placeholder::colon, 1).ok());
  sql::results set;
  ASSERT_TRUE(set.add_column(sql::column_type::integer).ok());
  ASSERT_TRUE(set.add_column(sql::column_type::long_text).ok());
  sql::result<bool> done = sql::sqlite::fetch(stmt, set, 3);
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(done.value());
  done = sql::sqlite::fetch(stmt, set, 3);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(done.value());
  EXPECT_EQ(rows_of(*set.get()), (std::vector<std::string>{"i:2|t:note 2", "i:3|null",
                                                           "i:4|t:note 4", "i:5|t:note 5"}));

  /* A refusal: the status's reason is the rule, the record says where. */
  stmt = prepare("SELECT note, id FROM t");
  sql::bridge_error err;
  EXPECT_EQ(err.status(), sql::status());
  EXPECT_EQ(err.row(), -1);
  const sql::status st = sql::sqlite::fetch(stmt, set, 10, &err).status();
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "a text for an integer cell");
  EXPECT_EQ(err.status(), st);
  EXPECT_EQ(err.row(), 0);
  EXPECT_EQ(err.column(), 0);
  EXPECT_EQ(err.message(), "row 0, column 0 \"note\": a text for an integer cell");
  EXPECT_STREQ(sql::sqlite::fetch(prepare("SELECT 'x', 1"), set, 1).status().reason(),
               "a text for an integer cell")
      << "without a record, the reason all the same";
  EXPECT_EQ(set.num_rows(), 4);

  /* SQLite's failure of a bind. */
  sql::rec none;
  EXPECT_TRUE(sql::sqlite::bind(stmt, none, sql::placeholder::question, 1).ok());
  const sql::status bound =
      sql::sqlite::bind(prepare("SELECT 1"), values, sql::placeholder::question, 1, &err);
  EXPECT_EQ(bound.code(), SQL_ERR_DATABASE);
  EXPECT_EQ(err.db_code(), SQLITE_RANGE);
  EXPECT_EQ(err.message(), "column index out of range");
  EXPECT_STREQ(bound.reason(), "the database failed the call");
}

}  // namespace cpp
