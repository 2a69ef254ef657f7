/**
** @file sql_libpq.h
** @brief libpq and the module's records: the parameter arrays of PQexecParams() and
** PQexecPrepared() from the values of a search or of a record value list, and the
** rows of a PGresult appended to a result set, converted cell by cell by the set's
** column types. For C99 and later and for C++, in a program that uses libpq.
**
** Include it after, or instead of, <libpq-fe.h>; it lies beside sql_utils.h. Everything
** here is defined in the header (static inline), so the module's exports stay as they
** are; the program links libpq itself: the CMake target UlmoraSQL::PostgreSQL and
** `pkg-config --cflags --libs ulmora-sql-libpq` add it to the module's.
**
** @par Example: the loop
** The statement sql and its clause's values where, as sql_where_append() wrote them;
** the set has its columns:
** @snippet bridge_libpq.c fetch
**
** @par Parameters
** libpq reads `$1`, `$2`, ... only, so a clause rendered in another style is refused.
** The parameters are texts in libpq's text format: the arrays hold pointers into the
** records (and, for the numbers of a record value list, into a caller's
** sql_libpq_number array), which stay valid while the records do; nothing is
** allocated, and the lengths and formats of PQexecParams() may be null. Entry i of a
** record value list goes to parameter first + i: a #SQL_TYPE_CHAR entry the text of s,
** a #SQL_TYPE_INT or #SQL_TYPE_INT_ALT entry i and a #SQL_TYPE_FLOAT entry f in decimal
** (a double with 17 significant digits, so that the server reads the same double; NaN
** as "NaN", the infinities as "Infinity" and "-Infinity"), an #SQL_TYPE_LONG entry the
** text at raw, which ends at len. An entry has no null flag: only a long entry without
** a buffer (raw null) is NULL.
** @snippet bridge_libpq.c rec_params
**
** @par Fetching
** sql_libpq_fetch() appends the rows [from, from + n) of a result in text format (the
** last rows of a shorter result: *done_p is then 1) to a result set whose columns the
** caller has set up. The cell type decides (sql_bridge.h); each text is parsed
** strictly, the whole text consumed:
**
** | cell type    | the text                                                  | bytea (oid 17) | NULL      |
** |--------------|-----------------------------------------------------------|----------------|-----------|
** | INT, INT_ALT | an integer (digits, a leading '-') that fits 32 bits      | refused        | null flag |
** | FLOAT        | a decimal number, the nearest double; NaN, Infinity, -Infinity | refused   | null flag |
** | CHAR         | at most 64 bytes                                          | refused        | null flag |
** | LONG         | any length, len its length                                | refused        | null flag |
**
** A number beyond the range of a double (a numeric of 1e400) is refused; one too
** small for a double becomes the nearest, 0 or a subnormal. A bytea's text is its hex form, not its bytes:
** it is refused for every cell. A refused value fails the call with its row, its
** column and the rule. After any failure the set holds exactly the rows and cells it
** had before the call (its room may have grown) and nothing is left allocated.
*/
#ifndef ULMORA_SQL_LIBPQ_H
#define ULMORA_SQL_LIBPQ_H

#include "sql_bridge.h"
#include "sql_where.h"

#include <libpq-fe.h>

#include <errno.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>

/** The type oid of bytea, whose text form is hex. */
#define SQL_LIBPQ_BYTEA_OID 17

/** The text of one number of a record value list, in a caller's array: room for a
** double of 17 significant digits, its sign, point and exponent. */
typedef struct sql_libpq_number {
  char text[32]; /**< terminated */
} sql_libpq_number;

/** @cond */
/* The bridge's own steps; not part of the interface. */

/* PGRES_TUPLES_CHUNK, the status of a part of the rows in the chunked mode of libpq
** 17, by its number, which the headers of earlier versions do not name. */
#define SQL_LIBPQ_TUPLES_CHUNK 12

/* The checks before parameters are written: the list, the array, and room in it for
** count values from first. */
ULMORA_SQL_INLINE int sql_libpq_params_check(const void *list, const char **values, int room,
                                             int count, int max, int first,
                                             sql_bridge_error *err) {
  if (!sql_ptr_ok(list)) return sql_bridge_refused(err, "the list fails the pointer rule");
  if (!sql_ptr_ok(values))
    return sql_bridge_refused(err, "the parameter array fails the pointer rule");
  if (count < 0 || count > max)
    return sql_bridge_refused(
        err, count < 0 ? "a negative number of values" : "more values than the record holds");
  if (first < 1) return sql_bridge_refused(err, "placeholders count from 1");
  if (room < 0 || first - 1 > room - count)
    return sql_bridge_refused(err, "a parameter array without room for the values");
  return SQL_OK;
}

/* Writes a double as the server reads it back: 17 significant digits, with a "." for
** the locale's decimal point, which printf writes; NaN and the infinities by the
** server's names. size leaves room for a point of a few bytes. */
ULMORA_SQL_INLINE void sql_libpq_write_double(double value, char *out, size_t size) {
  const char *point = localeconv()->decimal_point;
  char *at;
  if (isnan(value)) {
    snprintf(out, size, "NaN");
  } else if (isinf(value)) {
    snprintf(out, size, value < 0 ? "-Infinity" : "Infinity");
  } else {
    snprintf(out, size, "%.17g", value);
    if (strcmp(point, ".") != 0 && (at = strstr(out, point)) != ULMORA_SQL_NULL) {
      const size_t n = strlen(point);
      *at = '.';
      memmove(at + 1, at + n, strlen(at + n) + 1);
    }
  }
}

/* The rows [from, from + n) of a result, n cut at its end: the checks of a fetch. */
ULMORA_SQL_INLINE int sql_libpq_fetch_check(const PGresult *res, int from, int n,
                                            sql_results *set, int *count,
                                            sql_bridge_error *err) {
  int status = ULMORA_SQL_CAST(int, PQresultStatus(res)), rows;
  if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
      status == PGRES_NONFATAL_ERROR)
    return sql_bridge_db_fail(err, status, PQresultErrorMessage(res));
  if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE &&
      status != SQL_LIBPQ_TUPLES_CHUNK && status != PGRES_COMMAND_OK)
    return sql_bridge_refused(err, "a result that holds no rows");
  if (PQbinaryTuples(res)) return sql_bridge_refused(err, "a result in binary format");
  status = sql_bridge_fetch_check(set, n, PQnfields(res), err);
  if (status != SQL_OK) return status;
  rows = PQntuples(res);
  if (from < 0 || from > rows) return sql_bridge_refused(err, "rows from beyond the result");
  *count = n < rows - from ? n : rows - from;
  if (*count > INT_MAX - set->num_rows)
    return sql_bridge_fail(err, SQL_ERR_NO_MEMORY, -1, -1, ULMORA_SQL_NULL,
                           "more rows than a set counts");
  return SQL_OK;
}
/** @endcond */

/** Reads the text of an integer as libpq gives it: an optional '-' and one or more
** digits, nothing else. A value beyond 64 bits is answered as one beyond 32 bits, so
** that the cell's rule refuses it as such.
** @param text the text: len bytes, as PQgetvalue() and PQgetlength() give them
** @param len its length
** @param value receives the integer
** @return null, or the reason of a refusal
** @sa sql_libpq_parse_double(), sql_libpq_fetch() */
ULMORA_SQL_INLINE const char *sql_libpq_parse_integer(const char *text, size_t len,
                                                      int64_t *value) {
  const uint64_t beyond = UINT64_C(1) << 40; /* beyond 32 bits, and far from 64 */
  const size_t negative = len > 0 && text[0] == '-';
  uint64_t n = 0;
  size_t i;
  if (len == negative) return "a text that is not an integer";
  for (i = negative; i < len; i++) {
    if (text[i] < '0' || text[i] > '9') return "a text that is not an integer";
    if (n < beyond) n = n * 10 + ULMORA_SQL_CAST(unsigned, text[i] - '0');
  }
  if (n > beyond) n = beyond;
  *value = negative ? -ULMORA_SQL_CAST(int64_t, n) : ULMORA_SQL_CAST(int64_t, n);
  return ULMORA_SQL_NULL;
}

/** Reads the text of a number as libpq gives it (float4, float8, numeric, the integer
** types): a decimal number of digits, '.', 'e', 'E', '+' and '-', read whole, or "NaN",
** "Infinity" or "-Infinity". Hex, blanks, "inf" and the like are refused; a number
** beyond the range of a double is refused, one too small becomes the nearest double.
** The decimal point is '.', whatever the locale.
** @param text the text: len bytes and a terminator, as PQgetvalue() and PQgetlength()
** give them
** @param len its length
** @param value receives the number
** @return null, or the reason of a refusal
** @sa sql_libpq_parse_integer(), sql_libpq_fetch() */
ULMORA_SQL_INLINE const char *sql_libpq_parse_double(const char *text, size_t len,
                                                     double *value) {
  char local[64];
  const char *point = localeconv()->decimal_point, *read = text;
  char *end;
  size_t i;
  if ((len == 3 && !memcmp(text, "NaN", 3)) || (len == 8 && !memcmp(text, "Infinity", 8)) ||
      (len == 9 && !memcmp(text, "-Infinity", 9))) {
    *value = text[0] == 'N' ? NAN : text[0] == '-' ? -INFINITY : INFINITY;
    return ULMORA_SQL_NULL;
  }
  if (len == 0) return "a text that is not a number";
  for (i = 0; i < len; i++)
    if (!strchr("0123456789.eE+-", text[i]) || !text[i]) return "a text that is not a number";
  if (strcmp(point, ".") != 0) { /* strtod reads the locale's point: a copy with it */
    const size_t pn = strlen(point);
    size_t o = 0;
    for (i = 0; i < len; i++) {
      if (o + pn >= sizeof local) return "a number too long to read in this locale";
      if (text[i] == '.') {
        memcpy(local + o, point, pn);
        o += pn;
      } else {
        local[o++] = text[i];
      }
    }
    local[o] = '\0';
    read = local;
    len = o;
  }
  errno = 0;
  *value = strtod(read, &end);
  if (end != read + len) return "a text that is not a number";
  if (errno == ERANGE && (*value == HUGE_VAL || *value == -HUGE_VAL))
    return "a number beyond the range of a double";
  return ULMORA_SQL_NULL;
}

/** @cond */
/* Fills cell (row, c) of the set from the text of the result's row r; answers the
** status, the reason of a refusal in *why. */
ULMORA_SQL_INLINE int sql_libpq_cell(const PGresult *res, int r, sql_results *set, int row,
                                     int c, const char **why) {
  const int type = set->cols[c].type;
  const char *text = PQgetvalue(res, r, c);
  const size_t len = ULMORA_SQL_CAST(size_t, PQgetlength(res, r, c));
  int64_t integer;
  double real;
  if (PQgetisnull(res, r, c)) return SQL_OK;
  if (PQftype(res, c) == SQL_LIBPQ_BYTEA_OID)
    return sql_refuse(why,
                      type == SQL_TYPE_CHAR || type == SQL_TYPE_LONG ? "a blob for a text cell"
                      : type == SQL_TYPE_FLOAT ? "a blob for a floating cell"
                                               : "a blob for an integer cell",
                      SQL_ERR_INTERNAL);
  switch (type) {
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      if ((*why = sql_libpq_parse_integer(text, len, &integer)) != ULMORA_SQL_NULL)
        return SQL_ERR_INTERNAL;
      return sql_bridge_put_integer(set, row, c, integer, why);
    case SQL_TYPE_FLOAT:
      if ((*why = sql_libpq_parse_double(text, len, &real)) != ULMORA_SQL_NULL)
        return SQL_ERR_INTERNAL;
      return sql_results_set_double_why(set, row, c, real, why);
    case SQL_TYPE_CHAR:
    case SQL_TYPE_LONG:
      return sql_results_set_text_why(set, row, c, text, len, why);
    default:
      return sql_refuse(why, "a column of no type", SQL_ERR_INTERNAL);
  }
}

/* Adds a row to the set from the result's row r: answers the status, the failing
** column in *col (-1 for the row itself) and the reason in *why. */
ULMORA_SQL_INLINE int sql_libpq_row(const PGresult *res, int r, sql_results *set, int *col,
                                    const char **why) {
  int c, status = sql_results_add_row_why(set, why);
  *col = -1;
  for (c = 0; status == SQL_OK && c < set->num_cols; c++) {
    status = sql_libpq_cell(res, r, set, set->num_rows - 1, c, why);
    if (status != SQL_OK) *col = c;
  }
  return status;
}
/** @endcond */

/** @copydoc sql_libpq_where_params()
** @param err receives what failed, when not null (sql_bridge.h) */
ULMORA_SQL_INLINE int sql_libpq_where_params_why(const sql_where *where, int style, int first,
                                                 const char **values, int room,
                                                 sql_bridge_error *err) {
  int i, status;
  if (sql_ptr_ok(where) && style != SQL_WHERE_DOLLAR)
    return sql_bridge_refused(err, "libpq reads $n placeholders only");
  status =
      sql_libpq_params_check(where, values, room, sql_ptr_ok(where) ? where->num_values : 0,
                             ULMORA_SQL_MAX_CONDS, first, err);
  for (i = 0; status == SQL_OK && i < where->num_values; i++)
    values[first - 1 + i] = where->values[i];
  return status;
}

/** Writes the values of a WHERE clause into the parameter array of PQexecParams() or
** PQexecPrepared(): values[first - 1 + i] points to value i, the text of the
** placeholder `$(first + i)`. The statement's own parameters before the clause, at
** values[0] to values[first - 2], are the caller's; pass first + where->num_values - 1
** parameters in all.
** @param where the values, rendered in the style #SQL_WHERE_DOLLAR from first; only read,
** and pointed into
** @param style the style the clause was rendered in: #SQL_WHERE_DOLLAR, the only one libpq reads
** @param first the number of the first value's placeholder, 1 or more
** @param values the array, of room entries
** @param room the entries of values
** @return #SQL_OK; #SQL_ERR_INTERNAL for a style other than #SQL_WHERE_DOLLAR, a pointer
** that fails the pointer rule, a record counting a negative number of values or more
** than #ULMORA_SQL_MAX_CONDS, a first below 1, and an array without room for the
** values; values is then as it was.
** @sa sql_where_append(), sql_libpq_rec_params(), sql_libpq_fetch() */
ULMORA_SQL_INLINE int sql_libpq_where_params(const sql_where *where, int style, int first,
                                             const char **values, int room) {
  return sql_libpq_where_params_why(where, style, first, values, room, ULMORA_SQL_NULL);
}

/** @copydoc sql_libpq_rec_params()
** @param err receives what failed, when not null (sql_bridge.h) */
ULMORA_SQL_INLINE int sql_libpq_rec_params_why(const sql_rec *rec, int first,
                                               const char **values, int room,
                                               sql_libpq_number *numbers,
                                               sql_bridge_error *err) {
  int i, status = sql_libpq_params_check(rec, values, room, sql_ptr_ok(rec) ? rec->num_vals : 0,
                                         INT_MAX, first, err);
  if (status == SQL_OK && rec->num_vals > 0 && (!sql_ptr_ok(rec->vals) || !sql_ptr_ok(numbers)))
    return sql_bridge_refused(err, !sql_ptr_ok(rec->vals)
                                       ? "the list's entries fail the pointer rule"
                                       : "the number array fails the pointer rule");
  for (i = 0; status == SQL_OK && i < rec->num_vals; i++) {
    const sql_rec_val *v = &rec->vals[i];
    const char **to = &values[first - 1 + i];
    switch (v->type) {
      case SQL_TYPE_CHAR:
        if (!memchr(v->s, '\0', sizeof v->s))
          status = sql_bridge_refused_value(err, i, "a character value without its terminator");
        *to = v->s;
        break;
      case SQL_TYPE_FLOAT:
        sql_libpq_write_double(v->f, numbers[i].text, sizeof numbers[i].text);
        *to = numbers[i].text;
        break;
      case SQL_TYPE_INT:
      case SQL_TYPE_INT_ALT:
        snprintf(numbers[i].text, sizeof numbers[i].text, "%d", v->i);
        *to = numbers[i].text;
        break;
      case SQL_TYPE_LONG:
        *to = ULMORA_SQL_CAST(const char *, v->raw);
        if (v->raw && (v->len < 0 || memchr(v->raw, '\0', ULMORA_SQL_CAST(size_t, v->len)) ||
                       ULMORA_SQL_CAST(const char *, v->raw)[v->len] != '\0'))
          status = sql_bridge_refused_value(err, i,
                                            "a long value whose text does not end at its len");
        break;
      default:
        status = sql_bridge_refused_value(err, i, "an entry of no type");
    }
  }
  return status;
}

/** Writes the entries of a record value list into the parameter array of PQexecParams()
** or PQexecPrepared(): values[first - 1 + i] is entry i's text, as the header's page
** says, the parameter `$(first + i)` that sql_where_add_rec_values() numbers.
** @param rec the entries, only read, and pointed into
** @param first the number of the first entry's placeholder, 1 or more
** @param values the array, of room entries
** @param room the entries of values
** @param numbers storage for the numbers' texts, one per entry (rec->num_vals), which
** values points into; it lives as long as the parameters are used
** @return #SQL_OK; #SQL_ERR_INTERNAL for a pointer that fails the pointer rule, a list
** counting a negative number of entries, a first below 1, an array without room for
** the entries, an entry of no type, a character entry without a terminator in its
** 65 bytes, and a long entry of a negative len or whose text holds a zero byte or
** does not end at len. After a refusal the array's entries are not to be used.
** @sa sql_where_add_rec_values(), sql_libpq_where_params() */
ULMORA_SQL_INLINE int sql_libpq_rec_params(const sql_rec *rec, int first, const char **values,
                                           int room, sql_libpq_number *numbers) {
  return sql_libpq_rec_params_why(rec, first, values, room, numbers, ULMORA_SQL_NULL);
}

/** @copydoc sql_libpq_fetch()
** @param err receives what failed, when not null (sql_bridge.h): for a refused value
** its row (0 for the row from), its column and the rule; for a failed result libpq's
** status (ExecStatusType) and PQresultErrorMessage() */
ULMORA_SQL_INLINE int sql_libpq_fetch_why(const PGresult *res, int from, int n,
                                          sql_results *set, int *done_p,
                                          sql_bridge_error *err) {
  const char *why = ULMORA_SQL_NULL;
  int before, count = 0, k, status;
  if (!sql_ptr_ok(res)) return sql_bridge_refused(err, "no result");
  status = sql_libpq_fetch_check(res, from, n, set, &count, err);
  if (status != SQL_OK) return status;
  before = set->num_rows;
  status = sql_results_reserve_why(set, before + count, &why);
  if (status != SQL_OK) return sql_bridge_fail(err, status, -1, -1, ULMORA_SQL_NULL, why);
  for (k = 0; k < count; k++) {
    int c;
    status = sql_libpq_row(res, from + k, set, &c, &why);
    if (status != SQL_OK)
      return sql_bridge_fetch_failed(set, before, status, k, c, PQfname(res, c), why, err);
  }
  if (done_p) *done_p = from + count == PQntuples(res);
  return SQL_OK;
}

/** Appends the rows [from, from + n) of a result to a result set: all of them, or those
** up to the result's last row.
** The set has the result's number of columns, of the types that the caller chose; each
** text goes into its cell by the cell's type, as the table of the header's page says.
** @param res the result, in text format, only read
** @param from the first row to append, 0 to PQntuples(res)
** @param n the rows to append at most, 0 or more
** @param set the result set, which grows
** @param done_p receives 1 when the rows appended end at the result's last row, else
** 0; may be null
** @return #SQL_OK; #SQL_ERR_INTERNAL for a pointer that fails the pointer rule, a
** result that holds no rows (a COPY) or is in binary format, a negative n, a from
** beyond the result, a set of another number of columns, and a value that its cell
** does not take; #SQL_ERR_NO_MEMORY when the set cannot grow or a
** text cannot be copied; #SQL_ERR_DATABASE for a failed result (PGRES_FATAL_ERROR,
** PGRES_BAD_RESPONSE). After a failure the set holds exactly its rows of before the call.
** @sa sql_libpq_where_params(), sql_results_add_column(), sql__utils_merge_results(), sql__utils_free_results() */
ULMORA_SQL_INLINE int sql_libpq_fetch(const PGresult *res, int from, int n, sql_results *set,
                                      int *done_p) {
  return sql_libpq_fetch_why(res, from, n, set, done_p, ULMORA_SQL_NULL);
}

#endif /* ULMORA_SQL_LIBPQ_H */
