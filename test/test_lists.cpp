/*
** Fetch attribute lists (copy, release) and record value lists (release).
*/
#include "sql_test.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ListsTest = SqlTest;

using support::alloc;

/* A text that no list owns: a release that gave it back would show as a misuse. */
char kForeign[] = "foreign";

/* A fetch list of n distinct attributes, allocated as a caller allocates it. */
sql_fetch make_fetch(int n) {
  sql_fetch f{};
  if (n <= 0) return f;
  f.attrs = (sql_fetch_attr *)alloc((ullong)n * sizeof(sql_fetch_attr));
  for (int i = 0; i < n; i++) {
    std::snprintf(f.attrs[i].table, sizeof f.attrs[i].table, "t%d", i);
    std::snprintf(f.attrs[i].name, sizeof f.attrs[i].name, "col_%d", i);
    f.attrs[i].type = i % 5;
    f.attrs[i].len = 10 * i;
  }
  f.num_attrs = n;
  return f;
}

std::vector<std::string> names_of(const sql_fetch &f) {
  std::vector<std::string> out;
  for (int i = 0; i < f.num_attrs; i++)
    out.push_back(std::string(f.attrs[i].table) + "." + f.attrs[i].name + ":" +
                  std::to_string(f.attrs[i].type) + "/" + std::to_string(f.attrs[i].len));
  return out;
}

using support::events_since;

/* ---- Fetch lists ---------------------------------------------------------------------- */

/* The copy is a block of its own with the same entries: releasing the source leaves
** it intact. */
TEST_F(ListsTest, CopyOfAFetchListSharesNothing) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    sql_fetch from = make_fetch(n), to{};
    const std::vector<std::string> names = names_of(from);
    const int mark = gdbl_event_count();
    ASSERT_EQ(sql__utils_copy_fetch(&from, &to), SQL_OK);
    EXPECT_SILENT();
    std::vector<const gdbl_event *> mallocs = events_since(mark, GDBL_MALLOC);
    ASSERT_EQ(mallocs.size(), 1u);
    EXPECT_EQ(mallocs[0]->size, n * sizeof(sql_fetch_attr));
    EXPECT_EQ(to.attrs, mallocs[0]->block);
    EXPECT_EQ(to.num_attrs, n);
    EXPECT_EQ(std::memcmp(to.attrs, from.attrs, n * sizeof(sql_fetch_attr)), 0);

    EXPECT_EQ(sql__utils_free_fetch(&from), SQL_OK);
    EXPECT_EQ(from.attrs, nullptr);
    EXPECT_EQ(from.num_attrs, 0);
    EXPECT_EQ(names_of(to), names);
    EXPECT_EQ(sql__utils_free_fetch(&to), SQL_OK);
  }
}

/* Over a target that holds a list, the copy replaces it and frees nothing: the old
** array stays the caller's to release. */
TEST_F(ListsTest, CopyOverAFullTargetFreesNothing) {
  sql_fetch from = make_fetch(2), to = make_fetch(5);
  sql_fetch_attr *old = to.attrs;
  const int mark = gdbl_event_count();
  ASSERT_EQ(sql__utils_copy_fetch(&from, &to), SQL_OK);
  EXPECT_EQ(events_since(mark, GDBL_FREE).size(), 0u);
  EXPECT_NE(to.attrs, old);
  EXPECT_EQ(names_of(to), names_of(from));
  EXPECT_EQ(gdbl_block_size(old), 5 * sizeof(sql_fetch_attr));
  gen__mem_free(old, 1, "test", __LINE__);
  EXPECT_EQ(sql__utils_free_fetch(&from), SQL_OK);
  EXPECT_EQ(sql__utils_free_fetch(&to), SQL_OK);
}

/* A source without attributes, or with a count of zero or less, with an array or
** without, leaves the target all zero and allocates nothing. */
TEST_F(ListsTest, CopyOfAnEmptyFetchListAllocatesNothing) {
  sql_fetch_attr spare[2];
  for (sql_fetch_attr *attrs : {spare, (sql_fetch_attr *)nullptr}) {
    for (int count : {0, -1, -4, INT_MIN}) {
      SCOPED_TRACE(testing::Message() << count << (attrs ? " with an array" : ""));
      next_case();
      sql_fetch from{attrs, count}, to{spare, 2};
      EXPECT_EQ(sql__utils_copy_fetch(&from, &to), SQL_OK);
      EXPECT_EQ(to.attrs, nullptr);
      EXPECT_EQ(to.num_attrs, 0);
      EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
      EXPECT_SILENT();
    }
  }
}

/* A failed allocation, whatever value it fails with, leaves the target empty, so a
** later release frees nothing. */
TEST_F(ListsTest, FailedAllocationLeavesTheTargetEmpty) {
  for (ullong value : {0ull, 1ull, 1000ull}) {
    SCOPED_TRACE(value);
    next_case();
    sql_fetch from = make_fetch(4);
    sql_fetch_attr spare;
    sql_fetch to{&spare, 1};
    gdbl_fail_nth(GDBL_MEM_MALLOC, 1, value);
    EXPECT_EQ(sql__utils_copy_fetch(&from, &to), SQL_ERR_NO_MEMORY);
    EXPECT_ONE_REPORT("((ullong)(fetch_to->attrs) > 1000)");
    EXPECT_EQ(to.attrs, nullptr);
    EXPECT_EQ(to.num_attrs, 0);
    EXPECT_EQ(from.num_attrs, 4);
    const int frees = count_of(GDBL_FREE);
    EXPECT_EQ(sql__utils_free_fetch(&to), SQL_OK);
    EXPECT_EQ(count_of(GDBL_FREE), frees);
    EXPECT_EQ(sql__utils_free_fetch(&from), SQL_OK);
    EXPECT_EQ(gdbl_live_blocks(), 0);
  }
}

TEST_F(ListsTest, RefusedCopyLeavesBothListsAsTheyWere) {
  sql_fetch from = make_fetch(2), to = make_fetch(1);
  const sql_fetch from0 = from, to0 = to;
  gdbl_set_gate(false);
  EXPECT_EQ(sql__utils_copy_fetch(&from, &to), SQL_ERR_INTERNAL);
  EXPECT_SILENT();
  gdbl_set_gate(true);
  EXPECT_EQ(sql__utils_copy_fetch(&from, bad_ptr<sql_fetch>(1000)), SQL_ERR_INTERNAL);
  EXPECT_ONE_REPORT("((ullong)(fetch_to) > 1000)");
  /* Field by field: a copy of a record need not copy its padding. */
  EXPECT_TRUE(from.attrs == from0.attrs && from.num_attrs == from0.num_attrs);
  EXPECT_TRUE(to.attrs == to0.attrs && to.num_attrs == to0.num_attrs);
  EXPECT_EQ(sql__utils_free_fetch(&from), SQL_OK);
  EXPECT_EQ(sql__utils_free_fetch(&to), SQL_OK);
}

/* A list copied onto itself stays as it is: clearing it first would lose its array. */
TEST_F(ListsTest, CopyOntoItselfKeepsTheList) {
  sql_fetch f = make_fetch(3);
  const sql_fetch before = f;
  const int mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_copy_fetch(&f, &f), SQL_OK);
  EXPECT_TRUE(f.attrs == before.attrs && f.num_attrs == before.num_attrs);
  EXPECT_EQ(gdbl_event_count(), mark);
  EXPECT_EQ(sql__utils_free_fetch(&f), SQL_OK);
}

/* A list without an array, or with one and a count of zero or less: the release
** gives back the array there is, clears the record, and is harmless again. */
TEST_F(ListsTest, ReleaseOfAnEmptyFetchListIsHarmless) {
  struct Case {
    bool array;
    int count;
  } const cases[] = {{false, 3}, {false, 0}, {true, 0}, {true, -1}, {true, INT_MIN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.array << " " << c.count);
    next_case();
    sql_fetch f{c.array ? (sql_fetch_attr *)alloc(sizeof(sql_fetch_attr)) : nullptr, c.count};
    const long calls = gdbl_calls();
    EXPECT_EQ(sql__utils_free_fetch(&f), SQL_OK);
    EXPECT_EQ(f.attrs, nullptr);
    EXPECT_EQ(f.num_attrs, 0);
    EXPECT_EQ(sql__utils_free_fetch(&f), SQL_OK);
    EXPECT_EQ(count_of(GDBL_FREE), c.array ? 1 : 0);
    EXPECT_EQ(gdbl_calls() - calls, c.array ? 1 : 0);
    EXPECT_SILENT();
  }
}

/* ---- Record value lists --------------------------------------------------------------- */

/* The release frees the raw buffers of long entries only, passes over long entries
** without one, and leaves what entries of the other types, or of codes of no type,
** point at alone. */
TEST_F(ListsTest, RecordReleaseFreesTheLongValuesOnly) {
  static char foreign[] = "not the list's";
  const int types[] = {SQL_TYPE_LONG,
                       SQL_TYPE_INT,
                       SQL_TYPE_LONG,
                       SQL_TYPE_CHAR,
                       SQL_TYPE_LONG,
                       SQL_TYPE_FLOAT,
                       SQL_TYPE_INT_ALT,
                       -1,
                       5,
                       7,
                       INT_MIN,
                       INT_MAX};
  const int n = (int)std::size(types);
  sql_rec rec{};
  rec.vals = (sql_rec_val *)alloc(n * sizeof(sql_rec_val));
  rec.num_vals = n;
  rec.max_vals = n + 3;
  for (int i = 0; i < n; i++) {
    rec.vals[i].type = types[i];
    rec.vals[i].raw = foreign;
  }
  void *long0 = gen__str_dup_fn("first", "test", __LINE__);
  void *long4 = gen__mem_malloc(16, 1, "test", __LINE__);
  rec.vals[0].raw = long0;
  rec.vals[2].raw = nullptr;
  rec.vals[4].raw = long4;
  const void *array = rec.vals;
  const int mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
  std::vector<const gdbl_event *> frees = events_since(mark, GDBL_FREE);
  ASSERT_EQ(frees.size(), 3u);
  EXPECT_EQ(frees[0]->block, long0);
  EXPECT_EQ(frees[1]->block, long4);
  EXPECT_EQ(frees[2]->block, array);
  EXPECT_EQ(rec.vals, nullptr);
  EXPECT_EQ(rec.num_vals, 0);
  EXPECT_EQ(rec.max_vals, 0);
  EXPECT_SILENT();
}

/* Entries at or above num_vals are not the list's values: only the array goes. */
TEST_F(ListsTest, RecordReleaseLooksAtNumValsEntriesOnly) {
  static char foreign[] = "beyond";
  sql_rec rec{};
  rec.vals = (sql_rec_val *)alloc(3 * sizeof(sql_rec_val));
  rec.num_vals = 1;
  rec.vals[0].type = SQL_TYPE_INT;
  rec.vals[1].type = SQL_TYPE_LONG;
  rec.vals[1].raw = foreign;
  EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
  EXPECT_EQ(count_of(GDBL_FREE), 1);
}

/* A count of zero or less holds no values: the release frees the array there is,
** never an entry's value, clears both counts, and is harmless again. */
TEST_F(ListsTest, RecordReleaseOfAnEmptyListClearsBothCounts) {
  for (int count : {0, -1, INT_MIN}) {
    for (bool array : {false, true}) {
      SCOPED_TRACE(testing::Message() << count << (array ? " with an array" : ""));
      next_case();
      sql_rec rec{nullptr, count, 7};
      if (array) {
        rec.vals = (sql_rec_val *)alloc(sizeof(sql_rec_val));
        /* Not the list's: a release that walked the entry would give it back. */
        rec.vals[0].type = SQL_TYPE_LONG, rec.vals[0].raw = kForeign;
      }
      const int calls = gdbl_memory_calls(GDBL_MEM_ANY);
      EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
      EXPECT_EQ(rec.vals, nullptr);
      EXPECT_EQ(rec.num_vals, 0);
      EXPECT_EQ(rec.max_vals, 0);
      EXPECT_EQ(sql__utils_free_rec(&rec), SQL_OK);
      EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), calls);
      EXPECT_EQ(count_of(GDBL_FREE), array ? 1 : 0);
      EXPECT_SILENT();
    }
  }
}

}  // namespace
