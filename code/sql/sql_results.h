/**
** @file sql_results.h
** @brief A result set built column by column and then row by row, with typed cells,
** null flags and long texts kept as the module lays them out: a builder for C99 and
** later and for C++.
**
** Include it as `#include <sql_results.h>`; it lies beside sql_utils.h, which it
** includes. Everything here is defined in the header (static inline), so the
** module's exports stay as they are. Every block comes from the low-level services
** (gen__mem_malloc, gen__mem_realloc, gen__mem_free), so sql__utils_merge_results()
** and sql__utils_free_results() work on a set built here, and the program links the
** services' module, as the CMake target UlmoraSQL::SQL and
** `pkg-config --libs ulmora-sql` do.
**
** @par Example: how a set is built
** Columns first, before any row; then each row, every cell null until it is set;
** sql_results_reserve() gives room for rows ahead. An empty set is `= {0}` in C and
** `{}` in C++, where `= {0}` warns (-Wmissing-field-initializers).
** @snippet results.c build
**
** @par Cells
** - #SQL_TYPE_INT and #SQL_TYPE_INT_ALT hold an int, #SQL_TYPE_FLOAT a double:
**   sql_results_set_int(), sql_results_set_double().
** - #SQL_TYPE_CHAR holds a text of at most #ULMORA_SQL_VALUE_MAX_LEN (64) bytes,
**   terminated within its #ULMORA_SQL_CHAR_CELL_SIZE bytes; a longer text is
**   refused, never cut.
** - #SQL_TYPE_LONG holds a terminated copy of a text of any length in a block of
**   its own, its length in the cell's len.
** - A text holding a zero byte within its length is refused: the cells are
**   terminated texts, which a merge duplicates as such.
** - Every cell is null until it is set, and null again after sql_results_set_null().
**   A null cell's bytes are never read: not by the getters, the release or the merge
**   (a null long cell's text is neither freed nor duplicated). So a new row writes
**   only its null flags, and the bytes after a CHAR text's terminator are left as
**   they were: a merge carries them along unread.
**
** @par Statuses
** #SQL_OK; #SQL_ERR_INTERNAL for a refused argument (a cell the set does not hold, a
** column of another type, a text too long or holding a zero byte, a column after
** the first row, a set or list whose counts are damaged, a pointer that fails the
** pointer rule); #SQL_ERR_NO_MEMORY when the low-level services cannot give a
** block (judged by sql_ptr_ok()). After any failure the set holds exactly the rows,
** columns and cell values it had, and owns no block more than it can free: only its
** room (max_rows, the column array) may have grown.
**
** @par Reasons
** Each function that can refuse has a second form, named with `_why`, that also
** answers a short constant text naming the argument and the rule ("a text longer
** than 64 bytes") through its last argument when that is not null; on success it
** writes nothing there.
**
** @par Pointers
** The set and the getters' out-pointers must pass the pointer rule (sql_ptr_ok());
** a text may be null only with a length of 0. The pointers held inside the set are
** trusted as the module trusts them: each is null or a live block of the services,
** and a set with room (max_rows above zero) has both buffers in every column.
*/
#ifndef ULMORA_SQL_RESULTS_H
#define ULMORA_SQL_RESULTS_H

#include "sql_utils.h"
#include "gen_lowlevel.h"

#include <limits.h>
#include <stddef.h>
#include <string.h>

/** @cond */
/* The builder's own steps; not part of the interface. */

/* The source position that the builder's memory calls pass to the services. */
#define SQL_RESULTS_SRC "sql_results.h"

/* Sets of column type codes, one bit per code: the columns a cell function takes. */
#define SQL_RESULTS_TYPE(type) (1u << (type))
#define SQL_RESULTS_INTS (SQL_RESULTS_TYPE(SQL_TYPE_INT) | SQL_RESULTS_TYPE(SQL_TYPE_INT_ALT))
#define SQL_RESULTS_TEXTS (SQL_RESULTS_TYPE(SQL_TYPE_CHAR) | SQL_RESULTS_TYPE(SQL_TYPE_LONG))
#define SQL_RESULTS_ANY \
  (SQL_RESULTS_INTS | SQL_RESULTS_TEXTS | SQL_RESULTS_TYPE(SQL_TYPE_FLOAT))

/* The reasons that more than one check gives. */
#define SQL_RESULTS_WHY_SET "a set that fails the pointer rule"
#define SQL_RESULTS_WHY_COLS "a set counting columns without a column array"
#define SQL_RESULTS_WHY_VALUE "a value pointer that fails the pointer rule"

/* What every function that changes a set requires of it: the pointer rule, counts
** that are not negative, and a column array when it counts columns. */
ULMORA_SQL_INLINE int sql_results_check(const sql_results *set, const char **why) {
  if (!sql_ptr_ok(set)) return sql_refuse(why, SQL_RESULTS_WHY_SET, SQL_ERR_INTERNAL);
  if (set->num_cols < 0 || set->num_rows < 0)
    return sql_refuse(why, "a set counting a negative number of columns or rows",
                      SQL_ERR_INTERNAL);
  if (set->num_cols > 0 && !sql_ptr_ok(set->cols))
    return sql_refuse(why, SQL_RESULTS_WHY_COLS, SQL_ERR_INTERNAL);
  return SQL_OK;
}

/* The cell at row, col of a column whose type code is among types, or null with
** the reason. */
ULMORA_SQL_INLINE void *sql_results_cell(const sql_results *set, int row, int col,
                                         unsigned types, const char **why) {
  const sql_col *c;
  const char *reason = ULMORA_SQL_NULL;
  if (!sql_ptr_ok(set))
    reason = SQL_RESULTS_WHY_SET;
  else if (col < 0 || col >= set->num_cols)
    reason = "a column that the set does not have";
  else if (!sql_ptr_ok(set->cols))
    reason = SQL_RESULTS_WHY_COLS;
  else if (row < 0 || row >= set->num_rows)
    reason = "a row that the set does not hold";
  else if (ULMORA_SQL_CAST(unsigned, set->cols[col].type) > SQL_TYPE_INT_ALT ||
           !(types & SQL_RESULTS_TYPE(set->cols[col].type)))
    reason = "a column of another type";
  if (reason) {
    (void)sql_refuse(why, reason, SQL_ERR_INTERNAL);
    return ULMORA_SQL_NULL;
  }
  c = &set->cols[col];
  return ULMORA_SQL_CAST(char *, c->data) +
         ULMORA_SQL_CAST(size_t, row) * sql_cell_size(c->type);
}

/* The cell at row, col to read: *cell is the cell, or null for a null cell (its flag
** set, or a long cell without a text) and after a refusal. */
ULMORA_SQL_INLINE int sql_results_read(const sql_results *set, int row, int col, unsigned types,
                                       const void **cell, const char **why) {
  const void *at = sql_results_cell(set, row, col, types, why);
  const sql_col *c;
  *cell = ULMORA_SQL_NULL;
  if (!at) return SQL_ERR_INTERNAL;
  c = &set->cols[col];
  if (c->nulls[row] || (c->type == SQL_TYPE_LONG && !ULMORA_SQL_CAST(const sql_raw *, at)->raw))
    return SQL_OK;
  *cell = at;
  return SQL_OK;
}

/* A block of the services, or null when they fail (an answer of 1000 or less). */
ULMORA_SQL_INLINE void *sql_results_grow(void *block, size_t bytes) {
  void *grown =
      block ? gen__mem_realloc(block, ULMORA_SQL_CAST(ullong, bytes), 1, SQL_RESULTS_SRC,
                               __LINE__)
            : gen__mem_malloc(ULMORA_SQL_CAST(ullong, bytes), 1, SQL_RESULTS_SRC, __LINE__);
  return sql_ptr_ok(grown) ? grown : ULMORA_SQL_NULL;
}

ULMORA_SQL_INLINE void sql_results_free(void *block) {
  if (block) gen__mem_free(block, 1, SQL_RESULTS_SRC, __LINE__);
}

/* Grows a column's flags and cells to room for rows rows. A buffer that cannot grow
** stays as it was, one that grew stays with the column: either way the column holds
** its rows and owns its buffers. */
ULMORA_SQL_INLINE int sql_results_grow_column(sql_col *c, int rows) {
  const size_t n = ULMORA_SQL_CAST(size_t, rows);
  void *nulls = sql_results_grow(c->nulls, n), *data;
  if (!nulls) return SQL_ERR_NO_MEMORY;
  c->nulls = ULMORA_SQL_CAST(unsigned char *, nulls);
  data = sql_results_grow(c->data, n * sql_cell_size(c->type));
  if (!data) return SQL_ERR_NO_MEMORY;
  c->data = data;
  return SQL_OK;
}

/* The type code of entry i of an array at base whose entries lie stride bytes apart,
** each holding its code offset bytes in. */
ULMORA_SQL_INLINE int sql_results_type_at(const void *base, size_t offset, size_t stride,
                                          int i) {
  const char *at =
      ULMORA_SQL_CAST(const char *, base) + offset + ULMORA_SQL_CAST(size_t, i) * stride;
  return *ULMORA_SQL_CAST(const int *, ULMORA_SQL_CAST(const void *, at));
}

/* Adds count columns of the type codes sql_results_type_at() reads: every
** code checked before anything changes, then one growth of the column array, then
** each new column's buffers when the set has room. A failure gives back the new
** columns' buffers and counts none of them. */
ULMORA_SQL_INLINE int sql_results_add_typed(sql_results *set, int count, const void *base,
                                            size_t offset, size_t stride, const char **why) {
  sql_col *cols;
  int status = sql_results_check(set, why), i;
  if (status != SQL_OK) return status;
  if (set->num_rows > 0)
    return sql_refuse(why, "a column after the first row", SQL_ERR_INTERNAL);
  for (i = 0; i < count; i++)
    if (!sql_cell_size(sql_results_type_at(base, offset, stride, i)))
      return sql_refuse(why, "a type code of no column type", SQL_ERR_INTERNAL);
  if (count > INT_MAX - set->num_cols)
    return sql_refuse(why, "more columns than an int counts", SQL_ERR_INTERNAL);
  if (count == 0) return SQL_OK;
  cols = ULMORA_SQL_CAST(
      sql_col *, sql_results_grow(set->cols, ULMORA_SQL_CAST(size_t, set->num_cols + count) *
                                                 sizeof(sql_col)));
  if (!cols) return sql_refuse(why, "the column array could not grow", SQL_ERR_NO_MEMORY);
  set->cols = cols;
  cols += set->num_cols;
  for (i = 0; i < count && status == SQL_OK; i++) {
    cols[i].type = sql_results_type_at(base, offset, stride, i);
    cols[i].nulls = ULMORA_SQL_NULL;
    cols[i].data = ULMORA_SQL_NULL;
    if (set->max_rows > 0) status = sql_results_grow_column(&cols[i], set->max_rows);
  }
  if (status != SQL_OK) {
    while (i-- > 0) {
      sql_results_free(cols[i].nulls);
      sql_results_free(cols[i].data);
    }
    return sql_refuse(why, "the columns' buffers could not be allocated", status);
  }
  set->num_cols += count;
  return SQL_OK;
}

/* Gives every column of a checked set room for rows rows, when it has less. */
ULMORA_SQL_INLINE int sql_results_room(sql_results *set, int rows, const char **why) {
  int i;
  if (rows <= set->max_rows) return SQL_OK;
  for (i = 0; i < set->num_cols; i++)
    if (sql_results_grow_column(&set->cols[i], rows) != SQL_OK)
      return sql_refuse(why, "the columns could not grow", SQL_ERR_NO_MEMORY);
  set->max_rows = rows;
  return SQL_OK;
}

/** @endcond */

/** @name Building a result set */
/** @{ */

/** @copydoc sql_results_add_column()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_add_column_why(sql_results *set, int type, const char **why) {
  return sql_results_add_typed(set, 1, &type, 0, 0, why);
}
/** Adds a column of a type code, with no rows.
** Only before the first row. In a set with room (max_rows above zero) the column
** gets its flags and cells for that room. sql_results_add_columns() adds several.
** @param set the set
** @param type an SQL_TYPE_* code
** @return #SQL_OK; #SQL_ERR_INTERNAL once the set has rows, for a code of no type,
** or a damaged set; #SQL_ERR_NO_MEMORY (the set keeps its columns).
** @sa sql_results_add_columns(), sql_results_add_row(), sql_results_reserve(), sql__utils_free_results() */
ULMORA_SQL_INLINE int sql_results_add_column(sql_results *set, int type) {
  return sql_results_add_column_why(set, type, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_add_columns()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_add_columns_why(sql_results *set, const sql_fetch *fetch,
                                                  const char **why) {
  if (!sql_ptr_ok(fetch))
    return sql_refuse(why, "a fetch list that fails the pointer rule", SQL_ERR_INTERNAL);
  if (fetch->num_attrs < 0)
    return sql_refuse(why, "a fetch list counting a negative number of attributes",
                      SQL_ERR_INTERNAL);
  if (fetch->num_attrs > 0 && !sql_ptr_ok(fetch->attrs))
    return sql_refuse(why, "a fetch list counting attributes without their array",
                      SQL_ERR_INTERNAL);
  return sql_results_add_typed(set, fetch->num_attrs, fetch->attrs,
                               offsetof(sql_fetch_attr, type), sizeof(sql_fetch_attr), why);
}
/** Adds one column per attribute of a fetch attribute list, of the attribute's type
** code, in the list's order.
** All or nothing: every code is checked first, and a failure adds no column.
** @param set the set
** @param fetch the attribute list, only read
** @return #SQL_OK (nothing added for a list of no attributes); #SQL_ERR_INTERNAL for a
** list that fails the pointer rule, counts a negative number of attributes or counts
** attributes without their array, an attribute of no column type, and as
** sql_results_add_column(); #SQL_ERR_NO_MEMORY.
** @sa sql_results_add_column(), sql__utils_copy_fetch(), sql_where_add_columns() */
ULMORA_SQL_INLINE int sql_results_add_columns(sql_results *set, const sql_fetch *fetch) {
  return sql_results_add_columns_why(set, fetch, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_reserve()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_reserve_why(sql_results *set, int rows, const char **why) {
  const int status = sql_results_check(set, why);
  return status == SQL_OK ? sql_results_room(set, rows, why) : status;
}
/** Gives every column room for a number of rows, so that rows up to it are added
** without a reallocation. A number at or below max_rows changes nothing.
** @param set the set
** @param rows the rows to make room for
** @return #SQL_OK; #SQL_ERR_INTERNAL for a damaged set; #SQL_ERR_NO_MEMORY (max_rows
** as it was; columns before the failing one may have more room than it says).
** @sa sql_results_add_row(), sql__utils_merge_results() */
ULMORA_SQL_INLINE int sql_results_reserve(sql_results *set, int rows) {
  return sql_results_reserve_why(set, rows, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_add_row()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_add_row_why(sql_results *set, const char **why) {
  int status = sql_results_check(set, why), r, i;
  if (status != SQL_OK) return status;
  r = set->num_rows;
  if (r == INT_MAX) return sql_refuse(why, "a set holding INT_MAX rows", SQL_ERR_INTERNAL);
  if (r >= set->max_rows) {
    status = sql_results_room(set, r < 8 ? 8 : (r > INT_MAX / 2 ? INT_MAX : 2 * r), why);
    if (status != SQL_OK) return status;
  }
  for (i = 0; i < set->num_cols; i++) set->cols[i].nulls[r] = 1;
  set->num_rows = r + 1;
  return SQL_OK;
}
/** Adds a row, null in every column; its number is num_rows - 1 afterwards.
** When the set has no room for it, the room doubles (8 rows at first).
** @param set the set
** @return #SQL_OK; #SQL_ERR_INTERNAL for a set holding INT_MAX rows or a damaged
** set; #SQL_ERR_NO_MEMORY (the set holds the rows it had).
** @sa sql_results_add_column(), sql_results_reserve(), sql_results_set_int(), sql_results_set_text() */
ULMORA_SQL_INLINE int sql_results_add_row(sql_results *set) {
  return sql_results_add_row_why(set, ULMORA_SQL_NULL);
}

/** @} */

/** @name Setting cells */
/** @{ */

/** @copydoc sql_results_set_text()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_set_text_why(sql_results *set, int row, int col,
                                               const char *text, size_t len, const char **why) {
  char *cell = ULMORA_SQL_CAST(char *, sql_results_cell(set, row, col, SQL_RESULTS_TEXTS, why));
  sql_col *c;
  if (!cell) return SQL_ERR_INTERNAL;
  c = &set->cols[col];
  if (len > (c->type == SQL_TYPE_CHAR ? ULMORA_SQL_CAST(size_t, ULMORA_SQL_VALUE_MAX_LEN)
                                      : ULMORA_SQL_CAST(size_t, INT_MAX)))
    return sql_refuse(why,
                      c->type == SQL_TYPE_CHAR ? "a text longer than 64 bytes"
                                               : "a text longer than INT_MAX bytes",
                      SQL_ERR_INTERNAL);
  if (len && !sql_ptr_ok(text))
    return sql_refuse(why, "a text that fails the pointer rule", SQL_ERR_INTERNAL);
  if (len && memchr(text, '\0', len))
    return sql_refuse(why, "a text holding a zero byte", SQL_ERR_INTERNAL);
  if (c->type == SQL_TYPE_LONG) {
    sql_raw *raw = ULMORA_SQL_CAST(sql_raw *, ULMORA_SQL_CAST(void *, cell));
    cell = ULMORA_SQL_CAST(char *, sql_results_grow(ULMORA_SQL_NULL, len + 1));
    if (!cell) return sql_refuse(why, "the text could not be copied", SQL_ERR_NO_MEMORY);
    if (!c->nulls[row]) sql_results_free(raw->raw);
    raw->raw = cell;
    raw->len = ULMORA_SQL_CAST(int, len);
  }
  if (len) memcpy(cell, text, len);
  cell[len] = '\0';
  c->nulls[row] = 0;
  return SQL_OK;
}
/** Sets a text cell from len bytes of text, which need no terminator.
** An #SQL_TYPE_CHAR cell takes at most 64 bytes, terminated in the cell. An
** #SQL_TYPE_LONG cell takes a terminated copy of any length (up to INT_MAX) in a
** block of the services, len its length; the text it held is freed.
** @param set the set
** @param row the row
** @param col the column
** @param text the bytes; null only with a len of 0
** @param len how many
** @return #SQL_OK; #SQL_ERR_INTERNAL for a cell the set does not hold, a column of
** another type, a text that holds a zero byte, is longer than the cell takes, or is
** null with bytes; #SQL_ERR_NO_MEMORY when the copy cannot be made. After a failure
** the cell is as it was.
** @sa sql_results_get_text(), sql_results_set_null(), sql_results_set_int() */
ULMORA_SQL_INLINE int sql_results_set_text(sql_results *set, int row, int col, const char *text,
                                           size_t len) {
  return sql_results_set_text_why(set, row, col, text, len, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_set_int()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_set_int_why(sql_results *set, int row, int col, int value,
                                              const char **why) {
  void *cell = sql_results_cell(set, row, col, SQL_RESULTS_INTS, why);
  if (!cell) return SQL_ERR_INTERNAL;
  *ULMORA_SQL_CAST(int *, cell) = value;
  set->cols[col].nulls[row] = 0;
  return SQL_OK;
}
/** Sets an int cell of an #SQL_TYPE_INT or #SQL_TYPE_INT_ALT column.
** @param set the set
** @param row the row
** @param col the column
** @param value the value
** @return #SQL_OK; #SQL_ERR_INTERNAL for a cell the set does not hold or a column of
** another type (the cell as it was).
** @sa sql_results_get_int(), sql_results_set_double(), sql_results_set_null() */
ULMORA_SQL_INLINE int sql_results_set_int(sql_results *set, int row, int col, int value) {
  return sql_results_set_int_why(set, row, col, value, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_set_double()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_set_double_why(sql_results *set, int row, int col,
                                                 double value, const char **why) {
  void *cell = sql_results_cell(set, row, col, SQL_RESULTS_TYPE(SQL_TYPE_FLOAT), why);
  if (!cell) return SQL_ERR_INTERNAL;
  *ULMORA_SQL_CAST(double *, cell) = value;
  set->cols[col].nulls[row] = 0;
  return SQL_OK;
}
/** Sets a double cell of an #SQL_TYPE_FLOAT column.
** @param set the set
** @param row the row
** @param col the column
** @param value the value
** @return as sql_results_set_int().
** @sa sql_results_get_double(), sql_results_set_int(), sql_results_set_null() */
ULMORA_SQL_INLINE int sql_results_set_double(sql_results *set, int row, int col, double value) {
  return sql_results_set_double_why(set, row, col, value, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_set_null()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_set_null_why(sql_results *set, int row, int col,
                                               const char **why) {
  void *cell = sql_results_cell(set, row, col, SQL_RESULTS_ANY, why);
  sql_col *c;
  if (!cell) return SQL_ERR_INTERNAL;
  c = &set->cols[col];
  if (c->type == SQL_TYPE_LONG && !c->nulls[row])
    sql_results_free(ULMORA_SQL_CAST(sql_raw *, cell)->raw);
  c->nulls[row] = 1;
  return SQL_OK;
}
/** Makes a cell null, freeing the text of a long cell.
** @param set the set
** @param row the row
** @param col the column
** @return #SQL_OK; #SQL_ERR_INTERNAL for a cell the set does not hold, or one of a
** column whose code is no type.
** @sa sql_results_is_null(), sql_results_set_int(), sql_results_set_text() */
ULMORA_SQL_INLINE int sql_results_set_null(sql_results *set, int row, int col) {
  return sql_results_set_null_why(set, row, col, ULMORA_SQL_NULL);
}

/** @} */

/** @name Reading cells */
/** @{ */

/** Whether a cell is null: its flag is set, or it is a long cell without a text
** (which a merge copies as null too).
** @param set the set
** @param row the row
** @param col the column
** @return 1 for a null cell and for a cell that the set does not hold (a column
** whose code is no type holds none); 0 for a cell with a value
** @sa sql_results_set_null(), sql_results_get_int(), sql_results_get_text() */
ULMORA_SQL_INLINE int sql_results_is_null(const sql_results *set, int row, int col) {
  const void *cell;
  return sql_results_read(set, row, col, SQL_RESULTS_ANY, &cell, ULMORA_SQL_NULL) != SQL_OK ||
         !cell;
}

/** @copydoc sql_results_get_text()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_get_text_why(const sql_results *set, int row, int col,
                                               const char **text, size_t *len,
                                               const char **why) {
  const void *cell;
  const char *t = ULMORA_SQL_NULL;
  size_t n = 0;
  int status;
  if (!sql_ptr_ok(text))
    return sql_refuse(why, "a text pointer that fails the pointer rule", SQL_ERR_INTERNAL);
  status = sql_results_read(set, row, col, SQL_RESULTS_TEXTS, &cell, why);
  if (cell && set->cols[col].type == SQL_TYPE_LONG) {
    t = ULMORA_SQL_CAST(const sql_raw *, cell)->raw;
    n = strlen(t);
  } else if (cell) {
    const void *end = memchr(cell, '\0', ULMORA_SQL_CHAR_CELL_SIZE);
    t = ULMORA_SQL_CAST(const char *, cell);
    n = end ? ULMORA_SQL_CAST(size_t, ULMORA_SQL_CAST(const char *, end) - t)
            : ULMORA_SQL_CHAR_CELL_SIZE;
  }
  *text = t;
  if (len) *len = n;
  return status;
}
/** Reads a text cell of an #SQL_TYPE_CHAR or #SQL_TYPE_LONG column.
** *text points into the cell, valid while the cell is not changed. A CHAR text ends
** at its terminator; a CHAR cell filled by hand with 65 bytes and none is answered
** with len 65 and is then not terminated: rely on len. A long text is its block's
** text up to the terminator, whatever the cell's len field says.
** @param set the set
** @param row the row
** @param col the column
** @param text receives the text, or null for a null cell and after a refusal
** @param len receives its length (0 when the text is null), when not null
** @return #SQL_OK, also for a null cell; #SQL_ERR_INTERNAL for a cell the set does
** not hold, a column of another type, or a text pointer that fails the pointer
** rule
** @sa sql_results_set_text(), sql_results_is_null() */
ULMORA_SQL_INLINE int sql_results_get_text(const sql_results *set, int row, int col,
                                           const char **text, size_t *len) {
  return sql_results_get_text_why(set, row, col, text, len, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_get_int()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_get_int_why(const sql_results *set, int row, int col,
                                              int *value, const char **why) {
  const void *cell;
  int status;
  if (!sql_ptr_ok(value)) return sql_refuse(why, SQL_RESULTS_WHY_VALUE, SQL_ERR_INTERNAL);
  status = sql_results_read(set, row, col, SQL_RESULTS_INTS, &cell, why);
  *value = cell ? *ULMORA_SQL_CAST(const int *, cell) : 0;
  return status;
}
/** Reads an int cell of an #SQL_TYPE_INT or #SQL_TYPE_INT_ALT column.
** @param set the set
** @param row the row
** @param col the column
** @param value receives the value; 0 for a null cell and after a refusal
** @return #SQL_OK, also for a null cell (tell it from a 0 by sql_results_is_null());
** #SQL_ERR_INTERNAL for a cell the set does not hold, a column of another type, or
** a value pointer that fails the pointer rule
** @sa sql_results_set_int(), sql_results_is_null() */
ULMORA_SQL_INLINE int sql_results_get_int(const sql_results *set, int row, int col,
                                          int *value) {
  return sql_results_get_int_why(set, row, col, value, ULMORA_SQL_NULL);
}

/** @copydoc sql_results_get_double()
** @param why receives the reason of a refusal, when not null */
ULMORA_SQL_INLINE int sql_results_get_double_why(const sql_results *set, int row, int col,
                                                 double *value, const char **why) {
  const void *cell;
  int status;
  if (!sql_ptr_ok(value)) return sql_refuse(why, SQL_RESULTS_WHY_VALUE, SQL_ERR_INTERNAL);
  status = sql_results_read(set, row, col, SQL_RESULTS_TYPE(SQL_TYPE_FLOAT), &cell, why);
  *value = cell ? *ULMORA_SQL_CAST(const double *, cell) : 0.0;
  return status;
}
/** Reads a double cell of an #SQL_TYPE_FLOAT column.
** @param set the set
** @param row the row
** @param col the column
** @param value receives the value; 0.0 for a null cell and after a refusal
** @return as sql_results_get_int()
** @sa sql_results_set_double(), sql_results_is_null() */
ULMORA_SQL_INLINE int sql_results_get_double(const sql_results *set, int row, int col,
                                             double *value) {
  return sql_results_get_double_why(set, row, col, value, ULMORA_SQL_NULL);
}

/** @} */

#endif /* ULMORA_SQL_RESULTS_H */
