/*
** The SQL text buffer: emptying, appending with growth, copying, releasing and
** writing to the log, with their failure paths.
*/
#include "sql_test.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

using TextBufferTest = SqlTest;

const char kGrowthCheck[] = "((ullong)(str->s) > 1000)";

/* The record holds exactly this text, terminated, in a live block of its size. */
void expect_holds(const sql_str &str, const std::string &text, int size) {
  ASSERT_NE(str.s, nullptr);
  EXPECT_EQ(str.len, (int)text.size());
  EXPECT_EQ(str.size, size);
  EXPECT_EQ(std::string(str.s, (size_t)str.len), text);
  EXPECT_EQ(str.s[str.len], '\0');
  EXPECT_GE(gdbl_block_size(str.s), (ullong)size);
}

std::string letters(int n) {
  std::string s((size_t)n, 'x');
  for (int i = 0; i < n; i++) s[(size_t)i] = (char)('a' + i % 26);
  return s;
}

/* Failure values of a memory call: null, and the edges of the failure range. */
const ullong kFailValues[] = {0, 1, 1000};

/* ---- Appending and growth ------------------------------------------------------------- */

TEST_F(TextBufferTest, FirstAppendGrowsByNeedAndSlackOrTwiceTheNeed) {
  struct Case {
    bool cleared; /* start from a cleared record (2000 bytes), else a zero-filled one */
    int chars;    /* characters appended in one call; 0 with a null text */
    int size;     /* size afterwards */
    bool grows;
  } cases[] = {
      {false, 3, 2004, true},     /* need 4, plus 2000 */
      {false, 0, 2001, true},     /* need 1: a block holding the empty text */
      {false, 1998, 3999, true},  /* need 1999, plus 2000 */
      {false, 1999, 4000, true},  /* need 2000: both rules meet */
      {false, 2000, 4002, true},  /* need 2001: twice the need */
      {false, 5000, 10002, true}, /* need 5001 */
      {true, 0, 2000, false},     {true, 1998, 2000, false},
      {true, 1999, 2000, false}, /* one character short of the block */
      {true, 2000, 4002, true},  /* one more: twice the need */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.cleared ? "cleared " : "zero ") << c.chars);
    next_case();
    sql_str str{};
    if (c.cleared) {
      ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
    }
    int reallocs = gdbl_memory_calls(GDBL_MEM_REALLOC);
    std::string text = letters(c.chars);
    EXPECT_EQ(sql__utils_add_str(&str, c.chars ? text.c_str() : nullptr, 0), SQL_OK);
    expect_holds(str, text, c.size);
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_REALLOC) - reallocs, c.grows ? 1 : 0);
    EXPECT_EQ(gdbl_block_size(str.s), (ullong)c.size);
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

TEST_F(TextBufferTest, GrowthKeepsTheTextAndLaterAppendsExtendIt) {
  sql_str str{};
  ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
  std::string text = letters(1999);
  ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
  expect_holds(str, text, 2000);
  ASSERT_EQ(sql__utils_add_str(&str, "Z", 0), SQL_OK);
  expect_holds(str, text + "Z", 4002);
  ASSERT_EQ(sql__utils_add_str(&str, " WHERE a = 1", 0), SQL_OK);
  expect_holds(str, text + "Z WHERE a = 1", 4002);
  EXPECT_SILENT();
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

TEST_F(TextBufferTest, CountAppendsOnlyThatManyCharacters) {
  sql_str str{};
  ASSERT_EQ(sql__utils_add_str(&str, "SELECT a FROM t", 7), SQL_OK);
  expect_holds(str, "SELECT ", 2008);
  ASSERT_EQ(sql__utils_add_str(&str, "b, c", 1), SQL_OK);
  expect_holds(str, "SELECT b", 2008);
  EXPECT_SILENT();
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

/* With room, an append of nothing only rewrites the terminator. */
TEST_F(TextBufferTest, EmptyAppendWithRoomRewritesTheTerminator) {
  sql_str str{};
  ASSERT_EQ(sql__utils_add_str(&str, "abc", 0), SQL_OK);
  char *block = str.s;
  str.s[3] = '#';
  int calls = gdbl_memory_calls(GDBL_MEM_ANY);
  EXPECT_EQ(sql__utils_add_str(&str, nullptr, 0), SQL_OK);
  EXPECT_EQ(str.s, block);
  expect_holds(str, "abc", 2004);
  EXPECT_EQ(sql__utils_add_str(&str, "", 0), SQL_OK);
  expect_holds(str, "abc", 2004);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), calls);
  EXPECT_SILENT();
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

/* An append of nothing to a block that is exactly full (the text one short of the
** size) needs no room beyond the terminator: the block stays as it is. */
TEST_F(TextBufferTest, EmptyAppendToAnExactlyFullBlockDoesNotGrowIt) {
  for (const char *text : {"", (const char *)nullptr}) {
    SCOPED_TRACE(text ? "empty text" : "null text");
    next_case();
    sql_str str{};
    ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
    const std::string full = letters(1999);
    ASSERT_EQ(sql__utils_add_str(&str, full.c_str(), 0), SQL_OK);
    char *block = str.s;
    int calls = gdbl_memory_calls(GDBL_MEM_ANY);
    EXPECT_EQ(sql__utils_add_str(&str, text, 0), SQL_OK);
    EXPECT_EQ(str.s, block);
    expect_holds(str, full, 2000);
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), calls);
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* Each append hands its characters to the services' bounded copy exactly once, and
** nothing else copies them; an append of nothing copies nothing. */
TEST_F(TextBufferTest, EveryNonEmptyAppendCopiesOnceThroughTheServices) {
  struct Case {
    const char *what;
    bool cleared; /* room for the text, else a growth */
    const char *text;
    int text_len;
    const char *appended;
  } cases[] = {
      {"whole text, room", true, "SELECT ", 0, "SELECT "},
      {"count, room", true, "SELECT a", 3, "SEL"},
      {"whole text, growth", false, "SELECT ", 0, "SELECT "},
      {"count, growth", false, "SELECT a", 3, "SEL"},
      {"empty text, room", true, "", 0, ""},
      {"null text, room", true, nullptr, 0, ""},
      {"null text, growth", false, nullptr, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    next_case();
    sql_str str{};
    if (c.cleared) {
      ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
    }
    const long copies = gdbl_calls_of("gen__str_strncpy");
    const long others = gdbl_calls_of("gen__mem_memcpy") + gdbl_calls_of("gen__str_ncpy");
    EXPECT_EQ(sql__utils_add_str(&str, c.text, c.text_len), SQL_OK);
    EXPECT_EQ(std::string(str.s), c.appended);
    EXPECT_EQ(gdbl_calls_of("gen__str_strncpy") - copies, *c.appended ? 1 : 0);
    EXPECT_EQ(gdbl_calls_of("gen__mem_memcpy") + gdbl_calls_of("gen__str_ncpy"), others);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* A record's own text, whole, a tail or a part, appended to itself: the characters
** that stood there before the call, also when the block moves as it grows. After a
** copy the size equals the length, so any append to the copy grows it. */
TEST_F(TextBufferTest, AppendingTheRecordsOwnTextAppendsWhatStoodThere) {
  struct Case {
    const char *what;
    int from;     /* offset of the piece in the text */
    int text_len; /* 0: to the end of the text */
    const char *appended;
  } cases[] = {
      {"whole text", 0, 0, "SELECT a FROM t"},
      {"tail", 9, 0, "FROM t"},
      {"part", 7, 1, "a"},
      {"part at the start", 0, 6, "SELECT"},
      {"the terminator", 15, 0, ""},
  };
  for (bool grows : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (grows ? ", growth" : ", room"));
      next_case();
      sql_str from{}, str{};
      ASSERT_EQ(sql__utils_add_str(&from, "SELECT a FROM t", 0), SQL_OK);
      ASSERT_EQ(sql__utils_copy_str(&from, &str), SQL_OK);
      ASSERT_EQ(sql__utils_free_str(&from), SQL_OK);
      if (!grows) {
        ASSERT_EQ(sql__utils_add_str(&str, "", 0), SQL_OK); /* room for 2000 more */
      }
      const int reallocs = gdbl_memory_calls(GDBL_MEM_REALLOC);
      EXPECT_EQ(sql__utils_add_str(&str, str.s + c.from, c.text_len), SQL_OK);
      const std::string expected = std::string("SELECT a FROM t") + c.appended;
      EXPECT_EQ(str.len, (int)expected.size());
      EXPECT_EQ(std::string(str.s), expected);
      EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_REALLOC) - reallocs, grows ? 1 : 0);
      EXPECT_GE(gdbl_block_size(str.s), (ullong)str.size);
      EXPECT_SILENT();
      EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
    }
  }
}

/* A text that begins exactly where the record's block ends, in the next block, is
** no part of the record's text: a growth appends that text, not what the moved block
** holds at the same offset. The double places the blocks back to back; the record's
** size is its whole block. */
TEST_F(TextBufferTest, AppendingTheTextOfTheNextBlockAppendsThatText) {
  for (int text_len : {0, 4}) {
    SCOPED_TRACE(text_len);
    next_case();
    gdbl_place_adjacent();
    sql_str str{};
    ASSERT_EQ(sql__utils_clear_str(&str), SQL_OK);
    const std::string text = letters(1999);
    ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
    char *next = support::copy_text("next");
    ASSERT_EQ(next, str.s + str.size) << "the blocks are back to back";
    ASSERT_EQ(gdbl_block_size(str.s), (ullong)str.size);
    EXPECT_EQ(sql__utils_add_str(&str, next, text_len), SQL_OK);
    expect_holds(str, text + "next", 2 * (1999 + 4 + 1));
    EXPECT_STREQ(next, "next");
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
    gen__mem_free(next, 1, "test", __LINE__);
  }
}

/* A negative count is a caller's fault: reported as a failed check, and nothing is
** appended. */
TEST_F(TextBufferTest, NegativeCountIsRefusedAndChangesNothing) {
  sql_str str{};
  ASSERT_EQ(sql__utils_add_str(&str, "abc", 0), SQL_OK);
  const sql_str before = str;
  int calls = gdbl_memory_calls(GDBL_MEM_ANY);
  for (int text_len : {-1, INT_MIN}) {
    SCOPED_TRACE(text_len);
    int events = gdbl_event_count();
    EXPECT_EQ(sql__utils_add_str(&str, "defg", text_len), SQL_ERR_INTERNAL);
    EXPECT_EQ(gdbl_event_count() - events, 2); /* one "INTERNAL" line, one signal */
    std::vector<LogLine> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(is_internal_report(lines.back(), "text_len >= 0")) << lines.back();
    EXPECT_EQ(str.s, before.s);
    expect_holds(str, "abc", 2004);
  }
  EXPECT_EQ(count_of(GDBL_SIGNAL), 2);
  EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), calls);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

TEST_F(TextBufferTest, FailedGrowthKeepsTheRecord) {
  for (ullong value : kFailValues) {
    SCOPED_TRACE(value);
    /* A record without a block stays without one. */
    next_case();
    sql_str empty{};
    gdbl_fail_nth(GDBL_MEM_REALLOC, 1, value);
    EXPECT_EQ(sql__utils_add_str(&empty, "abc", 0), SQL_ERR_NO_MEMORY);
    EXPECT_ONE_REPORT(kGrowthCheck);
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
    EXPECT_EQ(empty.s, nullptr);
    EXPECT_EQ(empty.len, 0);
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(gdbl_live_blocks(), 0);

    /* A record with a block keeps it, with its text, and a later append extends it. */
    next_case();
    sql_str str{};
    ASSERT_EQ(sql__utils_add_str(&str, "abc", 0), SQL_OK);
    char *block = str.s;
    gdbl_fail_nth(GDBL_MEM_REALLOC, 1, value);
    std::string big = letters(2100);
    EXPECT_EQ(sql__utils_add_str(&str, big.c_str(), 0), SQL_ERR_NO_MEMORY);
    EXPECT_ONE_REPORT(kGrowthCheck);
    EXPECT_EQ(str.s, block);
    expect_holds(str, "abc", 2004);
    EXPECT_EQ(gdbl_live_blocks(), 1);
    gdbl_fail_nth(0, 0, 0);
    EXPECT_EQ(sql__utils_add_str(&str, "def", 0), SQL_OK);
    expect_holds(str, "abcdef", 2004);
    EXPECT_EQ(sql__utils_add_str(&str, big.c_str(), 0), SQL_OK);
    expect_holds(str, "abcdef" + big, 2 * (6 + 2100 + 1));
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* Sizes beyond the 32-bit signed range are refused as a failed growth, before any
** reallocation and without wrapping around; the record is left as it was. A small
** real block stands for the text, whose length is only claimed. */
TEST_F(TextBufferTest, GrowthBeyondTheIntRangeIsRefused) {
  struct Case {
    int len; /* claimed; the record is full: size is len + 1 */
    const char *text;
    ullong size_asked; /* 0: refused before any reallocation */
  } cases[] = {
      {INT_MAX - 1, "ab", 0},         /* the need itself does not fit */
      {INT_MAX - 2, "a", 0},          /* need INT_MAX fits, twice it does not */
      {1100000000, "a", 0},           /* twice the need does not fit */
      {1073741821, "a", INT_MAX - 1}, /* need 1073741823: twice it just fits */
      {1073741822, "a", 0},           /* need 1073741824: twice it is 2^31 */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    next_case();
    char *block = static_cast<char *>(gen__mem_malloc(16, 1, "test", __LINE__));
    std::memcpy(block, "keep", 5);
    sql_str str{block, c.len, c.len + 1};
    /* Where a reallocation is asked for, it fails: gigabytes are never given. */
    gdbl_fail_nth(GDBL_MEM_REALLOC, 1, 0);
    EXPECT_EQ(sql__utils_add_str(&str, c.text, 0), SQL_ERR_NO_MEMORY);
    EXPECT_ONE_REPORT(kGrowthCheck);
    std::vector<const gdbl_event *> reallocs = events_of(GDBL_REALLOC);
    EXPECT_EQ(reallocs.size(), c.size_asked ? 1u : 0u);
    if (c.size_asked && reallocs.size() == 1) {
      EXPECT_EQ(reallocs[0]->size, c.size_asked);
    }
    EXPECT_EQ(str.s, block);
    EXPECT_EQ(str.len, c.len);
    EXPECT_EQ(str.size, c.len + 1);
    EXPECT_STREQ(block, "keep");
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* ---- Emptying ------------------------------------------------------------------------- */

TEST_F(TextBufferTest, ClearGivesAFirstBlockOrKeepsTheOneItHas) {
  sql_str str{};
  EXPECT_EQ(sql__utils_clear_str(&str), SQL_OK);
  expect_holds(str, "", 2000);
  EXPECT_EQ(gdbl_block_size(str.s), 2000u);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 1);

  std::string big = letters(3000);
  ASSERT_EQ(sql__utils_add_str(&str, big.c_str(), 0), SQL_OK);
  char *block = str.s;
  int calls = gdbl_memory_calls(GDBL_MEM_ANY);
  EXPECT_EQ(sql__utils_clear_str(&str), SQL_OK);
  EXPECT_EQ(str.s, block);
  expect_holds(str, "", 6002);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), calls);
  ASSERT_EQ(sql__utils_add_str(&str, "SELECT ", 0), SQL_OK);
  expect_holds(str, "SELECT ", 6002);
  EXPECT_SILENT();
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

TEST_F(TextBufferTest, FailedFirstBlockLeavesTheRecordWithoutOne) {
  for (ullong value : kFailValues) {
    SCOPED_TRACE(value);
    next_case();
    sql_str str{};
    gdbl_fail_nth(GDBL_MEM_MALLOC, 1, value);
    EXPECT_EQ(sql__utils_clear_str(&str), SQL_ERR_NO_MEMORY);
    EXPECT_ONE_REPORT(kGrowthCheck);
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
    EXPECT_EQ(str.s, nullptr);
    EXPECT_EQ(str.len, 0);
    EXPECT_EQ(str.size, 0);
    /* The record is as good as new. */
    EXPECT_EQ(sql__utils_clear_str(&str), SQL_OK);
    expect_holds(str, "", 2000);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

/* ---- Copying and releasing -------------------------------------------------------------- */

/* Also of the empty text: a block of one byte, a size of zero. */
TEST_F(TextBufferTest, CopyIsExactlyAsLongAsItsText) {
  for (const std::string text : {"0123456789", ""}) {
    SCOPED_TRACE(text);
    const int len = (int)text.size();
    sql_str from{}, to{};
    ASSERT_EQ(sql__utils_add_str(&from, text.c_str(), 0), SQL_OK);
    const sql_str before = from;
    EXPECT_EQ(sql__utils_copy_str(&from, &to), SQL_OK);
    EXPECT_NE(to.s, from.s);
    expect_holds(to, text, len);
    EXPECT_EQ(gdbl_block_size(to.s), (ullong)len + 1);
    EXPECT_EQ(from.s, before.s);
    expect_holds(from, text, len + 2001);

    /* The next append to the copy reallocates. */
    int reallocs = gdbl_memory_calls(GDBL_MEM_REALLOC);
    EXPECT_EQ(sql__utils_add_str(&to, "x", 0), SQL_OK);
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_REALLOC), reallocs + 1);
    expect_holds(to, text + "x", len + 2002); /* the need, plus 2000 */
    EXPECT_SILENT();
    EXPECT_EQ(sql__utils_free_str(&from), SQL_OK);
    EXPECT_EQ(sql__utils_free_str(&to), SQL_OK);
  }
}

/* A duplicate that fails, by null or by any other value the pointer rule refuses,
** leaves the target a valid empty record, even one that held a length and a size
** before: nothing unusable reaches it, and the next append gives it a block. */
TEST_F(TextBufferTest, FailedCopyLeavesTheTargetAnEmptyRecord) {
  for (ullong value : kFailValues) {
    SCOPED_TRACE(value);
    next_case();
    sql_str from{};
    ASSERT_EQ(sql__utils_add_str(&from, "abc", 0), SQL_OK);
    sql_str to{nullptr, 7, 9};
    gdbl_fail_nth(GDBL_MEM_DUP, 1, value);
    int events = gdbl_event_count();
    EXPECT_EQ(sql__utils_copy_str(&from, &to), SQL_ERR_STRDUP);
    EXPECT_EQ(gdbl_event_count() - events, 3); /* the duplicate, one line, one signal */
    std::vector<LogLine> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(is_internal_report(lines[0], "(to_str->s) != ((void *)0)")) << lines[0];
    EXPECT_EQ(count_of(GDBL_SIGNAL), 1);
    EXPECT_EQ(to.s, nullptr);
    EXPECT_EQ(to.len, 0);
    EXPECT_EQ(to.size, 0);
    expect_holds(from, "abc", 2004);
    EXPECT_EQ(gdbl_live_blocks(), 1);
    EXPECT_EQ(sql__utils_add_str(&to, "de", 0), SQL_OK);
    expect_holds(to, "de", 2003);
    EXPECT_EQ(sql__utils_free_str(&to), SQL_OK);
    EXPECT_EQ(sql__utils_free_str(&from), SQL_OK);
  }
}

/* A record copied onto itself is already its copy: nothing is called, nothing
** changes, and a failing duplicate cannot take its block away. */
TEST_F(TextBufferTest, CopyOntoItselfKeepsTheRecordAndCallsNothing) {
  sql_str str{};
  ASSERT_EQ(sql__utils_add_str(&str, "SELECT ", 0), SQL_OK);
  const sql_str before = str;
  const long calls = gdbl_calls();
  gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
  EXPECT_EQ(sql__utils_copy_str(&str, &str), SQL_OK);
  EXPECT_EQ(gdbl_calls(), calls);
  EXPECT_EQ(str.s, before.s);
  EXPECT_EQ(str.len, before.len);
  EXPECT_EQ(str.size, before.size);
  EXPECT_EQ(std::string(str.s), "SELECT ");
  gdbl_fail_nth(GDBL_MEM_ANY, 0, 0);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

/* A source without a block has no text to duplicate: the double answers null, and
** the copy fails cleanly, leaving the target empty. Printing it logs "(null)". */
TEST_F(TextBufferTest, RecordWithoutABlockFailsToCopyCleanlyAndPrints) {
  sql_str from{}, to{};
  EXPECT_EQ(sql__utils_copy_str(&from, &to), SQL_ERR_STRDUP);
  EXPECT_ONE_REPORT("(to_str->s) != ((void *)0)");
  EXPECT_EQ(to.s, nullptr);
  EXPECT_EQ(to.len, 0);
  EXPECT_EQ(to.size, 0);
  const int mark = gdbl_event_count();
  EXPECT_EQ(sql__utils_print_str(&from), SQL_OK);
  EXPECT_EQ(support::log_since(mark), (std::vector<LogLine>{{"SQL", "(null)\n"}}));
}

TEST_F(TextBufferTest, FreeReleasesOnceAndIsHarmlessAgain) {
  sql_str str{};
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY) + count_of(GDBL_FREE), 0);

  ASSERT_EQ(sql__utils_add_str(&str, "abc", 0), SQL_OK);
  char *block = str.s;
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  std::vector<const gdbl_event *> frees = events_of(GDBL_FREE);
  ASSERT_EQ(frees.size(), 1u);
  EXPECT_EQ(frees[0]->block, block);
  EXPECT_EQ(str.s, nullptr);
  EXPECT_EQ(str.len, 0);
  EXPECT_EQ(str.size, 0);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_EQ(count_of(GDBL_FREE), 1);

  /* A released record is reusable. */
  ASSERT_EQ(sql__utils_add_str(&str, "x", 0), SQL_OK);
  expect_holds(str, "x", 2002);
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  EXPECT_SILENT();
}

/* ---- Writing to the log ----------------------------------------------------------------- */

TEST_F(TextBufferTest, PrintWritesOneSqlLineCutAfter5000Characters) {
  struct Case {
    int chars;
    bool cut;
  } cases[] = {{0, false},    {8, false},   {4999, false},
               {5000, false}, {5001, true}, {12000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chars);
    next_case();
    sql_str str{};
    std::string text = c.chars == 8 ? "SELECT 1" : letters(c.chars);
    ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
    const sql_str before = str;
    int events = gdbl_event_count();
    EXPECT_EQ(sql__utils_print_str(&str), SQL_OK);
    std::string line = c.cut ? text.substr(0, 5000) + ".....\n" : text + "\n";
    EXPECT_EQ(log_lines(), (std::vector<LogLine>{{"SQL", line}}));
    EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
    /* Only a long text is copied, and its copy is released again. */
    std::vector<const gdbl_event *> dups = events_of(GDBL_DUP);
    std::vector<const gdbl_event *> frees = events_of(GDBL_FREE);
    ASSERT_EQ(dups.size(), c.cut ? 1u : 0u);
    ASSERT_EQ(frees.size(), c.cut ? 1u : 0u);
    if (c.cut) {
      EXPECT_EQ(frees[0]->block, dups[0]->block);
    }
    EXPECT_EQ(gdbl_event_count() - events, c.cut ? 3 : 1);
    EXPECT_EQ(gdbl_live_blocks(), 1);
    EXPECT_EQ(str.s, before.s);
    expect_holds(str, text, before.size);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

TEST_F(TextBufferTest, PrintedTextIsNeverAFormat) {
  sql_str str{};
  ASSERT_EQ(sql__utils_add_str(&str, "WHERE a LIKE '%s%d%n'", 0), SQL_OK);
  EXPECT_EQ(sql__utils_print_str(&str), SQL_OK);
  EXPECT_EQ(log_lines(), (std::vector<LogLine>{{"SQL", "WHERE a LIKE '%s%d%n'\n"}}));
  EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
}

TEST_F(TextBufferTest, FailedCopyOfALongTextLogsNothing) {
  for (ullong value : kFailValues) {
    SCOPED_TRACE(value);
    next_case();
    sql_str str{};
    std::string text = letters(5001);
    ASSERT_EQ(sql__utils_add_str(&str, text.c_str(), 0), SQL_OK);
    const sql_str before = str;
    gdbl_fail_nth(GDBL_MEM_DUP, 1, value);
    EXPECT_EQ(sql__utils_print_str(&str), SQL_ERR_STRDUP);
    EXPECT_ONE_REPORT("(ptr) != ((void *)0)");
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0);
    EXPECT_EQ(count_of(GDBL_FREE), 0);
    EXPECT_EQ(str.s, before.s);
    expect_holds(str, text, before.size);
    EXPECT_EQ(sql__utils_free_str(&str), SQL_OK);
  }
}

}  // namespace
