/*
** Every failure point, swept. Each scenario chains the functions that allocate,
** reallocate or duplicate, as a caller does: it assembles a statement in a text
** buffer, prints and copies it; it merges several result sets with long columns into
** one; it copies fetch lists from one to the next. The sweep runs it once per memory
** call, failing that call (sql_sweep.h), and after the failing step checks the status
** the step documents, the reports, that the record holds what it held before the
** step, and that the releases then succeed with no block left live. Failures are
** given as null, as 1 and as 1000, which the module must all take as failures.
*/
#include "sql_sweep.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using FailureSweepTest = SqlTest;

/* The failures to sweep: any memory call (allocation, reallocation, duplicate) with
** null and with the other values of 1000 or less, which count as failures too. */
struct Mode {
  unsigned kinds;
  ullong value;
} const kModes[] = {
    {GDBL_MEM_ANY, 0},
    {GDBL_MEM_ANY, 1},
    {GDBL_MEM_ANY, 1000},
};

/* ---- A statement in a text buffer ------------------------------------------------- */

/* What a text buffer held before a step: a failed step must leave exactly this. */
struct StrState {
  const char *s;
  int len, size;
  std::string text;
};

StrState state_of(const sql_str &r) {
  return {r.s, r.len, r.size, r.s ? std::string(r.s, (size_t)r.len) : std::string()};
}

void expect_valid(const sql_str &r, const std::string &text) {
  ASSERT_EQ(r.len, (int)text.size());
  if (!r.s) {
    EXPECT_EQ(r.size, 0);
    return;
  }
  EXPECT_EQ(std::string(r.s, (size_t)r.len), text);
  EXPECT_EQ(r.s[r.len], '\0');
  EXPECT_GE(gdbl_block_size(r.s), (ullong)r.len + 1);
}

/* The statement scenario: empties a buffer, appends pieces (short ones, a cut one,
** long ones that make it grow past its first block and then double), prints it
** longer than the log limit, copies it, appends to the copy and prints that. Every
** step either succeeds as the model says or fails with its documented status,
** report and the record as it was; the scenario then stops as a caller would. */
void statement_scenario(FailurePoint &point) {
  sql_str stmt{}, copy{};
  std::string want, want_copy;
  const std::string columns(2500, 'c'), filter(3000, 'f');
  point.arm();

  enum Kind { CLEAR, ADD, PRINT, COPY };
  struct Step {
    Kind kind;
    sql_str *rec;
    const char *text;
    int text_len;
  } const steps[] = {
      {CLEAR, &stmt, nullptr, 0},       {ADD, &stmt, "SELECT ", 0},
      {ADD, &stmt, columns.c_str(), 0}, {ADD, &stmt, " FROM customers WHERE ", 0},
      {ADD, &stmt, filter.c_str(), 0},  {ADD, &stmt, " AND city = 'Berlin' ORDER BY name", 20},
      {PRINT, &stmt, nullptr, 0},       {COPY, &copy, nullptr, 0},
      {ADD, &copy, " LIMIT 10", 0},     {PRINT, &copy, nullptr, 0},
      {CLEAR, &stmt, nullptr, 0},       {ADD, &stmt, "COMMIT WORK", 0},
  };
  for (size_t i = 0; i < std::size(steps); i++) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step &st = steps[i];
    std::string &model = st.rec == &stmt ? want : want_copy;
    const StrState before = state_of(*st.rec);
    const int from = gdbl_event_count();
    int status = SQL_OK, fail_status = SQL_OK;
    const char *check = nullptr;
    switch (st.kind) {
      case CLEAR:
        status = sql__utils_clear_str(st.rec);
        fail_status = SQL_ERR_NO_MEMORY, check = "((ullong)(str->s) > 1000)";
        break;
      case ADD:
        status = sql__utils_add_str(st.rec, st.text, st.text_len);
        fail_status = SQL_ERR_NO_MEMORY, check = "((ullong)(str->s) > 1000)";
        break;
      case PRINT:
        status = sql__utils_print_str(st.rec);
        fail_status = SQL_ERR_STRDUP, check = "(ptr) != ((void *)0)";
        break;
      case COPY:
        status = sql__utils_copy_str(&stmt, st.rec);
        fail_status = SQL_ERR_STRDUP, check = "(to_str->s) != ((void *)0)";
        break;
    }
    if (point.hit()) {
      /* This step met the failure: its status, its one report, nothing changed (a
      ** failed copy leaves the target without a block), and the releases succeed. */
      EXPECT_EQ(status, fail_status);
      EXPECT_ONE_REPORT_SINCE(from, check);
      point.checked();
      const StrState after = state_of(*st.rec);
      EXPECT_EQ(after.s, before.s);
      EXPECT_EQ(after.len, before.len);
      EXPECT_EQ(after.size, before.size);
      EXPECT_EQ(after.text, before.text);
      expect_valid(stmt, want);
      expect_valid(copy, want_copy);
      break;
    }
    ASSERT_EQ(status, SQL_OK);
    if (st.kind == CLEAR) model.clear();
    if (st.kind == ADD)
      model += st.text_len ? std::string(st.text, (size_t)st.text_len) : st.text;
    if (st.kind == COPY) model = want;
    if (st.kind == PRINT) {
      const std::vector<LogLine> lines = log_lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().text,
                model.substr(0, 5000) + (model.size() > 5000 ? "....." : "") + "\n");
    }
    expect_valid(*st.rec, model);
  }
  EXPECT_EQ(sql__utils_free_str(&stmt), SQL_OK);
  EXPECT_EQ(sql__utils_free_str(&copy), SQL_OK);
  EXPECT_TRUE(!stmt.s && !stmt.len && !stmt.size && !copy.s && !copy.len && !copy.size);
}

TEST_F(FailureSweepTest, StatementInATextBuffer) {
  for (const Mode &m : kModes) {
    sweep_failures(m.kinds, m.value, statement_scenario);
  }
}

/* ---- Merging result sets with long columns ----------------------------------------- */

constexpr int kCols = 4;
const int kTypes[kCols] = {SQL_TYPE_LONG, SQL_TYPE_CHAR, SQL_TYPE_INT, SQL_TYPE_LONG};

/* A row of the model: per column, null or a value (the text of a long or char cell,
** the number of an int cell). */
struct Row {
  bool null[kCols];
  std::string text[kCols];
};

/* A set built as a caller builds one, through the low-level services, with room
** for `room` rows beyond those given. */
sql_results make_set(const std::vector<Row> &rows, int room) {
  sql_results set =
      support::new_set(std::vector<int>(kTypes, kTypes + kCols), (int)rows.size() + room);
  set.num_rows = (int)rows.size();
  if (!set.max_rows) return set;
  for (int c = 0; c < kCols; c++) {
    sql_col &col = set.cols[c];
    for (size_t r = 0; r < rows.size(); r++) {
      col.nulls[r] = rows[r].null[c];
      if (rows[r].null[c]) continue;
      const std::string &t = rows[r].text[c];
      char *cell = support::cell(col, (int)r);
      if (col.type == SQL_TYPE_LONG) {
        sql_raw *raw = (sql_raw *)cell;
        raw->raw = support::copy_text(t);
        raw->len = (int)t.size();
      } else if (col.type == SQL_TYPE_CHAR) {
        std::memcpy(cell, t.c_str(), t.size() + 1);
      } else {
        *(int *)cell = std::stoi(t);
      }
    }
  }
  return set;
}

/* The set holds exactly these rows, with counts rows and max, every long text in a
** block of its own. */
void expect_rows(const sql_results &set, const std::vector<Row> &rows, int max_rows) {
  ASSERT_EQ(set.num_rows, (int)rows.size());
  EXPECT_EQ(set.max_rows, max_rows);
  for (int c = 0; c < kCols; c++) {
    const sql_col &col = set.cols[c];
    for (size_t r = 0; r < rows.size(); r++) {
      SCOPED_TRACE("column " + std::to_string(c) + ", row " + std::to_string(r));
      ASSERT_EQ(col.nulls[r] != 0, rows[r].null[c]);
      if (rows[r].null[c]) continue;
      const char *cell = support::cell(col, (int)r);
      const std::string &t = rows[r].text[c];
      if (col.type == SQL_TYPE_LONG) {
        const sql_raw *raw = (const sql_raw *)cell;
        ASSERT_NE(raw->raw, nullptr);
        EXPECT_EQ(std::string(raw->raw), t);
        EXPECT_EQ(raw->len, (int)t.size());
        EXPECT_EQ(gdbl_block_size(raw->raw), t.size() + 1);
      } else if (col.type == SQL_TYPE_CHAR) {
        EXPECT_STREQ(cell, t.c_str());
      } else {
        EXPECT_EQ(*(const int *)cell, std::stoi(t));
      }
    }
  }
}

Row row(int n, bool null_long = false) {
  Row r{};
  const std::string long_text(200 + 37 * n, (char)('a' + n % 26));
  r.null[0] = null_long, r.text[0] = long_text + std::to_string(n);
  r.text[1] = "name " + std::to_string(n);
  r.null[2] = n % 3 == 0, r.text[2] = std::to_string(1000 + n);
  r.text[3] = "note " + std::to_string(n);
  return r;
}

/* Merges three sources into a target, the first with a null long row and within
** the target's spare room, then the target into itself: growth by reallocation in
** the last three steps, long texts by duplicate in every one. A failing merge leaves
** the target's counts and old rows, gives back the texts it copied, and the sources
** stay as they were. */
void merge_scenario(FailurePoint &point) {
  std::vector<Row> want = {row(0), row(1)};
  const std::vector<std::vector<Row>> sources = {
      {row(2), row(3, true), row(4)}, {row(5)}, {row(6), row(7)}};
  sql_results target = make_set(want, 3);
  std::vector<sql_results> src;
  for (size_t k = 0; k < sources.size(); k++)
    src.push_back(make_set(sources[k], k == 1 ? 2 : 0));
  int max_rows = target.max_rows;
  point.arm();

  for (size_t k = 0; k <= sources.size(); k++) {
    SCOPED_TRACE("merge " + std::to_string(k));
    const bool self = k == sources.size();
    const sql_results *from = self ? &target : &src[k];
    const std::vector<Row> &add = self ? want : sources[k];
    const int event = gdbl_event_count();
    const int status = sql__utils_merge_results(&target, from);
    if (point.hit()) {
      const bool dup = point.failed_kind() == GDBL_DUP;
      EXPECT_EQ(status, dup ? SQL_ERR_STRDUP : SQL_ERR_NO_MEMORY);
      EXPECT_ONE_REPORT_SINCE(
          event, dup ? "(raw_p1->raw) != ((void *)0)" : "((ullong)(_new_buf) > 1000)");
      point.checked();
      expect_rows(target, want, max_rows);
      break;
    }
    ASSERT_EQ(status, SQL_OK);
    std::vector<Row> next = want;
    next.insert(next.end(), add.begin(), add.end());
    want = next;
    max_rows = (int)want.size();
    expect_rows(target, want, max_rows);
  }
  for (size_t k = 0; k < sources.size(); k++) expect_rows(src[k], sources[k], src[k].max_rows);

  EXPECT_EQ(sql__utils_free_results(&target), SQL_OK);
  for (sql_results &s : src) EXPECT_EQ(sql__utils_free_results(&s), SQL_OK);
  const sql_results zero{};
  EXPECT_EQ(std::memcmp(&target, &zero, sizeof zero), 0);
}

TEST_F(FailureSweepTest, MergingResultSetsWithLongColumns) {
  for (const Mode &m : kModes) {
    sweep_failures(m.kinds, m.value, merge_scenario);
  }
}

/* ---- Copying fetch lists ------------------------------------------------------------ */

/* Copies a list along a chain of four, releasing each link's source as it goes, and
** copies an empty list in between (nothing allocated). A failed copy leaves its
** target empty, the source as it was. */
void fetch_scenario(FailurePoint &point) {
  sql_fetch lists[4] = {};
  const int n = 7;
  lists[0].attrs = (sql_fetch_attr *)support::alloc(n * sizeof(sql_fetch_attr));
  lists[0].num_attrs = n;
  for (int i = 0; i < n; i++) {
    std::snprintf(lists[0].attrs[i].name, sizeof lists[0].attrs[i].name, "col%d", i);
    lists[0].attrs[i].type = i % 5, lists[0].attrs[i].len = 10 * i;
  }
  std::vector<unsigned char> bytes((const unsigned char *)lists[0].attrs,
                                   (const unsigned char *)(lists[0].attrs + n));
  point.arm();

  sql_fetch empty{};
  for (int k = 1; k < 4; k++) {
    SCOPED_TRACE("copy " + std::to_string(k));
    const int event = gdbl_event_count();
    EXPECT_EQ(sql__utils_copy_fetch(&empty, &lists[k]), SQL_OK);
    const int status = sql__utils_copy_fetch(&lists[k - 1], &lists[k]);
    if (point.hit()) {
      EXPECT_EQ(status, SQL_ERR_NO_MEMORY);
      EXPECT_ONE_REPORT_SINCE(event, "((ullong)(fetch_to->attrs) > 1000)");
      point.checked();
      EXPECT_EQ(lists[k].attrs, nullptr);
      EXPECT_EQ(lists[k].num_attrs, 0);
      break;
    }
    ASSERT_EQ(status, SQL_OK);
    ASSERT_EQ(lists[k].num_attrs, n);
    EXPECT_EQ(std::memcmp(lists[k].attrs, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(gdbl_block_size(lists[k].attrs), bytes.size());
    if (k > 1) {
      EXPECT_EQ(sql__utils_free_fetch(&lists[k - 1]), SQL_OK);
    }
  }
  /* The first list is untouched by every copy and outlives the others' releases. */
  EXPECT_EQ(std::memcmp(lists[0].attrs, bytes.data(), bytes.size()), 0);
  for (sql_fetch &l : lists) {
    EXPECT_EQ(sql__utils_free_fetch(&l), SQL_OK);
    EXPECT_TRUE(!l.attrs && !l.num_attrs);
  }
}

TEST_F(FailureSweepTest, CopyingFetchLists) {
  for (const Mode &m : kModes) {
    sweep_failures(m.kinds, m.value, fetch_scenario);
  }
}

}  // namespace
