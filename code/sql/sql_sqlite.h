/**
** @file sql_sqlite.h
** @brief SQLite and the module's records: the values of a search or of a record
** value list bound to a prepared statement, and the rows of a statement fetched
** into a result set, converted cell by cell by the set's column types. For C99 and
** later and for C++, in a program that uses SQLite's C interface.
**
** Include it after, or instead of, <sqlite3.h>; it lies beside sql_utils.h. Everything
** here is defined in the header (static inline), so the module's exports stay as they
** are; the program links SQLite itself: the CMake target UlmoraSQL::SQLite and
** `pkg-config --cflags --libs ulmora-sql-sqlite` add it to the module's.
**
** @par Example: the loop
** Each fetch appends to the set, so pages of rows are fetched into one set. Here stmt
** is prepared from a statement and its clause, which sql_where_append() wrote with
** its values in where:
** @snippet bridge_sqlite.c fetch
**
** @par Binding
** The values of a clause go to the placeholders that sql_where_append() wrote, in the
** same style and from the same first number: `$N` and `:N` by name (SQLite numbers
** named parameters in order of first appearance, so each is looked up by its name),
** `?` by position. They are bound as texts, which SQLite copies (SQLITE_TRANSIENT), so
** the record may change once the call has returned. The entries of a record value
** list bind the same way, entry i to the number first + i, each by its type: a
** #SQL_TYPE_CHAR entry the text of s, a #SQL_TYPE_FLOAT entry f as a double, an
** #SQL_TYPE_INT or #SQL_TYPE_INT_ALT entry i as an integer, an #SQL_TYPE_LONG entry the
** len bytes at raw as a text. An entry has no null flag: only a long entry without a
** buffer (raw null) binds NULL.
** @snippet bridge_sqlite.c bind_rec
**
** @par Fetching
** sql_sqlite_fetch() steps the statement and appends each row to a result set whose
** columns the caller has set up, until it has appended the rows asked for ("page
** full", *done_p 0) or the statement has no more rows (*done_p 1). The cell type
** decides (sql_bridge.h); by SQLite's storage class of the value:
**
** | cell type        | INTEGER               | REAL    | TEXT      | BLOB      | NULL      |
** |------------------|-----------------------|---------|-----------|-----------|-----------|
** | INT, INT_ALT     | when it fits 32 bits  | refused | refused   | refused   | null flag |
** | FLOAT            | the nearest double    | taken   | refused   | refused   | null flag |
** | CHAR             | its decimal text      | refused | <= 64 bytes, no zero byte | <= 64 bytes, no zero byte | null flag |
** | LONG             | its decimal text      | refused | no zero byte | no zero byte | null flag |
**
** A real is refused for a text cell because SQLite writes it with 15 significant
** digits, fewer than a double holds. Nothing is converted silently, as
** sqlite3_column_int() makes 0 of "abc": a refused value fails the call with its
** row, its column and the rule.
**
** @par Failures
** A failed step or bind answers #SQL_ERR_DATABASE, with SQLite's result code as the
** call answered it and sqlite3_errmsg() in the error record. After any failure the
** set holds exactly the rows and cells it had before the call (its room may have
** grown) and nothing is left allocated; the statement stands where the failure left
** it: after a refused value, on that row, whose values SQLite's column calls still
** read; sqlite3_reset() runs it again from the start. A statement that has answered
** *done_p 1 is run again by the next step (SQLite resets it), so stop there.
*/
#ifndef ULMORA_SQL_SQLITE_H
#define ULMORA_SQL_SQLITE_H

#include "sql_bridge.h"
#include "sql_where.h"

#include <sqlite3.h>

/** @cond */
/* The bridge's own steps; not part of the interface. */

/* The mark of a style's placeholders, '$', ':' or '?'; 0 for an unknown style. */
ULMORA_SQL_INLINE char sql_sqlite_mark(int style) {
  return style == SQL_WHERE_DOLLAR     ? '$'
         : style == SQL_WHERE_COLON    ? ':'
         : style == SQL_WHERE_QUESTION ? '?'
                                       : '\0';
}

/* The parameter index of the placeholder of a number in a style: by position for
** `?`, by name for `$N` and `:N`; 0 when the statement has no such name. */
ULMORA_SQL_INLINE int sql_sqlite_index(sqlite3_stmt *stmt, int style, int number) {
  char name[16];
  if (style == SQL_WHERE_QUESTION) return number;
  snprintf(name, sizeof name, "%c%d", sql_sqlite_mark(style), number);
  return sqlite3_bind_parameter_index(stmt, name);
}

/* The checks before a bind of count values, of a list of at most max, from first. */
ULMORA_SQL_INLINE int sql_sqlite_bind_check(sqlite3_stmt *stmt, const void *list, int count,
                                            int max, int style, int first,
                                            sql_bridge_error *err) {
  if (!sql_ptr_ok(stmt)) return sql_bridge_refused(err, "no statement");
  if (!sql_ptr_ok(list)) return sql_bridge_refused(err, "the list fails the pointer rule");
  if (count < 0 || count > max)
    return sql_bridge_refused(
        err, count < 0 ? "a negative number of values" : "more values than the record holds");
  if (!sql_sqlite_mark(style)) return sql_bridge_refused(err, "an unknown placeholder style");
  if (first < 1) return sql_bridge_refused(err, "placeholders count from 1");
  if (first > INT_MAX - count)
    return sql_bridge_refused(err, "first leaves no room for a number per value");
  return SQL_OK;
}

/* The index of value i, or a refusal when the statement names no such placeholder. */
ULMORA_SQL_INLINE int sql_sqlite_value_index(sqlite3_stmt *stmt, int style, int first, int i,
                                             int *index, sql_bridge_error *err) {
  *index = sql_sqlite_index(stmt, style, first + i);
  if (*index > 0) return SQL_OK;
  return sql_bridge_refused_value(err, i, "a placeholder that the statement does not name");
}

/* The answer of a bind: SQLite's failure, with its code and message, or success. */
ULMORA_SQL_INLINE int sql_sqlite_bound(sqlite3_stmt *stmt, int rc, sql_bridge_error *err) {
  if (rc == SQLITE_OK) return SQL_OK;
  return sql_bridge_db_fail(err, rc, sqlite3_errmsg(sqlite3_db_handle(stmt)));
}

/* Binds entry i of a record value list by its type, to index. */
ULMORA_SQL_INLINE int sql_sqlite_bind_entry(sqlite3_stmt *stmt, const sql_rec_val *v, int i,
                                            int index, sql_bridge_error *err) {
  const char *end;
  switch (v->type) {
    case SQL_TYPE_CHAR:
      end = ULMORA_SQL_CAST(const char *, memchr(v->s, '\0', sizeof v->s));
      if (!end)
        return sql_bridge_refused_value(err, i, "a character value without its terminator");
      return sql_sqlite_bound(
          stmt,
          sqlite3_bind_text(stmt, index, v->s, ULMORA_SQL_CAST(int, end - v->s),
                            SQLITE_TRANSIENT),
          err);
    case SQL_TYPE_FLOAT:
      return sql_sqlite_bound(stmt, sqlite3_bind_double(stmt, index, v->f), err);
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      return sql_sqlite_bound(stmt, sqlite3_bind_int(stmt, index, v->i), err);
    case SQL_TYPE_LONG:
      if (!v->raw) return sql_sqlite_bound(stmt, sqlite3_bind_null(stmt, index), err);
      if (v->len < 0)
        return sql_bridge_refused_value(err, i, "a long value of a negative length");
      return sql_sqlite_bound(
          stmt,
          sqlite3_bind_text(stmt, index, ULMORA_SQL_CAST(const char *, v->raw), v->len,
                            SQLITE_TRANSIENT),
          err);
    default:
      return sql_bridge_refused_value(err, i, "an entry of no type");
  }
}

/* Why a number cell refuses a value of a storage class (REAL, TEXT, BLOB): for an
** integer cell (integer 1) or a floating one (0). */
ULMORA_SQL_INLINE const char *sql_sqlite_number_refusal(int integer, int kind) {
  if (kind == SQLITE_FLOAT) return "a real for an integer cell";
  if (kind == SQLITE_TEXT)
    return integer ? "a text for an integer cell" : "a text for a floating cell";
  return integer ? "a blob for an integer cell" : "a blob for a floating cell";
}

/* Fills cell (row, c) of the set from the statement's column c; answers the status,
** the reason of a refusal in *why. A null value leaves the new row's null cell. */
ULMORA_SQL_INLINE int sql_sqlite_cell(sqlite3_stmt *stmt, sql_results *set, int row, int c,
                                      const char **why) {
  const int kind = sqlite3_column_type(stmt, c), type = set->cols[c].type;
  const void *text;
  if (kind == SQLITE_NULL) return SQL_OK;
  switch (type) {
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
    case SQL_TYPE_FLOAT:
      if (kind == SQLITE_INTEGER)
        return sql_bridge_put_integer(set, row, c, sqlite3_column_int64(stmt, c), why);
      if (kind == SQLITE_FLOAT && type == SQL_TYPE_FLOAT)
        return sql_results_set_double_why(set, row, c, sqlite3_column_double(stmt, c), why);
      return sql_refuse(why, sql_sqlite_number_refusal(type != SQL_TYPE_FLOAT, kind),
                        SQL_ERR_INTERNAL);
    case SQL_TYPE_CHAR:
    case SQL_TYPE_LONG:
      if (kind == SQLITE_FLOAT)
        return sql_refuse(why, "a real for a text cell", SQL_ERR_INTERNAL);
      /* The bytes first, then their count, as SQLite's page says. An empty blob has no
      ** bytes at all; a null pointer for anything else is SQLite's memory failure (the
      ** text of an integer is made when it is asked for). */
      text = kind == SQLITE_BLOB ? sqlite3_column_blob(stmt, c) : sqlite3_column_text(stmt, c);
      if (!text && kind == SQLITE_BLOB && sqlite3_column_bytes(stmt, c) == 0) text = "";
      if (!text) return SQL_ERR_DATABASE;
      return sql_results_set_text_why(set, row, c, ULMORA_SQL_CAST(const char *, text),
                                      ULMORA_SQL_CAST(size_t, sqlite3_column_bytes(stmt, c)),
                                      why);
    default:
      return sql_refuse(why, "a column of no type", SQL_ERR_INTERNAL);
  }
}

/* Adds a row to the set from the statement's current row: answers the status, the
** failing column in *col (-1 for the row itself) and the reason in *why. */
ULMORA_SQL_INLINE int sql_sqlite_row(sqlite3_stmt *stmt, sql_results *set, int *col,
                                     const char **why) {
  int c, status = sql_results_add_row_why(set, why);
  *col = -1;
  for (c = 0; status == SQL_OK && c < set->num_cols; c++) {
    status = sql_sqlite_cell(stmt, set, set->num_rows - 1, c, why);
    if (status != SQL_OK) *col = c;
  }
  return status;
}
/** @endcond */

/** @copydoc sql_sqlite_bind_where()
** @param err receives what failed, when not null (sql_bridge.h) */
ULMORA_SQL_INLINE int sql_sqlite_bind_where_why(sqlite3_stmt *stmt, const sql_where *where,
                                                int style, int first, sql_bridge_error *err) {
  int i, index, status;
  status = sql_sqlite_bind_check(stmt, where, sql_ptr_ok(where) ? where->num_values : 0,
                                 ULMORA_SQL_MAX_CONDS, style, first, err);
  for (i = 0; status == SQL_OK && i < where->num_values; i++) {
    status = sql_sqlite_value_index(stmt, style, first, i, &index, err);
    if (status == SQL_OK)
      status = sql_sqlite_bound(
          stmt, sqlite3_bind_text(stmt, index, where->values[i], -1, SQLITE_TRANSIENT), err);
  }
  return status;
}

/** Binds the values of a WHERE clause to a prepared statement.
** Value i goes to the placeholder of the number first + i in style: the style and
** first number that sql_where_append() wrote the clause with.
** @param stmt the prepared statement
** @param where the values, only read
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param first the number of the first value's placeholder, 1 or more
** @return #SQL_OK; #SQL_ERR_INTERNAL for a pointer that fails the pointer rule, a record
** counting a negative number of values or more than #ULMORA_SQL_MAX_CONDS, an unknown
** style, a first below 1 or without room for the numbers, and a named placeholder
** that the statement does not have; #SQL_ERR_DATABASE when SQLite refuses a bind (a
** `?` beyond the statement's, a text beyond its length limit, its memory). Values
** bound before a failure stay bound.
** @sa sql_where_append(), sql_sqlite_bind_rec(), sql_sqlite_fetch() */
ULMORA_SQL_INLINE int sql_sqlite_bind_where(sqlite3_stmt *stmt, const sql_where *where,
                                            int style, int first) {
  return sql_sqlite_bind_where_why(stmt, where, style, first, ULMORA_SQL_NULL);
}

/** @copydoc sql_sqlite_bind_rec()
** @param err receives what failed, when not null (sql_bridge.h) */
ULMORA_SQL_INLINE int sql_sqlite_bind_rec_why(sqlite3_stmt *stmt, const sql_rec *rec, int style,
                                              int first, sql_bridge_error *err) {
  int i, index, status;
  status = sql_sqlite_bind_check(stmt, rec, sql_ptr_ok(rec) ? rec->num_vals : 0, INT_MAX, style,
                                 first, err);
  if (status == SQL_OK && rec->num_vals > 0 && !sql_ptr_ok(rec->vals))
    status = sql_bridge_refused(err, "the list's entries fail the pointer rule");
  for (i = 0; status == SQL_OK && i < rec->num_vals; i++) {
    status = sql_sqlite_value_index(stmt, style, first, i, &index, err);
    if (status == SQL_OK) status = sql_sqlite_bind_entry(stmt, &rec->vals[i], i, index, err);
  }
  return status;
}

/** Binds the entries of a record value list to a prepared statement, each by its type.
** Entry i goes to the placeholder of the number first + i in style, as
** sql_where_add_rec_values() numbers them; the header's page says what each type binds.
** @param stmt the prepared statement
** @param rec the entries, only read
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param first the number of the first entry's placeholder, 1 or more
** @return #SQL_OK; #SQL_ERR_INTERNAL for what sql_sqlite_bind_where() refuses, an entry
** array that fails the pointer rule, an entry of no type, a character entry without a
** terminator in its 65 bytes, a long entry of a negative len; #SQL_ERR_DATABASE when
** SQLite refuses a bind. Entries bound before a failure stay bound.
** @sa sql_where_add_rec_values(), sql_sqlite_bind_where(), sql__utils_free_rec() */
ULMORA_SQL_INLINE int sql_sqlite_bind_rec(sqlite3_stmt *stmt, const sql_rec *rec, int style,
                                          int first) {
  return sql_sqlite_bind_rec_why(stmt, rec, style, first, ULMORA_SQL_NULL);
}

/** @copydoc sql_sqlite_fetch()
** @param err receives what failed, when not null (sql_bridge.h): for a refused value
** its row (0 for the first row of this call), its column and the rule */
ULMORA_SQL_INLINE int sql_sqlite_fetch_why(sqlite3_stmt *stmt, sql_results *set, int max_rows,
                                           int *done_p, sql_bridge_error *err) {
  const char *why = ULMORA_SQL_NULL;
  int before, k, c, rc, status;
  if (!sql_ptr_ok(stmt)) return sql_bridge_refused(err, "no statement");
  status = sql_bridge_fetch_check(set, max_rows, sqlite3_column_count(stmt), err);
  if (status != SQL_OK) return status;
  if (done_p) *done_p = 0;
  before = set->num_rows;
  for (k = 0; k < max_rows; k++) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
      if (done_p) *done_p = 1;
      return SQL_OK;
    }
    status = rc == SQLITE_ROW ? sql_sqlite_row(stmt, set, &c, &why) : SQL_ERR_DATABASE;
    if (status == SQL_ERR_DATABASE) { /* the step's code, or that of a column call */
      sqlite3 *db = sqlite3_db_handle(stmt);
      sql_bridge_fetch_failed(set, before, status, k, -1, ULMORA_SQL_NULL, "", ULMORA_SQL_NULL);
      return sql_bridge_db_fail(err, rc != SQLITE_ROW ? rc : sqlite3_errcode(db),
                                sqlite3_errmsg(db));
    }
    if (status != SQL_OK)
      return sql_bridge_fetch_failed(set, before, status, k, c, sqlite3_column_name(stmt, c),
                                     why, err);
  }
  return SQL_OK;
}

/** Steps a statement and appends up to max_rows of its rows to a result set.
** The set has the statement's number of columns, of the types that the caller chose
** (with sql_results_add_column(), or by hand); each value goes into its cell by the
** cell's type, as the table of the header's page says.
** @param stmt the prepared statement, bound
** @param set the result set, which grows
** @param max_rows the rows to append at most, 0 or more
** @param done_p receives 1 when the statement has no more rows, 0 when max_rows rows
** were appended ("page full"); may be null
** @return #SQL_OK; #SQL_ERR_INTERNAL for a pointer that fails the pointer rule, a
** negative max_rows, a set of another number of columns than the statement's, and a
** value that its cell does not take; #SQL_ERR_NO_MEMORY when the
** set cannot grow or a text cannot be copied; #SQL_ERR_DATABASE when a step fails
** (a constraint, SQLite's memory). After a failure the set holds exactly its rows of
** before the call.
** @sa sql_sqlite_bind_where(), sql_results_add_column(), sql__utils_merge_results(), sql__utils_free_results() */
ULMORA_SQL_INLINE int sql_sqlite_fetch(sqlite3_stmt *stmt, sql_results *set, int max_rows,
                                       int *done_p) {
  return sql_sqlite_fetch_why(stmt, set, max_rows, done_p, ULMORA_SQL_NULL);
}

#endif /* ULMORA_SQL_SQLITE_H */
