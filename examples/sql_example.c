/*
** sql_example.c: the SQL module's main job, from names to merged result rows.
**
** The program
**   1. checks the names of its table and columns with sql__utils_val_sql_id, which
**      trims and lowers them: only an accepted name enters SQL text;
**   2. creates the table from the module's statement keywords and dialect-1 type
**      names, and fills it, every value bound as a parameter;
**   3. builds a search with the module's condition builders;
**   4. assembles the SELECT statement in an sql_str from the module's keywords, its
**      WHERE clause rendered from the search by sql_where.h, the search's values
**      again bound as parameters;
**   5. fetches the rows a page at a time into result sets and merges the pages
**      into one with sql__utils_merge_results;
**   6. prints the rows and releases everything.
**
** The module does no database access; the program talks to the database through
** example_db.h. This file linked with db_sqlite.c is sql_example (SQLite in
** memory), with db_postgres.c sql_example_postgres (the PostgreSQL server that
** libpq's PG* environment variables name). Both print the same. The module writes
** each statement to its log, here standard error ("SQL: ...").
**
** usage: sql_example [TABLE [CITY]]
**   TABLE  the name of the table to create (" Trips " when not given)
**   CITY   the city whose travellers are searched, in any case ("berlin")
** Exit status: 0 success; 1 the database or the module failed; 2 bad arguments,
** a table name that the module refuses among them.
*/
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gen_lowlevel.h>
#include <sql_utils.h>
#include <sql_where.h>

#include "example_db.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

#define TYPE_DIALECT 1 /* the type table's dialect whose names both databases read */
#define PAGE_ROWS 2    /* rows fetched into one result set */

/* The table's columns, as the program spells their names. */
enum { TRAVELLER, CITY, SPENT, BUDGET, NOTES, NUM_COLUMNS };
static struct column {
  const char *given;
  int type;                             /* SQL_TYPE_* */
  int width;                            /* printf width when printed; negative: left-aligned */
  char name[ULMORA_SQL_ID_MAX_LEN + 1]; /* the module's normal form of the name */
} columns[NUM_COLUMNS] = {
    {"Traveller", SQL_TYPE_CHAR, -10, ""}, {" City", SQL_TYPE_CHAR, -8, ""},
    {"Spent", SQL_TYPE_FLOAT, 8, ""},      {"Budget", SQL_TYPE_INT, 7, ""},
    {"Notes", SQL_TYPE_LONG, 0, ""},
};

/* The rows, one text per column; a null pointer is SQL null. */
static const char *const rows[][NUM_COLUMNS] = {
    {"Anna", "Berlin", "420.50", "600", "Museum island for three days."},
    {"Bruno", "Paris", "980", "900", NULL},
    {"Carla", "berlin", "310.25", "500", "Short stay."},
    {"Dmitri", "Berlin", "1250", "1000", "Conference week, hotel booked late."},
    {"Elena", "BERLIN", "880", "1200", NULL},
    {"Farid", "Madrid", "150", "300", "Day trips to Toledo and Segovia."},
    {"Greta", "Berlin", NULL, "800", "Not settled yet."},
    {"Hana", "Berlin", "760.40", "700", "Over budget: two extra nights."},
    {"Ivan", NULL, "200", "400", "City not recorded."},
    {"Jana", "Berlin", "95", NULL, "Overnight visit, no budget set."},
    {"Karla", "Lisbon", "640", "800", NULL},
    {"Laura", "Berlin", "505.75", "650", "Weekend with friends."},
    {"Mara", "Berlin", "612", "700", "Rail pass and a room near the station."},
    {"OLGA", "Berlin", "300", "500", "In capitals: the case-sensitive *a* misses her."},
};
#define NUM_ROWS ((int)(sizeof rows / sizeof rows[0]))

static const char *program = "sql_example";

/* Every module call returns a status; the program stops at the first failure. */
static int failed(int status, const char *what) {
  if (status == SQL_OK) return 0;
  fprintf(stderr, "%s: %s failed: %s (%d)\n", program, what, sql_status_text(status), status);
  return 1;
}

/* ---- 1. Names ------------------------------------------------------------ */

/* Checks a name with the module, which trims and lowers a copy of it in place and,
** refusing it, writes an ERROR line to its log. The normal form goes to id. */
static int check_name(const char *given, const char *label,
                      char id[ULMORA_SQL_ID_MAX_LEN + 1]) {
  size_t len = strlen(given);
  char *text = malloc(len + 1);
  if (!text) return SQL_ERR_NO_MEMORY;
  memcpy(text, given, len + 1);
  int status = sql__utils_val_sql_id(text, label);
  if (status == SQL_OK) {
    memcpy(id, text, strlen(text) + 1); /* at most 18 characters once accepted */
    printf("%s \"%s\" -> %s\n", label, given, id);
  }
  free(text);
  return status;
}

/* ---- Statements, piece by piece ------------------------------------------ */

/* Appends text to the statement. After a failure nothing more is added and the
** failure stays in *status_p, so that a run of appends is checked once. */
static void add(sql_str *sql, const char *text, int *status_p) {
  if (*status_p == SQL_OK) *status_p = sql__utils_add_str(sql, text, 0);
}

/* A name between double quotes: quoted, a name such as "order" or "2024" is not
** read as a keyword or a number. */
static void add_name(sql_str *sql, const char *name, int *status_p) {
  if (*status_p == SQL_OK) *status_p = sql_where_add_name(sql, name);
}

static void add_keyword(sql_str *sql, int command, int *status_p) {
  char keyword[ULMORA_SQL_ASC_COMMAND_SIZE];
  if (*status_p == SQL_OK) *status_p = sql__utils_get_asc_command(command, keyword);
  add(sql, keyword, status_p);
}

/* Parameter $number, where a value is bound. */
static void add_param(sql_str *sql, int number, int *status_p) {
  if (*status_p == SQL_OK) *status_p = sql_where_add_placeholder(sql, SQL_WHERE_DOLLAR, number);
}

/* ---- 2. The table -------------------------------------------------------- */

/* The table, its column types from the module's type table. */
static int create_table(db *d, const char *table, sql_str *sql) {
  int status = sql__utils_clear_str(sql);
  add_keyword(sql, SQL_CMD_CREATE_TABLE, &status);
  add_name(sql, table, &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    char type[ULMORA_SQL_ASC_TYPE_SIZE] = "";
    if (status == SQL_OK) status = sql__utils_get_asc_type(TYPE_DIALECT, columns[c].type, type);
    add(sql, c ? ", " : " (", &status);
    add_name(sql, columns[c].name, &status);
    add(sql, " ", &status);
    add(sql, type, &status);
    /* a CHAR cell holds 64 characters and the terminator */
    if (columns[c].type == SQL_TYPE_CHAR) add(sql, "(64)", &status);
  }
  add(sql, ")", &status);
  if (failed(status, "assembling CREATE TABLE") || failed(sql__utils_print_str(sql), "logging"))
    return EXIT_FAILED;
  return db_run(d, sql->s, 0, NULL) == 0 ? EXIT_OK : EXIT_FAILED;
}

/* The rows, through one INSERT statement whose values are all parameters. */
static int fill_table(db *d, const char *table, sql_str *sql) {
  int status = sql__utils_clear_str(sql);
  add_keyword(sql, SQL_CMD_INSERT, &status);
  add_name(sql, table, &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    add(sql, c ? ", " : " (", &status);
    add_name(sql, columns[c].name, &status);
  }
  for (int c = 0; c < NUM_COLUMNS; c++) {
    add(sql, c ? ", " : ") VALUES (", &status);
    add_param(sql, c + 1, &status);
  }
  add(sql, ")", &status);
  if (failed(status, "assembling INSERT") || failed(sql__utils_print_str(sql), "logging"))
    return EXIT_FAILED;
  for (int r = 0; r < NUM_ROWS; r++)
    if (db_run(d, sql->s, NUM_COLUMNS, rows[r]) != 0) return EXIT_FAILED;
  printf("table %s: %d rows\n", table, NUM_ROWS);
  return EXIT_OK;
}

/* ---- 3. The search ------------------------------------------------------- */

/* Travellers with an "a" in their name who went to the city, in any case, and
** spent at most 900, less than their budget. */
static int build_search(const char *table, const char *city, sql_search *search) {
  int status =
      sql__utils_build_ascii_cond(table, columns[TRAVELLER].name, "*a*", SQL_OP_LIKE, search);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond(table, columns[CITY].name, city, SQL_OP_EQ, search);
  if (status == SQL_OK) status = sql__utils_set_ascii_cond_not_sensitive(search);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond(table, columns[SPENT].name, "900", SQL_OP_LE, search);
  if (status == SQL_OK)
    status = sql__utils_build_field_cond(table, columns[SPENT].name, SQL_OP_LT, table,
                                         columns[BUDGET].name, search);
  return failed(status, "building the search") ? EXIT_FAILED : EXIT_OK;
}

/* ---- 4. The SELECT statement --------------------------------------------- */

/* The SELECT statement of the search. Its WHERE clause comes from sql_where.h: each
** condition with its operator's text from the module, names quoted, a comparison
** that ignores case lowered on both sides, the search's "*" a LIKE wildcard. A value
** never enters the text: it becomes the next parameter, and where receives what to
** bind to it. */
static int build_select(const char *table, const sql_search *search, sql_str *sql,
                        sql_where *where) {
  int status = sql__utils_clear_str(sql);
  add_keyword(sql, SQL_CMD_SELECT, &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    add(sql, c ? ", " : "", &status);
    add_name(sql, columns[c].name, &status);
  }
  add(sql, " FROM ", &status);
  add_name(sql, table, &status);
  if (status == SQL_OK) status = sql_where_append(sql, search, SQL_WHERE_DOLLAR, 1, where);
  add(sql, " ORDER BY ", &status);
  add_name(sql, columns[TRAVELLER].name, &status);
  if (failed(status, "assembling SELECT") || failed(sql__utils_print_str(sql), "logging"))
    return EXIT_FAILED;
  printf("values:");
  for (int v = 0; v < where->num_values; v++)
    printf("%s $%d = '%s'", v ? "," : "", v + 1, where->values[v]);
  printf("\n");
  return EXIT_OK;
}

/* ---- 5. Pages of rows into result sets ----------------------------------- */

/* What a result set owns, the module frees through the low-level services, so it is
** allocated there. An answer of 1000 or less is a failure, not only null. */
static void *alloc(size_t size) {
  void *block = gen__mem_malloc((ullong)size, 1, __FILE__, __LINE__);
  return (uintptr_t)block > 1000 ? block : NULL;
}

/* Gives an empty set the table's columns, each with room for max_rows rows; with 0
** the columns get no buffers. A merge needs the same columns on both sides: count
** and types. On failure the set keeps what was made, for the release. */
static int open_results(sql_results *set, int max_rows) {
  memset(set, 0, sizeof *set);
  if (!(set->cols = alloc(NUM_COLUMNS * sizeof(sql_col)))) return 0;
  memset(set->cols, 0, NUM_COLUMNS * sizeof(sql_col));
  set->num_cols = NUM_COLUMNS;
  for (int c = 0; c < NUM_COLUMNS; c++) {
    sql_col *col = &set->cols[c];
    col->type = columns[c].type;
    if (max_rows == 0) continue;
    if (!(col->nulls = alloc((size_t)max_rows))) return 0;
    if (!(col->data = alloc((size_t)max_rows * sql_cell_size(col->type)))) return 0;
  }
  set->max_rows = max_rows;
  return 1;
}

/* Copies the database's current row into the page. The row is counted first, null
** in every column, so that the page can be released whatever fails; each value then
** takes its place. A long text gets a buffer of its own, which the set owns. */
static int store_row(db *d, sql_results *page) {
  const int r = page->num_rows++;
  for (int c = 0; c < page->num_cols; c++) {
    sql_col *col = &page->cols[c];
    char *cell = (char *)col->data + (size_t)r * sql_cell_size(col->type);
    const char *text = db_cell(d, c);
    col->nulls[r] = 1;
    memset(cell, 0, sql_cell_size(col->type));
    if (!text) continue;
    if (col->type == SQL_TYPE_CHAR) {
      snprintf(cell, ULMORA_SQL_CHAR_CELL_SIZE, "%s", text);
    } else if (col->type == SQL_TYPE_FLOAT) {
      *(double *)cell = strtod(text, NULL);
    } else if (col->type == SQL_TYPE_LONG) {
      sql_raw *raw = (sql_raw *)cell;
      char *copy = gen__str_dup_fn(text, __FILE__, __LINE__);
      if ((uintptr_t)copy <= 1000) return 0;
      raw->raw = copy;
      raw->len = (int)strlen(copy);
    } else {
      *(int *)cell = (int)strtol(text, NULL, 10);
    }
    col->nulls[r] = 0;
  }
  return 1;
}

/* Reads the query's rows a page at a time: each page is a result set of its own,
** merged into total and released. */
static int fetch_pages(db *d, sql_results *total) {
  if (!open_results(total, 0)) return EXIT_FAILED;
  for (int number = 1, more = 1; more; number++) {
    sql_results page;
    int ok = open_results(&page, PAGE_ROWS), status = SQL_OK;
    while (ok && page.num_rows < PAGE_ROWS && (more = db_next_row(d)) == 1)
      ok = store_row(d, &page);
    if (ok && more >= 0) {
      if (page.num_rows > 0)
        printf("page %d: %d row%s\n", number, page.num_rows, page.num_rows == 1 ? "" : "s");
      status = sql__utils_merge_results(total, &page);
    }
    sql__utils_free_results(&page);
    if (!ok) fprintf(stderr, "%s: out of memory\n", program);
    if (!ok || more < 0 || failed(status, "sql__utils_merge_results")) return EXIT_FAILED;
  }
  printf("merged: %d row%s\n", total->num_rows, total->num_rows == 1 ? "" : "s");
  return EXIT_OK;
}

/* ---- 6. The rows --------------------------------------------------------- */

static void print_rows(const sql_results *set) {
  char cell[ULMORA_SQL_CHAR_CELL_SIZE + 32];
  printf("\n");
  for (int c = 0; c < set->num_cols; c++)
    printf("%*s%s", columns[c].width, columns[c].name, c + 1 < set->num_cols ? " " : "\n");
  for (int r = 0; r < set->num_rows; r++) {
    for (int c = 0; c < set->num_cols; c++) {
      const sql_col *col = &set->cols[c];
      if (col->nulls[r])
        snprintf(cell, sizeof cell, "NULL");
      else if (col->type == SQL_TYPE_CHAR)
        snprintf(cell, sizeof cell, "%s",
                 (const char *)col->data + (size_t)r * sql_cell_size(col->type));
      else if (col->type == SQL_TYPE_FLOAT)
        snprintf(cell, sizeof cell, "%.2f", ((const double *)col->data)[r]);
      else if (col->type == SQL_TYPE_LONG)
        snprintf(cell, sizeof cell, "%s", ((const sql_raw *)col->data)[r].raw);
      else
        snprintf(cell, sizeof cell, "%d", ((const int *)col->data)[r]);
      printf("%*s%s", columns[c].width, cell, c + 1 < set->num_cols ? " " : "\n");
    }
  }
}

/* ---- The job, in order --------------------------------------------------- */

static int usage(void) {
  fprintf(stderr, "usage: %s [TABLE [CITY]]\n", program);
  return EXIT_USAGE;
}

int main(int argc, char **argv) {
  const char *given_table = argc > 1 ? argv[1] : " Trips ";
  const char *city = argc > 2 ? argv[2] : "berlin";
  char table[ULMORA_SQL_ID_MAX_LEN + 1];

  if (argc > 0 && strrchr(argv[0], '/')) program = strrchr(argv[0], '/') + 1;
  /* Line by line, so that the log's lines on standard error fall into place. */
  setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
  if (argc > 3) return usage();
  if (failed(sql__utils_init(), "sql__utils_init")) return EXIT_FAILED;

  /* 1. Names: the table's from the command line, the columns' from the program. */
  int status = check_name(given_table, "table", table);
  if (status == SQL_ERR_BAD_ID) {
    fprintf(stderr, "%s: the table name \"%s\" is refused (see the ERROR line)\n", program,
            given_table);
    return usage();
  }
  for (int c = 0; c < NUM_COLUMNS && status == SQL_OK; c++)
    status = check_name(columns[c].given, "column", columns[c].name);
  if (failed(status, "checking the names")) return EXIT_FAILED;
  if (strlen(city) > ULMORA_SQL_VALUE_MAX_LEN) {
    fprintf(stderr, "%s: CITY has more than %d characters\n", program,
            ULMORA_SQL_VALUE_MAX_LEN);
    return usage();
  }

  /* Everything the run holds, all zero: each release below is safe whatever
  ** happened. A search owns no memory; emptying it is all its release does. */
  sql_str sql;
  sql_search search;
  sql_results total;
  sql_where where;
  const char *values[ULMORA_SQL_MAX_CONDS];
  memset(&sql, 0, sizeof sql);
  memset(&search, 0, sizeof search);
  memset(&total, 0, sizeof total);
  memset(&where, 0, sizeof where);
  for (int v = 0; v < ULMORA_SQL_MAX_CONDS; v++) values[v] = where.values[v];

  db *d = db_open();
  int exit_status = EXIT_FAILED;
  if (d && !create_table(d, table, &sql) && !fill_table(d, table, &sql) &&
      !build_search(table, city, &search) && !build_select(table, &search, &sql, &where) &&
      db_query(d, sql.s, where.num_values, values, PAGE_ROWS) == 0 && !fetch_pages(d, &total)) {
    print_rows(&total); /* 6. */
    exit_status = EXIT_OK;
  }
  db_close(d);
  sql__utils_free_results(&total);
  sql__utils_free_search(&search);
  sql__utils_free_str(&sql);
  return exit_status;
}
