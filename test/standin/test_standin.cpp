/*
** The shipped stand-in of the low-level services, as an application meets it: its
** log lines, written to the file that GEN_LOG_FILE names.
*/
#include "gen_lowlevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char kLogFile[] = "standin_log.txt";

/* What the stand-in appends to its log file for one call. */
template <class... Args>
std::string logged(const char *kind, const char *format, Args... args) {
  std::remove(kLogFile);
#ifdef _WIN32
  _putenv_s("GEN_LOG_FILE", kLogFile);
#else
  setenv("GEN_LOG_FILE", kLogFile, 1);
#endif
  gen__log_write(kind, format, args...);
  std::ifstream in(kLogFile); /* text mode: a Windows line end reads as "\n" */
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(kLogFile);
  return text.str();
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
}

}  // namespace
