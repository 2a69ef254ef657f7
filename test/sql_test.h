/*
** sql_test.h: the fixture every test of the SQL module stands on. It resets the
** recording double before a test and, after it and after each case within it
** (next_case), requires that no block is left live, that the double saw no misuse
** (a release of a block not live, a copy between overlapping ranges), that every
** memory call passed the flags 1 and that the trace gate was asked under the module's
** name "sql_utils" only. Helpers read what the double recorded (sql_support.h).
*/
#ifndef SQL_TEST_H
#define SQL_TEST_H

#include "sql_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/* A pointer of a given value, for the pointer guard's boundary. */
template <class T = void>
inline T *bad_ptr(uintptr_t value) {
  return reinterpret_cast<T *>(value);
}

using support::is_internal_report;
using support::LogLine;

/* What the double recorded since the reset. */
inline std::vector<const gdbl_event *> events_of(int what) {
  return support::events_since(0, what);
}
inline std::vector<LogLine> log_lines() { return support::log_since(0); }
inline int count_of(int what) { return support::count_since(0, what); }

/* Exactly one internal-check report with this check's text, and one error signal,
** and nothing else in the log, since the mark (an event count taken before a call). */
#define EXPECT_ONE_REPORT_SINCE(mark, check)                        \
  do {                                                              \
    std::vector<LogLine> lines_ = support::log_since(mark);         \
    ASSERT_EQ(lines_.size(), 1u) << "log lines";                    \
    EXPECT_TRUE(is_internal_report(lines_[0], check)) << lines_[0]; \
    EXPECT_EQ(support::count_since(mark, GDBL_SIGNAL), 1);          \
  } while (0)
/* The same since the reset. */
#define EXPECT_ONE_REPORT(check) EXPECT_ONE_REPORT_SINCE(0, check)

/* No log line, no error signal, no status check. */
#define EXPECT_SILENT()                        \
  do {                                         \
    EXPECT_TRUE(log_lines().empty());          \
    EXPECT_EQ(count_of(GDBL_SIGNAL), 0);       \
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0); \
  } while (0)

/* to becomes a byte copy of from, padding included: the state to hold a record
** against with memcmp after a call (an assignment need not copy padding). */
template <class T>
void byte_copy(T &to, const T &from) {
  std::memcpy(&to, &from, sizeof to);
}

/* What a test requires of the double when it ends, and of each run of a table or a
** sweep before the next: no block left live, no misuse of the services, the
** constant flags 1 in every memory call and every question of the trace gate under
** "sql_utils" since the reset. who names the run. */
inline void expect_clean_double(const char *who) {
  EXPECT_EQ(gdbl_live_blocks(), 0) << "blocks left live by " << who;
  EXPECT_EQ(gdbl_misuses(), 0) << "misuses of the low-level services by " << who;
  EXPECT_EQ(gdbl_gate_calls_under("sql_utils"), gdbl_gate_calls())
      << "questions of the trace gate under another name by " << who;
  for (int what : {GDBL_MALLOC, GDBL_REALLOC, GDBL_FREE})
    for (const gdbl_event *e : events_of(what))
      EXPECT_EQ(e->flags, 1) << "flags of the memory call at " << e->file << " " << e->line
                             << " by " << who;
}

/* Starts the next case of a test: the one before is held to what a whole test is,
** since the reset would free its blocks and forget its misuses and calls. */
inline void next_case() {
  expect_clean_double("the case before this one");
  gdbl_reset();
}

class SqlTest : public ::testing::Test {
 protected:
  void SetUp() override { gdbl_reset(); }
  void TearDown() override { expect_clean_double("the test"); }
};

#endif /* SQL_TEST_H */
