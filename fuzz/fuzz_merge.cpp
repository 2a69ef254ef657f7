/*
** Fuzz target: the merge and release of result sets. Two sets are built by hand
** through the low-level services, as a caller builds them: compatible ones (the same
** column types) and incompatible ones (other column counts, other or unknown type
** codes, a missing column array), with null rows, long texts, spare room, no room,
** zero or negative row counts, or one set merged into itself; then an allocation,
** reallocation or duplicate failure is armed, all decoded from the input. The merge
** is checked against a plain model of the rows: on success the target holds its old
** rows followed by the source's, with fresh copies of the long texts and exact
** growth; on failure the documented status, the target's counts and old rows as they
** were. The source is never changed. Both releases then leave no block live.
*/
#include "fuzz_common.h"

namespace {

/* One row of one column: its flag, and its cell as bytes or, in a long column, as
** text (absent in a null row) and length. */
struct Cell {
  unsigned char flag = 0;
  std::string bytes, text;
  int len = 0;
};

struct ColModel {
  int type = 0;
  std::vector<Cell> rows;
};

struct SetModel {
  std::vector<ColModel> cols;
  bool no_array = false;
  int num_rows = 0, max_rows = 0;
};

/* The set of the model, built as a caller builds it through the low-level services. */
void build(sql_results &r, const SetModel &m) {
  std::vector<int> types;
  if (!m.no_array)
    for (const ColModel &cm : m.cols) types.push_back(cm.type);
  r = support::new_set(types, m.max_rows);
  r.num_cols = (int)m.cols.size();
  r.num_rows = m.num_rows;
  if (m.no_array || m.max_rows <= 0) return;
  for (size_t c = 0; c < m.cols.size(); c++) {
    sql_col &col = r.cols[c];
    const ColModel &cm = m.cols[c];
    for (size_t row = 0; row < cm.rows.size(); row++) {
      const Cell &cell = cm.rows[row];
      col.nulls[row] = cell.flag;
      if (cm.type != SQL_TYPE_LONG) {
        std::memcpy(support::cell(col, (int)row), cell.bytes.data(), cell.bytes.size());
        continue;
      }
      sql_raw &raw = ((sql_raw *)col.data)[row];
      raw.len = cell.len;
      if (!cell.flag) raw.raw = support::copy_text(cell.text);
    }
  }
}

/* The rows [0, n) of column c of the set are those of the model; other is a set
** whose long texts they must not share, if any. */
void check_rows(const sql_results &r, const ColModel &cm, int c, size_t n,
                const sql_results *other) {
  const sql_col &col = r.cols[c];
  FUZZ_CHECK(col.type == cm.type);
  for (size_t row = 0; row < n; row++) {
    const Cell &cell = cm.rows[row];
    FUZZ_CHECK(col.nulls[row] == cell.flag);
    if (cm.type != SQL_TYPE_LONG) {
      FUZZ_CHECK(
          std::memcmp(support::cell(col, (int)row), cell.bytes.data(), cell.bytes.size()) == 0);
      continue;
    }
    const sql_raw &raw = ((const sql_raw *)col.data)[row];
    FUZZ_CHECK(raw.len == cell.len);
    if (cell.flag) continue;
    FUZZ_CHECK(raw.raw && cell.text == raw.raw);
    FUZZ_CHECK(gdbl_block_size(raw.raw) == cell.text.size() + 1);
    if (other && other->cols)
      for (int k = 0; k < other->num_cols; k++)
        if (other->cols[k].type == SQL_TYPE_LONG && other->cols[k].data)
          for (int q = 0; q < other->num_rows; q++)
            FUZZ_CHECK(((const sql_raw *)other->cols[k].data)[q].raw != raw.raw ||
                       other->cols[k].nulls[q]);
  }
}

Cell random_cell(FuzzInput &in, int type, size_t row) {
  Cell cell;
  cell.flag = in.range(0, 3) == 0 ? (unsigned char)in.range(1, 255) : 0;
  if (type == SQL_TYPE_LONG) {
    cell.len = in.range(0, 3) == 0 ? in.int32() : 0;
    if (!cell.flag) cell.text = in.text(in.range(0, 1) ? 12 : 300);
    if (!cell.len) cell.len = (int)cell.text.size();
  } else {
    cell.bytes.assign(support::cell_width(type), (char)in.byte());
    cell.bytes[0] = (char)row;
  }
  return cell;
}

int random_type(FuzzInput &in) {
  const int t = in.range(0, 15);
  return t < 5 ? t : t < 13 ? t % 5 : t == 13 ? -1 : 7;
}

SetModel random_set(FuzzInput &in, const std::vector<int> &types) {
  SetModel m;
  const int rows = in.range(0, 5);
  m.max_rows = rows == 0 && in.range(0, 1) ? 0 : rows + in.range(0, 2);
  m.num_rows = rows;
  for (int type : types) {
    ColModel cm;
    cm.type = type;
    for (int r = 0; r < rows; r++) cm.rows.push_back(random_cell(in, type, (size_t)r));
    m.cols.push_back(cm);
  }
  return m;
}

/* The two sets of an input: compatible, of another shape, or one merged into itself. */
struct Scenario {
  SetModel m1, m2;
  bool self = false;
};

Scenario random_scenario(FuzzInput &in) {
  std::vector<int> types1, types2;
  const int ncols = in.range(0, 4);
  for (int c = 0; c < ncols; c++) types1.push_back(random_type(in));
  types2 = types1;
  const int shape = in.range(0, 7);
  if (shape == 1) types2.push_back(random_type(in));    /* one column more */
  if (shape == 2 && !types2.empty()) types2.pop_back(); /* one column fewer */
  if (shape == 3 && !types2.empty()) types2[(size_t)in.range(0, ncols - 1)] = random_type(in);
  Scenario sc;
  sc.self = shape == 4;
  sc.m1 = random_set(in, types1);
  sc.m2 = sc.self ? sc.m1 : random_set(in, types2);
  if (shape == 5) (in.range(0, 1) ? sc.m1 : sc.m2).no_array = true; /* no column array */
  if (shape == 6) sc.m2.num_rows = -in.range(0, 3);                 /* a source without rows */
  if (sc.m2.num_rows <= 0)
    for (ColModel &cm : sc.m2.cols) cm.rows.clear();
  return sc;
}

/* The status and report that the model expects: the first check that fails, or the
** injected failure when the merge reached it (failed_kind, else -1). */
struct Answer {
  int status = SQL_OK;
  std::string report;
};

Answer expected(const Scenario &sc, int failed_kind) {
  if (failed_kind >= 0) {
    if (failed_kind == GDBL_DUP) return {SQL_ERR_STRDUP, "(raw_p1->raw) != ((void *)0)"};
    return {SQL_ERR_NO_MEMORY, "((ullong)(_new_buf) > 1000)"};
  }
  const SetModel &m1 = sc.m1, &m2 = sc.m2;
  if (m1.cols.size() != m2.cols.size())
    return {SQL_ERR_INTERNAL, "results1->num_cols == results2->num_cols"};
  if (m2.num_rows <= 0) return {};
  for (size_t c = 0; c < m1.cols.size(); c++) {
    if (m1.no_array || m2.no_array)
      return {SQL_ERR_INTERNAL, "((ullong)(col1) > 1000) && ((ullong)(col2) > 1000)"};
    if (m1.cols[c].type != m2.cols[c].type)
      return {SQL_ERR_INTERNAL, "col1->type == col2->type"};
    if (m1.cols[c].type < 0 || m1.cols[c].type > 4)
      return {SQL_ERR_INTERNAL, "col1->type != col2->type"};
  }
  return {};
}

void check_answer(int status, const Answer &want, int from) {
  FUZZ_CHECK(status == want.status);
  const std::vector<support::LogLine> lines = support::log_since(from);
  if (want.status == SQL_OK) {
    FUZZ_CHECK(lines.empty() && support::count_since(from, GDBL_SIGNAL) == 0);
  } else {
    FUZZ_CHECK(lines.size() == 1 && support::is_internal_report(lines[0], want.report));
    FUZZ_CHECK(support::count_since(from, GDBL_SIGNAL) == 1);
  }
}

/* A merge that added rows: the target holds its old rows and then the source's, the
** long ones fresh copies, grown to exactly the total when it had no room. */
void check_merged(const sql_results &r1, const sql_results &r2, const Scenario &sc, int from) {
  const SetModel &m1 = sc.m1, &m2 = sc.m2;
  const int old = m1.num_rows, total = old + m2.num_rows;
  const bool grew = total > m1.max_rows;
  FUZZ_CHECK(r1.num_rows == total && r1.max_rows == total);
  for (size_t c = 0; c < m1.cols.size(); c++) {
    ColModel whole = m1.cols[c];
    for (const Cell &cell : m2.cols[c].rows) whole.rows.push_back(cell);
    check_rows(r1, whole, (int)c, (size_t)total, sc.self ? nullptr : &r2);
    const sql_col &col = r1.cols[c];
    if (grew) {
      FUZZ_CHECK(gdbl_block_size(col.nulls) == (ullong)total);
      FUZZ_CHECK(gdbl_block_size(col.data) == (ullong)total * support::cell_width(col.type));
    }
    /* The appended long rows are fresh copies, not the old rows' texts either. */
    if (col.type == SQL_TYPE_LONG)
      for (int a = old; a < total; a++)
        for (int b = 0; b < old; b++)
          FUZZ_CHECK(col.nulls[a] || col.nulls[b] ||
                     ((sql_raw *)col.data)[a].raw != ((sql_raw *)col.data)[b].raw);
  }
  if (!grew) FUZZ_CHECK(support::count_since(from, GDBL_REALLOC) == 0);
}

/* Refused or failed, or nothing to add: the target still holds exactly its old rows,
** with its counts as they were; a refusal before the column loop allocates nothing. */
void check_kept(const sql_results &r1, const Scenario &sc, bool allocated) {
  const SetModel &m1 = sc.m1;
  FUZZ_CHECK(r1.num_rows == m1.num_rows && r1.max_rows == m1.max_rows);
  FUZZ_CHECK(r1.num_cols == (int)m1.cols.size());
  if (!m1.no_array)
    for (size_t c = 0; c < m1.cols.size(); c++)
      check_rows(r1, m1.cols[c], (int)c, (size_t)(m1.num_rows > 0 ? m1.num_rows : 0), nullptr);
  if (sc.m2.num_rows <= 0 || m1.cols.size() != sc.m2.cols.size()) FUZZ_CHECK(!allocated);
}

/* The source is never changed. */
void check_source(const sql_results &r2, const SetModel &m2) {
  FUZZ_CHECK(r2.num_rows == m2.num_rows && r2.max_rows == m2.max_rows);
  if (!m2.no_array)
    for (size_t c = 0; c < m2.cols.size(); c++)
      check_rows(r2, m2.cols[c], (int)c, (size_t)(m2.num_rows > 0 ? m2.num_rows : 0), nullptr);
}

/* Merges the sets with a failure point among the merge's own memory calls, now and
** then, and checks the answer and both sets against the model. */
void merge_case(FuzzInput &in) {
  const Scenario sc = random_scenario(in);
  sql_results r1, r2;
  build(r1, sc.m1);
  if (!sc.self) build(r2, sc.m2);

  const int nth = in.range(0, 3) ? in.range(1, 12) : 0;
  const bool dup_too = in.range(0, 1);
  const ullong value = dup_too ? 0 : (ullong)in.range(0, 1) * 1000;
  const unsigned kinds = dup_too ? GDBL_MEM_ANY : GDBL_MEM_MALLOC | GDBL_MEM_REALLOC;
  const int from = gdbl_event_count();
  const int calls_before = gdbl_memory_calls(kinds);
  const int any_before = gdbl_memory_calls(GDBL_MEM_ANY);
  if (nth) gdbl_fail_nth(kinds, nth, value);
  const int status = sql__utils_merge_results(&r1, sc.self ? &r1 : &r2);
  gdbl_fail_nth(0, 0, 0);
  const bool hit = nth && gdbl_memory_calls(kinds) - calls_before >= nth;

  check_answer(status, expected(sc, hit ? support::nth_memory_kind(from, kinds, nth) : -1),
               from);
  if (status == SQL_OK && sc.m2.num_rows > 0)
    check_merged(r1, r2, sc, from);
  else
    check_kept(r1, sc, gdbl_memory_calls(GDBL_MEM_ANY) != any_before);
  if (!sc.self) check_source(r2, sc.m2);

  FUZZ_CHECK(sql__utils_free_results(&r1) == SQL_OK);
  if (!sc.self) FUZZ_CHECK(sql__utils_free_results(&r2) == SQL_OK);
  const sql_results zero{};
  FUZZ_CHECK(std::memcmp(&r1, &zero, sizeof zero) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, merge_case);
}
