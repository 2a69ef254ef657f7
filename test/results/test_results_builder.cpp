/*
** The result-set builder: columns of every type, rows null until set, typed cells
** laid out as the tests' own statement of the layout says, room that doubles, the
** refusals with their reasons, and every failure point of a build, each leaving the
** set with what it had; the module merges and releases what the builder made.
*/
#include "sql_results.h"
#include "sql_sweep.h"

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using BuilderTest = SqlTest;

const int kAllTypes[] = {SQL_TYPE_CHAR, SQL_TYPE_FLOAT, SQL_TYPE_INT, SQL_TYPE_LONG,
                         SQL_TYPE_INT_ALT};

/* One row of the set of every type, in the order of kAllTypes: null where empty. */
struct Row {
  std::optional<std::string> text;
  std::optional<double> real;
  std::optional<int> number;
  std::optional<std::string> note;
  std::optional<int> other;
};

const Row kRows[] = {
    {"Anna", 420.5, 600, "Museum island for three days.", 1},
    {"Bruno", std::nullopt, 900, std::nullopt, 2},
    {std::nullopt, 310.25, std::nullopt, "Short stay.", std::nullopt},
    {std::string(64, 'c'), -1.5, INT_MIN, std::string(3000, 'l'), INT_MAX},
    {"", 0.0, 0, "", 0},
};

/* A fetch list of the given type codes, in a block of the services, as the module's
** copy makes one. */
sql_fetch fetch_of(const std::vector<int> &types) {
  sql_fetch fetch{};
  fetch.num_attrs = static_cast<int>(types.size());
  fetch.attrs =
      static_cast<sql_fetch_attr *>(support::alloc(types.size() * sizeof(sql_fetch_attr)));
  for (size_t i = 0; i < types.size(); i++) {
    std::snprintf(fetch.attrs[i].name, sizeof fetch.attrs[i].name, "c%d",
                  static_cast<int>(i % 100));
    fetch.attrs[i].type = types[i];
  }
  return fetch;
}

/* The columns of every type, through the fetch list. */
int add_all_columns(sql_results &set, const char **why = nullptr) {
  sql_fetch fetch = fetch_of(std::vector<int>(std::begin(kAllTypes), std::end(kAllTypes)));
  const int status = sql_results_add_columns_why(&set, &fetch, why);
  EXPECT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
  return status;
}

int put_text(sql_results &set, int row, int col, const std::optional<std::string> &v,
             const char **why) {
  return v ? sql_results_set_text_why(&set, row, col, v->data(), v->size(), why)
           : sql_results_set_null_why(&set, row, col, why);
}
int put_int(sql_results &set, int row, int col, const std::optional<int> &v, const char **why) {
  return v ? sql_results_set_int_why(&set, row, col, *v, why)
           : sql_results_set_null_why(&set, row, col, why);
}

/* Sets the cells of a row, stopping at the first failure. */
int set_row(sql_results &set, int row, const Row &r, const char **why = nullptr) {
  int st = put_text(set, row, 0, r.text, why);
  if (st == SQL_OK)
    st = r.real ? sql_results_set_double_why(&set, row, 1, *r.real, why)
                : sql_results_set_null_why(&set, row, 1, why);
  if (st == SQL_OK) st = put_int(set, row, 2, r.number, why);
  if (st == SQL_OK) st = put_text(set, row, 3, r.note, why);
  if (st == SQL_OK) st = put_int(set, row, 4, r.other, why);
  return st;
}

std::optional<std::string> text_at(const sql_results &set, int row, int col) {
  const char *text = "not written";
  size_t len = 99;
  EXPECT_EQ(sql_results_get_text(&set, row, col, &text, &len), SQL_OK);
  if (!text) {
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(sql_results_is_null(&set, row, col));
    return std::nullopt;
  }
  EXPECT_FALSE(sql_results_is_null(&set, row, col));
  return std::string(text, len);
}

template <class T, class Get>
std::optional<T> number_at(const sql_results &set, int row, int col, Get get) {
  T value = T(7);
  EXPECT_EQ(get(&set, row, col, &value), SQL_OK);
  if (sql_results_is_null(&set, row, col)) {
    EXPECT_EQ(value, T(0)) << "a null cell reads as 0";
    return std::nullopt;
  }
  return value;
}

/* The set holds exactly these rows, read through the getters; and its record says
** so in the module's layout (support::cell, the tests' own statement of it). */
void expect_rows(const sql_results &set, const std::vector<Row> &rows) {
  ASSERT_EQ(set.num_rows, static_cast<int>(rows.size()));
  ASSERT_EQ(set.num_cols, 5);
  for (int i = 0; i < set.num_rows; i++) {
    SCOPED_TRACE("row " + std::to_string(i));
    const Row &r = rows[static_cast<size_t>(i)];
    EXPECT_EQ(text_at(set, i, 0), r.text);
    EXPECT_EQ(number_at<double>(set, i, 1, sql_results_get_double), r.real);
    EXPECT_EQ(number_at<int>(set, i, 2, sql_results_get_int), r.number);
    EXPECT_EQ(text_at(set, i, 3), r.note);
    EXPECT_EQ(number_at<int>(set, i, 4, sql_results_get_int), r.other);
    /* The record itself. */
    EXPECT_EQ(set.cols[0].nulls[i] != 0, !r.text);
    if (r.text) {
      EXPECT_STREQ(support::cell(set.cols[0], i), r.text->c_str());
    }
    if (r.real) {
      double d;
      std::memcpy(&d, support::cell(set.cols[1], i), sizeof d);
      EXPECT_EQ(d, *r.real);
    }
    EXPECT_EQ(set.cols[3].nulls[i] != 0, !r.note);
    if (r.note) {
      sql_raw raw;
      std::memcpy(&raw, support::cell(set.cols[3], i), sizeof raw);
      EXPECT_STREQ(raw.raw, r.note->c_str());
      EXPECT_EQ(raw.len, static_cast<int>(r.note->size()));
      EXPECT_EQ(gdbl_block_size(raw.raw), r.note->size() + 1) << "a block of its own";
    }
  }
}

/* Adds the rows, each a new row filled cell by cell. */
void add_rows(sql_results &set, const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
    ASSERT_EQ(set_row(set, set.num_rows - 1, r), SQL_OK);
  }
}

const std::vector<Row> kAll(std::begin(kRows), std::end(kRows));

TEST_F(BuilderTest, ColumnsThenRowsOfEveryTypeReadBackAndLaidOutAsTheModuleReadsThem) {
  sql_results set{};
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  ASSERT_EQ(set.num_cols, 5);
  for (int c = 0; c < 5; c++) EXPECT_EQ(set.cols[c].type, kAllTypes[c]);
  EXPECT_EQ(set.num_rows, 0);
  add_rows(set, kAll);
  expect_rows(set, kAll);
  EXPECT_EQ(set.max_rows, 8) << "the first room";
  /* The column array, two buffers a column, one block per non-null long cell. */
  EXPECT_EQ(gdbl_live_blocks(), 1 + 5 * 2 + 4);
  /* Every block but the test's fetch list comes from the builder. */
  for (int what : {GDBL_MALLOC, GDBL_REALLOC})
    for (const gdbl_event *e : events_of(what))
      if (std::strcmp(e->file, "support") != 0) {
        EXPECT_STREQ(e->file, "sql_results.h");
      }
  EXPECT_EQ(count_of(GDBL_DUP), 0);
  EXPECT_SILENT();
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* A cell set again takes the new value: a shorter CHAR text ends at its own
** terminator, a long text replaces (and frees) the one before, and a null cell set
** again owns its new text. */
TEST_F(BuilderTest, ACellSetAgainHoldsTheNewValueAndTheOldTextIsFreed) {
  sql_results set{};
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  add_rows(set, {kRows[3]});
  ASSERT_EQ(set_row(set, 0, kRows[0]), SQL_OK);
  expect_rows(set, {kRows[0]});
  EXPECT_EQ(gdbl_live_blocks(), 1 + 5 * 2 + 1);
  ASSERT_EQ(set_row(set, 0, kRows[2]), SQL_OK);
  expect_rows(set, {kRows[2]});
  ASSERT_EQ(set_row(set, 0, kRows[1]), SQL_OK);
  expect_rows(set, {kRows[1]});
  EXPECT_EQ(gdbl_live_blocks(), 1 + 5 * 2) << "a null long cell owns no text";
  ASSERT_EQ(set_row(set, 0, kRows[1]), SQL_OK) << "null again frees nothing more";
  ASSERT_EQ(set_row(set, 0, kRows[4]), SQL_OK);
  expect_rows(set, {kRows[4]});
  EXPECT_EQ(gdbl_misuses(), 0);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* A new row is null in every column, whatever its buffers held: rows written and then
** dropped by hand (num_rows set back) leave flags of 0 behind. */
TEST_F(BuilderTest, ANewRowIsNullInEveryColumnWhateverItsBuffersHeld) {
  sql_results set{};
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  add_rows(set, {kRows[0], kRows[0]});
  /* Drop the rows as a caller may, giving back the one long text they own. */
  for (int r = 0; r < 2; r++) ASSERT_EQ(sql_results_set_null(&set, r, 3), SQL_OK);
  set.num_rows = 0;
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  expect_rows(set, {Row{}, Row{}});
  for (int c = 0; c < 5; c++) EXPECT_TRUE(sql_results_is_null(&set, 1, c)) << c;
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* The room: 8 rows at first, then doubling; every column's buffers exactly that big;
** rows within reserved room reallocate nothing; a column added to a set with room
** gets buffers for it, one row of room included. */
TEST_F(BuilderTest, RoomStartsAtEightDoublesAndGivesEveryColumnItsBuffers) {
  sql_results set{};
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  EXPECT_EQ(count_of(GDBL_MALLOC) + count_of(GDBL_REALLOC), 2)
      << "no room: the fetch list and the column array only";
  EXPECT_EQ(set.cols[0].nulls, nullptr);
  struct Step {
    int rows, room;
  } const steps[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};
  for (const Step &s : steps) {
    while (set.num_rows < s.rows) ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
    EXPECT_EQ(set.max_rows, s.room) << s.rows << " rows";
    for (int c = 0; c < 5; c++) {
      EXPECT_EQ(gdbl_block_size(set.cols[c].nulls), static_cast<ullong>(s.room));
      EXPECT_EQ(gdbl_block_size(set.cols[c].data), s.room * support::cell_width(kAllTypes[c]));
    }
  }
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
  next_case();

  ASSERT_EQ(sql_results_reserve(&set, 100), SQL_OK) << "room before the columns";
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  for (int c = 0; c < 5; c++)
    EXPECT_EQ(gdbl_block_size(set.cols[c].data), 100 * support::cell_width(kAllTypes[c]));
  int mark = gdbl_event_count();
  for (int i = 0; i < 100; i++) ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(support::count_since(mark, GDBL_REALLOC), 0);
  ASSERT_EQ(sql_results_reserve(&set, 50), SQL_OK) << "less than the room";
  ASSERT_EQ(sql_results_reserve(&set, 100), SQL_OK) << "the room";
  EXPECT_EQ(support::count_since(mark, GDBL_REALLOC), 0);
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(set.max_rows, 200);
  EXPECT_TRUE(sql_results_is_null(&set, 100, 3));
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
  next_case();

  /* Less room than the first: the first room still, then doubling. */
  ASSERT_EQ(sql_results_reserve(&set, 7), SQL_OK);
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_INT), SQL_OK);
  for (int i = 0; i < 8; i++) ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(set.max_rows, 8);
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(set.max_rows, 16);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
  next_case();

  /* Room for exactly one row. */
  ASSERT_EQ(sql_results_reserve(&set, 1), SQL_OK);
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_LONG), SQL_OK);
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_CHAR), SQL_OK);
  EXPECT_EQ(gdbl_block_size(set.cols[0].nulls), 1u);
  EXPECT_EQ(gdbl_block_size(set.cols[1].data), static_cast<ullong>(ULMORA_SQL_CHAR_CELL_SIZE));
  mark = gdbl_event_count();
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(support::count_since(mark, GDBL_REALLOC), 0);
  ASSERT_EQ(sql_results_set_text(&set, 0, 0, "one", 3), SQL_OK);
  ASSERT_EQ(sql_results_set_text(&set, 0, 1, "two", 3), SQL_OK);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
  next_case();

  /* A set of no columns counts rows too, as the module's sets may. */
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  EXPECT_EQ(set.num_rows, 1);
  EXPECT_EQ(gdbl_calls(), 0);
  EXPECT_TRUE(sql_results_is_null(&set, 0, 0));
}

/* The room's growth at the top of the int range: doubled up to INT_MAX, and no row
** past INT_MAX. Sets of no columns, so nothing is allocated. */
TEST_F(BuilderTest, RoomStopsAtIntMaxAndNoRowIsAddedPastIt) {
  struct Case {
    int rows, room;
  } const cases[] = {{INT_MAX / 2, INT_MAX - 1}, {INT_MAX / 2 + 1, INT_MAX}};
  for (const Case &c : cases) {
    sql_results set{nullptr, 0, c.rows, c.rows};
    ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
    EXPECT_EQ(set.max_rows, c.room) << c.rows;
    EXPECT_EQ(set.num_rows, c.rows + 1);
  }
  sql_results full{nullptr, 0, INT_MAX, INT_MAX};
  const char *why = nullptr;
  EXPECT_EQ(sql_results_add_row_why(&full, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a set holding INT_MAX rows");
  EXPECT_EQ(full.num_rows, INT_MAX);
  EXPECT_EQ(gdbl_calls(), 0);
}

/* The ends of the int range that no real set reaches, refused before anything is
** read or allocated: a column past INT_MAX columns (the column array is never
** touched), a long text of more bytes than an int counts (never read). */
TEST_F(BuilderTest, CountsBeyondTheIntRangeAreRefusedUntouched) {
  sql_results wide{bad_ptr<sql_col>(4096), INT_MAX, 0, 0};
  const char *why = nullptr;
  EXPECT_EQ(sql_results_add_column_why(&wide, SQL_TYPE_INT, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "more columns than an int counts");
  EXPECT_EQ(wide.num_cols, INT_MAX);

  sql_results set{};
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_LONG), SQL_OK);
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  ASSERT_EQ(sql_results_set_text(&set, 0, 0, "kept", 4), SQL_OK);
  const long calls = gdbl_calls();
  why = nullptr;
  EXPECT_EQ(sql_results_set_text_why(&set, 0, 0, "x", static_cast<size_t>(INT_MAX) + 1, &why),
            SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a text longer than INT_MAX bytes");
  EXPECT_EQ(gdbl_calls(), calls);
  EXPECT_EQ(text_at(set, 0, 0), "kept");
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* An empty text may be given as a null pointer and no bytes: the cell then holds the
** empty text, not null. */
TEST_F(BuilderTest, ANullTextOfNoBytesIsTheEmptyText) {
  sql_results set{};
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_CHAR), SQL_OK);
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_LONG), SQL_OK);
  ASSERT_EQ(sql_results_add_row(&set), SQL_OK);
  for (int c = 0; c < 2; c++) {
    ASSERT_EQ(sql_results_set_text(&set, 0, c, nullptr, 0), SQL_OK) << c;
    EXPECT_EQ(text_at(set, 0, c), "") << c;
  }
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* ---- Refusals ---------------------------------------------------------------------------- */

/* Every refusal names its rule, changes no cell, reaches no service and writes no
** log line. */
TEST_F(BuilderTest, RefusalsSayWhyAndLeaveTheSetAsItWas) {
  sql_results set{};
  ASSERT_EQ(add_all_columns(set), SQL_OK);
  add_rows(set, {kRows[0]});
  sql_results *s = &set;
  const std::string long_text(65, 'x');
  int number = 7;
  double real = 7;
  const char *text = "not written";
  sql_fetch fetch = fetch_of({SQL_TYPE_INT, 9, SQL_TYPE_CHAR});
  sql_fetch none{nullptr, 2}, one_none{nullptr, 1};
  sql_fetch negative{fetch.attrs, -1};
  struct Case {
    const char *what;
    std::function<int(const char **)> call;
    const char *why;
  } const cases[] = {
      {"int into CHAR", [&](const char **w) { return sql_results_set_int_why(s, 0, 0, 5, w); },
       "a column of another type"},
      {"int into FLOAT", [&](const char **w) { return sql_results_set_int_why(s, 0, 1, 5, w); },
       "a column of another type"},
      {"double into INT_ALT",
       [&](const char **w) { return sql_results_set_double_why(s, 0, 4, 1.0, w); },
       "a column of another type"},
      {"text into INT",
       [&](const char **w) { return sql_results_set_text_why(s, 0, 2, "5", 1, w); },
       "a column of another type"},
      {"65 bytes into CHAR",
       [&](const char **w) {
         return sql_results_set_text_why(s, 0, 0, long_text.data(), 65, w);
       },
       "a text longer than 64 bytes"},
      {"a zero byte in CHAR",
       [&](const char **w) { return sql_results_set_text_why(s, 0, 0, "ab\0c", 4, w); },
       "a text holding a zero byte"},
      {"a zero byte last in LONG",
       [&](const char **w) { return sql_results_set_text_why(s, 0, 3, "abc\0", 4, w); },
       "a text holding a zero byte"},
      {"a null text with bytes",
       [&](const char **w) { return sql_results_set_text_why(s, 0, 3, nullptr, 3, w); },
       "a text that fails the pointer rule"},
      {"a text at 1000",
       [&](const char **w) {
         return sql_results_set_text_why(s, 0, 0, bad_ptr<char>(1000), 1, w);
       },
       "a text that fails the pointer rule"},
      {"a row past the last",
       [&](const char **w) { return sql_results_set_int_why(s, 1, 2, 5, w); },
       "a row that the set does not hold"},
      {"a negative row",
       [&](const char **w) { return sql_results_set_int_why(s, -1, 2, 5, w); },
       "a row that the set does not hold"},
      {"a column past the last",
       [&](const char **w) { return sql_results_set_null_why(s, 0, 5, w); },
       "a column that the set does not have"},
      {"a negative column",
       [&](const char **w) { return sql_results_set_null_why(s, 0, -1, w); },
       "a column that the set does not have"},
      {"a null past the last row",
       [&](const char **w) { return sql_results_set_null_why(s, 1, 0, w); },
       "a row that the set does not hold"},
      {"a column after the first row",
       [&](const char **w) { return sql_results_add_column_why(s, SQL_TYPE_INT, w); },
       "a column after the first row"},
      {"columns after the first row",
       [&](const char **w) { return sql_results_add_columns_why(s, &fetch, w); },
       "a column after the first row"},
      {"a set at 1000",
       [&](const char **w) { return sql_results_add_row_why(bad_ptr<sql_results>(1000), w); },
       "a set that fails the pointer rule"},
      {"a null set",
       [&](const char **w) { return sql_results_set_int_why(nullptr, 0, 0, 1, w); },
       "a set that fails the pointer rule"},
      {"a null set to reserve",
       [&](const char **w) { return sql_results_reserve_why(nullptr, 8, w); },
       "a set that fails the pointer rule"},
      {"a null set to read",
       [&](const char **w) { return sql_results_get_int_why(nullptr, 0, 2, &number, w); },
       "a set that fails the pointer rule"},
      {"int from CHAR",
       [&](const char **w) { return sql_results_get_int_why(s, 0, 0, &number, w); },
       "a column of another type"},
      {"double from INT",
       [&](const char **w) { return sql_results_get_double_why(s, 0, 2, &real, w); },
       "a column of another type"},
      {"text from FLOAT",
       [&](const char **w) { return sql_results_get_text_why(s, 0, 1, &text, nullptr, w); },
       "a column of another type"},
      {"text past the last row",
       [&](const char **w) { return sql_results_get_text_why(s, 1, 0, &text, nullptr, w); },
       "a row that the set does not hold"},
      {"a null value pointer",
       [&](const char **w) { return sql_results_get_int_why(s, 0, 2, nullptr, w); },
       "a value pointer that fails the pointer rule"},
      {"a double pointer at 1000",
       [&](const char **w) {
         return sql_results_get_double_why(s, 0, 1, bad_ptr<double>(1000), w);
       },
       "a value pointer that fails the pointer rule"},
      {"a null text pointer",
       [&](const char **w) { return sql_results_get_text_why(s, 0, 0, nullptr, nullptr, w); },
       "a text pointer that fails the pointer rule"},
  };
  const long calls = gdbl_calls();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const char *why = nullptr;
    EXPECT_EQ(c.call(&why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, c.why);
    EXPECT_EQ(c.call(nullptr), SQL_ERR_INTERNAL) << "without a reason asked for";
  }
  EXPECT_EQ(gdbl_calls(), calls) << "no refusal reached the services";
  expect_rows(set, {kRows[0]});
  EXPECT_EQ(number, 0) << "a refused read answers 0";
  EXPECT_EQ(real, 0.0);
  EXPECT_EQ(text, nullptr);
  EXPECT_SILENT();

  /* Adding columns: refused codes and lists, checked before anything changes. */
  sql_results empty{};
  const struct Columns {
    const char *what;
    std::function<int(const char **)> call;
    const char *why;
  } columns[] = {
      {"a code past the last type",
       [&](const char **w) {
         return sql_results_add_column_why(&empty, SQL_TYPE_INT_ALT + 1, w);
       },
       "a type code of no column type"},
      {"a negative code",
       [&](const char **w) { return sql_results_add_column_why(&empty, -1, w); },
       "a type code of no column type"},
      {"a list with a code of no type in the middle",
       [&](const char **w) { return sql_results_add_columns_why(&empty, &fetch, w); },
       "a type code of no column type"},
      {"a list counting attributes without their array",
       [&](const char **w) { return sql_results_add_columns_why(&empty, &none, w); },
       "a fetch list counting attributes without their array"},
      {"a list counting one attribute without its array",
       [&](const char **w) { return sql_results_add_columns_why(&empty, &one_none, w); },
       "a fetch list counting attributes without their array"},
      {"a list counting -1",
       [&](const char **w) { return sql_results_add_columns_why(&empty, &negative, w); },
       "a fetch list counting a negative number of attributes"},
      {"a null list",
       [&](const char **w) { return sql_results_add_columns_why(&empty, nullptr, w); },
       "a fetch list that fails the pointer rule"},
      {"a list at 1000",
       [&](const char **w) {
         return sql_results_add_columns_why(&empty, bad_ptr<sql_fetch>(1000), w);
       },
       "a fetch list that fails the pointer rule"},
  };
  for (const Columns &c : columns) {
    SCOPED_TRACE(c.what);
    const char *why = nullptr;
    EXPECT_EQ(c.call(&why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, c.why);
    EXPECT_EQ(empty.num_cols, 0);
    EXPECT_EQ(empty.cols, nullptr);
  }
  EXPECT_EQ(gdbl_calls(), calls);
  /* A list of no attributes adds nothing and calls nothing. */
  sql_fetch no_attrs{};
  EXPECT_EQ(sql_results_add_columns(&empty, &no_attrs), SQL_OK);
  EXPECT_EQ(empty.cols, nullptr);
  EXPECT_EQ(gdbl_calls(), calls);
  ASSERT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* Damaged sets, as a caller's record may be: columns counted without their array, and
** negative counts. Nothing that writes takes them; a read answers no cell. */
TEST_F(BuilderTest, ADamagedSetIsRefusedByEveryWriter) {
  const struct Damaged {
    const char *what;
    sql_results set;
    const char *why;
  } damaged[] = {
      {"a column without the array",
       {nullptr, 1, 0, 0},
       "a set counting columns without a column array"},
      {"columns without their array",
       {nullptr, 2, 0, 4},
       "a set counting columns without a column array"},
      {"-1 columns",
       {nullptr, -1, 0, 0},
       "a set counting a negative number of columns or rows"},
      {"-1 rows", {nullptr, 0, -1, 0}, "a set counting a negative number of columns or rows"},
  };
  sql_fetch fetch = fetch_of({SQL_TYPE_INT});
  const long calls = gdbl_calls();
  for (const Damaged &d : damaged) {
    SCOPED_TRACE(d.what);
    sql_results set = d.set;
    const char *why = nullptr;
    EXPECT_EQ(sql_results_add_column_why(&set, SQL_TYPE_INT, &why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, d.why);
    why = nullptr;
    EXPECT_EQ(sql_results_add_columns_why(&set, &fetch, &why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, d.why);
    why = nullptr;
    EXPECT_EQ(sql_results_add_row_why(&set, &why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, d.why);
    why = nullptr;
    EXPECT_EQ(sql_results_reserve_why(&set, 8, &why), SQL_ERR_INTERNAL);
    EXPECT_STREQ(why, d.why);
    EXPECT_EQ(set.cols, nullptr);
    EXPECT_EQ(set.num_cols, d.set.num_cols);
    EXPECT_EQ(set.num_rows, d.set.num_rows);
    EXPECT_EQ(set.max_rows, d.set.max_rows);
  }
  /* Cells of a set counting columns without their array. */
  sql_results set{nullptr, 2, 1, 4};
  const char *why = nullptr;
  EXPECT_EQ(sql_results_set_int_why(&set, 0, 0, 1, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a set counting columns without a column array");
  EXPECT_TRUE(sql_results_is_null(&set, 0, 0));
  EXPECT_EQ(gdbl_calls(), calls);
  ASSERT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
}

/* Cells that the builder does not make but a caller's set may hold: a long cell not
** flagged null but without a text, a CHAR cell of 65 bytes and no terminator, a
** column whose code is no type. */
TEST_F(BuilderTest, CellsFilledByHandAreReadWithoutOverrun) {
  sql_results set = support::new_set({SQL_TYPE_LONG, SQL_TYPE_CHAR, 9}, 2);
  set.num_rows = 2;
  std::memset(support::cell(set.cols[1], 0), 'z', ULMORA_SQL_CHAR_CELL_SIZE);
  const char *text = "not written";
  size_t len = 99;
  EXPECT_TRUE(sql_results_is_null(&set, 0, 0)) << "a long cell without a text";
  EXPECT_EQ(sql_results_get_text(&set, 0, 0, &text, &len), SQL_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_FALSE(sql_results_is_null(&set, 0, 1));
  EXPECT_EQ(sql_results_get_text(&set, 0, 1, &text, &len), SQL_OK);
  EXPECT_EQ(len, static_cast<size_t>(ULMORA_SQL_CHAR_CELL_SIZE));
  EXPECT_EQ(std::string(text, len), std::string(ULMORA_SQL_CHAR_CELL_SIZE, 'z'));
  EXPECT_EQ(sql_results_get_text(&set, 1, 1, &text, nullptr), SQL_OK) << "len may be null";
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(sql_results_is_null(&set, 0, 2)) << "a column of no type holds no cell";
  const char *why = nullptr;
  EXPECT_EQ(sql_results_set_null_why(&set, 0, 2, &why), SQL_ERR_INTERNAL);
  EXPECT_STREQ(why, "a column of another type");
  /* Setting and clearing the long cell without a text frees nothing that is not
  ** there. */
  EXPECT_EQ(sql_results_set_null(&set, 1, 0), SQL_OK);
  set.cols[0].nulls[1] = 0;
  EXPECT_EQ(sql_results_set_text(&set, 1, 0, "now", 3), SQL_OK);
  EXPECT_EQ(sql_results_get_text(&set, 1, 0, &text, &len), SQL_OK);
  EXPECT_EQ(std::string(text, len), "now");
  /* A long text is read to its terminator, whatever its len field says. */
  static_cast<sql_raw *>(set.cols[0].data)[1].len = 1000;
  EXPECT_EQ(sql_results_get_text(&set, 1, 0, &text, &len), SQL_OK);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(gdbl_misuses(), 0);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

/* ---- With the module ---------------------------------------------------------------------- */

/* Sets built here merge and release through the module: null long cells (whose
** bytes the builder never wrote, or wrote before freeing the text) are copied as
** null, and the copies are the merged set's own. */
TEST_F(BuilderTest, TheModuleMergesAndReleasesWhatTheBuilderMade) {
  sql_results total{}, page{};
  ASSERT_EQ(add_all_columns(total), SQL_OK);
  ASSERT_EQ(add_all_columns(page), SQL_OK);
  add_rows(total, {kRows[0]});
  add_rows(page, {kRows[0], kRows[1], kRows[2], kRows[3], kRows[4]});
  ASSERT_EQ(sql_results_set_null(&page, 0, 3), SQL_OK) << "a freed text left behind";
  std::vector<Row> want_page = kAll;
  want_page[0].note.reset();
  ASSERT_EQ(sql__utils_merge_results(&total, &page), SQL_OK);
  ASSERT_EQ(sql__utils_free_results(&page), SQL_OK);
  std::vector<Row> want = {kRows[0]};
  want.insert(want.end(), want_page.begin(), want_page.end());
  expect_rows(total, want);
  /* Rows added after a merge, which left max_rows at the total. */
  add_rows(total, {kRows[3]});
  want.push_back(kRows[3]);
  expect_rows(total, want);
  ASSERT_EQ(sql__utils_merge_results(&total, &total), SQL_OK) << "into itself";
  const std::vector<Row> once = want;
  want.insert(want.end(), once.begin(), once.end());
  expect_rows(total, want);
  EXPECT_EQ(gdbl_misuses(), 0);
  ASSERT_EQ(sql__utils_free_results(&total), SQL_OK);
}

/* ---- Every failure point ------------------------------------------------------------------ */

/* A step of the scenario: true on success; a failure, which only the injected one
** may be, must be SQL_ERR_NO_MEMORY with its reason, leaving the set with exactly
** the rows it had. */
bool step(FailurePoint &point, int st, const char *const &why, const sql_results &set,
          const std::vector<Row> &rows, int cols) {
  if (st == SQL_OK) return true;
  EXPECT_TRUE(point.hit()) << "a failure that was not injected: " << st;
  EXPECT_EQ(st, SQL_ERR_NO_MEMORY);
  EXPECT_NE(why, nullptr);
  EXPECT_EQ(set.num_cols, cols);
  if (cols == 5) expect_rows(set, rows);
  EXPECT_TRUE(support::log_since(0).empty()) << "the builder writes no log line";
  point.checked();
  return false;
}

/* Builds a set of every type through a fetch list, eleven rows (past the first
** room), then a second one with a column at a time and reserved room, cell by cell
** with the model following, and merges the second into the first. */
void build(FailurePoint &point) {
  sql_fetch fetch = fetch_of(std::vector<int>(std::begin(kAllTypes), std::end(kAllTypes)));
  sql_results a{}, b{};
  std::vector<Row> want_a, want_b;
  const char *why = nullptr;
  point.arm();
  auto fill = [&](sql_results &set, std::vector<Row> &want, const Row &r) {
    if (!step(point, sql_results_add_row_why(&set, &why), why, set, want, 5)) return false;
    want.push_back(Row{});
    const int row = set.num_rows - 1;
    Row &w = want.back();
    if (!step(point, put_text(set, row, 0, r.text, &why), why, set, want, 5)) return false;
    w.text = r.text;
    w.real = r.real, w.number = r.number;
    EXPECT_EQ(r.real ? sql_results_set_double(&set, row, 1, *r.real)
                     : sql_results_set_null(&set, row, 1),
              SQL_OK);
    EXPECT_EQ(put_int(set, row, 2, r.number, nullptr), SQL_OK);
    if (!step(point, put_text(set, row, 3, r.note, &why), why, set, want, 5)) return false;
    w.note = r.note;
    EXPECT_EQ(put_int(set, row, 4, r.other, nullptr), SQL_OK);
    w.other = r.other;
    return true;
  };
  bool ok = step(point, sql_results_add_columns_why(&a, &fetch, &why), why, a, want_a, 0);
  for (int i = 0; ok && i < 11; i++) ok = fill(a, want_a, kRows[size_t(i) % std::size(kRows)]);
  if (ok) ok = step(point, sql_results_reserve_why(&b, 3, &why), why, b, want_b, 0);
  for (int c = 0; ok && c < 5; c++)
    ok = step(point, sql_results_add_column_why(&b, kAllTypes[c], &why), why, b, want_b, c);
  for (const Row &r : {kRows[3], kRows[0], kRows[2], kRows[1]})
    if (ok) ok = fill(b, want_b, r);
  if (ok) {
    const int st = sql__utils_merge_results(&a, &b);
    if (st != SQL_OK) {
      EXPECT_TRUE(point.hit());
      EXPECT_TRUE(st == SQL_ERR_NO_MEMORY || st == SQL_ERR_STRDUP) << st;
      expect_rows(a, want_a);
      point.checked();
    } else {
      want_a.insert(want_a.end(), want_b.begin(), want_b.end());
      expect_rows(a, want_a);
    }
  }
  EXPECT_EQ(sql__utils_free_results(&a), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&b), SQL_OK);
  EXPECT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
}

TEST_F(BuilderTest, EveryFailureOfABuildLeavesTheRowsAndNothingLiveAfterTheRelease) {
  for (ullong value : {0ull, 1ull, 1000ull}) sweep_failures(GDBL_MEM_ANY, value, build);
}

/* Columns from a fetch list into a set with room, every memory call failed once: no
** column is added, and the buffers of those made before the failing one go back. */
void columns_into_room(FailurePoint &point) {
  sql_fetch fetch = fetch_of(std::vector<int>(std::begin(kAllTypes), std::end(kAllTypes)));
  sql_results set{};
  EXPECT_EQ(sql_results_add_column(&set, SQL_TYPE_LONG), SQL_OK);
  EXPECT_EQ(sql_results_reserve(&set, 4), SQL_OK);
  point.arm();
  const char *why = nullptr;
  const int st = sql_results_add_columns_why(&set, &fetch, &why);
  if (st != SQL_OK) {
    EXPECT_TRUE(point.hit());
    EXPECT_EQ(st, SQL_ERR_NO_MEMORY);
    EXPECT_NE(why, nullptr);
    EXPECT_EQ(set.num_cols, 1);
    EXPECT_EQ(gdbl_live_blocks(), 1 + 2 + 1) << "the array, the first column, the list";
    point.checked();
  } else {
    EXPECT_EQ(set.num_cols, 6);
  }
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  EXPECT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
}

TEST_F(BuilderTest, EveryFailureOfColumnsIntoRoomAddsNoneAndGivesTheirBuffersBack) {
  for (ullong value : {0ull, 1000ull}) sweep_failures(GDBL_MEM_ANY, value, columns_into_room);
}

/* The failed growth of a new column's cells gives back its flags' block: the column
** is not counted and owns nothing. */
TEST_F(BuilderTest, AColumnWhoseCellsCannotBeHadGivesBackItsFlags) {
  sql_results set{};
  ASSERT_EQ(sql_results_reserve(&set, 4), SQL_OK);
  ASSERT_EQ(sql_results_add_column(&set, SQL_TYPE_INT), SQL_OK);
  const int live = gdbl_live_blocks();
  gdbl_fail_nth(GDBL_MEM_ANY, 3, 0); /* the column array, the flags, then the cells */
  const char *why = nullptr;
  EXPECT_EQ(sql_results_add_column_why(&set, SQL_TYPE_CHAR, &why), SQL_ERR_NO_MEMORY);
  EXPECT_STREQ(why, "the columns' buffers could not be allocated");
  EXPECT_EQ(set.num_cols, 1);
  EXPECT_EQ(gdbl_live_blocks(), live) << "the grown column array replaces the old one";
  gdbl_fail_nth(0, 0, 0);
  ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
}

}  // namespace
