/*
** bridge_test.h: what the tests of the database bridges share: result sets of given
** column types, built as a caller builds them, and their cells written as short texts
** that a table of cases compares ("i:42", "f:1.5", "t:abc", "null"), with the checks
** of a long cell's length and of the null rows' owning nothing.
*/
#ifndef BRIDGE_TEST_H
#define BRIDGE_TEST_H

#include "sql_test.h"
#include "sql_bridge.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bridge {

/* A set of these column types and no rows, its buffers from the services. */
inline sql_results new_set(const std::vector<int> &types) { return support::new_set(types, 0); }

/* A cell as a text: "null", "i:<int>", "f:<%.17g>", "t:<text>"; a long cell whose len
** is not its text's length says so. */
inline std::string cell_text(const sql_results &set, int row, int col) {
  const sql_col &c = set.cols[col];
  if (c.nulls[row]) return "null"; /* a null cell's bytes are never read */
  char buf[64];
  switch (c.type) {
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      return "i:" + std::to_string(((const int *)c.data)[row]);
    case SQL_TYPE_FLOAT:
      std::snprintf(buf, sizeof buf, "f:%.17g", ((const double *)c.data)[row]);
      return buf;
    case SQL_TYPE_CHAR: {
      const char *cell = support::cell(c, row);
      return "t:" + std::string(cell, strnlen(cell, ULMORA_SQL_CHAR_CELL_SIZE));
    }
    case SQL_TYPE_LONG: {
      const sql_raw &raw = ((const sql_raw *)c.data)[row];
      if (!raw.raw) return "no text";
      if ((size_t)raw.len != std::strlen(raw.raw)) return "len " + std::to_string(raw.len);
      return "t:" + std::string(raw.raw);
    }
    default:
      return "?";
  }
}

/* Every row of a set, its cells joined by "|". */
inline std::vector<std::string> rows_of(const sql_results &set) {
  std::vector<std::string> rows;
  for (int r = 0; r < set.num_rows; r++) {
    std::string row;
    for (int c = 0; c < set.num_cols; c++) row += (c ? "|" : "") + cell_text(set, r, c);
    rows.push_back(row);
  }
  return rows;
}

/* n copies of a character. */
inline std::string repeat(char c, size_t n) { return std::string(n, c); }

/* A case's expected answer: the cell as cell_text() writes it, or the refusal's reason. */
struct Expect {
  std::string cell; /* when accepted */
  const char *why;  /* when refused: the reason; else null */
};
inline Expect cell(const std::string &text) { return {text, nullptr}; }
inline Expect refused(const char *why) { return {"", why}; }

}  // namespace bridge

#endif /* BRIDGE_TEST_H */
