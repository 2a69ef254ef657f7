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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_begin();
  FuzzInput in(data, size);
  sql_str recs[2] = {};
  Model models[2];
  Pending pending;

  for (int step = 0; step < 64 && !in.empty(); step++) {
    const int op = in.range(0, 7);
    const int i = in.range(0, 1);
    sql_str &r = recs[i];
    Model &m = models[i];
    const int from = gdbl_event_count();

    if (op == 0) { /* empty it */
      const bool fails = !m.block && pending.takes(GDBL_FAIL_MALLOC);
      const int status = sql__utils_clear_str(&r);
      FUZZ_CHECK(status == (fails ? SQL_ERR_NO_MEMORY : SQL_OK));
      if (!fails) {
        if (!m.block) m.block = true, m.size = 2000;
        m.text.clear();
      }
      check_reports(from, fails ? kNoBlock : nullptr);
    } else if (op == 1 || op == 2) { /* append a piece, or a long run of one character */
      std::string piece;
      /* A piece of the record's own text, from an offset to its end. */
      const int own =
          op == 1 && m.block && in.range(0, 3) == 0 ? in.range(0, (int)m.text.size()) : -1;
      if (own >= 0) {
        piece = m.text.substr((size_t)own);
      } else if (op == 1) {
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
      const long long need = (long long)m.text.size() + (long long)added.size() + 1;
      const bool grows = need > m.size;
      const bool fails = grows && pending.takes(GDBL_FAIL_REALLOC);
      FuzzText t(piece);
      const char *text = null_text ? nullptr : own >= 0 ? r.s + own : t.get();
      const int status = sql__utils_add_str(&r, text, null_text ? 0 : text_len);
      FUZZ_CHECK(status == (fails ? SQL_ERR_NO_MEMORY : SQL_OK));
      if (!fails) {
        if (grows) m.size = (int)(need + 2000 > 2 * need ? need + 2000 : 2 * need);
        m.block = true;
        m.text += added;
      }
      check_reports(from, fails ? kNoBlock : nullptr);
    } else if (op == 3 && in.range(0, 3) == 0) { /* copy onto itself: nothing changes */
      const int status = sql__utils_copy_str(&r, &r);
      FUZZ_CHECK(status == SQL_OK);
      FUZZ_CHECK(gdbl_event_count() == from);
    } else if (op == 3) { /* copy into the other record, released first */
      sql_str &to = recs[1 - i];
      Model &tm = models[1 - i];
      FUZZ_CHECK(sql__utils_free_str(&to) == SQL_OK);
      tm = Model();
      const bool fails = pending.takes(GDBL_FAIL_DUP) || !m.block;
      const int status = sql__utils_copy_str(&r, &to);
      FUZZ_CHECK(status == (fails ? SQL_ERR_STRDUP : SQL_OK));
      if (!fails) tm.block = true, tm.text = m.text, tm.size = (int)m.text.size();
      check_reports(from, fails ? "(to_str->s) != ((void *)0)" : nullptr);
      check_record(to, tm);
    } else if (op == 4) { /* print */
      const bool cut = m.text.size() > 5000;
      const bool fails = cut && pending.takes(GDBL_FAIL_DUP);
      const int status = sql__utils_print_str(&r);
      FUZZ_CHECK(status == (fails ? SQL_ERR_STRDUP : SQL_OK));
      if (fails) {
        check_reports(from, "(ptr) != ((void *)0)");
      } else {
        const std::vector<support::LogLine> lines = support::log_since(from);
        FUZZ_CHECK(lines.size() == 1);
        /* A record without a block hands the log a null text, written "(null)". */
        const std::string text = !m.block ? "(null)"
                                 : cut    ? m.text.substr(0, 5000) + "....."
                                          : m.text;
        FUZZ_CHECK(lines[0].str() == "SQL: " + text + "\n");
        FUZZ_CHECK(support::count_since(from, GDBL_SIGNAL) == 0);
      }
    } else if (op == 5) { /* release */
      FUZZ_CHECK(sql__utils_free_str(&r) == SQL_OK);
      m = Model();
      check_reports(from, nullptr);
    } else { /* fail the next allocation or reallocation, or duplicate, with 0, 1 or 1000 */
      const ullong values[] = {0, 1, 1000};
      pending.kinds = op == 6 ? GDBL_FAIL_MALLOC | GDBL_FAIL_REALLOC : GDBL_FAIL_DUP;
      gdbl_fail_nth(pending.kinds, 1, values[in.range(0, 2)]);
    }
    check_record(r, m);
  }

  gdbl_fail_nth(0, 0, 0);
  for (sql_str &r : recs) {
    FUZZ_CHECK(sql__utils_free_str(&r) == SQL_OK);
    FUZZ_CHECK(!r.s && !r.len && !r.size);
  }
  fuzz_end();
  return 0;
}
