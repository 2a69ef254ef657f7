/*
** gen_copy.cpp: the stand-in's bounded copy, gen__str_strncpy: up to n characters
** of src, stopping at a terminator of src, with no terminator written.
**
** Its callers copy short pieces of text whose length they know, so there is almost
** never a terminator among the n bytes. The plain copy measures (strnlen) and then
** copies (memcpy): the copy waits for the measure, and each is a call. For a count
** of up to 64 whose bytes lie in one page, the copy below instead reads those bytes
** as words and, when none of them is a terminator, stores them as read, with moves
** chosen by the count. Otherwise it takes the plain copy, which then finds the
** terminator or copies a long text at the C library's speed.
**
** Reading all n bytes may read past a terminator, beyond what the copy may look at.
** Such a read cannot fault: the bytes lie in the page of the first one, which every
** copy reads, and a page is the unit of access rights (4096 bytes is the smallest
** page of every platform the module is built for). What lies past a terminator is
** never stored. A memory checker would still see the read, so a build instrumented
** by a sanitizer, and a run under valgrind's checking tools, take the plain copy,
** whose reads the checkers understand.
*/
#define ULMORA_GEN_BUILD
#include "../../code/gen/gen_lowlevel.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__) || defined(_M_X64)
#define GEN_COPY_SSE2 1
#include <emmintrin.h>
#endif

/* Builds whose accesses a sanitizer checks, at compile time. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    defined(__SANITIZE_HWADDRESS__)
#define GEN_COPY_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define GEN_COPY_CHECKED_BUILD 1
#endif
#endif

/* Kept out of line, so that the word copy beside them saves no registers. */
#if defined(_MSC_VER)
#define GEN_COPY_COLD __declspec(noinline)
#else
#define GEN_COPY_COLD __attribute__((noinline))
#endif

/* Relaxed atomic loads and stores, by the compiler's built-ins: the modules use the C
** headers alone, as a toolchain may have no C++ library (<atomic>). Only the Linux
** path stores; elsewhere the value never changes after loading. */
#if defined(__GNUC__) || defined(__clang__)
#define GEN_COPY_LOAD(v) __atomic_load_n(&(v), __ATOMIC_RELAXED)
#define GEN_COPY_STORE(v, x) __atomic_store_n(&(v), (x), __ATOMIC_RELAXED)
#else
#define GEN_COPY_LOAD(v) (v)
#endif

namespace {

/* The longest count the word copy takes, and the page it must stay in. */
const size_t word_copy_max = 64;
const uintptr_t page_size = 4096;

/* How much of a page the word copy may use: the page, or nothing while something
** checks the copy's reads, so that one test at each copy decides both. On Linux it
** is nothing until the first copy, which takes the plain path, has asked valgrind;
** racing first calls all store the same answer. */
#if defined(GEN_COPY_CHECKED_BUILD)
uintptr_t word_copy_room = 0;
#elif defined(_WIN32)
uintptr_t word_copy_room = page_size;
#else
#define GEN_COPY_ASK_VALGRIND 1
uintptr_t word_copy_room = 0;
bool valgrind_asked = false;

/* Valgrind loads the parts of its tools into the program through LD_PRELOAD, as
** libraries named "vgpreload_<tool>-...". Those of the tools that check accesses
** (memory, threads) keep the copy on its plain path; the profilers do not, so that
** they measure the copy as it runs. */
GEN_COPY_COLD void ask_valgrind() {
  static const char *const checkers[] = {"vgpreload_memcheck", "vgpreload_helgrind",
                                         "vgpreload_drd"};
  const char *preload = getenv("LD_PRELOAD");
  bool checked = false;
  for (const char *checker : checkers)
    if (preload && strstr(preload, checker)) checked = true;
  GEN_COPY_STORE(word_copy_room, checked ? 0 : page_size);
  GEN_COPY_STORE(valgrind_asked, true);
}
#endif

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
#if defined(GEN_COPY_SSE2)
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

/* The copy as its contract reads: measure, then copy; a count of 0 or below reads
** and writes nothing. */
GEN_COPY_COLD char *plain_copy(char *dest, const char *src, int n) {
  if (n <= 0) return dest;
#if defined(GEN_COPY_ASK_VALGRIND)
  if (!GEN_COPY_LOAD(valgrind_asked)) ask_valgrind();
#endif
  return (char *)memcpy(dest, src, strnlen(src, (size_t)n));
}

}  // namespace

/* A count of 0 or below wraps to a large one here and goes to the plain copy. */
extern "C" char *gen__str_strncpy(char *dest, const char *src, int n) {
  const size_t count = (unsigned)n;
  const uintptr_t end_in_page = ((uintptr_t)src & (page_size - 1)) + count;
  if (count - 1 < word_copy_max && end_in_page <= GEN_COPY_LOAD(word_copy_room) &&
      copy_short(dest, src, count))
    return dest;
  return plain_copy(dest, src, n);
}
