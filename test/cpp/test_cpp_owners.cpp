/*
** The C++ layer's owners of text buffers, searches, fetch lists and record value
** lists, and its blocks from the services: what each holds and gives back, moves,
** copies, and the refusals that keep a record as it was. The fixture requires that
** no block is left live when a test ends, so an owner that forgot a release fails.
*/
#include "sql_sweep.h"
#include "sql_utils.hpp"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

namespace sql = ulmora::sql;
using namespace std::string_view_literals;

using CppTextTest = SqlTest;
using CppSearchTest = SqlTest;
using CppListTest = SqlTest;
using CppBufferTest = SqlTest;

/* ---- Text buffers ---------------------------------------------------------------------- */

/* The C function takes a length of 0 as "to the terminator": an empty piece of a
** longer text would append the rest of it. */
TEST_F(CppTextTest, AnEmptyViewAppendsNothingAndCallsNothing) {
  const char text[] = "SELECT * FROM t";
  sql::str sql;
  ASSERT_TRUE(sql.append(std::string_view(text, 0)).ok());
  ASSERT_TRUE(sql.append(std::string_view(text + 7, 0)).ok());
  ASSERT_TRUE(sql.append(std::string_view()).ok());
  EXPECT_EQ(sql.get()->s, nullptr) << "a record without a block stays without one";
  EXPECT_EQ(gdbl_calls(), 0);
  ASSERT_TRUE(sql.append(std::string_view(text, 6)).ok());
  ASSERT_TRUE(sql.append(std::string_view(text + 6, 0)).ok());
  ASSERT_TRUE(sql.append(std::string_view(text + 7, 1)).ok());
  EXPECT_EQ(sql.view(), "SELECT*");
  EXPECT_EQ(sql.size(), 7u);
  EXPECT_FALSE(sql.empty());
  EXPECT_STREQ(sql.c_str(), "SELECT*");
}

/* A view of more characters than an int counts is refused whole, not cut to a count
** that the module would take for another length. Nothing is read or called. */
TEST_F(CppTextTest, AViewBeyondTheIntRangeIsRefusedNotCut) {
  /* Room for the words that a scan of a short view reads, so that no compiler that
  ** follows the sizes below into the scan sees a read beyond the array. */
  const char text[72] = "x";
  sql::str sql;
  ASSERT_TRUE(sql.append("abc").ok());
  const int calls = static_cast<int>(gdbl_calls());
  for (size_t size : {size_t(INT_MAX) + 1, size_t(UINT_MAX) + 1, size_t(UINT_MAX) + 2}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(sql.append(std::string_view(text, size)), sql::errc::no_memory);
  }
  EXPECT_EQ(gdbl_calls(), calls);
  EXPECT_EQ(sql.view(), "abc");
  /* A view of exactly the int range is not too long: this one is refused for the
  ** terminator it holds, which the scan stops at. */
  EXPECT_EQ(sql.append(std::string_view(text, size_t(INT_MAX))), sql::errc::internal);
  EXPECT_EQ(sql.view(), "abc");
}

/* The module's copy would stop at the terminator and still count the whole length. */
TEST_F(CppTextTest, AViewHoldingATerminatorIsRefused) {
  sql::str sql;
  ASSERT_TRUE(sql.append("abc").ok());
  EXPECT_EQ(sql.append("de\0f"sv), sql::errc::internal);
  EXPECT_EQ(sql.append("\0"sv), sql::errc::internal);
  EXPECT_EQ(sql.view(), "abc");
  EXPECT_EQ(sql.get()->len, 3);
}

/* Short views are scanned in words, long ones by memchr: a terminator at any place of
** a view of any length up to past the switch is found, and bytes that are not zero,
** high ones and ones included, are none. */
TEST_F(CppTextTest, ATerminatorAnywhereInAViewOfAnyLengthIsFound) {
  sql::str sql;
  for (size_t n = 1; n <= 72; n++) {
    SCOPED_TRACE(n);
    for (char fill : {'a', '\x01', '\x7f', '\x80', '\xff'}) {
      std::string text(n, fill);
      for (size_t at = 0; at < n; at++) {
        text[at] = '\0';
        EXPECT_EQ(sql.append(text), sql::errc::internal) << "at " << at;
        text[at] = fill;
      }
      ASSERT_TRUE(sql.append(text).ok());
    }
    /* A zero byte just past the view is outside it. */
    const std::string padded = std::string(n, 'b') + '\0';
    ASSERT_TRUE(sql.append(std::string_view(padded.data(), n)).ok());
    /* Bytes of 0x01 and 0x80 beside each other, which a loose word test takes for a zero. */
    std::string mixed(n, '\x01');
    for (size_t i = 1; i < n; i += 2) mixed[i] = '\x80';
    ASSERT_TRUE(sql.append(mixed).ok());
    ASSERT_TRUE(sql.clear().ok());
  }
}

TEST_F(CppTextTest, AppendsGrowClearKeepsTheBlockAndTheOwnTextMayBeAppended) {
  sql::str sql;
  ASSERT_TRUE(sql.clear().ok());
  EXPECT_EQ(sql.get()->size, 2000);
  EXPECT_TRUE(sql.empty());
  const std::string piece(1500, 'p');
  ASSERT_TRUE(sql.append(piece).ok());
  ASSERT_TRUE(sql.append(sql.view()).ok()) << "its own text, which moves as the block grows";
  EXPECT_EQ(sql.view(), piece + piece);
  const int size = sql.get()->size;
  ASSERT_TRUE(sql.clear().ok());
  EXPECT_EQ(sql.get()->size, size);
  EXPECT_EQ(sql.view(), "");
  /* A failed growth leaves the text as it was. */
  ASSERT_TRUE(sql.append("kept").ok());
  gdbl_fail_nth(GDBL_MEM_REALLOC, 1, 1000);
  EXPECT_EQ(sql.append(std::string(size_t(size), 'g')), sql::errc::no_memory);
  EXPECT_EQ(sql.view(), "kept");
}

TEST_F(CppTextTest, PrintWritesOneSqlLine) {
  sql::str sql;
  ASSERT_TRUE(sql.append("SELECT 1").ok());
  ASSERT_TRUE(sql.print().ok());
  EXPECT_EQ(log_lines(), (std::vector<LogLine>{{"SQL", "SELECT 1\n"}}));
}

TEST_F(CppTextTest, CopiesReleaseTheTargetFirstAndAreBlocksOfTheirOwn) {
  sql::str from, to;
  ASSERT_TRUE(from.append("SELECT ").ok());
  ASSERT_TRUE(to.append("old text").ok());
  ASSERT_TRUE(from.copy_to(to).ok());
  EXPECT_EQ(to.view(), "SELECT ");
  EXPECT_NE(to.get()->s, from.get()->s);
  EXPECT_EQ(gdbl_live_blocks(), 2) << "the target's old block was given back";
  ASSERT_TRUE(from.reset().ok());
  EXPECT_EQ(to.view(), "SELECT ");
  /* A record without a block is copied as one without a block, where the module's
  ** copy of no text would fail. */
  ASSERT_TRUE(from.copy_to(to).ok());
  EXPECT_EQ(to.get()->s, nullptr);
  EXPECT_EQ(to.view(), "");
  ASSERT_TRUE(to.append("self").ok());
  ASSERT_TRUE(to.copy_to(to).ok());
  EXPECT_EQ(to.view(), "self");
  /* A copy that fails leaves an empty target. */
  gdbl_fail_nth(GDBL_MEM_DUP, 1, 0);
  EXPECT_EQ(to.copy_to(from), sql::errc::strdup);
  EXPECT_EQ(from.get()->s, nullptr);
  EXPECT_EQ(from.get()->len, 0);
}

TEST_F(CppTextTest, MovesHandTheBlockOverAndReleaseGivesTheRecordAway) {
  sql::str a;
  ASSERT_TRUE(a.append("first").ok());
  sql::str b(std::move(a));
  EXPECT_EQ(b.view(), "first");
  EXPECT_EQ(a.get()->s, nullptr);  // NOLINT: a moved-from owner is empty
  sql::str c;
  ASSERT_TRUE(c.append("second").ok());
  c = std::move(b);
  EXPECT_EQ(c.view(), "first");
  EXPECT_EQ(gdbl_live_blocks(), 1) << "the assignment gave back the block it replaced";
  c = std::move(c);
  EXPECT_EQ(c.view(), "first");

  sql_str raw = c.release();
  EXPECT_EQ(c.get()->s, nullptr);
  EXPECT_EQ(gdbl_live_blocks(), 1);
  sql::str adopted(std::move(raw));
  EXPECT_EQ(raw.s, nullptr) << "the adopted record is left all zero";
  EXPECT_EQ(adopted.view(), "first");
}

/* ---- Searches --------------------------------------------------------------------------- */

sql::identifier id(std::string_view name) {
  const auto checked = sql::check_identifier(name, "name");
  EXPECT_TRUE(checked.ok()) << name;
  return *checked;
}

TEST_F(CppSearchTest, ConditionsFromCheckedNamesAndViewsOfValues) {
  sql::search search;
  const sql::identifier trips = id("Trips"), city = id("City"), spent = id("Spent");
  const char values[] = "Berlin900";
  ASSERT_TRUE(search.add(trips, city, sql::op::eq, std::string_view(values, 6)).ok());
  ASSERT_TRUE(search.ignore_case().ok());
  ASSERT_TRUE(search.add(trips, spent, sql::op::le, std::string_view(values + 6, 3)).ok());
  ASSERT_TRUE(search.add(trips, city, sql::op::like, "B*").ok());
  ASSERT_TRUE(search.add(trips, city, sql::op::like, "Berlin").ok());
  ASSERT_TRUE(search.add(trips, city, sql::op::is_null).ok());
  ASSERT_TRUE(search.add_columns(trips, spent, sql::op::lt, trips, id("Budget")).ok());
  ASSERT_EQ(search.size(), 6);
  EXPECT_FALSE(search.empty());
  EXPECT_STREQ(search[0].table, "trips");
  EXPECT_STREQ(search[0].value.s, "Berlin");
  EXPECT_EQ(search[0].not_sensitive, 1);
  EXPECT_STREQ(search[1].value.s, "900");
  EXPECT_EQ(search[2].op, SQL_OP_LIKE);
  EXPECT_EQ(search[3].op, SQL_OP_EQ) << "LIKE without * is =";
  EXPECT_EQ(search[4].op, SQL_OP_IS_NULL);
  EXPECT_STREQ(search[4].value.s, "");
  EXPECT_EQ(search[5].is_field, 1);
  EXPECT_STREQ(search[5].name2, "budget");
  int n = 0;
  for (const sql_cond &cond : search) EXPECT_EQ(&cond, &search[n++]);
  EXPECT_EQ(n, 6);

  sql::search copy;
  ASSERT_TRUE(search.copy_to(copy).ok());
  EXPECT_EQ(copy.size(), 6);
  EXPECT_EQ(std::memcmp(copy.get()->conds, search.get()->conds, 6 * sizeof(sql_cond)), 0);
  ASSERT_TRUE(search.reset().ok());
  EXPECT_TRUE(search.empty());
  EXPECT_TRUE(log_lines().empty());
}

/* A value the module would cut to 64 characters, or read only to a terminator, is
** refused whole; the search is as it was. So is an empty name, which only a default
** identifier holds. */
TEST_F(CppSearchTest, ValuesTooLongOrHoldingATerminatorAndEmptyNamesAreRefused) {
  sql::search search;
  const sql::identifier t = id("t"), c = id("c");
  ASSERT_TRUE(search.add(t, c, sql::op::eq, std::string(64, 'v')).ok());
  const long calls = gdbl_calls();
  EXPECT_EQ(search.add(t, c, sql::op::eq, std::string(65, 'v')), sql::errc::internal);
  EXPECT_EQ(search.add(t, c, sql::op::eq, "ab\0c"sv), sql::errc::internal);
  EXPECT_EQ(search.add(sql::identifier(), c, sql::op::eq, "x"), sql::errc::bad_id);
  EXPECT_EQ(search.add_columns(t, c, sql::op::eq, t, sql::identifier()), sql::errc::bad_id);
  EXPECT_EQ(gdbl_calls(), calls) << "nothing reached the module";
  EXPECT_EQ(search.size(), 1);
  EXPECT_EQ(std::string(search[0].value.s), std::string(64, 'v'));
}

TEST_F(CppSearchTest, TheModulesRefusalsAreTheLayersStatuses) {
  sql::search search;
  const sql::identifier t = id("t"), c = id("c");
  EXPECT_EQ(search.ignore_case(), sql::errc::internal) << "no condition to mark";
  next_case();
  for (int i = 0; i < ULMORA_SQL_MAX_CONDS; i++)
    ASSERT_TRUE(search.add(t, c, sql::op::eq, "x").ok());
  EXPECT_EQ(search.add(t, c, sql::op::eq, "x"), sql::errc::internal) << "full";
  EXPECT_EQ(search.add_columns(t, c, sql::op::eq, t, c), sql::errc::internal);
  next_case();
  /* A record from elsewhere that counts more than its 20 slots: read no further. */
  sql_search raw{};
  raw.num_conds = 25;
  sql::search adopted(std::move(raw));
  EXPECT_EQ(adopted.size(), ULMORA_SQL_MAX_CONDS);
  EXPECT_EQ(adopted.end() - adopted.begin(), ULMORA_SQL_MAX_CONDS);
  sql::search copy;
  EXPECT_EQ(adopted.copy_to(copy), sql::errc::internal);
  next_case();
  gdbl_set_gate(false);
  sql::search other;
  EXPECT_EQ(other.add(t, c, sql::op::eq, "x"), sql::errc::internal);
  EXPECT_TRUE(other.empty());
}

/* ---- Fetch lists and record value lists -------------------------------------------------- */

sql::fetch fetch_of(int n) {
  sql_fetch raw{};
  raw.attrs = static_cast<sql_fetch_attr *>(support::alloc(size_t(n) * sizeof(sql_fetch_attr)));
  raw.num_attrs = n;
  for (int i = 0; i < n; i++) {
    std::snprintf(raw.attrs[i].name, sizeof raw.attrs[i].name, "col%d", i);
    raw.attrs[i].type = SQL_TYPE_INT;
    raw.attrs[i].len = i;
  }
  return sql::fetch(std::move(raw));
}

/* The views read a negative count as none, and count one entry as one. */
TEST_F(CppListTest, CountsOfOneAndNegativeCountsAsTheViewsReadThem) {
  sql::fetch one = fetch_of(1);
  EXPECT_EQ(one.size(), 1);
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(one.end() - one.begin(), 1);
  for (int count : {-1, INT_MIN}) {
    SCOPED_TRACE(count);
    sql_fetch raw_fetch{};
    raw_fetch.num_attrs = count;
    const sql::fetch fetch(std::move(raw_fetch));
    EXPECT_EQ(fetch.size(), 0);
    EXPECT_TRUE(fetch.empty());
    EXPECT_EQ(fetch.begin(), fetch.end());
    sql_rec raw_rec{};
    raw_rec.num_vals = count;
    const sql::rec rec(std::move(raw_rec));
    EXPECT_EQ(rec.size(), 0);
    EXPECT_TRUE(rec.empty());
    EXPECT_EQ(rec.begin(), rec.end());
    sql_search raw_search{};
    raw_search.num_conds = count;
    const sql::search search(std::move(raw_search));
    EXPECT_EQ(search.size(), 0);
    EXPECT_TRUE(search.empty());
    EXPECT_EQ(search.begin(), search.end());
  }
  sql_rec raw{};
  raw.vals = static_cast<sql_rec_val *>(support::alloc(sizeof(sql_rec_val)));
  raw.num_vals = raw.max_vals = 1;
  raw.vals[0].type = SQL_TYPE_INT;
  const sql::rec rec(std::move(raw));
  EXPECT_EQ(rec.size(), 1);
  EXPECT_FALSE(rec.empty());
  EXPECT_EQ(&rec[0], rec.begin());
  EXPECT_EQ(rec.end() - rec.begin(), 1);
}

TEST_F(CppListTest, FetchListsCopyIntoArraysOfTheirOwnAndRelease) {
  sql::fetch from = fetch_of(3), to = fetch_of(2);
  ASSERT_TRUE(from.copy_to(to).ok());
  EXPECT_EQ(gdbl_live_blocks(), 2) << "the target's old array was given back";
  ASSERT_EQ(to.size(), 3);
  EXPECT_NE(to.begin(), from.begin());
  int n = 0;
  for (const sql_fetch_attr &attr : to) EXPECT_EQ(attr.len, n++);
  EXPECT_STREQ(to[2].name, "col2");
  ASSERT_TRUE(to.copy_to(to).ok());
  EXPECT_EQ(to.size(), 3) << "a list copied onto itself keeps its attributes";

  sql::fetch empty;
  EXPECT_EQ(empty.begin(), empty.end());
  ASSERT_TRUE(empty.copy_to(to).ok());
  EXPECT_EQ(to.size(), 0);
  EXPECT_EQ(to.get()->attrs, nullptr);
}

/* Every failure of a chain of copies, swept: each leaves its target empty, and the
** owners leave nothing live. */
TEST_F(CppListTest, EveryFailureOfAFetchCopyLeavesNothingLive) {
  for (ullong value : {0ull, 1ull, 1000ull}) {
    sweep_failures(GDBL_MEM_ANY, value, [](FailurePoint &point) {
      sql::fetch a = fetch_of(4), b, c;
      point.arm();
      for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) {
        const sql::status st = from->copy_to(*to);
        if (!st.ok()) {
          EXPECT_EQ(st, sql::errc::no_memory);
          EXPECT_EQ(to->size(), 0);
          EXPECT_EQ(to->get()->attrs, nullptr);
          point.checked();
          return;
        }
        EXPECT_EQ(to->size(), 4);
      }
    });
  }
}

TEST_F(CppListTest, RecordValueListsReleaseTheirLongBuffers) {
  sql_rec raw{};
  raw.vals = static_cast<sql_rec_val *>(support::alloc(3 * sizeof(sql_rec_val)));
  raw.num_vals = raw.max_vals = 3;
  raw.vals[0].type = SQL_TYPE_LONG;
  raw.vals[0].raw = support::copy_text("long value");
  raw.vals[1].type = SQL_TYPE_INT;
  raw.vals[1].i = 5;
  raw.vals[2].type = SQL_TYPE_LONG;
  {
    sql::rec values(std::move(raw));
    EXPECT_EQ(raw.vals, nullptr);
    ASSERT_EQ(values.size(), 3);
    EXPECT_STREQ(static_cast<const char *>(values[0].raw), "long value");
    EXPECT_EQ(values.begin() + 3, values.end());
    sql::rec moved = std::move(values);
    EXPECT_EQ(moved.size(), 3);
    EXPECT_EQ(gdbl_live_blocks(), 2);
  }
  EXPECT_EQ(gdbl_live_blocks(), 0);
}

/* ---- Blocks from the services ------------------------------------------------------------- */

/* An answer of 1000 or less is a failure, not only null: the layer answers null. */
TEST_F(CppBufferTest, BlocksFollowThePointerRule) {
  for (ullong value : {0ull, 1ull, 1000ull}) {
    SCOPED_TRACE(value);
    gdbl_fail_nth(GDBL_MEM_ANY, 1, value);
    EXPECT_EQ(sql::allocate(10), nullptr);
    gdbl_fail_nth(GDBL_MEM_ANY, 1, value);
    EXPECT_EQ(sql::duplicate("text"), nullptr);
    gdbl_fail_nth(GDBL_MEM_ANY, 1, value);
    EXPECT_FALSE(sql::buffer::make(10));
    void *block = sql::allocate(4);
    ASSERT_NE(block, nullptr);
    gdbl_fail_nth(GDBL_MEM_ANY, 1, value);
    EXPECT_EQ(sql::reallocate(block, 100), nullptr);
    EXPECT_EQ(gdbl_block_size(block), 4u) << "the block is still valid";
    sql::deallocate(block);
    next_case();
  }
}

TEST_F(CppBufferTest, DuplicatesAreTerminatedAndBuffersGiveTheirBlockBack) {
  const char text[] = "Museum island";
  char *copy = sql::duplicate(std::string_view(text, 6));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "Museum");
  EXPECT_EQ(gdbl_block_size(copy), 7u);
  sql::deallocate(copy);
  sql::deallocate(nullptr);

  sql::buffer a = sql::buffer::make(32);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.size(), 32u);
  sql::buffer b = std::move(a);
  EXPECT_FALSE(a);  // NOLINT: a moved-from buffer is empty
  b = sql::buffer::make(8);
  EXPECT_EQ(gdbl_live_blocks(), 1);
  void *kept = b.release();
  EXPECT_EQ(gdbl_live_blocks(), 1);
  sql::buffer adopted(kept, 8);
  EXPECT_EQ(adopted.get(), kept);
  EXPECT_EQ(adopted.size(), 8u);
}

/* A buffer without a block has no size, whatever it was given or held before. */
TEST_F(CppBufferTest, ABufferWithoutABlockHasNoSize) {
  EXPECT_EQ(sql::buffer().size(), 0u);
  EXPECT_EQ(sql::buffer(nullptr, 8).size(), 0u);
  sql::buffer a = sql::buffer::make(16);
  sql::buffer b(std::move(a));
  EXPECT_EQ(a.size(), 0u);  // NOLINT: a moved-from buffer is empty
  EXPECT_EQ(b.size(), 16u);
  sql::buffer c = sql::buffer::make(4);
  c = std::move(b);
  EXPECT_EQ(c.size(), 16u);
  EXPECT_EQ(b.size(), 0u);  // NOLINT: a moved-from buffer is empty
  EXPECT_EQ(gdbl_live_blocks(), 1);
  sql::deallocate(c.release());
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(c.get(), nullptr);
}

/* A block of no bytes is asked for as one byte, as the services need. */
TEST_F(CppBufferTest, ABlockOfNoBytesIsOneByte) {
  void *block = sql::allocate(0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(gdbl_block_size(block), 1u);
  void *grown = sql::reallocate(block, 10);
  ASSERT_NE(grown, nullptr);
  void *shrunk = sql::reallocate(grown, 0);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(gdbl_block_size(shrunk), 1u);
  sql::deallocate(shrunk);
}

}  // namespace
