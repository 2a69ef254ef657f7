/*
** Fuzz target: the SQL text buffer. A sequence of empties, appends (of the record's
** own text too), copies (onto itself too), prints and releases on two records, with
** allocation, reallocation and duplicate failures in between, all decoded from the
** input, is checked step by step against a plain model: the text, whether there is
** a block, the block's usable size by the growth rule, the status, the reports and
** the log line. A failed step leaves its record as it was; in the end both records
** are released and no block is live.
*/
#include "fuzz_common.h"

namespace {

struct Model {
  bool block = false;
  std::string text;
  int size = 0;
};

/* The failure armed for the next memory call of the kinds, or none. */
struct Pending {
  unsigned kinds = 0;
  /* Whether the next call of this kind is the one that fails; the double fails it
  ** and forgets, and so does the model. */
  bool takes(unsigned kind) {
    if (!(kinds & kind)) return false;
    kinds = 0;
    return true;
  }
};

void check_record(const sql_str &r, const Model &m) {
  FUZZ_CHECK((r.s != nullptr) == m.block);
  FUZZ_CHECK(r.len == (int)m.text.size());
  FUZZ_CHECK(r.size == m.size);
  if (!m.block) return;
  FUZZ_CHECK(std::memcmp(r.s, m.text.data(), m.text.size()) == 0);
  FUZZ_CHECK(r.s[r.len] == '\0');
  /* The block has room for its usable size and for the text with its terminator. */
  const ullong bytes = gdbl_block_size(r.s);
  FUZZ_CHECK(bytes >= (ullong)m.size && bytes >= (ullong)m.text.size() + 1);
}

/* Exactly one report of this check and one error signal since event `from`, or none. */
void check_reports(int from, const char *check) {
  const std::vector<support::LogLine> lines = support::log_since(from);
  if (!check) {
    for (const support::LogLine &l : lines) FUZZ_CHECK(l.kind != "INTERNAL");
    FUZZ_CHECK(support::count_since(from, GDBL_SIGNAL) == 0);
    return;
  }
  FUZZ_CHECK(lines.size() == 1 && support::is_internal_report(lines[0], check));
  FUZZ_CHECK(support::count_since(from, GDBL_SIGNAL) == 1);
}

const char *const kNoBlock = "((ullong)(str->s) > 1000)";

/* The longest piece of its own text that a record is given to append. */
constexpr int kOwnMax = 4096;

/* The two records, their models, and the failure armed for the next memory call. */
struct Buffers {
  sql_str recs[2] = {};
  Model models[2];
  Pending pending;
};

/* One step: the record it works on (i, chosen after the operation) and its model,
** all of them for a copy into the other, and the first event of the step. */
struct Step {
  FuzzInput &in;
  Buffers &b;
  int i;
  sql_str &r;
  Model &m;
  int from;
};

void clear(Step &s) {
  const bool fails = !s.m.block && s.b.pending.takes(GDBL_MEM_MALLOC);
  const int status = sql__utils_clear_str(&s.r);
  FUZZ_CHECK(status == (fails ? SQL_ERR_NO_MEMORY : SQL_OK));
  if (!fails) {
    if (!s.m.block) s.m.block = true, s.m.size = 2000;
    s.m.text.clear();
  }
  check_reports(s.from, fails ? kNoBlock : nullptr);
}

/* Appends a piece (of the record's own text now and then), or a long run of one
** character, with its whole length, a count or a null text. */
void append(Step &s, bool long_run) {
  FuzzInput &in = s.in;
  std::string piece;
  /* A piece of the record's own text, from an offset to its end: at most its last
  ** kOwnMax characters, so that appends of the whole text, which double it, cannot
  ** grow it past what the fuzzer's memory limit allows. */
  const int size = (int)s.m.text.size();
  int own = !long_run && s.m.block && in.range(0, 3) == 0 ? in.range(0, size) : -1;
  if (own >= 0 && size - own > kOwnMax) own = size - kOwnMax;
  if (own >= 0) {
    piece = s.m.text.substr((size_t)own);
  } else if (!long_run) {
    piece = in.text(40);
  } else {
    const int n = in.range(0, 12000);
    piece.assign((size_t)n, (char)('a' + in.range(0, 25)));
  }
  const int mode = in.range(0, 2);
  int text_len = 0;
  if (mode == 1 && !piece.empty()) text_len = in.range(1, (int)piece.size());
  const bool null_text = mode == 2;
  const std::string added = null_text  ? ""
                            : text_len ? piece.substr(0, (size_t)text_len)
                                       : piece;
  const long long need = (long long)s.m.text.size() + (long long)added.size() + 1;
  const bool grows = need > s.m.size;
  const bool fails = grows && s.b.pending.takes(GDBL_MEM_REALLOC);
  FuzzText t(piece);
  const char *text = null_text ? nullptr : own >= 0 ? s.r.s + own : t.get();
  const int status = sql__utils_add_str(&s.r, text, null_text ? 0 : text_len);
  FUZZ_CHECK(status == (fails ? SQL_ERR_NO_MEMORY : SQL_OK));
  if (!fails) {
    if (grows) s.m.size = (int)(need + 2000 > 2 * need ? need + 2000 : 2 * need);
    s.m.block = true;
    s.m.text += added;
  }
  check_reports(s.from, fails ? kNoBlock : nullptr);
}

void append_piece(Step &s) { append(s, false); }
void append_run(Step &s) { append(s, true); }

/* Onto itself now and then, where nothing changes; else into the other record,
** released first. */
void copy(Step &s) {
  if (s.in.range(0, 3) == 0) {
    FUZZ_CHECK(sql__utils_copy_str(&s.r, &s.r) == SQL_OK);
    FUZZ_CHECK(gdbl_event_count() == s.from);
    return;
  }
  sql_str &to = s.b.recs[1 - s.i];
  Model &tm = s.b.models[1 - s.i];
  FUZZ_CHECK(sql__utils_free_str(&to) == SQL_OK);
  tm = Model();
  const bool fails = s.b.pending.takes(GDBL_MEM_DUP) || !s.m.block;
  const int status = sql__utils_copy_str(&s.r, &to);
  FUZZ_CHECK(status == (fails ? SQL_ERR_STRDUP : SQL_OK));
  if (!fails) tm.block = true, tm.text = s.m.text, tm.size = (int)s.m.text.size();
  check_reports(s.from, fails ? "(to_str->s) != ((void *)0)" : nullptr);
  check_record(to, tm);
}

void print(Step &s) {
  const bool cut = s.m.text.size() > 5000;
  const bool fails = cut && s.b.pending.takes(GDBL_MEM_DUP);
  const int status = sql__utils_print_str(&s.r);
  FUZZ_CHECK(status == (fails ? SQL_ERR_STRDUP : SQL_OK));
  if (fails) {
    check_reports(s.from, "(ptr) != ((void *)0)");
    return;
  }
  const std::vector<support::LogLine> lines = support::log_since(s.from);
  FUZZ_CHECK(lines.size() == 1);
  /* A record without a block hands the log a null text, written "(null)". */
  const std::string text = !s.m.block ? "(null)"
                           : cut      ? s.m.text.substr(0, 5000) + "....."
                                      : s.m.text;
  FUZZ_CHECK(lines[0].str() == "SQL: " + text + "\n");
  FUZZ_CHECK(support::count_since(s.from, GDBL_SIGNAL) == 0);
}

void release(Step &s) {
  FUZZ_CHECK(sql__utils_free_str(&s.r) == SQL_OK);
  s.m = Model();
  check_reports(s.from, nullptr);
}

/* Fails the next allocation or reallocation, or the next duplicate, with 0, 1 or 1000. */
void fail_next(Step &s, unsigned kinds) {
  const ullong values[] = {0, 1, 1000};
  s.b.pending.kinds = kinds;
  gdbl_fail_nth(kinds, 1, values[s.in.range(0, 2)]);
}

void fail_block(Step &s) { fail_next(s, GDBL_MEM_MALLOC | GDBL_MEM_REALLOC); }
void fail_dup(Step &s) { fail_next(s, GDBL_MEM_DUP); }

void (*const kOps[])(Step &) = {clear, append_piece, append_run, copy,
                                print, release,      fail_block, fail_dup};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) {
    Buffers b;
    fuzz_steps(in, 64, kOps, [&](void (*op)(Step &)) {
      const int i = in.range(0, 1);
      Step s{in, b, i, b.recs[i], b.models[i], gdbl_event_count()};
      op(s);
      check_record(s.r, s.m);
    });
    gdbl_fail_nth(0, 0, 0);
    for (sql_str &r : b.recs) {
      FUZZ_CHECK(sql__utils_free_str(&r) == SQL_OK);
      FUZZ_CHECK(!r.s && !r.len && !r.size);
    }
  });
}
