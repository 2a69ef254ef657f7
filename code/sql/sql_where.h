/**
** @file sql_where.h
** @brief The WHERE clause of a search as SQL text, its values handed back to be
** bound and never written into the text: a renderer for C99 and later and for C++.
**
** Include it as `#include <sql_where.h>`; it lies beside sql_utils.h, which it
** includes, and needs nothing more than it: the CMake target UlmoraSQL::SQL and
** `pkg-config --cflags --libs ulmora-sql` serve both. Everything here is defined in
** the header (static inline), so the module's exports stay as they are.
**
** @par What it writes
** sql_where_append() appends " WHERE " and the conditions of an sql_search, joined
** by " AND ", to an sql_str, and copies the values to bind into an sql_where. The
** forms of a condition, here with placeholders of the style #SQL_WHERE_DOLLAR:
** @code
** "table"."name" = $1                      column to value; =, !=, <, <=, >, >=
** "table"."name" < "table2"."name2"        column to column (is_field)
** "table"."name" IS NULL                   SQL_OP_IS_NULL, either kind: no value
** lower("table"."name") = lower($1)        case-insensitive (not_sensitive)
** "table"."name" LIKE $1 ESCAPE '!'        SQL_OP_LIKE
** @endcode
** The operator texts are the module's (sql__utils_get_asc_op()).
**
** @par Example
** @snippet search.c where_append
**
** @par Refusals
** Each function answers a status; its second form, named with _why, takes a last
** argument `const char **why` and on a refusal, when why is not null, stores there a
** short constant text that names the argument and the rule ("more than 20
** conditions", "placeholders count from 1", "the text could not grow"). On success
** *why is not written. The first form is the second with why null.
** @snippet search.c where_why
**
** @par Names
** Every name is written between double quotes, a double quote in it doubled, so
** that no name changes what the statement does. Names are written as the search
** holds them: the builders store any text, so check each name from outside with
** sql__utils_val_sql_id() (which trims and lowers it) before it goes into the search.
**
** @par Patterns
** A LIKE value becomes a pattern: the search's wildcard, the asterisk, becomes a
** percent sign, and a percent sign, underscore or exclamation mark of the value
** stands for itself, escaped by an exclamation mark, the escape character that the
** statement names (a backslash needs no escape). The builders store #SQL_OP_LIKE
** only for a value that holds an asterisk; without one the condition is an equality.
**
** @par What the database must be told
** - SQLite's LIKE ignores the case of ASCII letters unless the connection has run
**   `PRAGMA case_sensitive_like = ON`; PostgreSQL's LIKE compares case. A condition
**   compares case unless it is marked case-insensitive: on SQLite, run that pragma.
** - lower() takes text: mark only conditions between texts case-insensitive.
** - SQLite reads a double-quoted name that it cannot resolve as a string literal,
**   unless its double-quoted-string fallback is off: with it on, WHERE city =
**   "nosuch" finds the rows whose city is 'nosuch'. The renderer's own conditions
**   qualify their names, and an unknown qualified name fails as it should; a name
**   that a caller writes unqualified with sql_where_add_name() may silently become a
**   constant. On each SQLite connection call sqlite3_db_config() with
**   SQLITE_DBCONFIG_DQS_DML and SQLITE_DBCONFIG_DQS_DDL set to 0, or qualify every name.
** - The escape '!' is the only literal the renderer writes, and no string-literal
**   syntax treats its character specially: it reads the same whatever PostgreSQL's
**   standard_conforming_strings says. Keep that setting on (its default) all the
**   same: a program's own literals depend on it.
** - The values are bound as texts, which each database reads its own way. PostgreSQL
**   reads a text as the column's type and refuses the whole statement when it cannot
**   ('', '1.0' or '1e1' against an integer column, '1e400' against a real one), where
**   SQLite converts a text that looks like a number and compares any other as a text.
**   LIKE on a number column is an error in PostgreSQL and a match of its text in
**   SQLite. lower() changes only ASCII letters in SQLite and in PostgreSQL under
**   LC_CTYPE C, every letter under a UTF-8 LC_CTYPE. Texts are ordered by each
**   database's collation. docs/where.md tells more.
*/
#ifndef ULMORA_SQL_WHERE_H
#define ULMORA_SQL_WHERE_H

#include "sql_utils.h"

#include <limits.h>
#include <string.h>

/**
** @defgroup sql_where_style Placeholder styles
** How sql_where_append() and sql_where_add_placeholder() write the place of a
** value in the text. The numbered styles count from the number the caller gives.
** @{
*/
#define SQL_WHERE_DOLLAR 0   /**< `$1`, `$2`, ...: PostgreSQL (libpq), SQLite */
#define SQL_WHERE_QUESTION 1 /**< `?`, bound by position: SQLite, ODBC */
#define SQL_WHERE_COLON 2    /**< `:1`, `:2`, ...: SQLite, and databases that number binds so */
/** @} */

/** The bytes of one value of an sql_where: a LIKE pattern made of a value of
** #ULMORA_SQL_VALUE_MAX_LEN characters, each escaped, and its terminator. */
#define ULMORA_SQL_WHERE_VALUE_SIZE (2 * ULMORA_SQL_VALUE_MAX_LEN + 1)

/** The values that a WHERE clause of sql_where_append() binds, in placeholder order.
** values[i] goes to the i-th placeholder of the clause: in a numbered style, to the
** number first + i. The record holds its texts itself (no pointer into the search,
** no block to release), so it may be copied, and kept after the search changes. */
typedef struct sql_where {
  int num_values; /**< values to bind, 0 to #ULMORA_SQL_MAX_CONDS */
  char values[ULMORA_SQL_MAX_CONDS][ULMORA_SQL_WHERE_VALUE_SIZE]; /**< each terminated */
} sql_where;

/** @cond */
/* The renderer's own steps; not part of the interface. */

/* The escape character of the LIKE patterns, and the text that names it after LIKE. */
#define SQL_WHERE_ESCAPE '!'
#define SQL_WHERE_ESCAPE_TEXT " ESCAPE '!'"

/* A number macro as text, for the reasons that name a bound. */
#define SQL_WHERE_TEXT_OF(n) #n
#define SQL_WHERE_TEXT(n) SQL_WHERE_TEXT_OF(n)
#define SQL_WHERE_PTR_WHY(what) what " of " SQL_WHERE_TEXT(ULMORA_SQL_PTR_BOUND) " or less"
#define SQL_WHERE_GROW_WHY "the text could not grow"

/* The bytes of a name between double quotes, each character a doubled quote at most;
** of one side of a comparison, lower("table"."name"); of one condition, " WHERE ",
** a side, the longest operator between spaces, a side (a placeholder, at most
** "lower($2147483647)", is shorter) and the escape. The sizeof of each literal
** counts its terminator too: a few bytes spare. */
#define SQL_WHERE_NAME_SIZE (2 * ULMORA_SQL_ID_MAX_LEN + 2)
#define SQL_WHERE_SIDE_SIZE (sizeof "lower(" + 2 * SQL_WHERE_NAME_SIZE + sizeof ".)")
#define SQL_WHERE_COND_SIZE                                                            \
  (sizeof " WHERE " + 2 * SQL_WHERE_SIDE_SIZE + ULMORA_SQL_ASC_OP_SIZE + sizeof "  " + \
   sizeof SQL_WHERE_ESCAPE_TEXT)
/* The characters of a long name that sql_where_add_name() quotes per append. */
#define SQL_WHERE_NAME_PIECE 128

/* Whether style is one of the placeholder styles. */
ULMORA_SQL_INLINE int sql_where_style_ok(int style) {
  return style == SQL_WHERE_DOLLAR || style == SQL_WHERE_QUESTION || style == SQL_WHERE_COLON;
}

/* Takes back what a failed call appended: the text ends at len again. */
ULMORA_SQL_INLINE void sql_where_undo(sql_str *sql, int len) {
  if (!sql->s) return;
  sql->len = len;
  sql->s[len] = '\0';
}

/* Writes n bytes at out; answers the end. */
ULMORA_SQL_INLINE char *sql_where_put(char *out, const char *text, size_t n) {
  memcpy(out, text, n);
  return out + n;
}
#define SQL_WHERE_PUT(out, literal) sql_where_put(out, literal, sizeof literal - 1)

/* Writes the characters of name at out, at most max of them, up to its terminator,
** each '"' doubled; answers the end. A field is so read no further than max. */
ULMORA_SQL_INLINE char *sql_where_put_doubled(char *out, const char *name, size_t max) {
  size_t i;
  for (i = 0; i < max && name[i]; i++)
    if ((*out++ = name[i]) == '"') *out++ = '"';
  return out;
}

/* Writes one side of a comparison, `"table"."name"`, inside lower() when lower is
** set; the fields as a condition holds them. */
ULMORA_SQL_INLINE char *sql_where_put_column(char *out, const char *table, const char *name,
                                             int lower) {
  if (lower) out = SQL_WHERE_PUT(out, "lower(");
  *out++ = '"';
  out = sql_where_put_doubled(out, table, ULMORA_SQL_ID_MAX_LEN);
  out = SQL_WHERE_PUT(out, "\".\"");
  out = sql_where_put_doubled(out, name, ULMORA_SQL_ID_MAX_LEN);
  *out++ = '"';
  if (lower) *out++ = ')';
  return out;
}

/* Writes a placeholder of a known style, its number 1 or more; answers the end. */
ULMORA_SQL_INLINE char *sql_where_put_placeholder(char *out, int style, int number) {
  char digits[16], *d = digits + sizeof digits;
  if (style == SQL_WHERE_QUESTION) {
    *out++ = '?';
    return out;
  }
  *out++ = style == SQL_WHERE_DOLLAR ? '$' : ':';
  do *--d = ULMORA_SQL_CAST(char, '0' + number % 10);
  while ((number /= 10) > 0);
  return sql_where_put(out, d, ULMORA_SQL_CAST(size_t, digits + sizeof digits - d));
}

/* The characters of a value field: up to its terminator, at most
** ULMORA_SQL_VALUE_MAX_LEN. */
ULMORA_SQL_INLINE size_t sql_where_value_len(const char *value) {
  const char *end =
      ULMORA_SQL_CAST(const char *, memchr(value, '\0', ULMORA_SQL_VALUE_MAX_LEN));
  return end ? ULMORA_SQL_CAST(size_t, end - value) : ULMORA_SQL_VALUE_MAX_LEN;
}

/* Copies a value to out, which has room for ULMORA_SQL_WHERE_VALUE_SIZE bytes, as
** it stands or, for like, as a LIKE pattern: "*" to "%", and "%", "_" and the
** escape character escaped by it. */
ULMORA_SQL_INLINE void sql_where_put_value(char *out, const char *value, int like) {
  const size_t n = sql_where_value_len(value);
  size_t i;
  if (!like) {
    memcpy(out, value, n);
    out[n] = '\0';
    return;
  }
  for (i = 0; i < n; i++) {
    const char c = value[i];
    if (c == '%' || c == '_' || c == SQL_WHERE_ESCAPE) *out++ = SQL_WHERE_ESCAPE;
    *out++ = c == '*' ? '%' : c;
  }
  *out = '\0';
}

/* Writes one condition at out, which has room for SQL_WHERE_COND_SIZE bytes: " WHERE "
** for the first (index 0), " AND " for the others, then the condition. Its value goes
** to where, with the placeholder number first + where->num_values. Answers the end of
** the text in *end. */
ULMORA_SQL_INLINE int sql_where_put_cond(char *out, char **end, int index, const sql_cond *cond,
                                         int style, int first, sql_where *where,
                                         const char **why) {
  char op[ULMORA_SQL_ASC_OP_SIZE];
  const char *o = op;
  const int like = cond->op == SQL_OP_LIKE, is_null = cond->op == SQL_OP_IS_NULL;
  const int lower = cond->not_sensitive && !is_null;
  const int status = sql__utils_get_asc_op(cond->op, op);
  if (status == SQL_ERR_NO_OP)
    return sql_refuse(why, "an operator code of no operator", status);
  if (status != SQL_OK)
    return sql_refuse(why, "the trace gate refused the operator lookup", status);
  if (!cond->table[0] || !cond->name[0] ||
      (cond->is_field && !is_null && (!cond->table2[0] || !cond->name2[0])))
    return sql_refuse(why, "an empty table or column name", SQL_ERR_BAD_ID);
  out = index ? SQL_WHERE_PUT(out, " AND ") : SQL_WHERE_PUT(out, " WHERE ");
  out = sql_where_put_column(out, cond->table, cond->name, lower);
  *out++ = ' ';
  while (*o) *out++ = *o++;
  if (!is_null) {
    *out++ = ' ';
    if (cond->is_field) {
      out = sql_where_put_column(out, cond->table2, cond->name2, lower);
    } else {
      sql_where_put_value(where->values[where->num_values], cond->value.s, like);
      if (lower) out = SQL_WHERE_PUT(out, "lower(");
      out = sql_where_put_placeholder(out, style, first + where->num_values++);
      if (lower) *out++ = ')';
    }
    if (like) out = SQL_WHERE_PUT(out, SQL_WHERE_ESCAPE_TEXT);
  }
  *end = out;
  return SQL_OK;
}

/* Appends the text from text to end, not empty, as one piece. */
ULMORA_SQL_INLINE int sql_where_grow(sql_str *sql, const char *text, const char *end,
                                     const char **why) {
  const int status = sql__utils_add_str(sql, text, ULMORA_SQL_CAST(int, end - text));
  return status == SQL_OK ? status : sql_refuse(why, SQL_WHERE_GROW_WHY, status);
}
/** @endcond */

/** @copydoc sql_where_add_name
** @param why null, or where a refusal's reason goes: a constant text such as "an
** empty name" or "the text could not grow"; not written on success */
ULMORA_SQL_INLINE int sql_where_add_name_why(sql_str *sql, const char *name, const char **why) {
  char text[2 * SQL_WHERE_NAME_PIECE + 2], *end = text;
  size_t n, done = 0;
  int old, status = SQL_OK;
  if (!sql_ptr_ok(sql))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a text buffer pointer"), SQL_ERR_INTERNAL);
  if (!sql_ptr_ok(name))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a name pointer"), SQL_ERR_INTERNAL);
  if (!name[0]) return sql_refuse(why, "an empty name", SQL_ERR_BAD_ID);
  old = sql->len;
  n = strlen(name);
  *end++ = '"';
  while (done < n && status == SQL_OK) { /* a long name in pieces, each one append */
    const size_t piece = n - done < SQL_WHERE_NAME_PIECE ? n - done : SQL_WHERE_NAME_PIECE;
    end = sql_where_put_doubled(end, name + done, piece);
    done += piece;
    if (done == n) *end++ = '"';
    status = sql_where_grow(sql, text, end, why);
    end = text;
  }
  if (status != SQL_OK) sql_where_undo(sql, old);
  return status;
}

/** Appends an SQL name between double quotes, a double quote in it doubled.
** @code
** orders      "orders"
** a"b         "a""b"
** @endcode
** Quoted, a name is never read as a keyword, a number or SQL, so a name that
** sql__utils_val_sql_id() accepted stands as it is ("order", "2024"). Quoting keeps
** the name's case: a name in capitals is another name than its lowered form. For
** the names of a statement around its WHERE clause, as in SELECT "a" FROM "t".
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param name the name, terminated, of any length
** @return #SQL_OK; #SQL_ERR_BAD_ID for an empty name; #SQL_ERR_NO_MEMORY when the
** text cannot grow (with the module's report); #SQL_ERR_INTERNAL when sql or name
** fails the pointer rule (#ULMORA_SQL_PTR_BOUND or less). On a failure the text is as
** it was.
** @sa sql__utils_val_sql_id(), sql__utils_add_str(), sql_where_append() */
ULMORA_SQL_INLINE int sql_where_add_name(sql_str *sql, const char *name) {
  return sql_where_add_name_why(sql, name, ULMORA_SQL_NULL);
}

/** @copydoc sql_where_add_placeholder
** @param why null, or where a refusal's reason goes ("an unknown placeholder style",
** "placeholders count from 1", ...); not written on success */
ULMORA_SQL_INLINE int sql_where_add_placeholder_why(sql_str *sql, int style, int number,
                                                    const char **why) {
  char text[16];
  if (!sql_ptr_ok(sql))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a text buffer pointer"), SQL_ERR_INTERNAL);
  if (!sql_where_style_ok(style))
    return sql_refuse(why, "an unknown placeholder style", SQL_ERR_INTERNAL);
  if (number < 1) return sql_refuse(why, "placeholders count from 1", SQL_ERR_INTERNAL);
  return sql_where_grow(sql, text, sql_where_put_placeholder(text, style, number), why);
}

/** Appends one placeholder: `$number`, `?` or `:number`.
** For the values of a statement that the caller writes itself, such as the VALUES
** of an INSERT, in the style of its WHERE clause.
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param number the placeholder's number, 1 or more (not written for `?`)
** @return #SQL_OK; #SQL_ERR_INTERNAL for a pointer of #ULMORA_SQL_PTR_BOUND or less, an
** unknown style or a number below 1; #SQL_ERR_NO_MEMORY when the text cannot grow.
** On a failure the text is as it was.
** @sa sql_where_append(), sql_where_add_rec_values() */
ULMORA_SQL_INLINE int sql_where_add_placeholder(sql_str *sql, int style, int number) {
  return sql_where_add_placeholder_why(sql, style, number, ULMORA_SQL_NULL);
}

/** @copydoc sql_where_append
** @param why null, or where a refusal's reason goes: a constant text that names the
** argument and the rule ("more than 20 conditions", "placeholders count from 1",
** "the text could not grow", ...); not written on success */
ULMORA_SQL_INLINE int sql_where_append_why(sql_str *sql, const sql_search *search, int style,
                                           int first, sql_where *where, const char **why) {
  int c, old, status = SQL_OK;
  if (!sql_ptr_ok(where))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a values pointer"), SQL_ERR_INTERNAL);
  where->num_values = 0;
  if (!sql_ptr_ok(sql))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a text buffer pointer"), SQL_ERR_INTERNAL);
  if (!sql_ptr_ok(search))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a search pointer"), SQL_ERR_INTERNAL);
  if (!sql_where_style_ok(style))
    return sql_refuse(why, "an unknown placeholder style", SQL_ERR_INTERNAL);
  if (first < 1) return sql_refuse(why, "placeholders count from 1", SQL_ERR_INTERNAL);
  if (first > INT_MAX - ULMORA_SQL_MAX_CONDS + 1)
    return sql_refuse(why,
                      "a first number leaving no room for " SQL_WHERE_TEXT(
                          ULMORA_SQL_MAX_CONDS) " placeholders",
                      SQL_ERR_INTERNAL);
  if (search->num_conds < 0)
    return sql_refuse(why, "a search counting fewer than 0 conditions", SQL_ERR_INTERNAL);
  if (search->num_conds > ULMORA_SQL_MAX_CONDS)
    return sql_refuse(why, "more than " SQL_WHERE_TEXT(ULMORA_SQL_MAX_CONDS) " conditions",
                      SQL_ERR_INTERNAL);
  old = sql->len;
  for (c = 0; c < search->num_conds && status == SQL_OK; c++) {
    char text[SQL_WHERE_COND_SIZE], *end = text;
    status = sql_where_put_cond(text, &end, c, &search->conds[c], style, first, where, why);
    if (status == SQL_OK) status = sql_where_grow(sql, text, end, why);
  }
  if (status == SQL_OK) return status;
  where->num_values = 0;
  sql_where_undo(sql, old);
  return status;
}

/** Appends the WHERE clause of a search to an SQL text, and hands back the values to
** bind, in order.
** Writes " WHERE " and the conditions joined by " AND " (see the header's page)
** after the text that sql holds; nothing for a search of 0 conditions, which
** restricts nothing. A search counting fewer than 0 is refused: it is a record never
** filled or damaged, and a statement without its WHERE would reach every row. No
** value enters the text: each becomes a placeholder in style, numbered from first,
** and its text goes to where->values, a LIKE value as its pattern.
** #SQL_OP_IS_NULL and a column-to-column condition have no value. The fields of the
** conditions are read no further than their sizes, terminated or not.
**
** The clause's placeholders are numbered first to first + where->num_values - 1, so
** first + where->num_values is the number after its last: the first of what the
** statement binds after the clause. A statement with placeholders of its own before
** the clause passes the number after its last as first. Further conditions of the
** caller's go into the search itself, through its builders.
** @param sql the text buffer to append to: a valid record, as for
** sql__utils_add_str() (all zero, or built by the module)
** @param search the search, only read
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param first the number of the first placeholder, 1 or more; for
** #SQL_WHERE_QUESTION only checked
** @param where receives the values; what it held is overwritten
** @return #SQL_OK;
** #SQL_ERR_INTERNAL, without a report, when a pointer is #ULMORA_SQL_PTR_BOUND or
** less, style is unknown, first is below 1 or leaves no room for
** #ULMORA_SQL_MAX_CONDS numbers, or the search counts fewer than 0 or more than
** #ULMORA_SQL_MAX_CONDS conditions; also when the trace gate refuses the operator
** lookup; #SQL_ERR_NO_OP for an operator code of no operator (with the lookup's
** status check); #SQL_ERR_BAD_ID for an empty table or column name;
** #SQL_ERR_NO_MEMORY when the text cannot grow (with the module's report). On a
** failure the text is as it was before the call (its block may have grown) and
** where, when it is a usable pointer, holds no values, whichever argument was
** refused.
** @par Example
** @snippet search.c where_append
** @sa sql__utils_build_ascii_cond(), sql__utils_build_field_cond(),
** sql_where_add_name(), sql_sqlite_bind_where(), sql_libpq_where_params() */
ULMORA_SQL_INLINE int sql_where_append(sql_str *sql, const sql_search *search, int style,
                                       int first, sql_where *where) {
  return sql_where_append_why(sql, search, style, first, where, ULMORA_SQL_NULL);
}

/* ---- Statement parts ------------------------------------------------------------- */

/**
** @defgroup sql_where_parts Statement parts
** @brief The rest of a statement written from the module's records, so that a program
** describes a query once: the column list of a SELECT from a fetch attribute list,
** and the column list, the VALUES list and the SET list of an INSERT or UPDATE from
** a record value list.
** @code
** sql_where_add_columns            "trips"."city", "trips"."spent"
** sql_where_add_rec_columns        "city", "spent"
** sql_where_add_rec_values         $1, $2
** sql_where_add_rec_assignments    "city" = $1, "spent" = $2
** @endcode
** Each entry's names are read no further than their fields (#ULMORA_SQL_ID_MAX_LEN
** characters), terminated or not, and written as sql_where_add_name() writes a name.
** The values of the placeholders are the entries', in entry order: entry i goes to
** the number first + i, so first + num_vals is the number after the part's last
** placeholder, the first of a WHERE clause that follows. What an entry binds is the
** caller's (or a database bridge's) to decide by its type; no value is written into
** the text.
**
** Each function refuses, with #SQL_ERR_INTERNAL and no report, a pointer that fails
** the pointer rule (the text, the list, its entry array), a list that counts no
** entry or a negative number of them (a part of nothing is no SQL), a style or first
** that sql_where_add_placeholder() refuses and a first that leaves no room for a
** number per entry; with #SQL_ERR_BAD_ID an empty name, as sql_where_add_name() does;
** it answers #SQL_ERR_NO_MEMORY when the text cannot grow (with the module's
** report). On any failure the text is as it was before the call (its block may have
** grown). Each has a second form, named with _why, that also answers a short reason
** for a failure in *why when why is not null (on success *why is not written).
**
** @par Example: an INSERT from a record value list
** @snippet search.c where_parts
** @{ */

/** @cond */
/* The parts' steps; not part of the interface. */

/* Appends a literal piece of a part. */
#define SQL_WHERE_GROW_LITERAL(sql, literal, why) \
  sql_where_grow(sql, literal, &(literal)[sizeof literal - 1], why)

/* What every part checks first: the text and the list; then the list's count and its
** entries, read only once the list has passed. */
ULMORA_SQL_INLINE int sql_where_part_check(const sql_str *sql, const void *list,
                                           const char **why) {
  if (!sql_ptr_ok(sql))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a text buffer pointer"), SQL_ERR_INTERNAL);
  if (!sql_ptr_ok(list))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("a list pointer"), SQL_ERR_INTERNAL);
  return SQL_OK;
}
ULMORA_SQL_INLINE int sql_where_part_entries(const void *entries, int count, const char **why) {
  if (count < 0)
    return sql_refuse(why, "a list counting a negative number of entries", SQL_ERR_INTERNAL);
  if (count == 0) return sql_refuse(why, "a list of no entries", SQL_ERR_INTERNAL);
  if (!sql_ptr_ok(entries))
    return sql_refuse(why, SQL_WHERE_PTR_WHY("an entry array pointer"), SQL_ERR_INTERNAL);
  return SQL_OK;
}

/* Appends a name field of an entry as a quoted name, read no further than the field's
** size less the terminator's byte; empty is the refusal's reason for an empty one. */
ULMORA_SQL_INLINE int sql_where_part_name(sql_str *sql, const char *field, const char *empty,
                                          const char **why) {
  char name[ULMORA_SQL_ID_MAX_LEN + 1];
  size_t n = 0;
  while (n < ULMORA_SQL_ID_MAX_LEN && field[n]) {
    name[n] = field[n];
    n++;
  }
  name[n] = '\0';
  if (n == 0) return sql_refuse(why, empty, SQL_ERR_BAD_ID);
  return sql_where_add_name_why(sql, name, why);
}

/* Takes back what a failed part appended, and answers its status. */
ULMORA_SQL_INLINE int sql_where_part_end(sql_str *sql, int len, int status) {
  if (status != SQL_OK) sql_where_undo(sql, len);
  return status;
}

/* The parts of a record value list: of each entry its name when names is set, its
** placeholder numbered from first when values is set, both as `"name" = $n`. */
ULMORA_SQL_INLINE int sql_where_part_rec(sql_str *sql, const sql_rec *rec, int names,
                                         int values, int style, int first, const char **why) {
  int i, old, status = sql_where_part_check(sql, rec, why);
  if (status == SQL_OK) status = sql_where_part_entries(rec->vals, rec->num_vals, why);
  if (status != SQL_OK) return status;
  if (values && first > INT_MAX - rec->num_vals + 1)
    return sql_refuse(why, "first leaves no room for a number per entry", SQL_ERR_INTERNAL);
  old = sql->len;
  for (i = 0; i < rec->num_vals && status == SQL_OK; i++) {
    if (i) status = SQL_WHERE_GROW_LITERAL(sql, ", ", why);
    if (status == SQL_OK && names)
      status = sql_where_part_name(sql, rec->vals[i].name, "an entry with an empty name", why);
    if (status == SQL_OK && names && values) status = SQL_WHERE_GROW_LITERAL(sql, " = ", why);
    if (status == SQL_OK && values)
      status = sql_where_add_placeholder_why(sql, style, first + i, why);
  }
  return sql_where_part_end(sql, old, status);
}
/** @endcond */

/** @copydoc sql_where_add_columns()
** @param why receives the reason of a failure, when not null */
ULMORA_SQL_INLINE int sql_where_add_columns_why(sql_str *sql, const sql_fetch *fetch,
                                                const char **why) {
  int i, old, status = sql_where_part_check(sql, fetch, why);
  if (status == SQL_OK) status = sql_where_part_entries(fetch->attrs, fetch->num_attrs, why);
  if (status != SQL_OK) return status;
  old = sql->len;
  for (i = 0; i < fetch->num_attrs && status == SQL_OK; i++) {
    const sql_fetch_attr *attr = &fetch->attrs[i];
    if (i) status = SQL_WHERE_GROW_LITERAL(sql, ", ", why);
    if (status == SQL_OK)
      status =
          sql_where_part_name(sql, attr->table, "an attribute with an empty table name", why);
    if (status == SQL_OK) status = SQL_WHERE_GROW_LITERAL(sql, ".", why);
    if (status == SQL_OK)
      status =
          sql_where_part_name(sql, attr->name, "an attribute with an empty column name", why);
  }
  return sql_where_part_end(sql, old, status);
}
/** Appends the column list of a SELECT from a fetch attribute list: each attribute
** as its table name and column name, each quoted, with a full stop between them,
** joined by a comma and a blank, in list order. An attribute without a table
** name is refused rather than written unqualified: a qualified name that the
** database cannot resolve fails, where an unqualified one may be read as a string
** (see the header's page on what the database must be told). The attributes' types
** and lengths are not read.
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param fetch the attribute list, only read
** @return #SQL_OK; #SQL_ERR_INTERNAL for a refusal (see the group); #SQL_ERR_BAD_ID
** for an empty table or column name; #SQL_ERR_NO_MEMORY when the text cannot grow
** @sa sql_where_append(), sql_results_add_columns(), sql__utils_copy_fetch() */
ULMORA_SQL_INLINE int sql_where_add_columns(sql_str *sql, const sql_fetch *fetch) {
  return sql_where_add_columns_why(sql, fetch, ULMORA_SQL_NULL);
}

/** @copydoc sql_where_add_rec_columns()
** @param why receives the reason of a failure, when not null */
ULMORA_SQL_INLINE int sql_where_add_rec_columns_why(sql_str *sql, const sql_rec *rec,
                                                    const char **why) {
  return sql_where_part_rec(sql, rec, 1, 0, SQL_WHERE_DOLLAR, 1, why);
}
/** Appends the column list of an INSERT from a record value list: each entry's name,
** quoted, joined by a comma and a blank, in list order (without the parentheses).
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param rec the record value list, only read
** @return #SQL_OK; #SQL_ERR_INTERNAL for a refusal (see the group); #SQL_ERR_BAD_ID
** for an empty name; #SQL_ERR_NO_MEMORY when the text cannot grow
** @sa sql_where_add_rec_values(), sql_where_add_rec_assignments() */
ULMORA_SQL_INLINE int sql_where_add_rec_columns(sql_str *sql, const sql_rec *rec) {
  return sql_where_add_rec_columns_why(sql, rec, ULMORA_SQL_NULL);
}

/** @copydoc sql_where_add_rec_values()
** @param why receives the reason of a failure, when not null */
ULMORA_SQL_INLINE int sql_where_add_rec_values_why(sql_str *sql, const sql_rec *rec, int style,
                                                   int first, const char **why) {
  return sql_where_part_rec(sql, rec, 0, 1, style, first, why);
}
/** Appends the VALUES list of an INSERT from a record value list: one placeholder per
** entry, numbered from first, joined by a comma and a blank (without the parentheses).
** The entries' names are not read.
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param rec the record value list, only read
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param first the number of the first entry's placeholder, 1 or more; for
** #SQL_WHERE_QUESTION only checked
** @return #SQL_OK; #SQL_ERR_INTERNAL for a refusal (see the group); #SQL_ERR_NO_MEMORY
** when the text cannot grow
** @sa sql_where_add_rec_columns(), sql_sqlite_bind_rec(), sql_libpq_rec_params() */
ULMORA_SQL_INLINE int sql_where_add_rec_values(sql_str *sql, const sql_rec *rec, int style,
                                               int first) {
  return sql_where_add_rec_values_why(sql, rec, style, first, ULMORA_SQL_NULL);
}

/** @copydoc sql_where_add_rec_assignments()
** @param why receives the reason of a failure, when not null */
ULMORA_SQL_INLINE int sql_where_add_rec_assignments_why(sql_str *sql, const sql_rec *rec,
                                                        int style, int first,
                                                        const char **why) {
  return sql_where_part_rec(sql, rec, 1, 1, style, first, why);
}
/** Appends the SET list of an UPDATE from a record value list: each entry's name,
** quoted, then " = " and its placeholder, numbered from first, joined by a comma and
** a blank. A WHERE
** clause after it passes first + rec->num_vals as its first.
** @param sql the text buffer (a valid record, as for sql__utils_add_str())
** @param rec the record value list, only read
** @param style #SQL_WHERE_DOLLAR, #SQL_WHERE_QUESTION or #SQL_WHERE_COLON
** @param first the number of the first entry's placeholder, 1 or more; for
** #SQL_WHERE_QUESTION only checked
** @return #SQL_OK; #SQL_ERR_INTERNAL for a refusal (see the group); #SQL_ERR_BAD_ID
** for an empty name; #SQL_ERR_NO_MEMORY when the text cannot grow
** @sa sql_where_add_rec_columns(), sql_where_append(), sql_sqlite_bind_rec() */
ULMORA_SQL_INLINE int sql_where_add_rec_assignments(sql_str *sql, const sql_rec *rec, int style,
                                                    int first) {
  return sql_where_add_rec_assignments_why(sql, rec, style, first, ULMORA_SQL_NULL);
}
/** @} */

#endif /* ULMORA_SQL_WHERE_H */
