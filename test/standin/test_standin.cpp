/*
** The shipped stand-in of the low-level services, as an application meets it: its
** log lines, written to the file that GEN_LOG_FILE names.
*/
#include "gen_lowlevel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

/* Names the stand-in's log file, or none (null): then it writes to standard error. */
void set_log_file(const char *path) {
#ifdef _WIN32
  _putenv_s("GEN_LOG_FILE", path ? path : "");
#else
  if (path)
    setenv("GEN_LOG_FILE", path, 1);
  else
    unsetenv("GEN_LOG_FILE");
#endif
}

/* The running case's own log file: each case is a CTest test of its own, and CTest
** runs several at once in the one working directory. */
std::string case_log_file() {
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("standin_log_") + test->test_suite_name() + "." + test->name();
  for (char &c : name)
    if (c == '/') c = '_'; /* the parts of a parameterised name */
  return name + ".txt";
}

/* What the stand-in appends to its log file during calls(). */
template <class F>
std::string logged_by(F calls) {
  const std::string file = case_log_file();
  std::remove(file.c_str());
  set_log_file(file.c_str());
  calls();
  std::ifstream in(file); /* text mode: a Windows line end reads as "\n" */
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(file.c_str());
  return text.str();
}

/* What the stand-in appends to its log file for one call. */
template <class... Args>
std::string logged(const char *kind, const char *format, Args... args) {
  return logged_by([&] { gen__log_write(kind, format, args...); });
}

/* Every line written starts with its kind, a text over several lines included, and
** the text's own final line ends give no empty line. */
TEST(StandinTest, EveryLogLineStartsWithItsKind) {
  const std::string long_line(3000, 'x');
  struct Case {
    const char *kind, *text, *expected;
  } cases[] = {
      {"SQL", "SELECT a FROM t\n", "SQL: SELECT a FROM t\n"},
      {"ERROR", "col is empty", "ERROR: col is empty\n"},
      {"SQL", "SELECT a\nFROM t\nWHERE b = 1\n",
       "SQL: SELECT a\nSQL: FROM t\nSQL: WHERE b = 1\n"},
      {"SQL", "SELECT a\n\n", "SQL: SELECT a\n"},
      {"SQL", "a\n\nb\n", "SQL: a\nSQL: \nSQL: b\n"},
      /* The output's block is sized from the count of line ends: a leading one, and
      ** more line ends than other characters. */
      {"SQL", "\nSELECT a", "SQL: \nSQL: SELECT a\n"},
      {"SQL", "a\n\n\n\nb", "SQL: a\nSQL: \nSQL: \nSQL: \nSQL: b\n"},
      {"SQL", "\n", "SQL: \n"},
      {"INTERNAL", "", "INTERNAL: \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(logged(c.kind, "%s", c.text), c.expected);
  }
  /* A text longer than the stand-in's own buffer, over two lines. */
  EXPECT_EQ(logged("SQL", "%s\n%s\n", long_line.c_str(), "END"),
            "SQL: " + long_line + "\nSQL: END\n");
  /* Texts of the stand-in's buffer size and beside it, no line end of their own. */
  for (size_t len : {1023, 1024, 1025}) {
    const std::string text(len, 'y');
    EXPECT_EQ(logged("SQL", "%s", text.c_str()), "SQL: " + text + "\n") << len;
  }
}

/* A text that the C library cannot format (a wide character that the C locale has
** no byte for) gives no line; one that it can is written as it formats it. Where the
** stand-in's C library is another than this program's (a Windows DLL of another
** runtime), only the form of the line is known: none, or one whole line. */
TEST(StandinTest, ATextThatCannotBeFormattedGivesNoLine) {
  const wchar_t wide[] = {0x20ac, 0};
  char formatted[16] = "";
  const int n = std::snprintf(formatted, sizeof formatted, "%ls", wide);
  const std::string line = logged("ERROR", "%ls", wide);
#ifdef __GLIBC__
  ASSERT_LT(n, 0); /* what the case is about */
  EXPECT_EQ(line, std::string());
#else
  EXPECT_TRUE(line.empty() || (line.rfind("ERROR: ", 0) == 0 && line.back() == '\n'))
      << line << " (this program's C library answered " << n << ")";
#endif
}

/* Each call appends its lines to the log file, after those of the calls before. */
TEST(StandinTest, LogFileKeepsTheLinesOfEveryCall) {
  EXPECT_EQ(logged_by([] {
              gen__log_write("SQL", "%s", "first");
              gen__log_write("ERROR", "%s", "second");
            }),
            "SQL: first\nERROR: second\n");
}

/* Without a log file the lines go to standard error; the error signal and the status
** check write nothing. */
TEST(StandinTest, LogWithoutAFileGoesToStandardError) {
  set_log_file(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gen__log_write("INTERNAL", "%s\n%d", "two", 2);
  gen__err_sound();
  gen__log_status_check(__FILE__, __LINE__);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "INTERNAL: two\nINTERNAL: 2\n");
}

/* Memory: usable blocks, a reallocation to nothing included, and the destination of a
** copy as its answer. */
TEST(StandinTest, MemoryCallsGiveUsableBlocks) {
  char *block = (char *)gen__mem_malloc(8, 1, __FILE__, __LINE__);
  ASSERT_GT((uintptr_t)block, 1000u);
  std::memset(block, 'm', 8); /* every byte is the caller's */
  block = (char *)gen__mem_realloc(block, 16, 1, __FILE__, __LINE__);
  ASSERT_GT((uintptr_t)block, 1000u);
  EXPECT_EQ(std::string(block, 8), "mmmmmmmm");
  std::memset(block + 8, 'n', 8);
  char *none = (char *)gen__mem_realloc(block, 0, 1, __FILE__, __LINE__);
  ASSERT_GT((uintptr_t)none, 1000u); /* a failure would leave block valid: not freed */
  gen__mem_free(none, 1, __FILE__, __LINE__);
  char src[4] = "abc", dest[4] = {};
  EXPECT_EQ(gen__mem_memcpy(dest, src, sizeof src), dest);
  EXPECT_STREQ(dest, "abc");
}

/* A copy is a block of its own that holds the text and its terminator; it reads the
** text no further than its terminator (each text here in a block of its size). */
TEST(StandinTest, DuplicateIsATextOfItsOwn) {
  for (size_t len : {0, 1, 8, 100}) {
    char *text = new char[len + 1];
    std::memset(text, 'd', len);
    text[len] = '\0';
    char *copy = gen__str_dup_fn(text, __FILE__, __LINE__);
    ASSERT_GT((uintptr_t)copy, 1000u) << len;
    EXPECT_NE(copy, text);
    EXPECT_EQ(std::string(copy), std::string(text)) << len;
    delete[] text;
    gen__mem_free(copy, 1, __FILE__, __LINE__);
  }
}

/* A null text has no copy; a key of another form is its own catalogue text. */
TEST(StandinTest, NullDuplicateAndKeysOfAnotherForm) {
  EXPECT_EQ(gen__str_dup_fn(nullptr, __FILE__, __LINE__), nullptr);
  for (const char *key : {"plain", "@$@#SQL@$@#x", "@$@#SQL@$@#E@$@#1"})
    EXPECT_EQ(gen__nls_nlst(key), key);
  EXPECT_STREQ(gen__nls_nlst("@$@#SQL@$@#E@$@#1@$@#the text"), "the text");
}

}  // namespace
