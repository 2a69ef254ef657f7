/*
** Bad input, tried everywhere: every pointer guard with the values 0, 1 and 1000
** (and 1001 where the call provably does not dereference it), texts at and around
** every length limit, type and operator codes out of range in every function that
** takes one, and records at the edges their contracts allow. Each answers as
** documented and, through the fixture, leaves no block live.
*/
#include "sql_test.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using BadInputTest = SqlTest;

using support::alloc;

/* One valid, filled record of every kind, and the out-values of the lookups. A call
** refused by a guard must leave every byte of them as it was. */
struct Records {
  sql_str str{};
  sql_search search{};
  sql_results results{};
  sql_fetch fetch{};
  sql_rec rec{};
  char buf[32] = "untouched";
  int op = -5;
  const char *next = "next";

  Records() {
    sql__utils_add_str(&str, "SELECT 1", 0);
    sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &search);
    results.num_cols = 2, results.num_rows = results.max_rows = 1;
    results.cols = (sql_col *)alloc(2 * sizeof(sql_col));
    for (int c = 0; c < 2; c++) {
      results.cols[c].type = SQL_TYPE_INT;
      results.cols[c].nulls = (unsigned char *)alloc(1);
      results.cols[c].data = alloc(sizeof(int));
    }
    fetch.attrs = (sql_fetch_attr *)alloc(2 * sizeof(sql_fetch_attr));
    fetch.num_attrs = 2;
    rec.vals = (sql_rec_val *)alloc(sizeof(sql_rec_val));
    rec.num_vals = rec.max_vals = 1;
    rec.vals[0].type = SQL_TYPE_LONG, rec.vals[0].raw = alloc(8);
  }
  ~Records() {
    sql__utils_free_str(&str);
    sql__utils_free_results(&results);
    sql__utils_free_fetch(&fetch);
    sql__utils_free_rec(&rec);
  }
  /* Every byte of the records and of what hangs off them. */
  std::string bytes() const {
    std::string b;
    auto add = [&b](const void *p, size_t n) { b.append((const char *)p, n); };
    add(&str, sizeof str), add(str.s, (size_t)str.len + 1);
    add(&search, sizeof search);
    add(&results, sizeof results), add(results.cols, 2 * sizeof(sql_col));
    for (int c = 0; c < 2; c++) add(results.cols[c].nulls, 1), add(results.cols[c].data, 4);
    add(&fetch, sizeof fetch), add(fetch.attrs, 2 * sizeof(sql_fetch_attr));
    add(&rec, sizeof rec), add(rec.vals, sizeof(sql_rec_val));
    add(buf, sizeof buf), add(&op, sizeof op), add(&next, sizeof next);
    return b;
  }
};

/* ---- Pointer guards -------------------------------------------------------------- */

TEST_F(BadInputTest, EveryGuardRefusesZeroOneAndAThousandChangingNothing) {
  Records r;
  /* A set whose column array is a bad pointer, for the merge's column guard. */
  sql_results bad_cols{};
  bad_cols.num_cols = 2, bad_cols.num_rows = 1;
  struct Guard {
    const char *check;
    std::function<int(void *)> call;
  } const guards[] = {
      {"((ullong)(asc_type_p) > 1000)",
       [&](void *p) { return sql__utils_get_asc_type(0, 0, (char *)p); }},
      {"((ullong)(asc_op) > 1000)",
       [&](void *p) { return sql__utils_get_op((const char *)p, &r.op, &r.next); }},
      {"((ullong)(op_p) > 1000)",
       [&](void *p) { return sql__utils_get_op("=", (int *)p, &r.next); }},
      {"((ullong)(asc_op_p) > 1000)",
       [&](void *p) { return sql__utils_get_asc_op(0, (char *)p); }},
      {"((ullong)(str) > 1000)", [&](void *p) { return sql__utils_free_str((sql_str *)p); }},
      {"((ullong)(str) > 1000)", [&](void *p) { return sql__utils_clear_str((sql_str *)p); }},
      {"((ullong)(from_str) > 1000) && ((ullong)(to_str) > 1000)",
       [&](void *p) { return sql__utils_copy_str((sql_str *)p, &r.str); }},
      {"((ullong)(from_str) > 1000) && ((ullong)(to_str) > 1000)",
       [&](void *p) { return sql__utils_copy_str(&r.str, (sql_str *)p); }},
      {"((ullong)(table) > 1000) && ((ullong)(field) > 1000) && ((ullong)(val) > 1000)",
       [&](void *p) { return sql__utils_build_ascii_cond((char *)p, "f", "v", 0, &r.search); }},
      {"((ullong)(table) > 1000) && ((ullong)(field) > 1000) && ((ullong)(val) > 1000)",
       [&](void *p) { return sql__utils_build_ascii_cond("t", (char *)p, "v", 0, &r.search); }},
      {"((ullong)(table) > 1000) && ((ullong)(field) > 1000) && ((ullong)(val) > 1000)",
       [&](void *p) { return sql__utils_build_ascii_cond("t", "f", (char *)p, 0, &r.search); }},
      {"((ullong)(search) > 1000)",
       [&](void *p) { return sql__utils_build_ascii_cond("t", "f", "v", 0, (sql_search *)p); }},
      {"((ullong)(search) > 1000)",
       [&](void *p) { return sql__utils_set_ascii_cond_not_sensitive((sql_search *)p); }},
      {"((ullong)(table) > 1000) && ((ullong)(name) > 1000)",
       [&](void *p) {
         return sql__utils_build_field_cond((char *)p, "n", 0, "t2", "n2", &r.search);
       }},
      {"((ullong)(table) > 1000) && ((ullong)(name) > 1000)",
       [&](void *p) {
         return sql__utils_build_field_cond("t", (char *)p, 0, "t2", "n2", &r.search);
       }},
      {"((ullong)(table2) > 1000) && ((ullong)(name2) > 1000)",
       [&](void *p) {
         return sql__utils_build_field_cond("t", "n", 0, (char *)p, "n2", &r.search);
       }},
      {"((ullong)(table2) > 1000) && ((ullong)(name2) > 1000)",
       [&](void *p) {
         return sql__utils_build_field_cond("t", "n", 0, "t2", (char *)p, &r.search);
       }},
      {"((ullong)(search) > 1000)",
       [&](void *p) {
         return sql__utils_build_field_cond("t", "n", 0, "t2", "n2", (sql_search *)p);
       }},
      {"((ullong)(search_from) > 1000)",
       [&](void *p) { return sql__utils_copy_search((sql_search *)p, &r.search); }},
      {"((ullong)(search_to) > 1000)",
       [&](void *p) { return sql__utils_copy_search(&r.search, (sql_search *)p); }},
      {"((ullong)(search_rec) > 1000)",
       [&](void *p) { return sql__utils_free_search((sql_search *)p); }},
      {"((ullong)(results_rec) > 1000)",
       [&](void *p) { return sql__utils_free_results((sql_results *)p); }},
      {"((ullong)(results1) > 1000) && ((ullong)(results2) > 1000)",
       [&](void *p) { return sql__utils_merge_results((sql_results *)p, &r.results); }},
      {"((ullong)(results1) > 1000) && ((ullong)(results2) > 1000)",
       [&](void *p) { return sql__utils_merge_results(&r.results, (sql_results *)p); }},
      {"((ullong)(col1) > 1000) && ((ullong)(col2) > 1000)",
       [&](void *p) {
         bad_cols.cols = (sql_col *)p;
         return sql__utils_merge_results(&r.results, &bad_cols);
       }},
      {"((ullong)(fetch_from) > 1000)",
       [&](void *p) { return sql__utils_copy_fetch((sql_fetch *)p, &r.fetch); }},
      {"((ullong)(fetch_to) > 1000)",
       [&](void *p) { return sql__utils_copy_fetch(&r.fetch, (sql_fetch *)p); }},
      {"((ullong)(rec) > 1000)", [&](void *p) { return sql__utils_free_rec((sql_rec *)p); }},
  };
  const std::string before = r.bytes();
  for (const Guard &g : guards) {
    for (uintptr_t value : {(uintptr_t)0, (uintptr_t)1, (uintptr_t)1000}) {
      SCOPED_TRACE(std::string(g.check) + " with " + std::to_string(value));
      /* The records hold blocks, so the double is not reset: only what this call
      ** recorded is looked at. */
      const int from = gdbl_event_count();
      EXPECT_EQ(g.call(bad_ptr(value)), SQL_ERR_INTERNAL);
      ASSERT_EQ(gdbl_event_count() - from, 2) << "one report and one signal, nothing else";
      const gdbl_event *line = gdbl_event_at(from), *signal = gdbl_event_at(from + 1);
      ASSERT_EQ(line->what, GDBL_LOG);
      EXPECT_TRUE(is_internal_report({line->kind, line->text}, g.check)) << line->text;
      EXPECT_EQ(signal->what, GDBL_SIGNAL);
      EXPECT_EQ(r.bytes(), before) << "a refused call changed a record";
    }
  }
}

/* 1001 passes the guard. It is only passed where the call provably does not
** dereference it: a reverse lookup for a code of no row writes nothing into its
** buffer, and a refusing trace gate comes before every guard and every access. */
TEST_F(BadInputTest, AThousandAndOnePassesWhereNothingIsDereferenced) {
  char *p = bad_ptr<char>(1001);
  EXPECT_EQ(sql__utils_get_asc_type(2, 0, p), SQL_ERR_NO_TYPE);
  EXPECT_EQ(sql__utils_get_asc_op(8, p), SQL_ERR_NO_OP);
  EXPECT_EQ(sql__utils_get_asc_command(10, p), SQL_ERR_INTERNAL);
  EXPECT_TRUE(log_lines().empty());
  EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
  EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 3);

  gdbl_reset();
  gdbl_set_gate(false);
  auto *s = bad_ptr<sql_search>(1001);
  auto *f = bad_ptr<sql_fetch>(1001);
  const int statuses[] = {
      sql__utils_get_command(p, bad_ptr<int>(1001), bad_ptr<int>(1001),
                             bad_ptr<unsigned char>(1001)),
      sql__utils_get_asc_command(0, p),
      sql__utils_get_asc_type(0, 0, p),
      sql__utils_get_op(p, bad_ptr<int>(1001), bad_ptr<const char *>(1001)),
      sql__utils_get_asc_op(0, p),
      sql__utils_build_ascii_cond(p, p, p, 0, s),
      sql__utils_set_ascii_cond_not_sensitive(s),
      sql__utils_build_field_cond(p, p, 0, p, p, s),
      sql__utils_copy_fetch(f, f),
  };
  for (int status : statuses) EXPECT_EQ(status, SQL_ERR_INTERNAL);
  EXPECT_SILENT();
  EXPECT_EQ(gdbl_calls(), (long)std::size(statuses));
}

/* ---- Texts at and around every length limit --------------------------------------- */

TEST_F(BadInputTest, IdentifierAroundItsLimit) {
  struct Case {
    std::string id;
    int status;
  } const cases[] = {
      {"", SQL_ERR_BAD_ID},
      {"a", SQL_OK},
      {std::string(17, 'A'), SQL_OK},
      {std::string(18, 'A'), SQL_OK},
      {std::string(19, 'A'), SQL_ERR_BAD_ID},
      {" \t" + std::string(18, 'A') + "\r\n", SQL_OK},
      {" " + std::string(19, 'A') + " ", SQL_ERR_BAD_ID},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.id.size()));
    gdbl_reset();
    std::vector<char> buf(c.id.begin(), c.id.end());
    buf.push_back('\0');
    EXPECT_EQ(sql__utils_val_sql_id(buf.data(), "column"), c.status);
    EXPECT_EQ(log_lines().size(), c.status == SQL_OK ? 0u : 1u);
  }
}

/* Each text of each builder at its limit less one, at it and one over (and, for a
** column-to-column table name, around the 64 of its lower-cased work copy): stored
** cut to the field, one soft report per limit passed, and SQL_OK. */
TEST_F(BadInputTest, ConditionTextsAroundEveryFieldLimit) {
  struct Case {
    int which; /* the builder's text parameter, in order */
    size_t len, stored;
    int reports;
  } const ascii_cases[] = {
      {0, 17, 17, 0}, {0, 18, 18, 0}, {0, 19, 18, 1}, {1, 17, 17, 0}, {1, 18, 18, 0},
      {1, 19, 18, 1}, {2, 63, 63, 0}, {2, 64, 64, 0}, {2, 65, 64, 1},
  };
  for (const Case &c : ascii_cases) {
    SCOPED_TRACE("column-to-value text " + std::to_string(c.which) + ", length " +
                 std::to_string(c.len));
    gdbl_reset();
    sql_search search{};
    std::string texts[3] = {"t", "f", "v"};
    texts[c.which] = std::string(c.len, 'X');
    ASSERT_EQ(sql__utils_build_ascii_cond(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
                                          SQL_OP_EQ, &search),
              SQL_OK);
    const sql_cond &cond = search.conds[0];
    const char *fields[3] = {cond.table, cond.name, cond.value.s};
    EXPECT_EQ(std::strlen(fields[c.which]), c.stored);
    EXPECT_EQ((int)log_lines().size(), c.reports);
    EXPECT_EQ(count_of(GDBL_SIGNAL), c.reports);
  }
  const Case field_cases[] = {
      {0, 18, 18, 0}, {0, 19, 18, 1}, {0, 64, 18, 1}, {0, 65, 18, 2}, {0, 300, 18, 2},
      {1, 18, 18, 0}, {1, 19, 18, 1}, {2, 18, 18, 0}, {2, 19, 18, 1}, {2, 64, 18, 1},
      {2, 65, 18, 2}, {3, 18, 18, 0}, {3, 19, 18, 1},
  };
  for (const Case &c : field_cases) {
    SCOPED_TRACE("column-to-column text " + std::to_string(c.which) + ", length " +
                 std::to_string(c.len));
    gdbl_reset();
    sql_search search{};
    std::string texts[4] = {"t", "n", "t2", "n2"};
    texts[c.which] = std::string(c.len, 'X');
    ASSERT_EQ(sql__utils_build_field_cond(texts[0].c_str(), texts[1].c_str(), SQL_OP_EQ,
                                          texts[2].c_str(), texts[3].c_str(), &search),
              SQL_OK);
    const sql_cond &cond = search.conds[0];
    const char *fields[4] = {cond.table, cond.name, cond.table2, cond.name2};
    EXPECT_EQ(std::strlen(fields[c.which]), c.stored);
    /* Table names are lowered, column names kept as given. */
    EXPECT_EQ(fields[c.which][0], c.which % 2 ? 'X' : 'x');
    EXPECT_EQ((int)log_lines().size(), c.reports);
    EXPECT_EQ(count_of(GDBL_SIGNAL), c.reports);
  }
}

TEST_F(BadInputTest, SearchAroundItsTwentySlots) {
  sql_search search{};
  for (int n = 0; n < ULMORA_SQL_MAX_CONDS; n++) {
    ASSERT_EQ(n % 2 ? sql__utils_build_ascii_cond("t", "f", "v", 0, &search)
                    : sql__utils_build_field_cond("t", "n", 0, "t2", "n2", &search),
              SQL_OK);
  }
  EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&search), SQL_OK);
  EXPECT_EQ(search.conds[19].not_sensitive, 1);
  sql_search full; /* a byte copy: padding included, unlike an assignment */
  std::memcpy(&full, &search, sizeof full);
  EXPECT_EQ(sql__utils_build_ascii_cond("t", "f", "v", 0, &search), SQL_ERR_INTERNAL);
  EXPECT_EQ(sql__utils_build_field_cond("t", "n", 0, "t2", "n2", &search), SQL_ERR_INTERNAL);
  EXPECT_EQ(std::memcmp(&search, &full, sizeof full), 0);
  EXPECT_EQ(log_lines().size(), 2u);
}

/* Growth at needs of 1999, 2000 and 2001 bytes, from no block and from the first
** block; the log limit at 4999, 5000 and 5001 characters. */
TEST_F(BadInputTest, TextBufferAroundItsBlockAndLogLimits) {
  struct Grow {
    bool cleared;
    int count, size;
  } const grows[] = {
      {false, 1998, 3999}, {false, 1999, 4000}, {false, 2000, 4002},
      {true, 1998, 2000},  {true, 1999, 2000},  {true, 2000, 4002},
  };
  for (const Grow &g : grows) {
    SCOPED_TRACE(std::to_string(g.count) + (g.cleared ? " after clear" : " from nothing"));
    sql_str str{};
    if (g.cleared) {
      ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
    }
    const std::string text((size_t)g.count, 'g');
    ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
    EXPECT_EQ(str.size, g.size);
    EXPECT_EQ(str.len, g.count);
    EXPECT_EQ(gdbl_block_size(str.s), (ullong)g.size);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
  for (int len : {4999, 5000, 5001}) {
    SCOPED_TRACE(len);
    gdbl_reset();
    sql_str str{};
    const std::string text((size_t)len, 'p');
    ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
    EXPECT_EQ(sql__utils_print_str(&str), SQL_OK);
    const std::vector<LogLine> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, len > 5000 ? text.substr(0, 5000) + ".....\n" : text + "\n");
    EXPECT_EQ(count_of(GDBL_DUP), len > 5000 ? 1 : 0);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* A keyword or operator short of its last character is not that keyword. */
TEST_F(BadInputTest, KeywordsShortOfTheirLastCharacter) {
  for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17}) {
    char text[ULMORA_SQL_ASC_COMMAND_SIZE];
    ASSERT_EQ(sql__utils_get_asc_command(code, text), SQL_OK);
    text[std::strlen(text) - 1] = '\0';
    int got = -2, len = -2;
    unsigned char flag = 9;
    EXPECT_EQ(sql__utils_get_command(text, &got, &len, &flag), SQL_OK);
    EXPECT_EQ(got, -1) << text;
    EXPECT_EQ(len, 0) << text;
  }
  for (const char *text : {"LIK", "IS NUL", "IS"}) {
    int op = -2;
    const char *next = nullptr;
    EXPECT_EQ(sql__utils_get_op(text, &op, &next), SQL_OK);
    EXPECT_EQ(op, -1) << text;
    EXPECT_EQ(next, text);
  }
}

/* ---- Codes out of range ------------------------------------------------------------ */

TEST_F(BadInputTest, CodesOfNoRowInEveryReverseLookup) {
  for (int code : {-1, 9, 10, 11, 18, INT_MIN, INT_MAX}) {
    char buf[ULMORA_SQL_ASC_COMMAND_SIZE] = "untouched";
    EXPECT_EQ(sql__utils_get_asc_command(code, buf), SQL_ERR_INTERNAL) << code;
    EXPECT_STREQ(buf, "untouched");
  }
  const int pairs[][2] = {{-1, 0}, {2, 0}, {INT_MIN, 1}, {INT_MAX, 2},
                          {0, -1}, {0, 5}, {1, INT_MIN}, {1, INT_MAX}};
  for (const auto &p : pairs) {
    char buf[ULMORA_SQL_ASC_COMMAND_SIZE] = "untouched";
    EXPECT_EQ(sql__utils_get_asc_type(p[0], p[1], buf), SQL_ERR_NO_TYPE) << p[0] << "," << p[1];
    EXPECT_STREQ(buf, "untouched");
  }
  for (int code : {-1, 8, 9, INT_MIN, INT_MAX}) {
    char buf[ULMORA_SQL_ASC_COMMAND_SIZE] = "untouched";
    EXPECT_EQ(sql__utils_get_asc_op(code, buf), SQL_ERR_NO_OP) << code;
    EXPECT_STREQ(buf, "untouched");
  }
  EXPECT_TRUE(log_lines().empty());
  EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
  EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 7 + 8 + 5);
}

/* The builders store an operator code as given, whatever its value; only the code
** of "LIKE" is looked at. */
TEST_F(BadInputTest, OperatorCodesOutOfRangeAreStoredAsGiven) {
  for (int op : {-1, 8, 1001, INT_MIN, INT_MAX}) {
    sql_search search{};
    EXPECT_EQ(sql__utils_build_ascii_cond("t", "f", "v*", op, &search), SQL_OK);
    EXPECT_EQ(sql__utils_build_field_cond("t", "n", op, "t2", "n2", &search), SQL_OK);
    EXPECT_EQ(search.conds[0].op, op);
    EXPECT_EQ(search.conds[1].op, op);
  }
  EXPECT_SILENT();
}

/* Column and entry type codes of no type: a merge refuses them before touching the
** column; the releases give back the buffers of such a column, and free no value of
** such an entry (its raw is not the list's: the double would see a misuse). */
TEST_F(BadInputTest, TypeCodesOutOfRangeInMergeAndReleases) {
  static char foreign[] = "not the list's";
  for (int type : {-1, 5, 7, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(type);
    gdbl_reset();
    sql_results sets[2] = {};
    for (sql_results &s : sets) {
      s.num_cols = 1, s.num_rows = s.max_rows = 2;
      s.cols = (sql_col *)alloc(sizeof(sql_col));
      s.cols[0].type = type;
      s.cols[0].nulls = (unsigned char *)alloc(2);
      s.cols[0].data = alloc(16);
    }
    sql_col before;
    std::memcpy(&before, &sets[0].cols[0], sizeof before);
    EXPECT_EQ(sql__utils_merge_results(&sets[0], &sets[1]), SQL_ERR_INTERNAL);
    EXPECT_ONE_REPORT("col1->type != col2->type");
    EXPECT_EQ(std::memcmp(&sets[0].cols[0], &before, sizeof before), 0);
    EXPECT_EQ(sets[0].num_rows, 2);
    EXPECT_EQ(sets[0].max_rows, 2);
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 6);
    for (sql_results &s : sets) EXPECT_EQ(sql__utils_free_results(&s), SQL_OK);
    EXPECT_EQ(gdbl_live_blocks(), 0);

    sql_rec rec{};
    rec.num_vals = rec.max_vals = 2;
    rec.vals = (sql_rec_val *)alloc(2 * sizeof(sql_rec_val));
    rec.vals[0].type = type, rec.vals[0].raw = foreign;
    rec.vals[1].type = SQL_TYPE_LONG, rec.vals[1].raw = alloc(4);
    sql_rec_val *vals = rec.vals;
    const int freed_before = count_of(GDBL_FREE);
    EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
    EXPECT_EQ(count_of(GDBL_FREE) - freed_before, 2); /* the long value and the array */
    EXPECT_TRUE(!rec.vals && !rec.num_vals && !rec.max_vals);
    (void)vals;
  }
}

/* ---- Records at their edges ------------------------------------------------------- */

/* Zero and negative counts, and lists without arrays: each call answers as its
** contract says and allocates or frees nothing it should not. */
TEST_F(BadInputTest, CountsOfZeroAndLessMeanNone) {
  /* A search with a count of zero or less copies as all zero; the builders refuse
  ** a negative count, the mark any count outside 1 to 20. */
  for (int count : {0, -1, INT_MIN}) {
    SCOPED_TRACE(count);
    gdbl_reset();
    sql_search from{}, to{};
    std::memset(&to, 0x5a, sizeof to);
    from.num_conds = count;
    from.conds[0].op = 3;
    EXPECT_EQ(sql__utils_copy_search(&from, &to), SQL_OK);
    const sql_search zero{};
    EXPECT_EQ(std::memcmp(&to, &zero, sizeof zero), 0);
    EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&from), SQL_ERR_INTERNAL);
    if (count < 0) {
      EXPECT_EQ(sql__utils_build_ascii_cond("t", "f", "v", 0, &from), SQL_ERR_INTERNAL);
      EXPECT_EQ(sql__utils_build_field_cond("t", "n", 0, "t2", "n2", &from), SQL_ERR_INTERNAL);
    }
    EXPECT_EQ(from.num_conds, count);
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
  }

  /* A merge source with no rows, or fewer than none, touches nothing. */
  for (int rows : {0, -1, INT_MIN}) {
    SCOPED_TRACE(rows);
    gdbl_reset();
    sql_results target{}, source{};
    target.num_rows = 3, target.max_rows = 7;
    source.num_rows = rows;
    EXPECT_EQ(sql__utils_merge_results(&target, &source), SQL_OK);
    EXPECT_EQ(target.num_rows, 3);
    EXPECT_EQ(target.max_rows, 7);
    EXPECT_EQ(gdbl_calls(), 0);
  }

  /* Fetch lists and record lists of no entries, with or without an array. */
  for (int count : {0, -1, INT_MIN}) {
    SCOPED_TRACE(count);
    gdbl_reset();
    sql_fetch from{}, to{};
    from.num_attrs = count;
    EXPECT_EQ(sql__utils_copy_fetch(&from, &to), SQL_OK);
    EXPECT_TRUE(!to.attrs && !to.num_attrs);
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
    from.attrs = (sql_fetch_attr *)alloc(sizeof(sql_fetch_attr));
    EXPECT_EQ(sql__utils_free_fetch(&from), SQL_OK);
    EXPECT_TRUE(!from.attrs && !from.num_attrs);

    sql_rec rec{};
    rec.num_vals = count, rec.max_vals = 5;
    EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
    rec.num_vals = count, rec.vals = (sql_rec_val *)alloc(sizeof(sql_rec_val));
    rec.vals[0].type = SQL_TYPE_LONG, rec.vals[0].raw = nullptr;
    EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
    EXPECT_TRUE(!rec.vals && !rec.num_vals && !rec.max_vals);
    EXPECT_TRUE(log_lines().empty());
  }
}

/* Records with nothing in them: releases are harmless once and twice, a set
** without room grows from no buffers, a text buffer without a block prints, copies
** and appends without fault. */
TEST_F(BadInputTest, EmptyRecordsAndEmptyBlocks) {
  sql_str str{};
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(sql__utils_print_str(&str), SQL_OK);
  sql_str copy{};
  EXPECT_EQ(sql__utils_copy_str(&str, &copy), SQL_ERR_STRDUP);
  EXPECT_TRUE(!copy.s && !copy.len && !copy.size);
  EXPECT_EQ(sql__utils_add_str(&str, nullptr, 0), SQL_OK);
  EXPECT_EQ(str.len, 0);
  EXPECT_EQ(str.size, 2001);
  EXPECT_EQ(str.s[0], '\0');
  EXPECT_EQ(sql__utils_copy_str(&str, &copy), SQL_OK);
  EXPECT_EQ(copy.len, 0);
  EXPECT_EQ(copy.size, 0);
  EXPECT_EQ(sql__utils_add_str(&copy, "x", 0), SQL_OK);
  EXPECT_STREQ(copy.s, "x");
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(sql__utils_free_str(&copy), SQL_OK);

  sql_results empty{}, source{};
  EXPECT_EQ(sql__utils_free_results(&empty), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&empty), SQL_OK);
  /* A target of two columns without room or buffers takes two rows. */
  empty.num_cols = source.num_cols = 2;
  empty.cols = (sql_col *)alloc(2 * sizeof(sql_col));
  source.cols = (sql_col *)alloc(2 * sizeof(sql_col));
  source.num_rows = source.max_rows = 2;
  for (int c = 0; c < 2; c++) {
    empty.cols[c].type = source.cols[c].type = c ? SQL_TYPE_LONG : SQL_TYPE_FLOAT;
    source.cols[c].nulls = (unsigned char *)alloc(2);
    source.cols[c].data = alloc(2 * (c ? sizeof(sql_raw) : sizeof(double)));
  }
  ((double *)source.cols[0].data)[1] = 2.5;
  sql_raw *raw = (sql_raw *)source.cols[1].data;
  raw[0].raw = (char *)gen__mem_malloc(3, 1, "test", __LINE__);
  std::memcpy(raw[0].raw, "ab", 3);
  source.cols[1].nulls[1] = 1;
  EXPECT_EQ(sql__utils_merge_results(&empty, &source), SQL_OK);
  EXPECT_EQ(empty.num_rows, 2);
  EXPECT_EQ(empty.max_rows, 2);
  EXPECT_EQ(((double *)empty.cols[0].data)[1], 2.5);
  EXPECT_STREQ(((sql_raw *)empty.cols[1].data)[0].raw, "ab");
  EXPECT_EQ(sql__utils_free_results(&source), SQL_OK);
  EXPECT_EQ(sql__utils_free_results(&empty), SQL_OK);
  const sql_results zero{};
  EXPECT_EQ(std::memcmp(&empty, &zero, sizeof zero), 0);

  sql_fetch fetch{};
  EXPECT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
  EXPECT_EQ(sql__utils_free_fetch(&fetch), SQL_OK);
  sql_rec rec{};
  EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
  EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
  EXPECT_EQ(gdbl_misuses(), 0);
}

}  // namespace
