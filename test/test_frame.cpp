/*
** The frame: trace gate, pointer guard, internal-check report, the entry points
** that do nothing, initialisation.
*/
#include "sql_test.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

namespace {

/* Line n of the module's source, to show that a report names its own check. */
std::string source_line(int n) {
  std::ifstream in(std::string(SQL_SOURCE_DIR) + "/code/sql/sql_utils.cpp");
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); i++) {
  }
  return line;
}

using FrameTest = SqlTest;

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
    results = support::new_set({SQL_TYPE_INT, SQL_TYPE_INT}, 1);
    results.num_rows = 1;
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

TEST_F(FrameTest, GuardBoundaryAndReportFormat) {
  char buf[ULMORA_SQL_ASC_OP_SIZE] = "keep";
  struct Case {
    uintptr_t value; /* 0: the buffer above */
    int status;
  } cases[] = {{0, SQL_ERR_INTERNAL},
               {1, SQL_ERR_INTERNAL},
               {1000, SQL_ERR_INTERNAL},
               {1001, SQL_ERR_NO_OP},
               {(uintptr_t)buf, SQL_ERR_NO_OP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    next_case();
    /* Code 8 has no row, so a pointer that passes is never written through. */
    EXPECT_EQ(sql__utils_get_asc_op(8, bad_ptr<char>(c.value)), c.status);
    if (c.status == SQL_ERR_INTERNAL) {
      EXPECT_ONE_REPORT("((ullong)(asc_op_p) > 1000)");
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
    } else {
      EXPECT_TRUE(log_lines().empty());
      EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 1);
    }
  }
  EXPECT_STREQ(buf, "keep") << "a miss writes nothing into the caller's buffer";

  /* "(%s) at %s %d\n": the check as written, the module's path, the check's line. */
  next_case();
  sql__utils_get_asc_op(0, nullptr);
  std::smatch m;
  std::string text = log_lines().at(0).text;
  ASSERT_TRUE(std::regex_match(
      text, m,
      std::regex(
          R"(\(\(\(ullong\)\(asc_op_p\) > 1000\)\) at code/sql/sql_utils\.cpp (\d+)\n)")))
      << text;
  EXPECT_NE(source_line(std::stoi(m[1])).find("SQL_PTR_OK(asc_op_p)"), std::string::npos);
}

/* Every guard of the module, with the values 0, 1 and 1000: refused with one report
** of the check's own text and one error signal, nothing else recorded (no status
** check, no memory call), and no byte of any record or out-value changed. */
TEST_F(FrameTest, EveryGuardRefusesZeroOneAndAThousandWithItsOwnReport) {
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
      {"((ullong)(fetch) > 1000)",
       [&](void *p) { return sql__utils_free_fetch((sql_fetch *)p); }},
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

TEST_F(FrameTest, OnlyTheFirstOfTwoFailingGuardsIsReported) {
  const char *next = "untouched"; /* next_p has no guard: it must be valid */
  EXPECT_EQ(sql__utils_get_op(nullptr, nullptr, &next), SQL_ERR_INTERNAL);
  EXPECT_STREQ(next, "untouched");
  EXPECT_ONE_REPORT("((ullong)(asc_op) > 1000)");

  next_case();
  EXPECT_EQ(sql__utils_copy_fetch(nullptr, bad_ptr<sql_fetch>(5)), SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT("((ullong)(fetch_from) > 1000)");

  next_case();
  EXPECT_EQ(sql__utils_build_field_cond(nullptr, nullptr, 0, nullptr, nullptr, nullptr),
            SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT("((ullong)(table) > 1000) && ((ullong)(name) > 1000)");
}

/* A report gives the line of its check, and that line holds the whole check from its
** name to its closing ");": a check written over two lines would be reported at
** the first or the last of them, as the compiler chooses. The checks of the search
** limits, the longest in the module, and a guard. */
TEST_F(FrameTest, AReportNamesTheLineThatHoldsItsWholeCheck) {
  sql_search full{}, empty{}, over{}, target{};
  full.num_conds = ULMORA_SQL_MAX_CONDS;
  over.num_conds = ULMORA_SQL_MAX_CONDS + 1;
  const struct {
    const char *check;
    std::function<int()> call;
  } cases[] = {
      {"search->num_conds < 20",
       [&] { return sql__utils_build_ascii_cond("t", "f", "v", SQL_OP_EQ, &full); }},
      {"search->num_conds < 20",
       [&] { return sql__utils_build_field_cond("t", "f", SQL_OP_EQ, "t2", "f2", &full); }},
      {"search->num_conds >= 1",
       [&] { return sql__utils_set_ascii_cond_not_sensitive(&empty); }},
      {"search_from->num_conds <= 20", [&] { return sql__utils_copy_search(&over, &target); }},
      {"asc_op_p", [&] { return sql__utils_get_asc_op(0, nullptr); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.check);
    next_case();
    EXPECT_EQ(c.call(), SQL_ERR_INTERNAL);
    ASSERT_EQ(log_lines().size(), 1u);
    const std::string text = log_lines()[0].text;
    EXPECT_NE(text.find(c.check), std::string::npos) << text;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(text, m, std::regex(R"( at code/sql/sql_utils\.cpp (\d+)\n$)")))
        << text;
    const std::string line = source_line(std::stoi(m[1]));
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\s*SQL_(GUARD|REQUIRE)\(.*\);$)")))
        << "line " << m[1] << ": " << line;
  }
}

/* A refusing gate comes before everything: even bad pointers go unreported, a
** pointer that passes the guards (1001) is never dereferenced, no out-value is
** written, and the gate, asked under the module's name, is the only low-level call
** made. */
TEST_F(FrameTest, RefusingGateIsSilentAndTouchesNothing) {
  int command = 11, len = 12, op = 13;
  unsigned char flag = 14;
  const char *next = "next";
  char buf[32] = "untouched";
  sql_search search{};
  sql_fetch from{}, to{};
  char *p = bad_ptr<char>(1001);
  std::function<int()> gated[] = {
      [&] { return sql__utils_get_command("SELECT x", &command, &len, &flag); },
      [&] { return sql__utils_get_asc_command(0, buf); },
      [&] { return sql__utils_get_asc_type(0, 0, buf); },
      [&] { return sql__utils_get_op("=", &op, &next); },
      [&] { return sql__utils_get_op(nullptr, nullptr, &next); },
      [&] { return sql__utils_get_asc_op(0, buf); },
      [&] { return sql__utils_build_ascii_cond("t", "f", "v", 0, &search); },
      [&] { return sql__utils_build_ascii_cond(nullptr, nullptr, nullptr, 0, nullptr); },
      [&] { return sql__utils_set_ascii_cond_not_sensitive(&search); },
      [&] { return sql__utils_build_field_cond("t", "n", 0, "t2", "n2", &search); },
      [&] { return sql__utils_copy_fetch(&from, &to); },
      [&] { return sql__utils_copy_fetch(nullptr, nullptr); },
      /* 1001 passes every guard: the gate must come before any access. */
      [&] {
        return sql__utils_get_command(p, bad_ptr<int>(1001), bad_ptr<int>(1001),
                                      bad_ptr<unsigned char>(1001));
      },
      [&] { return sql__utils_get_asc_command(0, p); },
      [&] { return sql__utils_get_asc_type(0, 0, p); },
      [&] { return sql__utils_get_op(p, bad_ptr<int>(1001), bad_ptr<const char *>(1001)); },
      [&] { return sql__utils_get_asc_op(0, p); },
      [&] { return sql__utils_build_ascii_cond(p, p, p, 0, bad_ptr<sql_search>(1001)); },
      [&] { return sql__utils_set_ascii_cond_not_sensitive(bad_ptr<sql_search>(1001)); },
      [&] { return sql__utils_build_field_cond(p, p, 0, p, p, bad_ptr<sql_search>(1001)); },
      [&] { return sql__utils_copy_fetch(bad_ptr<sql_fetch>(1001), bad_ptr<sql_fetch>(1001)); },
  };
  for (size_t i = 0; i < std::size(gated); i++) {
    SCOPED_TRACE(i);
    next_case();
    gdbl_set_gate(false);
    EXPECT_EQ(gated[i](), SQL_ERR_INTERNAL);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_calls(), 1);
    EXPECT_EQ(gdbl_gate_calls(), 1);
    EXPECT_EQ(gdbl_gate_calls_under("sql_utils"), 1);
  }
  EXPECT_EQ(command, 11);
  EXPECT_EQ(len, 12);
  EXPECT_EQ(flag, 14);
  EXPECT_EQ(op, 13);
  EXPECT_STREQ(next, "next");
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(search.num_conds, 0);
  EXPECT_EQ(count_of(GDBL_NLS), 0);
}

TEST_F(FrameTest, DatabaseInterfaceIsNotAvailableAndCallsNothing) {
  int (*const hli[])(void) = {
      sql__hli_alter_table_add,
      sql__hli_alter_table_drop,
      sql__hli_alter_table_modify,
      sql__hli_column_exists,
      sql__hli_count,
      sql__hli_delete,
      sql__hli_describe,
      sql__hli_get_next_rows,
      sql__hli_get_next_rows_by_count,
      sql__hli_get_old_data_results,
      sql__hli_get_results_value,
      sql__hli_insert_or_update,
      sql__hli_select,
      sql__hli_select_by_count,
      sql__hli_set_old_data_fetch,
      sql__hli_transaction,
      sql__hli_write,
      sql__hli_write_by_id,
  };
  static_assert(std::size(hli) == 18, "every database entry point");
  for (auto f : hli) EXPECT_EQ(f(), SQL_ERR_NOT_AVAILABLE);
  EXPECT_EQ(sql__gen_set_print(), SQL_OK);
  EXPECT_FALSE(sql__gen_get_print());
  EXPECT_EQ(sql__gen_cleanup(), SQL_OK);
  EXPECT_EQ(gdbl_calls(), 0);
}

TEST_F(FrameTest, InitCalledOnceOrTwiceChangesNoAnswer) {
  int command = -2, len = -2;
  unsigned char flag = 9;
  const char *next = nullptr;
  int op = -2;
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(sql__utils_init(), SQL_OK);
    EXPECT_EQ(sql__utils_get_command("create database x", &command, &len, &flag), SQL_OK);
    EXPECT_EQ(command, SQL_CMD_CREATE_DATABASE);
    EXPECT_EQ(len, 16);
    EXPECT_EQ(flag, 0);
    const char *text = "IS NULL";
    EXPECT_EQ(sql__utils_get_op(text, &op, &next), SQL_OK);
    EXPECT_EQ(op, SQL_OP_IS_NULL);
    EXPECT_EQ(next, text + 7);
  }
  EXPECT_SILENT();
}

/* Every status code that the header defines has a text of its own, so a code added
** without one is caught here, and the text is the phrase beside its code, as the
** header promises; the exact texts are checked in every language mode by the header
** programs. */
TEST_F(FrameTest, EveryStatusCodeHasItsOwnText) {
  std::ifstream in(std::string(SQL_SOURCE_DIR) + "/code/sql/sql_utils.h");
  const std::regex define(R"(#define (SQL_OK|SQL_ERR_[A-Z_]+) +([0-9]+)\b *(.*))");
  const std::regex phrase(R"(/\*\*< (.*) \*/)");
  std::map<std::string, std::string> seen; /* text -> code name */
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, define)) continue;
    const std::string text = sql_status_text(std::stoi(m[2]));
    SCOPED_TRACE(m[1].str());
    EXPECT_NE(text, "unknown status");
    EXPECT_FALSE(text.empty());
    std::smatch beside;
    const std::string comment = m[3];
    ASSERT_TRUE(std::regex_match(comment, beside, phrase)) << "no phrase beside the code";
    EXPECT_EQ(text, beside[1].str());
    EXPECT_TRUE(seen.emplace(text, m[1]).second) << "same text as " << seen[text];
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(gdbl_calls(), 0);
}

}  // namespace
