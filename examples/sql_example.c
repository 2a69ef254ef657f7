/*
** sql_example.c: the SQL module's main job, from names to merged result rows.
**
** The program
**   1. checks the names of its table and columns with sql__utils_val_sql_id, which
**      trims and lowers them: only an accepted name enters SQL text; the table is
**      described once, as a fetch attribute list;
**   2. creates the table from the module's statement keywords and dialect-1 type
**      names, and fills it from record value lists, one per row, whose entries the
**      database bridge binds by their types;
**   3. builds a search with the module's condition builders;
**   4. assembles the SELECT statement in an sql_str, its column list written from the
**      attribute list and its WHERE clause rendered from the search by sql_where.h,
**      the search's values bound by the bridge;
**   5. fetches the rows a page at a time through the bridge into result sets made
**      from the attribute list, and merges the pages into one;
**   6. prints the rows and releases everything.
**
** The module does no database access. Built as sql_example the program runs on
** SQLite in memory through sql_sqlite.h; built with EXAMPLE_POSTGRES defined, as
** sql_example_postgres, on the PostgreSQL server that libpq's PG* environment
** variables name, through sql_libpq.h, in a transaction that it rolls back. Both
** print the same. The module writes each statement to its log, here standard error
** ("SQL: ...").
**
** usage: sql_example [TABLE [CITY]]
**   TABLE  the name of the table to create (" Trips " when not given)
**   CITY   the city whose travellers are searched, in any case ("berlin")
** Exit status: 0 success; 1 the database or the module failed; 2 bad arguments,
** a table name that the module refuses among them.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sql_results.h>
#include <sql_utils.h>
#include <sql_where.h>
#ifdef EXAMPLE_POSTGRES
#include <sql_libpq.h>
#else
#include <sql_sqlite.h>
#endif

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

#define TYPE_DIALECT 1 /* the type table's dialect whose names both databases read */
#define PAGE_ROWS 2    /* rows fetched into one result set */

/* The table's columns: as the program spells their names, then as the module's
** fetch attribute list, whose table and column names step 1 fills in. */
enum { TRAVELLER, CITY, SPENT, BUDGET, NOTES, NUM_COLUMNS };
static const char *const given[NUM_COLUMNS] = {"Traveller", " City", "Spent", "Budget",
                                               "Notes"};
static const int widths[NUM_COLUMNS] = {-10, -8, 8, 7, 0}; /* printf's; negative: left */
static sql_fetch_attr attrs[NUM_COLUMNS] = {
    {"", "", SQL_TYPE_CHAR, 0}, {"", "", SQL_TYPE_CHAR, 0}, {"", "", SQL_TYPE_FLOAT, 0},
    {"", "", SQL_TYPE_INT, 0},  {"", "", SQL_TYPE_LONG, 0},
};
static const sql_fetch fetch = {attrs, NUM_COLUMNS};

/* The rows, one record entry per column, its name filled in when the row is
** inserted. A long entry without a text is SQL null; any other column that a row
** leaves out (NONE) is left out of its INSERT, and so null too. */
#define TEXT(t) \
  { "", SQL_TYPE_CHAR, t, 0, 0, NULL, 0 }
#define REAL(x) \
  { "", SQL_TYPE_FLOAT, "", x, 0, NULL, 0 }
#define INT(n) \
  { "", SQL_TYPE_INT, "", 0, n, NULL, 0 }
#define NOTE(t) \
  { "", SQL_TYPE_LONG, "", 0, 0, (void *)t, (int)sizeof t - 1 }
#define NO_NOTE \
  { "", SQL_TYPE_LONG, "", 0, 0, NULL, 0 }
#define NONE \
  { "", -1, "", 0, 0, NULL, 0 }
static const sql_rec_val rows[][NUM_COLUMNS] = {
    {TEXT("Anna"), TEXT("Berlin"), REAL(420.50), INT(600),
     NOTE("Museum island for three days.")},
    {TEXT("Bruno"), TEXT("Paris"), REAL(980), INT(900), NO_NOTE},
    {TEXT("Carla"), TEXT("berlin"), REAL(310.25), INT(500), NOTE("Short stay.")},
    {TEXT("Dmitri"), TEXT("Berlin"), REAL(1250), INT(1000),
     NOTE("Conference week, hotel booked late.")},
    {TEXT("Elena"), TEXT("BERLIN"), REAL(880), INT(1200), NO_NOTE},
    {TEXT("Farid"), TEXT("Madrid"), REAL(150), INT(300),
     NOTE("Day trips to Toledo and Segovia.")},
    {TEXT("Hana"), TEXT("Berlin"), REAL(760.40), INT(700),
     NOTE("Over budget: two extra nights.")},
    {TEXT("Karla"), TEXT("Lisbon"), REAL(640), INT(800), NO_NOTE},
    {TEXT("Laura"), TEXT("Berlin"), REAL(505.75), INT(650), NOTE("Weekend with friends.")},
    {TEXT("Mara"), TEXT("Berlin"), REAL(612), INT(700),
     NOTE("Rail pass and a room near the station.")},
    {TEXT("OLGA"), TEXT("Berlin"), REAL(300), INT(500),
     NOTE("In capitals: the case-sensitive *a* misses her.")},
    {TEXT("Greta"), TEXT("Berlin"), NONE, INT(800), NOTE("Not settled yet.")},
    {TEXT("Ivan"), NONE, REAL(200), INT(400), NOTE("City not recorded.")},
    {TEXT("Jana"), TEXT("Berlin"), REAL(95), NONE, NOTE("Overnight visit, no budget set.")},
};
#define NUM_ROWS ((int)(sizeof rows / sizeof rows[0]))

static const char *program = "sql_example";

/* Every module call returns a status; the program stops at the first failure. */
static int failed(int status, const char *what) {
  if (status == SQL_OK) return 0;
  fprintf(stderr, "%s: %s failed: %s (%d)\n", program, what, sql_status_text(status), status);
  return 1;
}

/* ---- The database: the few calls that open, run and read ---------------------- */

/* A bridge's failure: the row, column and rule of a refused value, or the
** database's own message. */
static int bridge_failed(int status, const sql_bridge_error *err) {
  if (status == SQL_OK) return 0;
  fprintf(stderr, "%s: %s\n", program, err->message);
  return 1;
}

#ifdef EXAMPLE_POSTGRES
typedef struct db {
  PGconn *conn;
  PGresult *query; /* the running query's rows, or null */
  int from;        /* its next row */
} db;

/* Runs sql with the values of rec or where as its parameters $1, $2, ... */
static int db_exec(db *d, const char *sql, const sql_rec *rec, const sql_where *where,
                   ExecStatusType want) {
  const char *values[ULMORA_SQL_MAX_CONDS]; /* a record's entries or a search's values */
  sql_libpq_number numbers[NUM_COLUMNS];
  sql_bridge_error err;
  int n = rec ? rec->num_vals : where ? where->num_values : 0, status = SQL_OK;
  if (rec)
    status = sql_libpq_rec_params_why(rec, 1, values, ULMORA_SQL_MAX_CONDS, numbers, &err);
  if (where)
    status = sql_libpq_where_params_why(where, SQL_WHERE_DOLLAR, 1, values,
                                        ULMORA_SQL_MAX_CONDS, &err);
  if (bridge_failed(status, &err)) return 1;
  PQclear(d->query);
  d->query = PQexecParams(d->conn, sql, n, NULL, values, NULL, NULL, 0);
  d->from = 0;
  if (PQresultStatus(d->query) == want) return 0;
  fprintf(stderr, "%s: %s", program, PQerrorMessage(d->conn));
  return 1;
}

static db *db_open(db *d) {
  d->conn = PQconnectdb("");
  if (PQstatus(d->conn) == CONNECTION_OK && !db_exec(d, "BEGIN", NULL, NULL, PGRES_COMMAND_OK))
    return d;
  if (PQstatus(d->conn) != CONNECTION_OK)
    fprintf(stderr, "%s: %s", program, PQerrorMessage(d->conn));
  return NULL;
}

static int db_run(db *d, const char *sql, const sql_rec *rec) {
  return db_exec(d, sql, rec, NULL, PGRES_COMMAND_OK);
}

static int db_query(db *d, const char *sql, const sql_where *where) {
  return db_exec(d, sql, NULL, where, PGRES_TUPLES_OK);
}

/* Appends the query's next rows, at most PAGE_ROWS, to the page. */
static int db_fetch(db *d, sql_results *page, int *done) {
  sql_bridge_error err;
  int status = sql_libpq_fetch_why(d->query, d->from, PAGE_ROWS, page, done, &err);
  d->from += PAGE_ROWS;
  return bridge_failed(status, &err);
}

/* The rollback leaves nothing behind on the server. */
static void db_close(db *d) {
  PQclear(d->query);
  if (PQstatus(d->conn) == CONNECTION_OK) PQclear(PQexec(d->conn, "ROLLBACK"));
  PQfinish(d->conn);
}
#else
typedef struct db {
  sqlite3 *conn;
  sqlite3_stmt *query; /* the running statement, or null */
} db;

static int db_failed(db *d) {
  fprintf(stderr, "%s: %s\n", program, sqlite3_errmsg(d->conn));
  return 1;
}

/* LIKE compares case, as on PostgreSQL; a condition ignores case only when the
** search says so. */
static db *db_open(db *d) {
  if (sqlite3_open(":memory:", &d->conn) == SQLITE_OK &&
      sqlite3_exec(d->conn, "PRAGMA case_sensitive_like = ON", NULL, NULL, NULL) == SQLITE_OK)
    return d;
  db_failed(d);
  return NULL;
}

/* Prepares sql with the values of rec or where bound to its parameters $1, $2, ... */
static int db_query_rec(db *d, const char *sql, const sql_rec *rec, const sql_where *where) {
  sql_bridge_error err;
  int status = SQL_OK;
  sqlite3_finalize(d->query);
  if (sqlite3_prepare_v2(d->conn, sql, -1, &d->query, NULL) != SQLITE_OK) return db_failed(d);
  if (rec) status = sql_sqlite_bind_rec_why(d->query, rec, SQL_WHERE_DOLLAR, 1, &err);
  if (where) status = sql_sqlite_bind_where_why(d->query, where, SQL_WHERE_DOLLAR, 1, &err);
  return bridge_failed(status, &err);
}

static int db_run(db *d, const char *sql, const sql_rec *rec) {
  if (db_query_rec(d, sql, rec, NULL)) return 1;
  return sqlite3_step(d->query) == SQLITE_DONE ? 0 : db_failed(d);
}

static int db_query(db *d, const char *sql, const sql_where *where) {
  return db_query_rec(d, sql, NULL, where);
}

/* Appends the statement's next rows, at most PAGE_ROWS, to the page. */
static int db_fetch(db *d, sql_results *page, int *done) {
  sql_bridge_error err;
  return bridge_failed(sql_sqlite_fetch_why(d->query, page, PAGE_ROWS, done, &err), &err);
}

static void db_close(db *d) {
  sqlite3_finalize(d->query);
  sqlite3_close(d->conn);
}
#endif

/* ---- 1. Names ------------------------------------------------------------ */

/* Checks a name with the module, which trims and lowers a copy of it in place and,
** refusing it, writes an ERROR line to its log. The normal form goes to id. */
static int check_name(const char *name, const char *label, char id[ULMORA_SQL_ID_MAX_LEN + 1]) {
  size_t len = strlen(name);
  char *text = malloc(len + 1);
  if (!text) return SQL_ERR_NO_MEMORY;
  memcpy(text, name, len + 1);
  int status = sql__utils_val_sql_id(text, label);
  if (status == SQL_OK) {
    memcpy(id, text, strlen(text) + 1); /* at most 18 characters once accepted */
    printf("%s \"%s\" -> %s\n", label, name, id);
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

/* ---- 2. The table -------------------------------------------------------- */

/* The table, its column types from the module's type table. */
static int create_table(db *d, const char *table, sql_str *sql) {
  int status = sql__utils_clear_str(sql);
  add_keyword(sql, SQL_CMD_CREATE_TABLE, &status);
  add_name(sql, table, &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    char type[ULMORA_SQL_ASC_TYPE_SIZE] = "";
    if (status == SQL_OK) status = sql__utils_get_asc_type(TYPE_DIALECT, attrs[c].type, type);
    add(sql, c ? ", " : " (", &status);
    add_name(sql, attrs[c].name, &status);
    add(sql, " ", &status);
    add(sql, type, &status);
    /* a CHAR cell holds 64 characters and the terminator */
    if (attrs[c].type == SQL_TYPE_CHAR) add(sql, "(64)", &status);
  }
  add(sql, ")", &status);
  if (failed(status, "assembling CREATE TABLE") || failed(sql__utils_print_str(sql), "logging"))
    return EXIT_FAILED;
  return db_run(d, sql->s, NULL) ? EXIT_FAILED : EXIT_OK;
}

/* The rows, each through an INSERT statement of the columns it holds, its values
** all parameters. A statement is logged when it differs from the row before's. */
static int fill_table(db *d, const char *table, sql_str *sql) {
  unsigned last = 0;
  for (int r = 0; r < NUM_ROWS; r++) {
    sql_rec_val vals[NUM_COLUMNS];
    sql_rec rec = {vals, 0, NUM_COLUMNS};
    unsigned held = 0;
    for (int c = 0; c < NUM_COLUMNS; c++) {
      if (rows[r][c].type < 0) continue;
      vals[rec.num_vals] = rows[r][c];
      memcpy(vals[rec.num_vals++].name, attrs[c].name, sizeof attrs[c].name);
      held |= 1u << c;
    }
    int status = sql__utils_clear_str(sql);
    add_keyword(sql, SQL_CMD_INSERT, &status);
    add_name(sql, table, &status);
    add(sql, " (", &status);
    if (status == SQL_OK) status = sql_where_add_rec_columns(sql, &rec);
    add(sql, ") VALUES (", &status);
    if (status == SQL_OK) status = sql_where_add_rec_values(sql, &rec, SQL_WHERE_DOLLAR, 1);
    add(sql, ")", &status);
    if (failed(status, "assembling INSERT") ||
        (held != last && failed(sql__utils_print_str(sql), "logging")) ||
        db_run(d, sql->s, &rec))
      return EXIT_FAILED;
    last = held;
  }
  printf("table %s: %d rows\n", table, NUM_ROWS);
  return EXIT_OK;
}

/* ---- 3. The search ------------------------------------------------------- */

/* Travellers with an "a" in their name who went to the city, in any case, and
** spent at most 900, less than their budget. */
static int build_search(const char *table, const char *city, sql_search *search) {
  int status =
      sql__utils_build_ascii_cond(table, attrs[TRAVELLER].name, "*a*", SQL_OP_LIKE, search);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond(table, attrs[CITY].name, city, SQL_OP_EQ, search);
  if (status == SQL_OK) status = sql__utils_set_ascii_cond_not_sensitive(search);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond(table, attrs[SPENT].name, "900", SQL_OP_LE, search);
  if (status == SQL_OK)
    status = sql__utils_build_field_cond(table, attrs[SPENT].name, SQL_OP_LT, table,
                                         attrs[BUDGET].name, search);
  return failed(status, "building the search") ? EXIT_FAILED : EXIT_OK;
}

/* ---- 4. The SELECT statement --------------------------------------------- */

/* The SELECT statement of the search, its columns those of the attribute list. Its
** WHERE clause comes from sql_where.h: each condition with its operator's text from
** the module, names quoted, a comparison that ignores case lowered on both sides,
** the search's "*" a LIKE wildcard. A value never enters the text: it becomes the
** next parameter, and where receives what to bind to it. */
static int build_select(const char *table, const sql_search *search, sql_str *sql,
                        sql_where *where) {
  int status = sql__utils_clear_str(sql);
  add_keyword(sql, SQL_CMD_SELECT, &status);
  if (status == SQL_OK) status = sql_where_add_columns(sql, &fetch);
  add(sql, " FROM ", &status);
  add_name(sql, table, &status);
  if (status == SQL_OK) status = sql_where_append(sql, search, SQL_WHERE_DOLLAR, 1, where);
  add(sql, " ORDER BY ", &status);
  add_name(sql, attrs[TRAVELLER].name, &status);
  if (failed(status, "assembling SELECT") || failed(sql__utils_print_str(sql), "logging"))
    return EXIT_FAILED;
  printf("values:");
  for (int v = 0; v < where->num_values; v++)
    printf("%s $%d = '%s'", v ? "," : "", v + 1, where->values[v]);
  printf("\n");
  return EXIT_OK;
}

/* ---- 5. Pages of rows into result sets ----------------------------------- */

/* Reads the query's rows a page at a time: each page is a result set of its own,
** made from the attribute list as total is, merged into total and released. */
static int fetch_pages(db *d, sql_results *total) {
  if (failed(sql_results_add_columns(total, &fetch), "sql_results_add_columns"))
    return EXIT_FAILED;
  for (int number = 1, done = 0; !done; number++) {
    sql_results page = {0};
    int status = sql_results_add_columns(&page, &fetch), bad = 0;
    if (!failed(status, "sql_results_add_columns") && !(bad = db_fetch(d, &page, &done))) {
      if (page.num_rows > 0)
        printf("page %d: %d row%s\n", number, page.num_rows, page.num_rows == 1 ? "" : "s");
      status = sql__utils_merge_results(total, &page);
    }
    sql__utils_free_results(&page);
    if (bad || failed(status, "sql__utils_merge_results")) return EXIT_FAILED;
  }
  printf("merged: %d row%s\n", total->num_rows, total->num_rows == 1 ? "" : "s");
  return EXIT_OK;
}

/* ---- 6. The rows --------------------------------------------------------- */

static void print_rows(const sql_results *set) {
  char cell[ULMORA_SQL_CHAR_CELL_SIZE + 32];
  printf("\n");
  for (int c = 0; c < set->num_cols; c++)
    printf("%*s%s", widths[c], attrs[c].name, c + 1 < set->num_cols ? " " : "\n");
  for (int r = 0; r < set->num_rows; r++) {
    for (int c = 0; c < set->num_cols; c++) {
      const char *text = NULL;
      double f = 0;
      int i = 0;
      if (sql_results_is_null(set, r, c))
        snprintf(cell, sizeof cell, "NULL");
      else if (sql_results_get_double(set, r, c, &f) == SQL_OK)
        snprintf(cell, sizeof cell, "%.2f", f);
      else if (sql_results_get_int(set, r, c, &i) == SQL_OK)
        snprintf(cell, sizeof cell, "%d", i);
      else if (sql_results_get_text(set, r, c, &text, NULL) == SQL_OK)
        snprintf(cell, sizeof cell, "%s", text);
      printf("%*s%s", widths[c], cell, c + 1 < set->num_cols ? " " : "\n");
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
  for (int c = 0; c < NUM_COLUMNS && status == SQL_OK; c++) {
    memcpy(attrs[c].table, table, sizeof table);
    status = check_name(given[c], "column", attrs[c].name);
  }
  if (failed(status, "checking the names")) return EXIT_FAILED;
  if (strlen(city) > ULMORA_SQL_VALUE_MAX_LEN) {
    fprintf(stderr, "%s: CITY has more than %d characters\n", program,
            ULMORA_SQL_VALUE_MAX_LEN);
    return usage();
  }

  /* Everything the run holds, all zero: each release below is safe whatever
  ** happened. A search owns no memory; emptying it is all its release does. */
  sql_str sql = {0};
  sql_search search = {0};
  sql_results total = {0};
  sql_where where = {0};
  db conn = {0}, *d = db_open(&conn);
  int exit_status = EXIT_FAILED;
  if (d && !create_table(d, table, &sql) && !fill_table(d, table, &sql) &&
      !build_search(table, city, &search) && !build_select(table, &search, &sql, &where) &&
      !db_query(d, sql.s, &where) && !fetch_pages(d, &total)) {
    print_rows(&total); /* 6. */
    exit_status = EXIT_OK;
  }
  db_close(&conn);
  sql__utils_free_results(&total);
  sql__utils_free_search(&search);
  sql__utils_free_str(&sql);
  return exit_status;
}
