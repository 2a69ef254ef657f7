/*
** The statement parts of sql_where.h: the column list of a SELECT from a fetch
** attribute list, and the column, VALUES and SET lists of an INSERT or UPDATE from a
** record value list. Their text in every placeholder style, names read no further
** than their fields, every refusal with its reason and the text left as it was, and
** a failed growth at every point of each.
*/
#include "sql_sweep.h"
#include "sql_where.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using PartsTest = SqlTest;

const char *const kGrowthCheck = "((ullong)(str->s) > 1000)";

/* A fetch attribute list and a record value list over arrays of the test's own; the
** parts only read them, so nothing is released. */
using Columns = std::vector<std::pair<std::string, std::string>>;

struct Lists {
  std::vector<sql_fetch_attr> attrs;
  std::vector<sql_rec_val> vals;
  sql_fetch fetch{};
  sql_rec rec{};

  /* Each column as "table.name", or a bare name for an empty table. */
  explicit Lists(const Columns &columns) {
    for (const auto &c : columns) {
      sql_fetch_attr a{};
      sql_rec_val v{};
      std::strncpy(a.table, c.first.c_str(), sizeof a.table - 1);
      std::strncpy(a.name, c.second.c_str(), sizeof a.name - 1);
      std::strncpy(v.name, c.second.c_str(), sizeof v.name - 1);
      a.type = v.type = SQL_TYPE_INT;
      attrs.push_back(a);
      vals.push_back(v);
    }
    fetch.attrs = attrs.data();
    fetch.num_attrs = (int)attrs.size();
    rec.vals = vals.data();
    rec.num_vals = rec.max_vals = (int)vals.size();
  }
};

std::string text_of(const sql_str &sql) {
  return sql.s ? std::string(sql.s, (size_t)sql.len) : "";
}

/* One part written after "x": what the test calls, with the reason asked for. */
using Part = std::function<int(sql_str *, const Lists &, const char **)>;

Part columns() {
  return [](sql_str *sql, const Lists &l, const char **why) {
    return sql_where_add_columns_why(sql, &l.fetch, why);
  };
}
Part rec_columns() {
  return [](sql_str *sql, const Lists &l, const char **why) {
    return sql_where_add_rec_columns_why(sql, &l.rec, why);
  };
}
Part values(int style, int first) {
  return [=](sql_str *sql, const Lists &l, const char **why) {
    return sql_where_add_rec_values_why(sql, &l.rec, style, first, why);
  };
}
Part assignments(int style, int first) {
  return [=](sql_str *sql, const Lists &l, const char **why) {
    return sql_where_add_rec_assignments_why(sql, &l.rec, style, first, why);
  };
}

/* Every part's text, in each style, and the forms without the reason alike. */
TEST_F(PartsTest, TheTextOfEveryPart) {
  const Lists one(Columns{{"trips", "city"}});
  const Lists three(Columns{{"trips", "city"}, {"trips", "spent"}, {"plan", "cap"}});
  const Lists odd(Columns{{"a\"b", "c\"\"d"}});
  struct Case {
    const char *what;
    const Lists &lists;
    Part part;
    const char *text;
  } cases[] = {
      {"columns, one", one, columns(), "\"trips\".\"city\""},
      {"columns, three", three, columns(),
       "\"trips\".\"city\", \"trips\".\"spent\", \"plan\".\"cap\""},
      {"columns, quotes doubled", odd, columns(), "\"a\"\"b\".\"c\"\"\"\"d\""},
      {"record columns", three, rec_columns(), "\"city\", \"spent\", \"cap\""},
      {"record columns, quotes doubled", odd, rec_columns(), "\"c\"\"\"\"d\""},
      {"values, $ from 1", three, values(SQL_WHERE_DOLLAR, 1), "$1, $2, $3"},
      {"values, $ from 9", three, values(SQL_WHERE_DOLLAR, 9), "$9, $10, $11"},
      {"values, ?", three, values(SQL_WHERE_QUESTION, 4), "?, ?, ?"},
      {"values, :", three, values(SQL_WHERE_COLON, 2), ":2, :3, :4"},
      {"values, one", one, values(SQL_WHERE_DOLLAR, 1), "$1"},
      {"values, the last number", one, values(SQL_WHERE_DOLLAR, INT_MAX), "$2147483647"},
      {"values, the last numbers", three, values(SQL_WHERE_COLON, INT_MAX - 2),
       ":2147483645, :2147483646, :2147483647"},
      {"assignments, $", three, assignments(SQL_WHERE_DOLLAR, 1),
       "\"city\" = $1, \"spent\" = $2, \"cap\" = $3"},
      {"assignments, ?", three, assignments(SQL_WHERE_QUESTION, 1),
       "\"city\" = ?, \"spent\" = ?, \"cap\" = ?"},
      {"assignments, : from 3", three, assignments(SQL_WHERE_COLON, 3),
       "\"city\" = :3, \"spent\" = :4, \"cap\" = :5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "x", 0), SQL_OK);
    const char *why = "untouched";
    EXPECT_EQ(c.part(&sql, c.lists, &why), SQL_OK);
    EXPECT_STREQ(why, "untouched") << "a success writes no reason";
    EXPECT_EQ(text_of(sql), std::string("x") + c.text);
    EXPECT_EQ(sql.s[sql.len], '\0');
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }
  /* The forms without the reason write the same. */
  sql_str sql{};
  EXPECT_EQ(sql_where_add_columns(&sql, &three.fetch), SQL_OK);
  EXPECT_EQ(sql__utils_add_str(&sql, " | ", 0), SQL_OK);
  EXPECT_EQ(sql_where_add_rec_columns(&sql, &three.rec), SQL_OK);
  EXPECT_EQ(sql__utils_add_str(&sql, " | ", 0), SQL_OK);
  EXPECT_EQ(sql_where_add_rec_values(&sql, &three.rec, SQL_WHERE_COLON, 5), SQL_OK);
  EXPECT_EQ(sql__utils_add_str(&sql, " | ", 0), SQL_OK);
  EXPECT_EQ(sql_where_add_rec_assignments(&sql, &one.rec, SQL_WHERE_DOLLAR, 7), SQL_OK);
  EXPECT_EQ(text_of(sql),
            "\"trips\".\"city\", \"trips\".\"spent\", \"plan\".\"cap\" | "
            "\"city\", \"spent\", \"cap\" | :5, :6, :7 | \"city\" = $7");
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* A name field is read no further than its size less the terminator's byte, with or
** without a terminator, and never past it into the next field. */
TEST_F(PartsTest, NamesAreReadNoFurtherThanTheirFields) {
  Lists l(Columns{{"t", "c"}});
  std::memset(l.attrs[0].table, 'T', sizeof l.attrs[0].table);
  std::memset(l.attrs[0].name, 'n', sizeof l.attrs[0].name);
  std::memset(l.vals[0].name, 'v', sizeof l.vals[0].name);
  l.vals[0].type = 0x51515151; /* the bytes after the name: never a character */
  const std::string t(ULMORA_SQL_ID_MAX_LEN, 'T'), n(ULMORA_SQL_ID_MAX_LEN, 'n'),
      v(ULMORA_SQL_ID_MAX_LEN, 'v');
  sql_str sql{};
  ASSERT_EQ(sql_where_add_columns(&sql, &l.fetch), SQL_OK);
  EXPECT_EQ(text_of(sql), "\"" + t + "\".\"" + n + "\"");
  ASSERT_EQ(sql__utils_clear_str(&sql), SQL_OK);
  ASSERT_EQ(sql_where_add_rec_assignments(&sql, &l.rec, SQL_WHERE_DOLLAR, 1), SQL_OK);
  EXPECT_EQ(text_of(sql), "\"" + v + "\" = $1");
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
}

/* Every refusal: SQL_ERR_INTERNAL (SQL_ERR_BAD_ID for an empty name) with its reason, silently, the text as it was, also
** when entries before the refused one had been written. */
TEST_F(PartsTest, RefusalsSayWhyAndLeaveTheTextAsItWas) {
  const Lists good(Columns{{"t", "a"}, {"t", "b"}});
  Lists negative = good, none = good, no_entries = good, low_entries = good, empty_table = good,
        empty_column = good, empty_name = good;
  /* The copies read good's arrays, but for those given their own. */
  negative.fetch.num_attrs = negative.rec.num_vals = -1;
  none.fetch.num_attrs = none.rec.num_vals = 0;
  no_entries.fetch.attrs = nullptr;
  no_entries.rec.vals = nullptr;
  low_entries.fetch.attrs = bad_ptr<sql_fetch_attr>(ULMORA_SQL_PTR_BOUND);
  low_entries.rec.vals = bad_ptr<sql_rec_val>(ULMORA_SQL_PTR_BOUND);
  empty_table.fetch.attrs = empty_table.attrs.data();
  empty_table.attrs[1].table[0] = '\0';
  empty_column.fetch.attrs = empty_column.attrs.data();
  empty_column.attrs[1].name[0] = '\0';
  empty_name.rec.vals = empty_name.vals.data();
  empty_name.vals[1].name[0] = '\0';
  const char *const kNegative = "a list counting a negative number of entries";
  const char *const kNone = "a list of no entries";
  const char *const kEntries = "an entry array pointer of 1000 or less";
  const char *const kRoom = "first leaves no room for a number per entry";
  struct Case {
    const char *what;
    const Lists &lists;
    Part part;
    const char *why;
    int status = SQL_ERR_INTERNAL;
  } cases[] = {
      {"columns: a negative count", negative, columns(), kNegative},
      {"columns: no attribute", none, columns(), kNone},
      {"columns: no array", no_entries, columns(), kEntries},
      {"columns: an array at the bound", low_entries, columns(), kEntries},
      {"columns: an empty table name", empty_table, columns(),
       "an attribute with an empty table name", SQL_ERR_BAD_ID},
      {"columns: an empty column name", empty_column, columns(),
       "an attribute with an empty column name", SQL_ERR_BAD_ID},
      {"record columns: a negative count", negative, rec_columns(), kNegative},
      {"record columns: no entry", none, rec_columns(), kNone},
      {"record columns: no array", no_entries, rec_columns(), kEntries},
      {"record columns: an empty name", empty_name, rec_columns(),
       "an entry with an empty name", SQL_ERR_BAD_ID},
      {"values: a negative count", negative, values(SQL_WHERE_DOLLAR, 1), kNegative},
      {"values: no entry", none, values(SQL_WHERE_DOLLAR, 1), kNone},
      {"values: an array at the bound", low_entries, values(SQL_WHERE_DOLLAR, 1), kEntries},
      {"values: style 3", good, values(3, 1), "an unknown placeholder style"},
      {"values: style -1", good, values(-1, 1), "an unknown placeholder style"},
      {"values: first 0", good, values(SQL_WHERE_DOLLAR, 0), "placeholders count from 1"},
      {"values: first 0 with ?", good, values(SQL_WHERE_QUESTION, 0),
       "placeholders count from 1"},
      {"values: first -5", good, values(SQL_WHERE_COLON, -5), "placeholders count from 1"},
      {"values: no room for the second number", good, values(SQL_WHERE_DOLLAR, INT_MAX), kRoom},
      {"values: no room, ?", good, values(SQL_WHERE_QUESTION, INT_MAX), kRoom},
      {"assignments: a negative count", negative, assignments(SQL_WHERE_DOLLAR, 1), kNegative},
      {"assignments: no entry", none, assignments(SQL_WHERE_DOLLAR, 1), kNone},
      {"assignments: an empty second name", empty_name, assignments(SQL_WHERE_DOLLAR, 1),
       "an entry with an empty name", SQL_ERR_BAD_ID},
      {"assignments: style 3", good, assignments(3, 1), "an unknown placeholder style"},
      {"assignments: first 0", good, assignments(SQL_WHERE_COLON, 0),
       "placeholders count from 1"},
      {"assignments: no room", good, assignments(SQL_WHERE_DOLLAR, INT_MAX), kRoom},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    sql_str sql{};
    ASSERT_EQ(sql__utils_add_str(&sql, "SELECT ", 0), SQL_OK);
    const sql_str before = sql;
    const char *why = nullptr;
    EXPECT_EQ(c.part(&sql, c.lists, &why), c.status);
    EXPECT_STREQ(why, c.why);
    EXPECT_EQ(c.part(&sql, c.lists, nullptr), c.status) << "without a reason";
    EXPECT_SILENT();
    EXPECT_EQ(sql.s, before.s);
    EXPECT_EQ(sql.size, before.size);
    EXPECT_EQ(text_of(sql), "SELECT ");
    EXPECT_EQ(sql.s[sql.len], '\0');
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  }

  /* The pointers themselves: the text and the list, at the bound and null, touch
  ** nothing and call nothing. */
  next_case();
  sql_str sql{};
  const char *why = nullptr;
  sql_str *const low_sql = bad_ptr<sql_str>(ULMORA_SQL_PTR_BOUND);
  const sql_fetch *const low_fetch = bad_ptr<sql_fetch>(ULMORA_SQL_PTR_BOUND);
  const sql_rec *const low_rec = bad_ptr<sql_rec>(ULMORA_SQL_PTR_BOUND);
  EXPECT_EQ(sql_where_add_columns_why(low_sql, &good.fetch, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text buffer pointer of 1000 or less");
  EXPECT_EQ(sql_where_add_rec_values_why(nullptr, &good.rec, SQL_WHERE_DOLLAR, 1, &why),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text buffer pointer of 1000 or less");
  why = nullptr;
  EXPECT_EQ(sql_where_add_columns_why(&sql, low_fetch, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a list pointer of 1000 or less");
  why = nullptr;
  EXPECT_EQ(sql_where_add_rec_columns_why(&sql, nullptr, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a list pointer of 1000 or less");
  why = nullptr;
  EXPECT_EQ(sql_where_add_rec_assignments_why(&sql, low_rec, SQL_WHERE_DOLLAR, 1, &why),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a list pointer of 1000 or less");
  EXPECT_EQ(sql_where_add_rec_values(&sql, nullptr, SQL_WHERE_DOLLAR, 1), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_where_add_rec_assignments(nullptr, &good.rec, SQL_WHERE_DOLLAR, 1),
            SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_where_add_rec_columns(low_sql, &good.rec), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql_where_add_columns(&sql, nullptr), SQL_ERR_INTERNAL);
  EXPECT_EQ(gdbl_calls(), 0) << "a refused pointer calls nothing";
  EXPECT_EQ(sql.s, nullptr);
  EXPECT_EQ(sql.len, 0);
}

/* Every growth of each part may fail, from a record without a block and from one
** whose block is nearly full: SQL_ERR_NO_MEMORY with the module's one report and its
** reason, the text as before, nothing leaked. */
TEST_F(PartsTest, AFailedGrowthAtEveryPointLeavesTheTextAsItWas) {
  Columns names;
  for (int i = 0; i < 40; i++)
    names.push_back(
        {"table_name_" + std::to_string(i), "a_long_col\"name_" + std::to_string(i)});
  const Lists lists(names);
  struct Case {
    const char *what;
    Part part;
  } cases[] = {
      {"columns", columns()},
      {"record columns", rec_columns()},
      {"values", values(SQL_WHERE_DOLLAR, 100000)},
      {"assignments", assignments(SQL_WHERE_COLON, 1)},
  };
  for (const Case &c : cases)
    for (size_t prefill : {(size_t)0, (size_t)1990}) {
      SCOPED_TRACE(std::string(c.what) + ", prefill " + std::to_string(prefill));
      const std::string before(prefill, 'p');
      sweep_failures(GDBL_MEM_REALLOC, 0, [&](FailurePoint &point) {
        sql_str sql{};
        if (prefill) { /* a block of 2000 bytes, nearly full */
          ASSERT_EQ(sql__utils_clear_str(&sql), SQL_OK);
          ASSERT_EQ(sql__utils_add_str(&sql, before.c_str(), 0), SQL_OK);
        }
        point.arm();
        const int mark = gdbl_event_count();
        const char *why = nullptr;
        const int status = c.part(&sql, lists, &why);
        if (point.hit()) {
          EXPECT_EQ(status, SQL_ERR_NO_MEMORY);
          EXPECT_STREQ(why, "the text could not grow");
          EXPECT_ONE_REPORT_SINCE(mark, kGrowthCheck);
          EXPECT_EQ(text_of(sql), before);
          if (sql.s) {
            EXPECT_EQ(sql.s[sql.len], '\0');
          }
          point.checked();
        } else {
          EXPECT_EQ(status, SQL_OK);
          EXPECT_EQ(why, nullptr);
          EXPECT_GT(sql.len, (int)prefill);
        }
        EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
      });
    }
}

}  // namespace
