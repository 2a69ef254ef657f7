/*
** test_words.cpp: the stand-in's bounded copy, gen__str_strncpy, and its comparison
** without regard to case, gen__str_ncmp_nc, called in the stand-in module itself
** (the SQL module's tests bind the recording double instead). Both read whole words
** where they can, so these cases go over their edges: every count from 0 to beyond
** the word code, a terminator or a difference at every position, every alignment,
** and texts that end at an inaccessible page, begin right after one, or cross from
** one page into the next.
*/
#include "gen_lowlevel.h"
#include "guarded_pages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char filler = '#'; /* what the target holds where nothing may be written */

/* Pattern characters, never a terminator, different from one position to the next. */
char pattern_char(size_t i) { return (char)('A' + i % 53); }

/* Checks one copy of n characters from src into a target full of filler, at offset
** dest_offset: the return value, the characters copied up to the first terminator of
** src or n, and every other byte untouched. */
void check_copy(const char *src, int n, size_t dest_offset) {
  std::vector<char> target(dest_offset + (n > 0 ? (size_t)n : 0) + 16, filler);
  char *dest = target.data() + dest_offset;
  size_t copied = n > 0 ? strnlen(src, (size_t)n) : 0;
  ASSERT_EQ(gen__str_strncpy(dest, src, n), dest);
  for (size_t i = 0; i < target.size(); i++) {
    bool written = i >= dest_offset && i < dest_offset + copied;
    char want = written ? src[i - dest_offset] : filler;
    ASSERT_EQ(target[i], want) << "n " << n << ", copied " << copied << ", byte " << i;
  }
}

TEST(StandinCopyTest, CountsUpToBeyondTheWordCopyWithATerminatorAtEveryPosition) {
  std::string text(80, ' ');
  for (int n = 0; n <= 72; n++) {
    for (size_t end = 0; end <= 72; end++) { /* end == 72: no terminator within n */
      for (size_t i = 0; i < text.size(); i++) text[i] = i < end ? pattern_char(i) : 'x';
      if (end < 72) text[end] = '\0';
      ASSERT_NO_FATAL_FAILURE(check_copy(text.data(), n, 3));
    }
  }
}

TEST(StandinCopyTest, EveryAlignmentOfSourceAndTarget) {
  alignas(64) char source[160];
  for (size_t i = 0; i < sizeof source; i++) source[i] = pattern_char(i);
  source[sizeof source - 1] = '\0';
  for (size_t from = 0; from < 16; from++)
    for (size_t to = 0; to < 16; to++)
      for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 100})
        ASSERT_NO_FATAL_FAILURE(check_copy(source + from, n, to));
}

TEST(StandinCopyTest, ZeroAndNegativeCountsReadAndWriteNothing) {
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  char target[4] = {filler, filler, filler, filler};
  /* The source is the inaccessible page after the accessible one: any read faults. */
  for (int n : {0, -1, -64, INT_MIN}) {
    EXPECT_EQ(gen__str_strncpy(target, pages.end(), n), target);
    for (char c : target) EXPECT_EQ(c, filler);
  }
}

TEST(StandinCopyTest, LongTextsWithAndWithoutTerminator) {
  std::string text(100000, ' ');
  for (size_t i = 0; i < text.size(); i++) text[i] = pattern_char(i);
  for (int n : {65, 100, 4095, 4096, 4097, 99999}) {
    ASSERT_NO_FATAL_FAILURE(check_copy(text.c_str(), n, 1));
    std::string shorter = text.substr(0, (size_t)n / 2);
    ASSERT_NO_FATAL_FAILURE(check_copy(shorter.c_str(), n, 1));
  }
}

/* A text whose terminator is the last accessible byte, with counts reaching into the
** inaccessible page: only the text up to its terminator may be read. */
TEST(StandinCopyTest, TextEndingAtAnInaccessiblePage) {
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  char *last = pages.end() - 1;
  for (size_t len = 0; len <= 70; len++) {
    char *src = last - len;
    for (size_t i = 0; i < len; i++) src[i] = pattern_char(i);
    *last = '\0';
    for (int n = 1; n <= 72; n++) ASSERT_NO_FATAL_FAILURE(check_copy(src, n, 0));
    ASSERT_NO_FATAL_FAILURE(check_copy(src, 1000, 0));
  }
}

/* Counts that end exactly at an inaccessible page, no terminator among them, and a
** text that begins right after one: no read before the source or past the count. */
TEST(StandinCopyTest, CountsEndingAtAndTextsBeginningAfterAnInaccessiblePage) {
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  for (size_t i = 0; i < pages.page(); i++) pages.begin()[i] = pattern_char(i);
  for (int n = 1; n <= 72; n++) {
    ASSERT_NO_FATAL_FAILURE(check_copy(pages.end() - n, n, 0));
    ASSERT_NO_FATAL_FAILURE(check_copy(pages.begin(), n, 0));
  }
  for (size_t end = 0; end < 72; end++) {
    pages.begin()[end] = '\0';
    for (int n = 1; n <= 72; n++) ASSERT_NO_FATAL_FAILURE(check_copy(pages.begin(), n, 0));
    pages.begin()[end] = pattern_char(end);
  }
}

/* Texts that cross from one accessible page into the next, terminated there or not. */
TEST(StandinCopyTest, TextsCrossingIntoTheNextPage) {
  GuardedPages pages(2);
  ASSERT_TRUE(pages.ok());
  char *boundary = pages.begin() + pages.page();
  for (size_t i = 0; i < 2 * pages.page(); i++) pages.begin()[i] = pattern_char(i);
  for (size_t before = 1; before <= 64; before++) {
    for (size_t after : {(size_t)0, (size_t)1, (size_t)7, (size_t)8, (size_t)40}) {
      boundary[after] = '\0';
      for (int n : {1, 2, 8, 9, 16, 17, 32, 63, 64, 65, 200})
        ASSERT_NO_FATAL_FAILURE(check_copy(boundary - before, n, 0));
      boundary[after] = pattern_char(pages.page() + after);
    }
  }
}

/* Texts in blocks of exactly their size, and with unset bytes after the terminator:
** a memory checker (valgrind runs this program) must see no read beyond the text. */
TEST(StandinCopyTest, TextsInBlocksOfTheirOwnSize) {
  for (size_t len = 0; len <= 70; len++) {
    char *block = new char[len + 1];
    for (size_t i = 0; i < len; i++) block[i] = pattern_char(i);
    block[len] = '\0';
    for (int n = 1; n <= 72; n++) ASSERT_NO_FATAL_FAILURE(check_copy(block, n, 0));
    delete[] block;
    char *roomy = new char[80]; /* bytes after the terminator never set */
    for (size_t i = 0; i < len; i++) roomy[i] = pattern_char(i);
    roomy[len] = '\0';
    for (int n = 1; n <= 72; n++) ASSERT_NO_FATAL_FAILURE(check_copy(roomy, n, 0));
    delete[] roomy;
  }
}

/* The comparison as its contract reads, character by character: the model the
** stand-in's answers must equal, value and all. */
int model_ncmp_nc(const char *text, const char *keyword, int len) {
  for (int i = 0; i < len; i++) {
    int x = (unsigned char)text[i], y = (unsigned char)keyword[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

void check_ncmp(const char *text, const char *keyword, int len) {
  ASSERT_EQ(gen__str_ncmp_nc(text, keyword, len), model_ncmp_nc(text, keyword, len))
      << "text \"" << text << "\", keyword \"" << keyword << "\", len " << len;
}

/* Characters at and beside the edges of the capitals and small letters, digits, a
** blank and bytes of 128 and more, which are never lowered. */
const char edge_chars[] = "@AZ[`az{09 \x80\xc1\xda\xe1\xfa\xff";

TEST(StandinCompareTest, EveryLengthWithADifferenceOrTerminatorAtEveryPosition) {
  const std::string base = "Select Name, PRICE From Items Where ID = 4 Order By name_2";
  for (int len = -1; len <= 44; len++) {
    for (size_t at = 0; at < 44; at++) {
      std::string text = base, keyword = base;
      for (char &c : keyword) c = (char)((c >= 'a' && c <= 'z') ? c - 32 : c);
      ASSERT_NO_FATAL_FAILURE(check_ncmp(text.c_str(), keyword.c_str(), len));
      for (size_t e = 0; e + 1 < sizeof edge_chars; e++) {
        std::string t = text, k = keyword;
        t[at] = edge_chars[e];
        ASSERT_NO_FATAL_FAILURE(check_ncmp(t.c_str(), k.c_str(), len));
        k[at] = edge_chars[(e + 1) % (sizeof edge_chars - 1)];
        ASSERT_NO_FATAL_FAILURE(check_ncmp(t.c_str(), k.c_str(), len));
        ASSERT_NO_FATAL_FAILURE(check_ncmp(k.c_str(), t.c_str(), len));
      }
      std::string shorter = text, both = text;
      shorter[at] = '\0'; /* a text that ends before the keyword does */
      ASSERT_NO_FATAL_FAILURE(check_ncmp(shorter.c_str(), keyword.c_str(), len));
      ASSERT_NO_FATAL_FAILURE(check_ncmp(keyword.c_str(), shorter.c_str(), len));
      std::string k2 = keyword;
      k2[at] = '\0', both[at] = '\0'; /* equal up to a common terminator */
      both[at + 1] = 'x', k2[at + 1] = 'y';
      ASSERT_NO_FATAL_FAILURE(check_ncmp(both.data(), k2.data(), len));
    }
  }
}

/* Every pair of characters at a position of a word's end and of a word's middle,
** the rest of the texts equal as written or differing in case only. */
TEST(StandinCompareTest, EveryPairOfCharacters) {
  for (const char *other : {"abcdefghij", "ABCDEFGHIJ", "0123456789"})
    for (int a = 1; a < 256; a++)
      for (int b = 1; b < 256; b++) {
        char t[12] = "abcdefghij", k[12];
        std::memcpy(k, other, sizeof k - 1);
        k[11] = '\0';
        if (other[0] == '0') std::memcpy(t, other, sizeof t - 1);
        t[9] = (char)a, k[9] = (char)b;
        ASSERT_NO_FATAL_FAILURE(check_ncmp(t, k, 10));
        t[9] = k[9] = 'x';
        t[2] = (char)a, k[2] = (char)b;
        ASSERT_NO_FATAL_FAILURE(check_ncmp(t, k, 5));
        ASSERT_NO_FATAL_FAILURE(check_ncmp(t, k, 10));
      }
}

/* Texts and keywords that end at an inaccessible page, begin right after one or
** cross into the next page, with lengths reaching past their terminators. */
TEST(StandinCompareTest, TextsAtPageEdges) {
  GuardedPages pages(2);
  ASSERT_TRUE(pages.ok());
  const char *word = "create database shop";
  const char *upper = "CREATE DATABASE SHOP";
  char *boundary = pages.begin() + pages.page();
  for (size_t len = 0; len <= 20; len++) {
    char *text = pages.end() - len - 1; /* terminator at the last accessible byte */
    std::memcpy(text, word, len);
    text[len] = '\0';
    char *keyword = pages.begin(); /* right after the inaccessible page before */
    std::memcpy(keyword, upper, 21);
    for (int n = 0; n <= 24; n++) {
      ASSERT_NO_FATAL_FAILURE(check_ncmp(text, keyword, n));
      ASSERT_NO_FATAL_FAILURE(check_ncmp(keyword, text, n));
    }
    for (size_t before = 1; before <= 20; before++) { /* across the middle boundary */
      std::memcpy(boundary - before, upper, 21);
      for (int n = 0; n <= 22; n++)
        ASSERT_NO_FATAL_FAILURE(check_ncmp(boundary - before, text, n));
    }
  }
}

/* Texts ending at an inaccessible page, on a page at an odd and at an even multiple of
** the page size: a copy or comparison may read only the text up to its terminator. */
TEST(StandinWordsTest, TextsEndingAtAnInaccessiblePageOfEitherParity) {
  GuardedPages pages(2);
  ASSERT_TRUE(pages.ok());
  std::string keyword(80, ' ');
  for (size_t i = 0; i < keyword.size(); i++) keyword[i] = pattern_char(i);
  char *second = pages.begin() + pages.page();
  for (char *end : {pages.end(), second}) {
    if (end == second) {
      ASSERT_TRUE(pages.close(second));
    }
    for (size_t len = 0; len <= 70; len++) {
      char *src = end - 1 - len;
      for (size_t i = 0; i < len; i++) src[i] = pattern_char(i);
      src[len] = '\0';
      for (int n = 1; n <= 72; n++) {
        ASSERT_NO_FATAL_FAILURE(check_copy(src, n, 0));
        ASSERT_NO_FATAL_FAILURE(check_ncmp(src, keyword.c_str(), n));
        ASSERT_NO_FATAL_FAILURE(check_ncmp(keyword.c_str(), src, n));
      }
    }
  }
}

/* Equal bytes of 128 and more in the first word, a difference after it: no such byte
** ends a text. */
TEST(StandinCompareTest, EqualHighBytesBeforeADifference) {
  for (int c : {0x80, 0x81, 0xc1, 0xe9, 0xff})
    for (int len : {8, 9, 15, 16, 17, 63, 64}) {
      std::string t(70, 'a'), k(70, 'A');
      t[0] = k[0] = (char)c;
      t[(size_t)len - 1] = 'b';
      ASSERT_NO_FATAL_FAILURE(check_ncmp(t.c_str(), k.c_str(), len));
    }
}

}  // namespace
