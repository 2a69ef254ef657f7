/**
** @file sql_bridge.h
** @brief What the database bridges share: the error record that says which row,
** column and rule a refusal concerns, and the rules by which a database's value
** becomes a cell of a result set. For C99 and later and for C++.
**
** A program includes a bridge, sql_sqlite.h or sql_libpq.h, which includes this
** header; it is defined here (static inline), so the module's exports stay as they
** are, and it calls no database.
**
** @par Statuses and the error record
** Every function of a bridge that can fail answers a status: #SQL_OK; #SQL_ERR_INTERNAL
** for an argument or a value refused by a rule (a value that does not fit its cell
** among them); #SQL_ERR_NO_MEMORY when a cell's buffer or text cannot be made;
** #SQL_ERR_DATABASE when the database itself failed. Each has a
** second form, named with `_why`, that also fills a caller's sql_bridge_error on a
** failure (when the pointer is not null; on success the record is not written):
** the status, the database's own code and message when the database failed, the
** row and column of a refused value, a constant text naming the rule, and a
** message formatted from them in the record's own buffer. Nothing is allocated for
** it, and nothing is written to the module's log.
**
** @par Example: the error record of a refused value
** @snippet bridge_sqlite.c error_record
**
** @par Conversions
** A value goes into a cell by the cell's type, the result set's column type that the
** caller chose, never by the type that the database declares:
** - #SQL_TYPE_INT, #SQL_TYPE_INT_ALT: an integer from -2147483648 to 2147483647;
** - #SQL_TYPE_FLOAT: a real, or an integer as the nearest double;
** - #SQL_TYPE_CHAR: a text of at most 64 bytes;
** - #SQL_TYPE_LONG: a text of any length, len its length in bytes;
** - SQL NULL, in every type: the null flag.
**
** A text cell holds a terminated text, which a merge duplicates as such: a value that
** holds a zero byte is refused, not cut. Each bridge's page lists what else it
** takes and refuses.
*/
#ifndef ULMORA_SQL_BRIDGE_H
#define ULMORA_SQL_BRIDGE_H

#include "sql_results.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/** The bytes of the message of an sql_bridge_error, its terminator included; a longer
** message is cut to it. */
#define ULMORA_SQL_BRIDGE_MESSAGE_SIZE 256

/** What a failed call of a bridge tells beyond its status: filled by the `_why` forms
** on a failure, left as it was on success. */
typedef struct sql_bridge_error {
  /** the status that the call answered */
  int status;
  /** the database's own code when it failed (SQLite's result code, libpq's
  ** ExecStatusType), else 0 */
  int db_code;
  /** the row of a refused value, counted from 0 at the call's first row; else -1 */
  int row;
  /** the column of a refused value, or the value or entry of a refused bind; else -1 */
  int col;
  /** the rule or the failure, a short constant text */
  const char *why;
  /** all of it in words, terminated: the row, column and rule, or the database's own
  ** message as it gave it */
  char message[ULMORA_SQL_BRIDGE_MESSAGE_SIZE];
} sql_bridge_error;

/** @cond */
/* The bridges' own steps; not part of the interface. */

/* Records a failure in err, when there is one, and answers its status. The message
** names the row, the column (and the column's name, when the database gave one) or
** the value where they are known; -1 leaves each out. */
ULMORA_SQL_INLINE int sql_bridge_fail(sql_bridge_error *err, int status, int row, int col,
                                      const char *name, const char *why) {
  if (!err) return status;
  err->status = status;
  err->db_code = 0;
  err->row = row;
  err->col = col;
  err->why = why;
  if (row >= 0 && col >= 0 && name)
    snprintf(err->message, sizeof err->message, "row %d, column %d \"%s\": %s", row, col, name,
             why);
  else if (row >= 0 && col >= 0)
    snprintf(err->message, sizeof err->message, "row %d, column %d: %s", row, col, why);
  else if (row >= 0)
    snprintf(err->message, sizeof err->message, "row %d: %s", row, why);
  else if (col >= 0)
    snprintf(err->message, sizeof err->message, "value %d: %s", col, why);
  else
    snprintf(err->message, sizeof err->message, "%s", why);
  return status;
}

/* An argument refused, and a value (or entry) refused by its index. */
ULMORA_SQL_INLINE int sql_bridge_refused(sql_bridge_error *err, const char *why) {
  return sql_bridge_fail(err, SQL_ERR_INTERNAL, -1, -1, ULMORA_SQL_NULL, why);
}
ULMORA_SQL_INLINE int sql_bridge_refused_value(sql_bridge_error *err, int i, const char *why) {
  return sql_bridge_fail(err, SQL_ERR_INTERNAL, -1, i, ULMORA_SQL_NULL, why);
}

/* Records a failure of the database: its code and its message, copied as it is (cut to
** the record's buffer). */
ULMORA_SQL_INLINE int sql_bridge_db_fail(sql_bridge_error *err, int db_code,
                                         const char *message) {
  if (!err) return SQL_ERR_DATABASE;
  err->status = SQL_ERR_DATABASE;
  err->db_code = db_code;
  err->row = -1;
  err->col = -1;
  err->why = "the database failed the call";
  snprintf(err->message, sizeof err->message, "%s", message ? message : "");
  return SQL_ERR_DATABASE;
}

/* The checks before a fetch: the set, a count of rows that is not negative, and the
** same number of columns as the database's result. */
ULMORA_SQL_INLINE int sql_bridge_fetch_check(const sql_results *set, int max_rows, int db_cols,
                                             sql_bridge_error *err) {
  if (!sql_ptr_ok(set)) return sql_bridge_refused(err, "the set fails the pointer rule");
  if (max_rows < 0) return sql_bridge_refused(err, "a negative number of rows");
  if (set->num_cols != db_cols)
    return sql_bridge_refused(err, "a set of another number of columns than the result");
  return SQL_OK;
}

/* Stores an integer in a cell of a row: an integer cell takes it when it fits 32
** bits, a floating cell as the nearest double. */
ULMORA_SQL_INLINE int sql_bridge_put_integer(sql_results *set, int row, int col, int64_t value,
                                             const char **why) {
  if (set->cols[col].type == SQL_TYPE_FLOAT)
    return sql_results_set_double_why(set, row, col, ULMORA_SQL_CAST(double, value), why);
  if (value < INT_MIN || value > INT_MAX)
    return sql_refuse(why, "an integer beyond 32 bits", SQL_ERR_INTERNAL);
  return sql_results_set_int_why(set, row, col, ULMORA_SQL_CAST(int, value), why);
}

/* Ends a failed fetch: the rows it added are taken back, each cell null (a long cell's
** text freed) and the set counting the rows it had; the failure is recorded for row k
** of the call and column col (-1: the row itself), named name. */
ULMORA_SQL_INLINE int sql_bridge_fetch_failed(sql_results *set, int before, int status, int k,
                                              int col, const char *name, const char *why,
                                              sql_bridge_error *err) {
  int r, c;
  for (r = before; r < set->num_rows; r++)
    for (c = 0; c < set->num_cols; c++) sql_results_set_null(set, r, c);
  set->num_rows = before;
  return sql_bridge_fail(err, status, k, col, col >= 0 ? name : ULMORA_SQL_NULL, why);
}
/** @endcond */

#endif /* ULMORA_SQL_BRIDGE_H */
