/*
** gen_double.cpp: the recording double of the low-level services (see gen_double.h).
** String operations are the stand-in's own (the internal library gen_strings) but
** for the bounded copy, which is written plainly here; all are counted here, and
** everything that a test must see is recorded here under one lock.
*/
#define ULMORA_GEN_BUILD
#include "gen_double.h"

#include "gen_strings.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#endif
#endif
#ifndef VALGRIND_MAKE_MEM_UNDEFINED
#define VALGRIND_MAKE_MEM_UNDEFINED(addr, len) ((void)(addr), (void)(len))
#endif

namespace {

struct Event {
  gdbl_event pub{};
  std::string kind, text, file;
  bool has_kind = false, has_text = false, has_file = false;
};

struct State {
  std::mutex lock;
  std::deque<Event> events; /* a deque keeps the published pointers stable */
  std::unordered_map<const void *, ullong> live;
  bool gate = true;
  unsigned fail_kinds = 0;
  int fail_nth = 0, fail_seen = 0;
  ullong fail_value = 0;
  int memory_calls[GDBL_NUM_WHAT] = {};
  int misuses = 0;
  std::unordered_map<std::string, long> gate_names; /* questions by module name */
  /* The mode of gdbl_place_adjacent, and its area, allocated by the first block
  ** carved and freed with the last one released, so that no test leaves it behind. */
  bool adjacent = false;
  char *area = nullptr;
  size_t area_used = 0;
  int area_blocks = 0;
};

constexpr size_t area_size = 1 << 20;

State &state() {
  static State s; /* built on first use: no global constructor */
  return s;
}

std::atomic<long> calls{0}, gate_calls{0};

/* Every function of the services, for the count of each. */
const char *const names[] = {
    "gen__mem_malloc", "gen__mem_realloc",     "gen__mem_free",         "gen__mem_memcpy",
    "gen__str_dup_fn", "gen__str_ncpy",        "gen__str_strncpy",      "gen__str_ncmp_nc",
    "gen__str_strchr", "gen__str_lwr",         "gen__str_tolower2",     "gen__str_trim",
    "gen__log_write",  "gen__log_print_debug", "gen__log_status_check", "gen__err_sound",
    "gen__nls_nlst",
};
constexpr size_t num_names = sizeof names / sizeof names[0];
std::atomic<long> calls_of[num_names];

std::atomic<bool> trim_answered{false};
std::atomic<int> trim_answer{0};

Event &record(State &s, int what, const char *file, int line) {
  s.events.emplace_back();
  Event &e = s.events.back();
  e.pub.what = what;
  e.pub.line = line;
  if (file) e.file = file, e.has_file = true;
  return e;
}

/* Publishes the strings' addresses once the event's strings are final. */
void publish(Event &e) {
  e.pub.kind = e.has_kind ? e.kind.c_str() : nullptr;
  e.pub.text = e.has_text ? e.text.c_str() : nullptr;
  e.pub.file = e.has_file ? e.file.c_str() : nullptr;
}

/* Counts a memory call; true when this one is to fail. */
bool should_fail(State &s, int what) {
  s.memory_calls[what]++;
  if (!s.fail_nth || !(s.fail_kinds & (1u << what))) return false;
  return ++s.fail_seen == s.fail_nth;
}

void misuse(State &s, const char *what, const char *file, int line) {
  s.misuses++;
  std::fprintf(stderr, "gen double: %s at %s %d\n", what, file ? file : "?", line);
}

/* Counts a call of a gen__ function, in all and by name; each of them calls it first. */
void count_call(const char *name) {
  calls.fetch_add(1, std::memory_order_relaxed);
  for (size_t i = 0; i < num_names; i++)
    if (std::strcmp(names[i], name) == 0) calls_of[i].fetch_add(1, std::memory_order_relaxed);
}

/* The next n bytes of the area of gdbl_place_adjacent, right after the last block
** carved; null when the area is used up. */
void *carve(State &s, size_t n) {
  if (!s.area) s.area = (char *)std::malloc(area_size), s.area_used = 0;
  if (!s.area || n > area_size - s.area_used) return nullptr;
  void *block = s.area + s.area_used;
  s.area_used += n;
  s.area_blocks++;
  return block;
}

/* Gives a block back to the system; one of the area, with the area's last block. */
void release(State &s, void *block) {
  const char *p = (const char *)block;
  if (!s.area || p < s.area || p >= s.area + area_size) return std::free(block);
  if (--s.area_blocks == 0) std::free(s.area), s.area = nullptr;
}

}  // namespace

extern "C" {

/* ---- Control ------------------------------------------------------------------------ */

void gdbl_reset(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto &block : s.live) release(s, const_cast<void *>(block.first));
  s.live.clear();
  s.adjacent = false;
  s.gate_names.clear();
  s.events.clear();
  s.gate = true;
  s.fail_kinds = 0, s.fail_nth = 0, s.fail_seen = 0, s.fail_value = 0;
  std::memset(s.memory_calls, 0, sizeof s.memory_calls);
  s.misuses = 0;
  calls = 0, gate_calls = 0;
  for (std::atomic<long> &n : calls_of) n = 0;
  trim_answered = false;
}

int gdbl_event_count(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return (int)s.events.size();
}

const gdbl_event *gdbl_event_at(int index) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (index < 0 || (size_t)index >= s.events.size()) return nullptr;
  return &s.events[(size_t)index].pub;
}

long gdbl_calls(void) { return calls.load(); }
long gdbl_gate_calls(void) { return gate_calls.load(); }

long gdbl_gate_calls_under(const char *module) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.gate_names.find(module ? module : "");
  return it == s.gate_names.end() ? 0 : it->second;
}

long gdbl_calls_of(const char *name) {
  for (size_t i = 0; i < num_names; i++)
    if (std::strcmp(names[i], name) == 0) return calls_of[i].load();
  return -1;
}

void gdbl_answer_trim(int length) {
  trim_answer = length;
  trim_answered = true;
}

void gdbl_set_gate(bool answer) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.gate = answer;
}

void gdbl_fail_nth(unsigned kinds, int nth, ullong value) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.fail_kinds = kinds, s.fail_nth = nth, s.fail_seen = 0, s.fail_value = value;
}

int gdbl_memory_calls(unsigned kinds) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int n = 0;
  for (int w = 0; w < GDBL_NUM_WHAT; w++)
    if (kinds & (1u << w)) n += s.memory_calls[w];
  return n;
}

void gdbl_place_adjacent(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.adjacent = true;
}

int gdbl_live_blocks(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return (int)s.live.size();
}

ullong gdbl_block_size(const void *block) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.live.find(block);
  return it == s.live.end() ? 0 : it->second;
}

int gdbl_misuses(void) {
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.misuses;
}

/* ---- Memory ------------------------------------------------------------------------ */

/* A new block whose bytes are garbage, as the services promise nothing else: a
** caller that reads what it has not written reads 0x5A under any allocator, and
** valgrind still sees those bytes as never written. */
static void *fresh_block(State &s, ullong size) {
  const size_t n = size ? (size_t)size : 1;
  void *block = s.adjacent ? carve(s, n) : std::malloc(n);
  if (block) {
    std::memset(block, 0x5A, n);
    VALGRIND_MAKE_MEM_UNDEFINED(block, n);
  }
  return block;
}

void *gen__mem_malloc(ullong size, int flags, const char *file, int line) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_MALLOC, file, line);
  e.pub.size = size, e.pub.flags = flags;
  void *block =
      should_fail(s, GDBL_MALLOC) ? (void *)(uintptr_t)s.fail_value : fresh_block(s, size);
  if ((ullong)(uintptr_t)block > 1000) s.live[block] = size;
  e.pub.block = block;
  publish(e);
  return block;
}

/* A reallocation that always moves: a new block with the old one's bytes and garbage
** beyond them, and the old one overwritten and released, so that a caller that reads
** the old block after a growth reads garbage under any allocator (and a memory
** checker sees the read). */
static void *moved_block(State &s, void *old, ullong size) {
  void *block = fresh_block(s, size);
  if (!block || !old) return block;
  const ullong old_size = s.live[old];
  std::memcpy(block, old, (size_t)(old_size < size ? old_size : size));
  std::memset(old, 0xA5, (size_t)old_size);
  s.live.erase(old);
  release(s, old);
  return block;
}

void *gen__mem_realloc(void *old, ullong size, int flags, const char *file, int line) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_REALLOC, file, line);
  e.pub.size = size, e.pub.old_block = old, e.pub.flags = flags;
  publish(e);
  if (old && !s.live.count(old)) {
    misuse(s, "reallocation of a block that is not live", file, line);
    return nullptr;
  }
  void *block = should_fail(s, GDBL_REALLOC) ? (void *)(uintptr_t)s.fail_value
                                             : moved_block(s, old, size);
  if ((ullong)(uintptr_t)block > 1000) s.live[block] = size;
  e.pub.block = block;
  return block;
}

void gen__mem_free(void *block, int flags, const char *file, int line) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_FREE, file, line);
  e.pub.block = block, e.pub.flags = flags;
  publish(e);
  if (!block || !s.live.erase(block)) {
    misuse(s, block ? "release of a block that is not live" : "release of null", file, line);
    return;
  }
  release(s, block);
}

void *gen__mem_memcpy(void *dest, const void *src, ullong count) {
  count_call(__func__);
  const char *d = (const char *)dest, *c = (const char *)src;
  if (count && d < c + count && c < d + count) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    misuse(s, "copy between overlapping ranges", nullptr, 0);
    return std::memmove(dest, src, (size_t)count);
  }
  return std::memcpy(dest, src, (size_t)count);
}

/* The bounded copy written plainly, as its contract reads: measure, then copy. The
** stand-in's own is faster; this one is the reference that the tests run against. */
char *gen__str_strncpy(char *dest, const char *src, int n) {
  count_call(__func__);
  if (n <= 0) return dest;
  const size_t count = strnlen(src, (size_t)n);
  if (dest < src + count && src < dest + count) {
    State &s = state();
    std::lock_guard<std::mutex> g(s.lock);
    misuse(s, "bounded copy between overlapping ranges", nullptr, 0);
    return (char *)std::memmove(dest, src, count);
  }
  return (char *)std::memcpy(dest, src, count);
}

char *gen__str_dup_fn(const char *text, const char *file, int line) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_DUP, file, line);
  if (text) e.text = text, e.has_text = true;
  publish(e);
  char *copy = nullptr;
  if (should_fail(s, GDBL_DUP)) {
    copy = (char *)(uintptr_t)s.fail_value;
  } else if (text) {
    size_t n = std::strlen(text) + 1;
    copy = (char *)(s.adjacent ? carve(s, n) : std::malloc(n));
    if (copy) std::memcpy(copy, text, n), s.live[copy] = n;
    e.pub.size = n;
  }
  e.pub.block = copy;
  return copy;
}

/* ---- Strings: the stand-in's, counted ---------------------------------------------- */

char *gen__str_ncpy(char *dest, const char *src, int n) {
  count_call(__func__);
  return genstr::ncpy(dest, src, n);
}

int gen__str_ncmp_nc(const char *text, const char *keyword, int len) {
  count_call(__func__);
  return genstr::ncmp_nc(text, keyword, len);
}

const char *gen__str_strchr(const char *text, const char *ch) {
  count_call(__func__);
  return genstr::strchr(text, ch);
}

char *gen__str_lwr(char *text) {
  count_call(__func__);
  return genstr::lwr(text);
}

int gen__str_tolower2(int c) {
  count_call(__func__);
  return genstr::tolower2(c);
}

int gen__str_trim(char *text) {
  count_call(__func__);
  const int length = genstr::trim(text);
  return trim_answered ? trim_answer.load() : length;
}

/* ---- Log, trace gate, status check, error signal, catalogue ------------------------ */

void gen__log_write(const char *kind, const char *format, ...) {
  count_call(__func__);
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? (size_t)n : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], (size_t)n + 1, format, again);
  va_end(again);

  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_LOG, nullptr, 0);
  e.kind = kind ? kind : "(null)", e.has_kind = true;
  e.text = text, e.has_text = true;
  publish(e);
}

bool gen__log_print_debug(const char *module) {
  count_call(__func__);
  gate_calls.fetch_add(1, std::memory_order_relaxed);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.gate_names[module ? module : ""]++;
  return s.gate;
}

void gen__log_status_check(const char *file, int line) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  publish(record(s, GDBL_STATUS_CHECK, file, line));
}

void gen__err_sound(void) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  publish(record(s, GDBL_SIGNAL, nullptr, 0));
}

const char *gen__nls_nlst(const char *key) {
  count_call(__func__);
  State &s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Event &e = record(s, GDBL_NLS, nullptr, 0);
  e.text = key ? key : "(null)", e.has_text = true;
  publish(e);
  return key ? genstr::key_text(key) : "";
}

} /* extern "C" */
