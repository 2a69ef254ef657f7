/*
** sql_support.h: what the tests, the fuzz targets and the benchmarks know from the
** caller's side, in one place. The cell layout of result sets; blocks and result
** sets built as a caller builds them, through the low-level services; and readers
** of what the recording double recorded since a mark (an event count taken before
** a call). The readers need the double bound; the rest works over either services
** module, the stand-in's too.
*/
#ifndef SQL_SUPPORT_H
#define SQL_SUPPORT_H

#include "gen_double.h"
#include "sql_utils.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace support {

/* ---- Cells and sets ------------------------------------------------------------------ */

/* The bytes of one cell of a column of this type code. A code of no type is laid
** out as an int, as a caller's layout may choose. The tests' own statement of the
** layout, kept apart from the header's sql_cell_size, by which the module lays out
** cells, on purpose: it is the oracle that a test holds the rule to. */
size_t cell_width(int type);

/* A zeroed block of at least one byte from gen__mem_malloc, as a caller allocates. */
void *alloc(size_t size);

/* A copy of text in a block of exactly its length and terminator, from gen__mem_malloc. */
char *copy_text(const std::string &text);

/* A result set with columns of these type codes, no rows, and zeroed flags and cells
** for max_rows rows (no buffers when max_rows <= 0; no column array without types).
** A builder then writes the rows through cell() and sets num_rows. */
sql_results new_set(const std::vector<int> &types, int max_rows);

/* The cell of a row of a column. */
inline char *cell(const sql_col &col, int row) {
  return (char *)col.data + (size_t)row * cell_width(col.type);
}

/* ---- Events since a mark ------------------------------------------------------------- */

/* The events of one kind (enum gdbl_what) recorded from event index mark on. */
std::vector<const gdbl_event *> events_since(int mark, int what);
int count_since(int mark, int what);

/* One recorded log line. */
struct LogLine {
  std::string kind, text;
  bool operator==(const LogLine &o) const { return kind == o.kind && text == o.text; }
  std::string str() const { return kind + ": " + text; } /* as the stand-in writes it */
};
inline std::ostream &operator<<(std::ostream &os, const LogLine &l) { return os << l.str(); }

std::vector<LogLine> log_since(int mark);

/* The "INTERNAL" line that a failed check writes, at any line of the module. */
bool is_internal_report(const LogLine &line, const std::string &check);

/* What kind of memory call (GDBL_MALLOC, GDBL_REALLOC or GDBL_DUP) the nth of the
** kinds of the mask since the mark was, or -1 when there were fewer. */
int nth_memory_kind(int mark, unsigned kinds, int nth);

}  // namespace support

#endif /* SQL_SUPPORT_H */
