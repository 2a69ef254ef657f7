/*
** The C++ layer's result sets: built columns first and then rows, typed cells and
** null flags, rows to range over, merges; the cell layout held to the tests' own
** statement of it; and every failure point of a build and of a merge, each leaving
** the set with the rows it held and nothing live once the owners end.
*/
#include "sql_sweep.h"
#include "sql_utils.hpp"

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace sql = ulmora::sql;
using namespace std::string_view_literals;

using CppResultsTest = SqlTest;

const sql::column_type kAllTypes[] = {sql::column_type::character, sql::column_type::floating,
                                      sql::column_type::integer, sql::column_type::long_text,
                                      sql::column_type::integer_alt};

/* One row of the set of every type: null where the optional is empty. */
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
    {std::string(64, 'c'), -1.5, INT_MIN, std::string(300, 'l'), INT_MAX},
    {"", 0.0, 0, "", 0},
};

/* The status of setting one cell, null when the value is absent. */
template <class T, class V>
sql::status put(sql::results &set, int row, int col, const std::optional<V> &value) {
  if (!value) return set.set_null(row, col);
  return set.set(row, col, T(*value));
}

/* Adds a row of the set of every type; stops at the first failure. */
sql::status add_row(sql::results &set, const Row &r) {
  sql::status st = set.add_row();
  const int row = set.num_rows() - 1;
  if (st.ok()) st = put<std::string_view>(set, row, 0, r.text);
  if (st.ok()) st = put<double>(set, row, 1, r.real);
  if (st.ok()) st = put<int>(set, row, 2, r.number);
  if (st.ok()) st = put<std::string_view>(set, row, 3, r.note);
  if (st.ok()) st = put<int>(set, row, 4, r.other);
  return st;
}

sql::status add_columns(sql::results &set) {
  for (sql::column_type type : kAllTypes) {
    const sql::status st = set.add_column(type);
    if (!st.ok()) return st;
  }
  return sql::status();
}

/* The set holds exactly these rows, read through the layer's typed access. */
void expect_rows(const sql::results &set, const std::vector<Row> &rows) {
  ASSERT_EQ(set.num_rows(), static_cast<int>(rows.size()));
  size_t i = 0;
  for (const sql::row_view row : set) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(row.index(), static_cast<int>(i));
    EXPECT_EQ(set.row(static_cast<int>(i)).index(), static_cast<int>(i));
    const Row &r = rows[i++];
    const auto text = row.get<std::string_view>(0);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, r.text);
    EXPECT_EQ(row.get<double>(1), r.real);
    EXPECT_EQ(row.get<int>(2), r.number);
    const auto note = row.get<std::string_view>(3);
    EXPECT_EQ(note ? std::optional<std::string>(*note) : std::nullopt, r.note);
    EXPECT_EQ(row.get<int>(4), r.other);
    EXPECT_EQ(row.is_null(0), !r.text);
    EXPECT_EQ(row.is_null(3), !r.note);
  }
  EXPECT_EQ(i, rows.size());
}

TEST_F(CppResultsTest, ColumnsThenRowsOfTypedCellsRangedOver) {
  sql::results set;
  ASSERT_TRUE(add_columns(set).ok());
  EXPECT_EQ(set.num_columns(), 5);
  EXPECT_EQ(set.type(3), sql::column_type::long_text);
  EXPECT_EQ(set.type(5), std::nullopt);
  for (const Row &r : kRows) ASSERT_TRUE(add_row(set, r).ok());
  expect_rows(set, std::vector<Row>(std::begin(kRows), std::end(kRows)));
  EXPECT_EQ(set.get()->num_rows, 5);
  EXPECT_GE(set.get()->max_rows, 5);
  /* Each non-null long cell owns one block; null ones own none. */
  const int texts = 4;
  EXPECT_EQ(gdbl_live_blocks(), 1 + 5 * 2 + texts);
}

/* What the layer refuses leaves the cell as it was: a value of another type, a text
** a character cell would cut, a terminator inside a text, a cell that does not
** exist, a column after the first row. */
TEST_F(CppResultsTest, RefusalsLeaveTheSetAsItWas) {
  sql::results set;
  ASSERT_TRUE(add_columns(set).ok());
  ASSERT_TRUE(add_row(set, kRows[0]).ok());
  const long calls = gdbl_calls();
  const std::string chars65(65, 'x');
  struct Refusal {
    const char *what;
    sql::status st;
    const char *reason;
  } const refusals[] = {
      {"int into character", set.set(0, 0, 5), "a column of another type"},
      {"text into integer", set.set(0, 2, "5"sv), "a column of another type"},
      {"double into integer_alt", set.set(0, 4, 1.0), "a column of another type"},
      {"int into floating", set.set(0, 1, 1), "a column of another type"},
      {"65 characters into character", set.set(0, 0, std::string_view(chars65)),
       "a text longer than 64 bytes"},
      {"a terminator in a character cell", set.set(0, 0, "ab\0c"sv),
       "a text holding a zero byte"},
      {"a terminator in a long cell", set.set(0, 3, "ab\0c"sv), "a text holding a zero byte"},
      {"a row that does not exist", set.set(1, 2, 5), "a row that the set does not hold"},
      {"a negative row", set.set(-1, 2, 5), "a row that the set does not hold"},
      {"a column that does not exist", set.set(0, 5, 5), "a column that the set does not have"},
      {"a null beyond the rows", set.set_null(1, 0), "a row that the set does not hold"},
      {"a column after the first row", set.add_column(sql::column_type::integer),
       "a column after the first row"},
      {"a code of no type", sql::results().add_column(static_cast<sql::column_type>(5)),
       "a type code of no column type"},
  };
  for (const Refusal &r : refusals) {
    EXPECT_EQ(r.st, sql::errc::internal) << r.what;
    EXPECT_STREQ(r.st.reason(), r.reason) << r.what;
  }
  EXPECT_EQ(gdbl_calls(), calls) << "no refusal reached the services";
  expect_rows(set, {kRows[0]});
  EXPECT_TRUE(set.is_null(1, 0));
  EXPECT_TRUE(set.is_null(0, -1));
  EXPECT_EQ(set.get<int>(0, 7), std::nullopt);
  EXPECT_EQ(set.get<std::string_view>(0, 2), std::nullopt) << "an int column read as text";
  EXPECT_EQ(set.get<double>(0, 2), std::nullopt);
}

/* A set adopted with columns counted and no column array has no cell to write: a
** new column, room and a row are refused, and nothing reaches the services. */
TEST_F(CppResultsTest, ASetCountingColumnsWithoutTheirArrayIsRefused) {
  sql_results by_hand{};
  by_hand.num_cols = 2;
  by_hand.max_rows = 4;
  sql::results set(std::move(by_hand));
  const long calls = gdbl_calls();
  for (const sql::status st :
       {set.add_column(sql::column_type::integer), set.add_row(), set.reserve(8)}) {
    EXPECT_EQ(st, sql::errc::internal);
    EXPECT_STREQ(st.reason(), "a set counting columns without a column array");
  }
  EXPECT_EQ(gdbl_calls(), calls);
  EXPECT_EQ(set.get()->cols, nullptr);
  EXPECT_EQ(set.get()->num_cols, 2);
  EXPECT_EQ(set.get()->num_rows, 0);
}

TEST_F(CppResultsTest, ALongCellGivesBackTheTextItReplaces) {
  sql::results set;
  ASSERT_TRUE(set.add_column(sql::column_type::long_text).ok());
  ASSERT_TRUE(set.add_row().ok());
  EXPECT_TRUE(set.is_null(0, 0)) << "a new row is null";
  ASSERT_TRUE(set.set(0, 0, "first"sv).ok());
  ASSERT_TRUE(set.set(0, 0, "second"sv).ok());
  EXPECT_EQ(set.get<std::string_view>(0, 0), "second");
  EXPECT_EQ(set.get()->cols[0].data != nullptr &&
                static_cast<sql_raw *>(set.get()->cols[0].data)[0].len == 6,
            true);
  EXPECT_EQ(gdbl_live_blocks(), 4);
  ASSERT_TRUE(set.set_null(0, 0).ok());
  EXPECT_EQ(gdbl_live_blocks(), 3) << "a null row owns no text";
  EXPECT_TRUE(set.is_null(0, 0));
  ASSERT_TRUE(set.set_null(0, 0).ok());
  /* A failed copy leaves the cell as it was. */
  ASSERT_TRUE(set.set(0, 0, "kept"sv).ok());
  gdbl_fail_nth(GDBL_MEM_MALLOC, 1, 1);
  EXPECT_EQ(set.set(0, 0, "lost"sv), sql::errc::no_memory);
  EXPECT_EQ(set.get<std::string_view>(0, 0), "kept");
}

/* The layer lays cells out as the module reads them: a set built by the tests' own
** statement of the layout (support::new_set) merged into one the layer built reads
** back the same through the layer, and the other way round. */
TEST_F(CppResultsTest, TheLayoutIsTheModulesForEveryType) {
  std::vector<int> codes;
  for (sql::column_type type : kAllTypes) codes.push_back(sql::code_of(type));
  sql::results by_hand(support::new_set(codes, 2));
  sql_results &raw = *by_hand.get();
  for (int row = 0; row < 2; row++) {
    std::snprintf(support::cell(raw.cols[0], row), ULMORA_SQL_CHAR_CELL_SIZE, "hand%d", row);
    const double real = 1.25 + row;
    std::memcpy(support::cell(raw.cols[1], row), &real, sizeof real);
    const int number = 100 + row;
    std::memcpy(support::cell(raw.cols[2], row), &number, sizeof number);
    sql_raw note{support::copy_text("note" + std::to_string(row)), 5};
    std::memcpy(support::cell(raw.cols[3], row), &note, sizeof note);
    const int other = -row;
    std::memcpy(support::cell(raw.cols[4], row), &other, sizeof other);
  }
  raw.num_rows = 2;

  sql::results built;
  ASSERT_TRUE(add_columns(built).ok());
  ASSERT_TRUE(add_row(built, kRows[0]).ok());
  ASSERT_TRUE(built.merge(by_hand).ok());
  const std::vector<Row> want = {
      kRows[0], {"hand0", 1.25, 100, "note0", 0}, {"hand1", 2.25, 101, "note1", -1}};
  expect_rows(built, want);

  ASSERT_TRUE(by_hand.merge(built).ok());
  const sql_results &r = *by_hand.get();
  EXPECT_STREQ(support::cell(r.cols[0], 2), "Anna");
  double real;
  std::memcpy(&real, support::cell(r.cols[1], 2), sizeof real);
  EXPECT_EQ(real, 420.5);
  int number;
  std::memcpy(&number, support::cell(r.cols[2], 2), sizeof number);
  EXPECT_EQ(number, 600);
  sql_raw note;
  std::memcpy(&note, support::cell(r.cols[3], 2), sizeof note);
  EXPECT_STREQ(note.raw, "Museum island for three days.");
  std::memcpy(&number, support::cell(r.cols[4], 4), sizeof number);
  EXPECT_EQ(number, -1);
}

TEST_F(CppResultsTest, MergesAppendRowsIntoSetsOfTheSameColumns) {
  sql::results total, page;
  ASSERT_TRUE(add_columns(total).ok());
  ASSERT_TRUE(add_columns(page).ok());
  ASSERT_TRUE(total.merge(page).ok()) << "a page without rows";
  EXPECT_EQ(total.num_rows(), 0);
  for (const Row &r : kRows) {
    ASSERT_TRUE(page.reset().ok());
    ASSERT_TRUE(add_columns(page).ok());
    ASSERT_TRUE(add_row(page, r).ok());
    ASSERT_TRUE(total.merge(page).ok());
  }
  ASSERT_TRUE(page.reset().ok());
  std::vector<Row> want(std::begin(kRows), std::end(kRows));
  expect_rows(total, want);
  ASSERT_TRUE(total.merge(total).ok()) << "into itself";
  want.insert(want.end(), std::begin(kRows), std::end(kRows));
  expect_rows(total, want);

  /* Rows added after a merge, which left max_rows at the total. */
  ASSERT_TRUE(add_row(total, kRows[1]).ok());
  want.push_back(kRows[1]);
  expect_rows(total, want);

  sql::results other;
  ASSERT_TRUE(other.add_column(sql::column_type::integer).ok());
  ASSERT_TRUE(other.add_row().ok());
  const int mark = gdbl_event_count();
  EXPECT_EQ(total.merge(other), sql::errc::internal) << "other columns";
  EXPECT_ONE_REPORT_SINCE(mark, "results1->num_cols == results2->num_cols");
  expect_rows(total, want);
}

TEST_F(CppResultsTest, ReservedRoomTakesColumnsAndRowsWithoutReallocation) {
  sql::results set;
  ASSERT_TRUE(set.reserve(100).ok());
  ASSERT_TRUE(add_columns(set).ok());
  const int mark = gdbl_event_count();
  for (int i = 0; i < 100; i++) ASSERT_TRUE(set.add_row().ok());
  EXPECT_EQ(support::count_since(mark, GDBL_REALLOC), 0);
  EXPECT_EQ(set.get()->max_rows, 100);
  ASSERT_TRUE(set.add_row().ok());
  EXPECT_EQ(set.get()->max_rows, 200) << "the room doubles";
  EXPECT_TRUE(set.is_null(100, 3));
  /* A set without columns counts rows too, as the module's sets may. */
  sql::results bare;
  ASSERT_TRUE(bare.add_row().ok());
  EXPECT_EQ(bare.num_rows(), 1);
  EXPECT_TRUE(bare.is_null(0, 0));
}

/* The builder's edges as the layer meets them: room for exactly one row, a failed
** growth of a new column's cells, a set of INT_MAX rows, a new row over buffers that
** held values, a long cell without a text, a row past the last. */
TEST_F(CppResultsTest, TheBuildersEdgesHoldThroughTheLayer) {
  sql::results one;
  ASSERT_TRUE(one.reserve(1).ok());
  ASSERT_TRUE(one.add_column(sql::column_type::long_text).ok());
  ASSERT_TRUE(one.add_row().ok());
  ASSERT_TRUE(one.set(0, 0, "only"sv).ok());
  EXPECT_EQ(one.get<std::string_view>(0, 0), "only");
  EXPECT_EQ(one.get()->max_rows, 1);
  EXPECT_TRUE(one.is_null(1, 0)) << "past the last row";
  EXPECT_EQ(one.get<std::string_view>(1, 0), std::nullopt);
  EXPECT_EQ(one.set(1, 0, "no"sv), sql::errc::internal);

  /* The column array grows, the flags are had, the cells are not: the flags go back. */
  const int live = gdbl_live_blocks();
  sql::results fresh;
  ASSERT_TRUE(fresh.reserve(4).ok());
  ASSERT_TRUE(fresh.add_column(sql::column_type::integer).ok());
  const int with_one = gdbl_live_blocks();
  gdbl_fail_nth(GDBL_MEM_ANY, 3, 0);
  const sql::status st = fresh.add_column(sql::column_type::character);
  gdbl_fail_nth(0, 0, 0);
  EXPECT_EQ(st, sql::errc::no_memory);
  EXPECT_STREQ(st.reason(), "the columns' buffers could not be allocated");
  EXPECT_EQ(fresh.num_columns(), 1);
  EXPECT_EQ(gdbl_live_blocks(), with_one);
  ASSERT_TRUE(fresh.reset().ok());
  EXPECT_EQ(gdbl_live_blocks(), live);

  sql::results full(sql_results{nullptr, 0, INT_MAX, INT_MAX});
  EXPECT_EQ(full.add_row(), sql::errc::internal);
  EXPECT_EQ(full.num_rows(), INT_MAX);
  (void)full.release();

  /* Flags of 0 left in the buffers (new_set zeroes them): the new rows are null. */
  sql::results reused(support::new_set({SQL_TYPE_INT, SQL_TYPE_LONG, SQL_TYPE_CHAR}, 4));
  ASSERT_TRUE(reused.add_row().ok());
  ASSERT_TRUE(reused.add_row().ok());
  for (int c = 0; c < 3; c++) {
    EXPECT_TRUE(reused.is_null(1, c)) << c;
    EXPECT_EQ(reused.get<int>(1, 0), std::nullopt);
  }
  EXPECT_EQ(reused.get<std::string_view>(1, 1), std::nullopt);

  /* An empty view, whose data() may be null, is the empty text. */
  ASSERT_TRUE(one.set(0, 0, std::string_view()).ok());
  EXPECT_EQ(one.get<std::string_view>(0, 0), "");

  /* A long cell not flagged null but without a text. */
  sql_results hand = support::new_set({SQL_TYPE_LONG}, 1);
  hand.num_rows = 1;
  sql::results no_text(std::move(hand));
  EXPECT_TRUE(no_text.is_null(0, 0));
  EXPECT_EQ(no_text.get<std::string_view>(0, 0), std::nullopt);
}

TEST_F(CppResultsTest, ColumnsComeFromAFetchListAllOrNothing) {
  sql_fetch list{};
  list.num_attrs = 3;
  list.attrs = static_cast<sql_fetch_attr *>(support::alloc(3 * sizeof(sql_fetch_attr)));
  list.attrs[0].type = SQL_TYPE_INT;
  list.attrs[1].type = SQL_TYPE_LONG;
  list.attrs[2].type = 7;
  sql::fetch attrs(std::move(list));
  sql::results set;
  const sql::status st = set.add_columns(attrs);
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "a type code of no column type");
  EXPECT_EQ(set.num_columns(), 0);
  attrs.get()->attrs[2].type = SQL_TYPE_FLOAT;
  ASSERT_TRUE(set.add_columns(attrs).ok());
  EXPECT_EQ(set.num_columns(), 3);
  EXPECT_EQ(set.type(0), sql::column_type::integer);
  EXPECT_EQ(set.type(1), sql::column_type::long_text);
  EXPECT_EQ(set.type(2), sql::column_type::floating);
  EXPECT_EQ(set.type(-1), std::nullopt);
}

/* ---- Every failure point ------------------------------------------------------------------ */

/* A step of a scenario: on success true; on a failure, which only the injected one
** may be, its status checked and the set held to the rows it had. */
bool step(FailurePoint &point, sql::status st, const sql::results &set,
          const std::vector<Row> &rows) {
  if (st.ok()) return true;
  EXPECT_TRUE(point.hit()) << "a failure that was not injected: " << st.text();
  EXPECT_TRUE(st == sql::errc::no_memory || st == sql::errc::strdup) << st.text();
  expect_rows(set, rows);
  point.checked();
  return false;
}

/* Adds a row and fills it cell by cell, the model following: a failure leaves the
** row counted, null from the failing cell on. */
bool fill_row(FailurePoint &point, sql::results &set, std::vector<Row> &want, const Row &r) {
  if (!step(point, set.add_row(), set, want)) return false;
  want.push_back(Row{});
  const int row = set.num_rows() - 1;
  Row &w = want.back();
  if (!step(point, put<std::string_view>(set, row, 0, r.text), set, want)) return false;
  w.text = r.text;
  if (!step(point, put<double>(set, row, 1, r.real), set, want)) return false;
  w.real = r.real;
  if (!step(point, put<int>(set, row, 2, r.number), set, want)) return false;
  w.number = r.number;
  if (!step(point, put<std::string_view>(set, row, 3, r.note), set, want)) return false;
  w.note = r.note;
  if (!step(point, put<int>(set, row, 4, r.other), set, want)) return false;
  w.other = r.other;
  return true;
}

/* Builds two sets of every type, one growing past its first room, merges one into
** the other and the result into itself, as a caller does; every memory call of it is
** failed once. Whatever fails, the owners release what they hold. */
void build_and_merge(FailurePoint &point) {
  point.arm();
  sql::results a, b;
  std::vector<Row> want_a, want_b;
  if (!step(point, add_columns(a), a, want_a) || !step(point, add_columns(b), b, want_b))
    return;
  for (int i = 0; i < 10; i++)
    if (!fill_row(point, a, want_a, kRows[size_t(i) % std::size(kRows)])) return;
  for (const Row &r : {kRows[0], kRows[3]})
    if (!fill_row(point, b, want_b, r)) return;
  if (!step(point, a.merge(b), a, want_a)) return;
  want_a.insert(want_a.end(), want_b.begin(), want_b.end());
  if (!step(point, a.merge(a), a, want_a)) return;
  const std::vector<Row> once = want_a;
  want_a.insert(want_a.end(), once.begin(), once.end());
  expect_rows(a, want_a);
}

TEST_F(CppResultsTest, EveryFailureOfABuildAndAMergeLeavesNothingLive) {
  for (ullong value : {0ull, 1ull, 1000ull})
    sweep_failures(GDBL_MEM_ANY, value, build_and_merge);
}

}  // namespace
