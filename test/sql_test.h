/*
** sql_test.h: the fixture every test of the SQL module stands on. It resets the
** recording double before a test and, after it, requires that no block is left
** live and that the double saw no misuse (a release of a block not live, a copy
** between overlapping ranges). Helpers read what the double recorded.
*/
#ifndef SQL_TEST_H
#define SQL_TEST_H

#include "../code/sql/sql_utils.h"
#include "double/gen_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

/* A pointer of a given value, for the pointer guard's boundary. */
template <class T = void>
inline T *bad_ptr(uintptr_t value) {
  return reinterpret_cast<T *>(value);
}

/* One recorded log line. */
struct LogLine {
  std::string kind, text;
  bool operator==(const LogLine &o) const { return kind == o.kind && text == o.text; }
};
inline std::ostream &operator<<(std::ostream &os, const LogLine &l) {
  return os << l.kind << ": " << l.text;
}

inline std::vector<const gdbl_event *> events_of(int what) {
  std::vector<const gdbl_event *> out;
  for (int i = 0; i < gdbl_event_count(); i++)
    if (gdbl_event_at(i)->what == what) out.push_back(gdbl_event_at(i));
  return out;
}

inline std::vector<LogLine> log_lines() {
  std::vector<LogLine> out;
  for (const gdbl_event *e : events_of(GDBL_LOG)) out.push_back({e->kind, e->text});
  return out;
}

inline int count_of(int what) { return (int)events_of(what).size(); }

/* The "INTERNAL" line that a failed check writes, at any line of the module. */
inline bool is_internal_report(const LogLine &l, const std::string &check) {
  const std::string head = "(" + check + ") at code/sql/sql_utils.cpp ";
  return l.kind == "INTERNAL" && l.text.compare(0, head.size(), head) == 0 &&
         l.text.size() > head.size() + 1 && l.text.back() == '\n';
}

/* Exactly one internal-check report with this check's text, and one error signal,
** and nothing else in the log. */
#define EXPECT_ONE_REPORT(check)                                    \
  do {                                                              \
    std::vector<LogLine> lines_ = log_lines();                      \
    ASSERT_EQ(lines_.size(), 1u) << "log lines";                    \
    EXPECT_TRUE(is_internal_report(lines_[0], check)) << lines_[0]; \
    EXPECT_EQ(count_of(GDBL_SIGNAL), 1);                            \
  } while (0)

/* No log line, no error signal, no status check. */
#define EXPECT_SILENT()                        \
  do {                                         \
    EXPECT_TRUE(log_lines().empty());          \
    EXPECT_EQ(count_of(GDBL_SIGNAL), 0);       \
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 0); \
  } while (0)

class SqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gdbl_reset();
    sql__utils_init();
    gdbl_reset();
  }
  void TearDown() override {
    EXPECT_EQ(gdbl_live_blocks(), 0) << "blocks left live";
    EXPECT_EQ(gdbl_misuses(), 0) << "misuses of the low-level services";
    /* Every memory call passes the constant flags 1. */
    for (int what : {GDBL_MALLOC, GDBL_REALLOC, GDBL_FREE})
      for (const gdbl_event *e : events_of(what))
        EXPECT_EQ(e->flags, 1) << "flags of the memory call at " << e->file << " " << e->line;
  }
};

#endif /* SQL_TEST_H */
