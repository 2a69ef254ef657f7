/*
** fuzz_common.h: what every fuzz target shares. A target links the module's sources
** with the recording double and the test support (sql_support.h: the cell layout,
** the events since a mark), decodes its operations from the fuzzer's bytes, each a
** small function (of a table, where a target runs several), checks each answer
** against a plain model of its own, and requires after each input that no block is
** live and the double saw no misuse. A failed check aborts, which the fuzzer
** reports as a crash with the input that led to it.
*/
#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include "sql_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "fuzz check failed: %s at %s:%d\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

/* Reads the fuzzer's bytes as a stream of small decisions; past the end every read
** answers zero, so every input decodes to some run. */
class FuzzInput {
 public:
  FuzzInput(const uint8_t *data, size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  uint8_t byte() {
    if (!n_) return 0;
    n_--;
    return *p_++;
  }
  /* A number from lo to hi, both included. */
  int range(int lo, int hi) {
    unsigned v = byte();
    if ((unsigned)(hi - lo) > 255) v = v << 8 | byte();
    return lo + (int)(v % (unsigned)(hi - lo + 1));
  }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | byte();
    return (int32_t)v;
  }
  /* Up to max bytes of text, without a terminator among them. */
  std::string text(int max) {
    int len = range(0, max);
    std::string s;
    for (int i = 0; i < len && n_; i++) {
      char c = (char)byte();
      s += c ? c : ' ';
    }
    return s;
  }
  /* The rest of the input as one text: up to its first zero byte. */
  std::string rest() {
    std::string s;
    while (n_ && *p_) s += (char)byte();
    return s;
  }

 private:
  const uint8_t *p_;
  size_t n_;
};

/* The shared start and end of every target's entry function: a fresh double, the
** fuzzer's bytes as a stream of decisions for run, then no block live, no misuse of
** the low-level services and no failure left armed. */
template <class Run>
int fuzz_one(const uint8_t *data, size_t size, Run &&run) {
  gdbl_reset();
  FuzzInput in(data, size);
  run(in);
  gdbl_fail_nth(0, 0, 0);
  FUZZ_CHECK(gdbl_live_blocks() == 0);
  FUZZ_CHECK(gdbl_misuses() == 0);
  return 0;
}

/* The shared loop of the targets that run a sequence of operations: up to max steps
** while input remains, each the operation of ops that the next decision chooses,
** handed to step, which prepares what the operation works on and checks after it. */
template <class Op, size_t N, class Step>
void fuzz_steps(FuzzInput &in, int max, const Op (&ops)[N], Step &&step) {
  for (int i = 0; i < max && !in.empty(); i++) step(ops[in.range(0, (int)N - 1)]);
}

/* A copy of text in a block of its own, exactly as long as the text and its
** terminator, so that a read past the terminator is caught by AddressSanitizer. */
class FuzzText {
 public:
  explicit FuzzText(const std::string &s) : p_((char *)std::malloc(s.size() + 1)) {
    std::memcpy(p_, s.c_str(), s.size() + 1);
  }
  ~FuzzText() { std::free(p_); }
  FuzzText(const FuzzText &) = delete;
  FuzzText &operator=(const FuzzText &) = delete;
  char *get() const { return p_; }

 private:
  char *p_;
};

#endif /* FUZZ_COMMON_H */
