/*
** sql_cells.cpp: the cell layout of result sets, and blocks and sets built as a
** caller builds them (see sql_support.h).
*/
#include "sql_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace support {

size_t cell_width(int type) {
  switch (type) {
    case SQL_TYPE_CHAR:
      return ULMORA_SQL_CHAR_CELL_SIZE;
    case SQL_TYPE_FLOAT:
      return sizeof(double);
    case SQL_TYPE_LONG:
      return sizeof(sql_raw);
    default:
      return sizeof(int); /* SQL_TYPE_INT, SQL_TYPE_INT_ALT, and codes of no type */
  }
}

/* A block for a test's own record. A test builds its records before it arms a
** failure, so an answer of 1000 or less here is the test's fault: it stops. */
static void *support_block(size_t size, int line) {
  void *block = gen__mem_malloc(size ? size : 1, 1, "support", line);
  if ((uintptr_t)block <= 1000) {
    std::fprintf(stderr,
                 "support: a block for a test's record failed (a failure armed too early)\n");
    std::abort();
  }
  return block;
}

void *alloc(size_t size) {
  void *block = support_block(size, __LINE__);
  std::memset(block, 0, size);
  return block;
}

char *copy_text(const std::string &text) {
  char *copy = (char *)support_block(text.size() + 1, __LINE__);
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

sql_results new_set(const std::vector<int> &types, int max_rows) {
  sql_results set{};
  set.num_cols = (int)types.size();
  set.max_rows = max_rows;
  if (types.empty()) return set;
  set.cols = (sql_col *)alloc(types.size() * sizeof(sql_col));
  for (size_t c = 0; c < types.size(); c++) {
    sql_col &col = set.cols[c];
    col.type = types[c];
    if (max_rows <= 0) continue;
    col.nulls = (unsigned char *)alloc((size_t)max_rows);
    col.data = alloc((size_t)max_rows * cell_width(col.type));
  }
  return set;
}

}  // namespace support
