/*
** Lookups on many threads at once: the keyword tables are constant and only read, so
** 16 threads running all five kinds of lookup give exactly the answers that one
** thread gives, also while another calls sql__utils_init over and over. Built with
** ThreadSanitizer, the same test shows no data race.
*/
#include "sql_test.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 100000;
/* Every kMissEvery-th round each thread also asks the three reverse lookups for a
** code with no row; each such miss is one status check, recorded by the double. */
constexpr int kMissEvery = 1000;

/* What one lookup answers: its status and every out-value it wrote. */
struct Answer {
  int status = -99, code = -99, len = -99, flag = -99;
  long next = -99; /* next_p as an offset into the text */
  std::string text;
  bool operator==(const Answer &o) const {
    return status == o.status && code == o.code && len == o.len && flag == o.flag &&
           next == o.next && text == o.text;
  }
};

const char *const kCommandTexts[] = {
    "SELECT * FROM t",   "select ",        "UPDATE t SET",
    "insert into t",     "Delete From t",  "CREATE TABLE t",
    "ALTER TABLE t",     "DATABASE d",     "close databasex",
    "CREATE DATABASE d", "DROP TABLE t",   "BEGIN WORK",
    "commit work",       "ROLLBACK WORKS", "NEXT",
    "cleanup",           "SELECT",         "",
    " SELECT x",         "SELECTX",        "CREATE INDEX",
    "CLOSE DATABAS",     "drop  table t",  "ROLLBACK",
    "NEXTROW",
};
const char *const kOpTexts[] = {
    "= 1", "==",  "LIKE 'a*'", "like", "!= 3",    "<> 4",      "<= 5",     ">= 6",
    "< 7", "> 8", "<",         ">",    "is null", "IS NULL x", "IS  NULL", "IS NOT NULL",
    " =",  "",    "LIK",       "!",    "=<",      "><",        "LIKEWISE",
};
const int kCommandCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17};
const int kTypePairs[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
                             {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
const int kOpCodes[] = {0, 1, 2, 3, 4, 5, 6, 7};

Answer get_command(const char *text) {
  Answer a;
  unsigned char flag = 99;
  a.status = sql__utils_get_command(text, &a.code, &a.len, &flag);
  a.flag = flag;
  return a;
}

Answer get_op(const char *text) {
  Answer a;
  const char *next = nullptr;
  a.status = sql__utils_get_op(text, &a.code, &next);
  a.next = next ? (long)(next - text) : -1;
  return a;
}

Answer reverse(int (*lookup)(int, char *), int code) {
  Answer a;
  char buf[32] = "untouched";
  a.status = lookup(code, buf);
  a.text = buf;
  return a;
}

Answer get_asc_type(int dialect, int type) {
  Answer a;
  char buf[32] = "untouched";
  a.status = sql__utils_get_asc_type(dialect, type, buf);
  a.text = buf;
  return a;
}

/* The answers of one thread, for every input of the tables above. */
struct Expected {
  std::vector<Answer> command, op, asc_command, asc_type, asc_op;
  Answer miss_command, miss_type, miss_op;
};

Expected single_threaded() {
  Expected e;
  for (const char *t : kCommandTexts) e.command.push_back(get_command(t));
  for (const char *t : kOpTexts) e.op.push_back(get_op(t));
  for (int c : kCommandCodes) e.asc_command.push_back(reverse(sql__utils_get_asc_command, c));
  for (const auto &p : kTypePairs) e.asc_type.push_back(get_asc_type(p[0], p[1]));
  for (int c : kOpCodes) e.asc_op.push_back(reverse(sql__utils_get_asc_op, c));
  e.miss_command = reverse(sql__utils_get_asc_command, 10);
  e.miss_type = get_asc_type(2, 0);
  e.miss_op = reverse(sql__utils_get_asc_op, 8);
  return e;
}

/* One thread's work: kRounds rounds of all five kinds, each round on other inputs
** (the thread's number shifts them, so the threads do not run in step). */
int run_lookups(const Expected &e, int thread) {
  int wrong = 0;
  for (int i = 0; i < kRounds; i++) {
    const size_t k = (size_t)i * 7 + (size_t)thread;
    const size_t c = k % std::size(kCommandTexts), o = k % std::size(kOpTexts);
    const size_t cc = k % std::size(kCommandCodes), tp = k % std::size(kTypePairs);
    const size_t oc = k % std::size(kOpCodes);
    wrong += !(get_command(kCommandTexts[c]) == e.command[c]);
    wrong += !(get_op(kOpTexts[o]) == e.op[o]);
    wrong += !(reverse(sql__utils_get_asc_command, kCommandCodes[cc]) == e.asc_command[cc]);
    wrong += !(get_asc_type(kTypePairs[tp][0], kTypePairs[tp][1]) == e.asc_type[tp]);
    wrong += !(reverse(sql__utils_get_asc_op, kOpCodes[oc]) == e.asc_op[oc]);
    if (i % kMissEvery == 0) {
      wrong += !(reverse(sql__utils_get_asc_command, 10) == e.miss_command);
      wrong += !(get_asc_type(2, 0) == e.miss_type);
      wrong += !(reverse(sql__utils_get_asc_op, 8) == e.miss_op);
    }
  }
  return wrong;
}

using ThreadsTest = SqlTest;

TEST_F(ThreadsTest, ManyThreadsOfLookupsGiveTheSingleThreadedAnswers) {
  const Expected e = single_threaded();
  /* The tables hold hits and misses of every kind, so a wrong answer shows. */
  EXPECT_EQ(e.command[0].code, SQL_CMD_SELECT);
  EXPECT_EQ(e.command[16].code, -1);
  EXPECT_EQ(e.op[4].code, SQL_OP_NE);
  EXPECT_EQ(e.op[17].code, -1);
  EXPECT_EQ(e.asc_command[9].text, "DROP TABLE ");
  EXPECT_EQ(e.asc_type[1].text, "NUMBER(16,8)");
  EXPECT_EQ(e.asc_op[2].text, "!=");
  EXPECT_EQ(e.miss_command.status, SQL_ERR_INTERNAL);
  EXPECT_EQ(e.miss_type.status, SQL_ERR_NO_TYPE);
  EXPECT_EQ(e.miss_op.status, SQL_ERR_NO_OP);
  EXPECT_EQ(e.miss_op.text, "untouched");

  next_case();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] { wrong += run_lookups(e, t); });
  for (std::thread &th : threads) th.join();

  EXPECT_EQ(wrong.load(), 0) << "answers that differ from the single-threaded ones";
  /* Every lookup asked the gate once; only the misses of the reverse lookups left a
  ** trace, one status check each, and nothing was logged or allocated. */
  const long misses_per_thread = (kRounds + kMissEvery - 1) / kMissEvery;
  EXPECT_EQ(gdbl_gate_calls(), (long)kThreads * (5L * kRounds + 3 * misses_per_thread));
  EXPECT_EQ(count_of(GDBL_STATUS_CHECK), (int)(kThreads * 3 * misses_per_thread));
  EXPECT_TRUE(log_lines().empty());
  EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
}

/* sql__utils_init may be called again at any time, also while other threads look
** up: it writes nothing that a lookup reads, so no answer changes and, built with
** ThreadSanitizer, no race shows. The lookups start only after the first init, and
** init is called until the last has ended, so that every lookup runs beside the
** loop however the threads are scheduled (valgrind runs them one at a time). */
TEST_F(ThreadsTest, InitCalledAgainBesideLookupsChangesNoAnswer) {
  const Expected e = single_threaded();
  next_case();
  std::atomic<int> wrong{0}, running{kThreads / 4};
  std::atomic<bool> started{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads / 4; t++)
    threads.emplace_back([&, t] {
      while (!started.load()) std::this_thread::yield();
      wrong += run_lookups(e, t);
      running--;
    });
  do {
    wrong += sql__utils_init() != SQL_OK;
    started = true;
  } while (running.load() > 0);
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0) << "answers that differ from the single-threaded ones";
  EXPECT_TRUE(log_lines().empty());
}

}  // namespace
