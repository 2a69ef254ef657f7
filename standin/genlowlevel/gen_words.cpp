/*
** gen_words.cpp: the stand-in's string operations that read whole words: the
** bounded copy, gen__str_strncpy (up to n characters of src, stopping at a
** terminator of src, with no terminator written), and the comparison without regard
** to case, gen__str_ncmp_nc.
**
** Their callers hand them short texts whose length they know: pieces of a statement
** to copy, keywords to compare. The plain copy measures (strnlen) and then copies
** (memcpy): the copy waits for the measure, and each is a call. For a count of up to
** 64 whose bytes lie in one page, the copy below instead reads those bytes as words
** and, when none of them is a terminator, stores them as read, with moves chosen by
** the count. The comparison likewise takes eight characters at a time while they
** are equal (after lowering), where it is given eight or more; shorter ones are
** compared a character at a time. Anything else, and the answer wherever two texts
** differ, goes to the plain code.
**
** Reading all n bytes may read past a terminator, beyond what the operation may look
** at. Such a read cannot fault: the bytes lie in the page of the first one, which
** every call reads, and a page is the unit of access rights (4096 bytes is the
** smallest page of every platform the module is built for). What lies past a
** terminator is never stored and never decides an answer. A memory checker would
** still see the read, so a build instrumented by a sanitizer, and a run under
** valgrind, take the plain code, whose reads the checkers understand.
*/
#define ULMORA_GEN_BUILD
#include "gen_lowlevel.h"
#include "gen_strings.h"

#include <stdint.h>
#include <string.h>
#if defined(__SSE2__) || defined(_M_X64)
#define GEN_WORDS_SSE2 1
#include <emmintrin.h>
#endif

/* Builds whose accesses a sanitizer checks, at compile time. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    defined(__SANITIZE_HWADDRESS__)
#define GEN_WORDS_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define GEN_WORDS_CHECKED_BUILD 1
#endif
#endif

/* Kept out of line, so that the word code beside them saves no registers. */
#if defined(_MSC_VER)
#define GEN_WORDS_COLD __declspec(noinline)
#else
#define GEN_WORDS_COLD __attribute__((noinline))
#endif

/* Relaxed atomic loads and stores, by the compiler's built-ins: the modules use the C
** headers alone, as a toolchain may have no C++ library (<atomic>). Only the Linux
** path stores; elsewhere the value never changes after loading. */
#if defined(__GNUC__) || defined(__clang__)
#define GEN_WORDS_LOAD(v) __atomic_load_n(&(v), __ATOMIC_RELAXED)
#define GEN_WORDS_STORE(v, x) __atomic_store_n(&(v), (x), __ATOMIC_RELAXED)
#else
#define GEN_WORDS_LOAD(v) (v)
#endif

namespace {

/* The longest count the word copy takes, and the page that words must lie in. */
const size_t word_copy_max = 64;
const uintptr_t page_size = 4096;

/* Valgrind's own client request tells a program that runs under it, where its
** header is there to ask with (Linux and the other Unix-like systems). */
#if !defined(GEN_WORDS_CHECKED_BUILD) && !defined(_WIN32) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define GEN_WORDS_ASKS_VALGRIND 1
#endif
#endif

/* How much of a page whole words may use: the page, or nothing while something
** checks the reads, so that one test at each call decides both. Where valgrind can
** be asked it is nothing until the first call, which takes the plain path, has
** asked; racing first calls all store the same answer. Elsewhere the build decides
** and nothing is asked: a checked build, and a Unix-like build without valgrind's
** header, which cannot tell a run under valgrind, keep the plain code; a Windows
** build, where valgrind does not run, reads words. */
#if defined(GEN_WORDS_ASKS_VALGRIND)
uintptr_t words_room = 0;
bool valgrind_answered = false;
bool valgrind_asked() { return GEN_WORDS_LOAD(valgrind_answered); }

/* Under valgrind, whichever its tool, the operations keep their plain paths. */
GEN_WORDS_COLD void ask_valgrind() {
  GEN_WORDS_STORE(words_room, RUNNING_ON_VALGRIND ? 0 : page_size);
  GEN_WORDS_STORE(valgrind_answered, true);
}
#else
#if defined(_WIN32) && !defined(GEN_WORDS_CHECKED_BUILD)
uintptr_t words_room = page_size;
#else
uintptr_t words_room = 0;
#endif
bool valgrind_asked() { return true; }
void ask_valgrind() {}
#endif

/* Whether the n bytes at p may be read as words. */
bool words_fit(const char *p, size_t n) {
  return ((uintptr_t)p & (page_size - 1)) + n <= GEN_WORDS_LOAD(words_room);
}

/* Loads and stores of unaligned words, through memcpy, which compilers turn into
** single moves. */
template <class W>
W load(const char *p) {
  W w;
  memcpy(&w, p, sizeof w);
  return w;
}
template <class W>
void store(char *p, W w) {
  memcpy(p, &w, sizeof w);
}

/* Non-zero when some byte of w is 0: only a byte of 0 borrows into its top bit
** without having had it set. Independent of byte order. */
template <class W>
W zero_byte(W w) {
  const W ones = (W) ~(W)0 / 0xff;
  return (W)((W)(w - ones) & (W)~w & (W)(ones << 7));
}

/* Sixteen bytes as one piece: a vector register where every build has one (SSE2 on
** x86-64), two words elsewhere. A chunk is read from 16 bytes at p, or from 8 at p
** and 8 at q (halves). */
#if defined(GEN_WORDS_SSE2)
struct chunk {
  __m128i v;
};
chunk load_chunk(const char *p) { return {_mm_loadu_si128((const __m128i *)p)}; }
void store_chunk(char *p, chunk c) { _mm_storeu_si128((__m128i *)p, c.v); }
chunk load_halves(const char *p, const char *q) {
  return {_mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)p),
                             _mm_loadl_epi64((const __m128i *)q))};
}
void store_halves(char *p, char *q, chunk c) {
  _mm_storel_epi64((__m128i *)p, c.v);
  _mm_storeh_pi((__m64 *)q, _mm_castsi128_ps(c.v));
}
/* Non-zero when some byte of c is 0; of a or b: their lesser bytes. */
unsigned chunk_zero(chunk c) {
  return (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(c.v, _mm_setzero_si128()));
}
unsigned chunks_zero(chunk a, chunk b) { return chunk_zero({_mm_min_epu8(a.v, b.v)}); }
#else
struct chunk {
  uint64_t lo, hi;
};
chunk load_chunk(const char *p) { return {load<uint64_t>(p), load<uint64_t>(p + 8)}; }
void store_chunk(char *p, chunk c) { store(p, c.lo), store(p + 8, c.hi); }
chunk load_halves(const char *p, const char *q) {
  return {load<uint64_t>(p), load<uint64_t>(q)};
}
void store_halves(char *p, char *q, chunk c) { store(p, c.lo), store(q, c.hi); }
uint64_t chunk_zero(chunk c) { return zero_byte(c.lo) | zero_byte(c.hi); }
uint64_t chunks_zero(chunk a, chunk b) { return chunk_zero(a) | chunk_zero(b); }
#endif

/* Each copy below handles one range of counts, reads the n bytes at src as pieces
** that overlap where n is not their sum, and stores them only when none holds a
** terminator; otherwise it writes nothing and answers false. */

/* 2 to 7 bytes: two words of W that overlap below 2 * sizeof(W), checked together
** as one word of twice the width, Twice. */
template <class W, class Twice>
bool copy_pair(char *dest, const char *src, size_t n) {
  const W head = load<W>(src), tail = load<W>(src + n - sizeof(W));
  if (zero_byte((Twice)((Twice)head << (8 * sizeof(W)) | tail))) return false;
  store(dest, head);
  store(dest + n - sizeof(W), tail);
  return true;
}

/* 8 to 15 bytes: the first 8 and the last 8. */
bool copy_halves(char *dest, const char *src, size_t n) {
  const chunk c = load_halves(src, src + n - 8);
  if (chunk_zero(c)) return false;
  store_halves(dest, dest + n - 8, c);
  return true;
}

/* 16 to 32 bytes: the first 16 and the last 16. */
bool copy_chunks2(char *dest, const char *src, size_t n) {
  const chunk a = load_chunk(src), b = load_chunk(src + n - 16);
  if (chunks_zero(a, b)) return false;
  store_chunk(dest, a), store_chunk(dest + n - 16, b);
  return true;
}

/* 33 to 64 bytes: the first 32 and the last 32. */
bool copy_chunks4(char *dest, const char *src, size_t n) {
  const chunk a = load_chunk(src), b = load_chunk(src + 16);
  const chunk c = load_chunk(src + n - 32), d = load_chunk(src + n - 16);
  if (chunks_zero(a, b) | chunks_zero(c, d)) return false;
  store_chunk(dest, a), store_chunk(dest + 16, b);
  store_chunk(dest + n - 32, c), store_chunk(dest + n - 16, d);
  return true;
}

/* 1 to word_copy_max bytes. */
bool copy_short(char *dest, const char *src, size_t n) {
  if (n >= 16) return n > 32 ? copy_chunks4(dest, src, n) : copy_chunks2(dest, src, n);
  if (n >= 8) return copy_halves(dest, src, n);
  if (n >= 4) return copy_pair<uint32_t, uint64_t>(dest, src, n);
  if (n >= 2) return copy_pair<uint16_t, uint32_t>(dest, src, n);
  if (src[0] == '\0') return false;
  dest[0] = src[0];
  return true;
}

/* ASCII capitals of w lowered, every other byte as it is: a byte below 128 (its top
** bit clear) is a capital when adding 128 - 'A' sets its top bit and adding
** 128 - 'Z' - 1 does not; no sum carries into the next byte. */
template <class W>
W lower_word(W w) {
  const W ones = (W) ~(W)0 / 0xff, high = (W)(ones << 7), low7 = (W)(ones * 0x7f);
  const W b = (W)(w & low7);
  const W capital =
      (W)((W)(b + ones * (0x80 - 'A')) & (W) ~(W)(b + ones * (0x80 - 'Z' - 1)) & (W)~w & high);
  return (W)(w | (capital >> 2));
}

/* Compares n characters (8 or more) a word at a time, the last word ending at n.
** Answers n when they are equal after lowering, or equal up to a common terminator
** (a word equal after lowering that holds a terminator, so both texts end there);
** otherwise the offset of the first word that differs, where the plain comparison
** takes over. */
size_t equal_words(const char *text, const char *keyword, size_t n) {
  for (size_t i = 0;; i += 8) {
    if (i + 8 > n) i = n - 8;
    const uint64_t t = load<uint64_t>(text + i), k = load<uint64_t>(keyword + i);
    if (t != k && lower_word(t) != lower_word(k)) return i;
    if (zero_byte(t) || i + 8 == n) return n;
  }
}

/* The copy as its contract reads: measure, then copy; a count of 0 or below reads
** and writes nothing. */
GEN_WORDS_COLD char *plain_copy(char *dest, const char *src, int n) {
  if (n <= 0) return dest;
  if (!valgrind_asked()) ask_valgrind();
  return (char *)memcpy(dest, src, strnlen(src, (size_t)n));
}

/* Eight or more characters that may be read as words: 0 when they are equal after
** lowering, or equal up to a common terminator; else the plain comparison's answer,
** from the first word that differs. Out of line, so that a short comparison beside
** it saves no registers. */
GEN_WORDS_COLD int compare_words(const char *text, const char *keyword, size_t n) {
  const size_t same = equal_words(text, keyword, n);
  if (same == n) return 0;
  return genstr::ncmp_nc(text + same, keyword + same, (int)(n - same));
}

/* The first comparison that cannot be done in words: asks valgrind, then compares. */
GEN_WORDS_COLD int first_compare(const char *text, const char *keyword, int len) {
  ask_valgrind();
  return genstr::ncmp_nc(text, keyword, len);
}

}  // namespace

/* A count of 0 or below wraps to a large one here and goes to the plain copy. */
extern "C" char *gen__str_strncpy(char *dest, const char *src, int n) {
  const size_t count = (unsigned)n;
  if (count - 1 < word_copy_max && words_fit(src, count) && copy_short(dest, src, count))
    return dest;
  return plain_copy(dest, src, n);
}

/* Letters compared without regard to case, as the plain comparison of the shared
** string code does, whose answer this is wherever the texts differ. */
extern "C" int gen__str_ncmp_nc(const char *text, const char *keyword, int len) {
  if (len >= 8 && words_fit(text, (size_t)len) && words_fit(keyword, (size_t)len))
    return compare_words(text, keyword, (size_t)len);
  if (!valgrind_asked()) return first_compare(text, keyword, len);
  return genstr::ncmp_nc(text, keyword, len);
}
