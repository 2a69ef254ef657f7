/*
** Result sets: the release, the merge of every type code with exact growth, the
** ownership of long texts, merging a set into itself, and every failure of the
** merge with what it leaves behind.
*/
#include "sql_test.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ResultsTest = SqlTest;

/* A text that no set owns, held by null rows and by rows past num_rows: a release
** or merge that gave it back would show as a misuse of the double. */
char kForeign[] = "foreign";

std::vector<std::string> tokens(const char *rows) {
  std::istringstream in(rows);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

/* One column of a test set: its type code and its rows, one token each: "-" a null
** row, "!" a null row whose long cell still points at a text it does not own, "~" a
** long row without text, anything else the value. */
struct ColDesc {
  int type;
  const char *rows;
};

/* A result set built as a caller builds one, through the low-level services, with
** room for max_rows rows (the rows given when it is -1). */
sql_results make_set(std::initializer_list<ColDesc> cols, int max_rows = -1) {
  std::vector<int> types;
  for (const ColDesc &d : cols) types.push_back(d.type);
  const int num_rows = cols.size() ? (int)tokens(cols.begin()->rows).size() : 0;
  sql_results set = support::new_set(types, max_rows < 0 ? num_rows : max_rows);
  set.num_rows = num_rows;
  int c = 0;
  for (const ColDesc &d : cols) {
    sql_col &col = set.cols[c++];
    std::vector<std::string> rows = tokens(d.rows);
    EXPECT_EQ((int)rows.size(), set.num_rows) << "every column has the same rows";
    for (size_t r = 0; r < rows.size(); r++) {
      const std::string &t = rows[r];
      char *cell = support::cell(col, (int)r);
      if (t == "-" || t == "!") {
        col.nulls[r] = 1;
        if (t == "!" && d.type == SQL_TYPE_LONG) ((sql_raw *)cell)->raw = kForeign;
        continue;
      }
      switch (d.type) {
        case SQL_TYPE_CHAR:
          std::snprintf(cell, ULMORA_SQL_CHAR_CELL_SIZE, "%s", t.c_str());
          break;
        case SQL_TYPE_FLOAT:
          *(double *)cell = std::strtod(t.c_str(), nullptr);
          break;
        case SQL_TYPE_LONG:
          if (t != "~") {
            ((sql_raw *)cell)->raw = gen__str_dup_fn(t.c_str(), "test", __LINE__);
            ((sql_raw *)cell)->len = (int)t.size() * 10; /* the producer's, carried along */
          }
          break;
        default:
          *(int *)cell = std::atoi(t.c_str());
          break;
      }
    }
  }
  return set;
}

/* The rows of a column below num_rows, written back in the tokens of make_set. */
std::vector<std::string> rows_of(const sql_results &set, int c) {
  std::vector<std::string> out;
  const sql_col &col = set.cols[c];
  for (int r = 0; r < set.num_rows; r++) {
    const char *cell = support::cell(col, r);
    if (col.nulls[r]) {
      out.push_back("-");
      continue;
    }
    char buf[80];
    switch (col.type) {
      case SQL_TYPE_CHAR:
        out.push_back(std::string(cell, strnlen(cell, 65)));
        break;
      case SQL_TYPE_FLOAT:
        std::snprintf(buf, sizeof buf, "%g", *(const double *)cell);
        out.push_back(buf);
        break;
      case SQL_TYPE_LONG: {
        const sql_raw *raw = (const sql_raw *)cell;
        out.push_back(raw->raw ? raw->raw : "~");
        if (raw->raw) {
          EXPECT_EQ(raw->len, (int)std::strlen(raw->raw) * 10);
        }
        break;
      }
      default:
        out.push_back(std::to_string(*(const int *)cell));
        break;
    }
  }
  return out;
}

using Rows = std::vector<std::string>;

using support::events_since;

/* The same fields; a copy of a record need not copy its padding, so records are
** compared field by field, never byte by byte. */
bool same_set(const sql_results &a, const sql_results &b) {
  return a.cols == b.cols && a.num_cols == b.num_cols && a.num_rows == b.num_rows &&
         a.max_rows == b.max_rows;
}

bool all_zero(const sql_results &set) {
  sql_results zero{};
  return std::memcmp(&set, &zero, sizeof set) == 0;
}

const char *const kColGuard = "((ullong)(col1) > 1000) && ((ullong)(col2) > 1000)";

/* ---- Release ------------------------------------------------------------------------ */

TEST_F(ResultsTest, ReleaseOfAnEmptySetIsHarmless) {
  sql_results set{};
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  EXPECT_TRUE(all_zero(set));
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  EXPECT_TRUE(all_zero(set));
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY) + count_of(GDBL_FREE), 0);
  EXPECT_SILENT();
}

/* The release gives back texts of value rows below num_rows only: never the text
** of a null row, nothing at or above num_rows, nothing a row without text lacks. */
TEST_F(ResultsTest, ReleaseFreesExactlyTheTextsTheSetOwns) {
  sql_results set = make_set({{SQL_TYPE_LONG, "a ! ~ b"}, {SQL_TYPE_INT, "1 2 3 4"}}, 6);
  sql_raw *cells = (sql_raw *)set.cols[0].data;
  cells[4].raw = kForeign; /* past num_rows: not the set's */
  cells[5].raw = kForeign;
  const void *owned[] = {cells[0].raw,     cells[3].raw,      set.cols[0].nulls,
                         set.cols[0].data, set.cols[1].nulls, set.cols[1].data,
                         set.cols};
  int mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  std::vector<const gdbl_event *> frees = events_since(mark, GDBL_FREE);
  ASSERT_EQ(frees.size(), std::size(owned));
  for (size_t i = 0; i < frees.size(); i++) EXPECT_EQ(frees[i]->block, owned[i]) << i;
  EXPECT_TRUE(all_zero(set));
  EXPECT_SILENT();

  /* Released twice is released once. */
  mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  EXPECT_EQ(gdbl_event_count(), mark);
  EXPECT_TRUE(all_zero(set));
}

/* Only a long column's cells own texts; a code of no type gives back its buffers. */
TEST_F(ResultsTest, ReleaseOfOtherTypesFreesOnlyTheirBuffers) {
  sql_results set = make_set({{SQL_TYPE_CHAR, "a b"},
                              {SQL_TYPE_FLOAT, "1 2"},
                              {SQL_TYPE_INT, "3 4"},
                              {SQL_TYPE_INT_ALT, "5 6"},
                              {7, "7 8"},
                              {-1, "9 10"},
                              {5, "11 12"},
                              {INT_MIN, "13 14"},
                              {INT_MAX, "15 16"}});
  int mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  EXPECT_EQ(events_since(mark, GDBL_FREE).size(), 2 * 9 + 1u); /* flags, cells; columns */
  EXPECT_TRUE(all_zero(set));
}

/* A set that counts a negative number of columns holds none: the release walks no
** column, gives back the column array alone and clears the record. The columns'
** buffers are then the caller's, who counted them wrongly. */
TEST_F(ResultsTest, ReleaseOfANegativeColumnCountFreesTheArrayOnly) {
  for (int count : {-1, INT_MIN}) {
    SCOPED_TRACE(count);
    next_case();
    sql_results set = make_set({{SQL_TYPE_LONG, "a b"}, {SQL_TYPE_INT, "1 2"}});
    sql_col *cols = (sql_col *)support::alloc(2 * sizeof(sql_col));
    std::memcpy(cols, set.cols, 2 * sizeof(sql_col));
    const void *array = set.cols;
    set.num_cols = count;
    const int mark = gdbl_event_count();
    EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
    std::vector<const gdbl_event *> frees = events_since(mark, GDBL_FREE);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0]->block, array);
    EXPECT_TRUE(all_zero(set));
    EXPECT_SILENT();
    /* The columns it left, counted rightly, release as a set of two. */
    sql_results rest{cols, 2, 2, 2};
    EXPECT_EQ(rows_of(rest, 0), (Rows{"a", "b"}));
    EXPECT_EQ(sql__utils_free_results(&rest), SQL_OK);
  }
}

/* ---- Merge -------------------------------------------------------------------------- */

/* Every type code: old rows then the source's, in order, with each column's cells
** and flags reallocated to exactly the total, and the source untouched. */
TEST_F(ResultsTest, MergeOfEveryTypeCodeGrowsEachColumnExactly) {
  sql_results target = make_set({{SQL_TYPE_CHAR, "a -"},
                                 {SQL_TYPE_FLOAT, "1.5 2"},
                                 {SQL_TYPE_INT, "- 4"},
                                 {SQL_TYPE_LONG, "l1 l2"},
                                 {SQL_TYPE_INT_ALT, "7 8"}});
  sql_results source = make_set({{SQL_TYPE_CHAR, "b c -"},
                                 {SQL_TYPE_FLOAT, "- 3.25 -4"},
                                 {SQL_TYPE_INT, "5 -6 -"},
                                 {SQL_TYPE_LONG, "l3 - l4"},
                                 {SQL_TYPE_INT_ALT, "9 - -10"}});
  sql_col old[5];
  std::memcpy(old, target.cols, sizeof old);
  const int mark = gdbl_event_count();
  ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
  EXPECT_SILENT();

  EXPECT_EQ(target.num_rows, 5);
  EXPECT_EQ(target.max_rows, 5);
  std::vector<const gdbl_event *> reallocs = events_since(mark, GDBL_REALLOC);
  ASSERT_EQ(reallocs.size(), 10u);
  for (int c = 0; c < 5; c++) {
    SCOPED_TRACE(c);
    int found = 0;
    for (const gdbl_event *e : reallocs) {
      if (e->old_block == old[c].data) {
        EXPECT_EQ(e->size, 5 * support::cell_width(old[c].type));
        found++;
      }
      if (e->old_block == old[c].nulls) {
        EXPECT_EQ(e->size, 5u);
        found++;
      }
    }
    EXPECT_EQ(found, 2);
    EXPECT_EQ(gdbl_block_size(target.cols[c].data), 5 * support::cell_width(old[c].type));
    EXPECT_EQ(gdbl_block_size(target.cols[c].nulls), 5u);
  }
  EXPECT_EQ(rows_of(target, 0), (Rows{"a", "-", "b", "c", "-"}));
  EXPECT_EQ(rows_of(target, 1), (Rows{"1.5", "2", "-", "3.25", "-4"}));
  EXPECT_EQ(rows_of(target, 2), (Rows{"-", "4", "5", "-6", "-"}));
  EXPECT_EQ(rows_of(target, 3), (Rows{"l1", "l2", "l3", "-", "l4"}));
  EXPECT_EQ(rows_of(target, 4), (Rows{"7", "8", "9", "-", "-10"}));
  /* Only the two long texts of value rows are duplicated; nothing else allocated. */
  EXPECT_EQ(events_since(mark, GDBL_DUP).size(), 2u);
  EXPECT_EQ(events_since(mark, GDBL_MALLOC).size(), 0u);
  EXPECT_EQ(events_since(mark, GDBL_FREE).size(), 0u);

  EXPECT_EQ(source.num_rows, 3);
  EXPECT_EQ(rows_of(source, 3), (Rows{"l3", "-", "l4"}));
  EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
}

/* The cell layout is one rule, the header's sql_cell_size, and the merge lays out
** cells by it: every code from -1 to 8 merged, a known one grows its column to
** rows * sql_cell_size(type) bytes, and the codes of size 0 are exactly those the
** merge refuses. The support's own statement of the layout is the oracle of the
** sizes. */
TEST_F(ResultsTest, MergeLaysOutCellsByTheHeadersCellSize) {
  for (int type = -1; type <= 8; type++) {
    SCOPED_TRACE(type);
    const bool known = type >= SQL_TYPE_CHAR && type <= SQL_TYPE_INT_ALT;
    EXPECT_EQ(sql_cell_size(type), known ? support::cell_width(type) : 0u);
    sql_results target = make_set({{type, ""}}, 0), source = make_set({{type, "1 2 3"}});
    const int mark = gdbl_event_count();
    const int status = sql__utils_merge_results(&target, &source);
    if (sql_cell_size(type) != 0) {
      EXPECT_EQ(status, SQL_OK);
      EXPECT_EQ(gdbl_block_size(target.cols[0].data), 3 * sql_cell_size(type));
      EXPECT_EQ(rows_of(target, 0), (Rows{"1", "2", "3"}));
    } else {
      EXPECT_EQ(status, SQL_ERR_INTERNAL);
      EXPECT_ONE_REPORT_SINCE(mark, "col1->type != col2->type");
      EXPECT_EQ(target.num_rows, 0);
    }
    EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
    EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
    next_case();
  }
}

/* Successive merges into a set that starts without buffers grow it to each new
** total exactly, the first one from no buffer at all. */
TEST_F(ResultsTest, SuccessiveMergesGrowToEachTotal) {
  for (int type = SQL_TYPE_CHAR; type <= SQL_TYPE_INT_ALT; type++) {
    SCOPED_TRACE(type);
    sql_results target = make_set({{type, ""}}, 0);
    sql_results two = make_set({{type, "1 2"}}), three = make_set({{type, "3 - 5"}});
    int mark = gdbl_event_count();
    ASSERT_EQ(sql__utils_merge_results(&target, &two), SQL_OK);
    std::vector<const gdbl_event *> r = events_since(mark, GDBL_REALLOC);
    ASSERT_EQ(r.size(), 2u);
    for (const gdbl_event *e : r) {
      EXPECT_EQ(e->old_block, nullptr);
      EXPECT_TRUE(e->size == 2 * support::cell_width(type) || e->size == 2u) << e->size;
    }
    mark = gdbl_event_count();
    ASSERT_EQ(sql__utils_merge_results(&target, &three), SQL_OK);
    r = events_since(mark, GDBL_REALLOC);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(gdbl_block_size(target.cols[0].data), 5 * support::cell_width(type));
    EXPECT_EQ(gdbl_block_size(target.cols[0].nulls), 5u);
    EXPECT_EQ(target.num_rows, 5);
    EXPECT_EQ(target.max_rows, 5);
    EXPECT_EQ(rows_of(target, 0), (Rows{"1", "2", "3", "-", "5"}));
    for (sql_results *s : {&target, &two, &three})
      EXPECT_EQ(sql__utils_free_results(s), SQL_OK);
    EXPECT_EQ(gdbl_live_blocks(), 0);
  }
}

/* A total within the room reallocates nothing and lowers max_rows to the total. */
TEST_F(ResultsTest, MergeWithinRoomReallocatesNothing) {
  for (int room : {10, 5}) {
    SCOPED_TRACE(room);
    sql_results target = make_set({{SQL_TYPE_INT, "1 2"}, {SQL_TYPE_LONG, "a b"}}, room);
    sql_results source = make_set({{SQL_TYPE_INT, "3 4 5"}, {SQL_TYPE_LONG, "c - d"}});
    const void *data = target.cols[0].data;
    const int mark = gdbl_event_count();
    ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
    EXPECT_EQ(events_since(mark, GDBL_REALLOC).size(), 0u);
    EXPECT_EQ(events_since(mark, GDBL_MALLOC).size(), 0u);
    EXPECT_EQ(events_since(mark, GDBL_DUP).size(), 2u);
    EXPECT_EQ(target.cols[0].data, data);
    EXPECT_EQ(gdbl_block_size(data), (ullong)room * sizeof(int));
    EXPECT_EQ(target.num_rows, 5);
    EXPECT_EQ(target.max_rows, 5);
    EXPECT_EQ(rows_of(target, 0), (Rows{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(rows_of(target, 1), (Rows{"a", "b", "c", "-", "d"}));
    EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
    EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
  }
}

/* Fixed-width cells and flags move in one block copy per column, however many rows:
** the merge makes no other call of the low-level services. */
TEST_F(ResultsTest, FixedWidthColumnsMoveInOneCopyEach) {
  std::string many;
  for (int r = 0; r < 50; r++) many += (r % 7 ? std::to_string(r) : std::string("-")) + " ";
  sql_results target =
      make_set({{SQL_TYPE_INT, ""}, {SQL_TYPE_CHAR, ""}, {SQL_TYPE_FLOAT, ""}}, 100);
  sql_results source = make_set({{SQL_TYPE_INT, many.c_str()},
                                 {SQL_TYPE_CHAR, many.c_str()},
                                 {SQL_TYPE_FLOAT, many.c_str()}});
  const long calls = gdbl_calls();
  ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
  EXPECT_EQ(gdbl_calls() - calls, 6);
  for (int c = 0; c < 3; c++) EXPECT_EQ(rows_of(target, c), rows_of(source, c));
  EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
}

/* The target's new long rows hold texts of their own: releasing the source leaves
** them intact. Null rows and rows without text are copied as null, with no copy. */
TEST_F(ResultsTest, MergedLongTextsBelongToTheTarget) {
  sql_results target = make_set({{SQL_TYPE_LONG, "x"}});
  sql_results source = make_set({{SQL_TYPE_LONG, "abc ! ~ - def"}});
  const int mark = gdbl_event_count();
  ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
  EXPECT_SILENT();
  std::vector<const gdbl_event *> dups = events_since(mark, GDBL_DUP);
  ASSERT_EQ(dups.size(), 2u);
  EXPECT_STREQ(dups[0]->text, "abc");
  EXPECT_STREQ(dups[1]->text, "def");
  const sql_raw *t = (const sql_raw *)target.cols[0].data;
  const sql_raw *s = (const sql_raw *)source.cols[0].data;
  EXPECT_EQ(t[1].raw, dups[0]->block);
  EXPECT_NE(t[1].raw, s[0].raw);
  EXPECT_EQ(t[2].raw, nullptr); /* the null row's foreign text is not taken */
  EXPECT_EQ(t[3].raw, nullptr);
  EXPECT_EQ(t[4].raw, nullptr);
  EXPECT_EQ(t[5].raw, dups[1]->block);
  EXPECT_EQ(t[5].len, s[4].len);

  ASSERT_EQ(sql__utils_free_results(&source), SQL_OK);
  EXPECT_EQ(rows_of(target, 0), (Rows{"x", "abc", "-", "~", "-", "def"}));
  EXPECT_EQ(gdbl_live_blocks(), 6); /* cols, nulls, cells, and the texts x, abc, def */
  ASSERT_EQ(sql__utils_free_results(&target), SQL_OK);
}

/* Merged into itself, a set holds every row twice, the second half with texts of
** its own, with and without growth. */
TEST_F(ResultsTest, MergeIntoItselfDoublesTheRows) {
  for (int room : {3, 6}) {
    SCOPED_TRACE(room);
    sql_results set = make_set({{SQL_TYPE_INT, "1 - 3"},
                                {SQL_TYPE_LONG, "a b ~"},
                                {SQL_TYPE_CHAR, "x y -"},
                                {SQL_TYPE_FLOAT, "0.5 - 2"}},
                               room);
    const int mark = gdbl_event_count();
    ASSERT_EQ(sql__utils_merge_results(&set, &set), SQL_OK);
    EXPECT_EQ(events_since(mark, GDBL_REALLOC).size(), room == 3 ? 8u : 0u);
    EXPECT_EQ(set.num_rows, 6);
    EXPECT_EQ(set.max_rows, 6);
    EXPECT_EQ(rows_of(set, 0), (Rows{"1", "-", "3", "1", "-", "3"}));
    EXPECT_EQ(rows_of(set, 1), (Rows{"a", "b", "~", "a", "b", "~"}));
    EXPECT_EQ(rows_of(set, 2), (Rows{"x", "y", "-", "x", "y", "-"}));
    EXPECT_EQ(rows_of(set, 3), (Rows{"0.5", "-", "2", "0.5", "-", "2"}));
    const sql_raw *cells = (const sql_raw *)set.cols[1].data;
    EXPECT_NE(cells[3].raw, cells[0].raw);
    EXPECT_NE(cells[4].raw, cells[1].raw);
    ASSERT_EQ(sql__utils_free_results(&set), SQL_OK);
    EXPECT_EQ(gdbl_live_blocks(), 0);
  }
}

/* Nothing is called at all: no service, not even the trace gate. Also for sets
** without columns. */
TEST_F(ResultsTest, MergeOfASourceWithoutRowsTouchesNothing) {
  for (int rows : {0, -1, INT_MIN}) {
    SCOPED_TRACE(rows);
    sql_results target = make_set({{SQL_TYPE_INT, "1 2"}}, 10);
    sql_results source = make_set({{SQL_TYPE_INT, ""}}, 0);
    sql_results bare_target{nullptr, 0, 3, 7}, bare_source{nullptr, 0, rows, 0};
    source.num_rows = rows;
    const sql_results before = target;
    const long calls = gdbl_calls();
    EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
    EXPECT_EQ(sql__utils_merge_results(&bare_target, &bare_source), SQL_OK);
    EXPECT_EQ(gdbl_calls(), calls);
    EXPECT_TRUE(same_set(target, before));
    EXPECT_EQ(bare_target.num_rows, 3);
    EXPECT_EQ(bare_target.max_rows, 7);
    EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
    EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
  }
}

TEST_F(ResultsTest, MergeWithoutColumnsAddsTheRowCounts) {
  sql_results target{nullptr, 0, 3, 3}, source{nullptr, 0, 4, 9};
  EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
  EXPECT_EQ(target.num_rows, 7);
  EXPECT_EQ(target.max_rows, 7);
  EXPECT_EQ(source.num_rows, 4);
  EXPECT_SILENT();
}

/* Sets that count a negative number of columns hold none, as sets of no columns
** do: two such sets merge by adding their row counts, and no column and no service
** is touched; against a set of 0 or 1 columns the counts differ and are refused. */
TEST_F(ResultsTest, MergeOfNegativeColumnCountsTouchesNoColumn) {
  for (int count : {-1, INT_MIN}) {
    SCOPED_TRACE(count);
    next_case();
    sql_results target = make_set({{SQL_TYPE_LONG, "a b"}});
    sql_results source = make_set({{SQL_TYPE_LONG, "c d e"}});
    sql_col col;
    std::memcpy(&col, target.cols, sizeof col);
    target.num_cols = source.num_cols = count;
    const long calls = gdbl_calls();
    EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
    EXPECT_EQ(gdbl_calls(), calls);
    EXPECT_EQ(target.num_rows, 5);
    EXPECT_EQ(target.max_rows, 5);
    EXPECT_EQ(std::memcmp(target.cols, &col, sizeof col), 0);
    EXPECT_EQ(source.num_rows, 3);

    sql_results none{nullptr, 0, 1, 1};
    for (sql_results *other : {&none, &source}) {
      if (other == &source) source.num_cols = 1;
      const int mark = gdbl_event_count();
      EXPECT_EQ(sql__utils_merge_results(&target, other), SQL_ERR_INTERNAL);
      EXPECT_ONE_REPORT_SINCE(mark, "results1->num_cols == results2->num_cols");
      EXPECT_EQ(target.num_rows, 5);
    }
    target.num_cols = 1;
    target.num_rows = target.max_rows = 2;
    EXPECT_EQ(rows_of(target, 0), (Rows{"a", "b"}));
    EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
    EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
  }
}

/* A target whose row count is negative holds no rows: the source's rows go first. */
TEST_F(ResultsTest, NegativeTargetCountMeansNoRows) {
  sql_results target = make_set({{SQL_TYPE_INT, ""}}, 0);
  target.num_rows = -3;
  sql_results source = make_set({{SQL_TYPE_INT, "4 5"}});
  ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
  EXPECT_EQ(target.num_rows, 2);
  EXPECT_EQ(target.max_rows, 2);
  EXPECT_EQ(rows_of(target, 0), (Rows{"4", "5"}));
  EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
}

/* ---- Merge failures -------------------------------------------------------------------- */

/* The refusals before the column loop change nothing and allocate nothing. */
TEST_F(ResultsTest, MergeRefusalsBeforeTheColumnsChangeNothing) {
  sql_results two = make_set({{SQL_TYPE_INT, "1"}, {SQL_TYPE_INT, "2"}});
  sql_results one = make_set({{SQL_TYPE_INT, "3"}});
  sql_results one_empty = make_set({{SQL_TYPE_INT, ""}}, 0);
  sql_results huge{nullptr, 0, INT_MAX - 1, INT_MAX}, pair{nullptr, 0, 2, 2};
  struct Case {
    const char *check;
    sql_results *target;
    const sql_results *source;
  } cases[] = {
      {"((ullong)(results1) > 1000) && ((ullong)(results2) > 1000)", nullptr, &one},
      {"((ullong)(results1) > 1000) && ((ullong)(results2) > 1000)", &one,
       bad_ptr<sql_results>(1000)},
      {"results1->num_cols == results2->num_cols", &two, &one},
      {"results1->num_cols == results2->num_cols", &one, &two},
      {"results1->num_cols == results2->num_cols", &two, &one_empty},
      {"total == (int)total", &huge, &pair},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.check);
    const sql_results before = c.target ? *c.target : sql_results{};
    const int mark = gdbl_event_count();
    const int logs = (int)log_lines().size();
    EXPECT_EQ(sql__utils_merge_results(c.target, c.source), SQL_ERR_INTERNAL);
    std::vector<LogLine> lines = log_lines();
    ASSERT_EQ((int)lines.size(), logs + 1);
    EXPECT_TRUE(is_internal_report(lines.back(), c.check)) << lines.back();
    EXPECT_EQ(gdbl_event_count(), mark + 2); /* the report and its signal */
    if (c.target) {
      EXPECT_TRUE(same_set(*c.target, before));
    }
  }
  for (sql_results *s : {&two, &one, &one_empty}) EXPECT_EQ(sql__utils_free_results(s), SQL_OK);
}

/* A column that fails its checks stops the merge: the columns before it are
** extended past the old rows, the counts stay, and every text this call duplicated
** is given back. */
TEST_F(ResultsTest, MergeStopsAtAColumnThatFailsItsChecks) {
  struct Case {
    const char *check;
    int type2, source_type2;
  } cases[] = {
      {"col1->type == col2->type", SQL_TYPE_INT, SQL_TYPE_CHAR},
      {"col1->type == col2->type", SQL_TYPE_LONG, SQL_TYPE_INT},
      /* The two integer codes are stored alike but are different codes. */
      {"col1->type == col2->type", SQL_TYPE_INT, SQL_TYPE_INT_ALT},
      {"col1->type != col2->type", 7, 7},
      {"col1->type != col2->type", -1, -1},
      {"col1->type != col2->type", 5, 5},
      {"col1->type != col2->type", INT_MIN, INT_MIN},
      {"col1->type != col2->type", INT_MAX, INT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.check + std::to_string(c.type2));
    next_case();
    sql_results target = make_set({{SQL_TYPE_LONG, "a b"}, {c.type2, "1 2"}});
    sql_results source = make_set({{SQL_TYPE_LONG, "c - d"}, {c.source_type2, "3 4 5"}});
    sql_col second; /* a byte copy of the column the merge stops at */
    std::memcpy(&second, &target.cols[1], sizeof second);
    const int live = gdbl_live_blocks();
    const int mark = gdbl_event_count();
    EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_ERR_INTERNAL);
    EXPECT_ONE_REPORT(c.check);
    /* The first column grew and was filled past the old rows... */
    EXPECT_EQ(events_since(mark, GDBL_REALLOC).size(), 2u);
    EXPECT_EQ(gdbl_block_size(target.cols[0].data), 5 * sizeof(sql_raw));
    EXPECT_EQ(target.cols[0].nulls[3], 1);
    /* ...its two duplicates were given back, and the second column is untouched. */
    EXPECT_EQ(events_since(mark, GDBL_DUP).size(), 2u);
    EXPECT_EQ(gdbl_live_blocks(), live);
    EXPECT_EQ(gdbl_block_size(target.cols[1].nulls), 2u);
    EXPECT_EQ(std::memcmp(&target.cols[1], &second, sizeof second), 0);
    EXPECT_EQ(target.num_rows, 2);
    EXPECT_EQ(target.max_rows, 2);
    EXPECT_EQ(rows_of(target, 0), (Rows{"a", "b"}));
    EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
    EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
    EXPECT_EQ(gdbl_live_blocks(), 0);
  }
}

TEST_F(ResultsTest, MergeRefusesAMissingColumnArray) {
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE(side);
    next_case();
    sql_results set = make_set({{SQL_TYPE_INT, "1"}});
    sql_results bare{nullptr, 1, 1, 1};
    const sql_results before = set;
    EXPECT_EQ(
        side ? sql__utils_merge_results(&set, &bare) : sql__utils_merge_results(&bare, &set),
        SQL_ERR_INTERNAL);
    EXPECT_ONE_REPORT(kColGuard);
    EXPECT_TRUE(same_set(set, before));
    EXPECT_EQ(bare.num_rows, 1);
    EXPECT_EQ(sql__utils_free_results(&set), SQL_OK);
  }
}

/* Each reallocation of a merge failing in turn, with each failing value: the merge
** answers SQL_ERR_NO_MEMORY, the buffer keeps its old block, the target keeps its old
** rows and counts, nothing this call made is left live, and a later merge works. */
TEST_F(ResultsTest, FailedReallocationKeepsTheOldBufferAndLeaksNothing) {
  for (ullong value : {0ull, 1ull, 1000ull}) {
    for (int nth = 1; nth <= 4; nth++) {
      SCOPED_TRACE(std::to_string(nth) + " " + std::to_string(value));
      next_case();
      sql_results target = make_set({{SQL_TYPE_LONG, "a b"}, {SQL_TYPE_INT, "1 2"}});
      sql_results source = make_set({{SQL_TYPE_LONG, "c d"}, {SQL_TYPE_INT, "3 4"}});
      /* Each buffer that may grow: its column, cells or flags, block and size. */
      struct Buffer {
        const sql_col *col;
        bool cells;
        const void *block;
        ullong size;
        const void *now() const { return cells ? col->data : (const void *)col->nulls; }
      } buffers[4];
      for (int c = 0; c < 2; c++) {
        const sql_col *col = &target.cols[c];
        buffers[2 * c] = {col, true, col->data, gdbl_block_size(col->data)};
        buffers[2 * c + 1] = {col, false, col->nulls, gdbl_block_size(col->nulls)};
      }
      const int live = gdbl_live_blocks();
      const int mark = gdbl_event_count();
      gdbl_fail_nth(GDBL_MEM_REALLOC, nth, value);
      EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_ERR_NO_MEMORY);
      EXPECT_ONE_REPORT("((ullong)(_new_buf) > 1000)");
      gdbl_fail_nth(0, 0, 0);

      std::vector<const gdbl_event *> r = events_since(mark, GDBL_REALLOC);
      ASSERT_EQ((int)r.size(), nth);
      const gdbl_event *failed = r.back();
      EXPECT_EQ(failed->block, (const void *)(uintptr_t)value);
      bool kept = false;
      for (const Buffer &buf : buffers)
        if (buf.block == failed->old_block)
          kept = buf.now() == buf.block && gdbl_block_size(buf.block) == buf.size;
      EXPECT_TRUE(kept) << "the column keeps the buffer it had";
      EXPECT_EQ(gdbl_live_blocks(), live);
      EXPECT_EQ(target.num_rows, 2);
      EXPECT_EQ(target.max_rows, 2);
      EXPECT_EQ(rows_of(target, 0), (Rows{"a", "b"}));
      EXPECT_EQ(rows_of(target, 1), (Rows{"1", "2"}));

      ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
      EXPECT_EQ(rows_of(target, 0), (Rows{"a", "b", "c", "d"}));
      EXPECT_EQ(rows_of(target, 1), (Rows{"1", "2", "3", "4"}));
      EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
      EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
      EXPECT_EQ(gdbl_live_blocks(), 0);
    }
  }
}

/* Each duplicate of a long text failing in turn, with and without growth: the merge
** answers SQL_ERR_STRDUP, no failing value reaches a cell, the duplicates made before
** it are given back, and the target keeps its old rows and counts. */
TEST_F(ResultsTest, FailedDuplicateGivesBackTheCopiesOfThisMerge) {
  for (int room : {2, 8}) {
    for (ullong value : {0ull, 1ull, 1000ull}) {
      for (int nth = 1; nth <= 2; nth++) {
        SCOPED_TRACE(std::to_string(room) + " " + std::to_string(nth) + " " +
                     std::to_string(value));
        next_case();
        sql_results target = make_set({{SQL_TYPE_INT, "1 2"}, {SQL_TYPE_LONG, "a b"}}, room);
        sql_results source = make_set({{SQL_TYPE_INT, "3 4 5"}, {SQL_TYPE_LONG, "c - d"}});
        const int live = gdbl_live_blocks();
        gdbl_fail_nth(GDBL_MEM_DUP, nth, value);
        EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_ERR_STRDUP);
        EXPECT_ONE_REPORT("(raw_p1->raw) != ((void *)0)");
        gdbl_fail_nth(0, 0, 0);
        EXPECT_EQ(gdbl_live_blocks(), live);
        const sql_raw *cells = (const sql_raw *)target.cols[1].data;
        EXPECT_EQ(cells[2 + (nth == 1 ? 0 : 2)].raw, nullptr) << "the failing row is null";
        EXPECT_EQ(target.num_rows, 2);
        EXPECT_EQ(target.max_rows, room);
        EXPECT_EQ(rows_of(target, 0), (Rows{"1", "2"}));
        EXPECT_EQ(rows_of(target, 1), (Rows{"a", "b"}));

        ASSERT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
        EXPECT_EQ(rows_of(target, 1), (Rows{"a", "b", "c", "-", "d"}));
        EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
        EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
        EXPECT_EQ(gdbl_live_blocks(), 0);
      }
    }
  }
}

}  // namespace
