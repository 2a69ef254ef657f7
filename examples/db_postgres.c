/*
** db_postgres.c: the example's database, a PostgreSQL server (see example_db.h).
**
** The connection takes its server, database and user from libpq's PG* environment
** variables (PGHOST, PGPORT, PGDATABASE, PGUSER, ...). Everything runs in one
** transaction, rolled back at the end: the example's table never outlives it. A
** query is a cursor, read page_rows rows at a time with FETCH.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <libpq-fe.h>

#include <sql_utils.h>

#include "example_db.h"

struct db {
  PGconn *conn;
  PGresult *page; /* the rows of the last FETCH, or null */
  int row;        /* the current row of page */
  int page_rows;
  int in_query; /* a cursor is open */
};

#define CURSOR "example_rows"

static int failed(db *d, const char *what) {
  fprintf(stderr, "PostgreSQL: %s: %s", what, PQerrorMessage(d->conn));
  return -1;
}

/* Runs sql with its values bound: every value goes to the server as a parameter in
** text form, its type taken from where the statement uses it. */
static int run_sql(db *d, const char *sql, int num_values, const char *const *values,
                   ExecStatusType want, PGresult **result_p) {
  PGresult *res = PQexecParams(d->conn, sql, num_values, NULL, values, NULL, NULL, 0);
  if (PQresultStatus(res) != want) {
    PQclear(res);
    return failed(d, "the statement failed");
  }
  if (result_p)
    *result_p = res;
  else
    PQclear(res);
  return 0;
}

/* A transaction statement from the module's keyword table. */
static int transaction(db *d, int command) {
  char keyword[ULMORA_SQL_ASC_COMMAND_SIZE];
  if (sql__utils_get_asc_command(command, keyword) != SQL_OK) return -1;
  return run_sql(d, keyword, 0, NULL, PGRES_COMMAND_OK, NULL);
}

db *db_open(void) {
  db *d = calloc(1, sizeof *d);
  if (!d) return NULL;
  d->conn = PQconnectdb("");
  if (PQstatus(d->conn) != CONNECTION_OK) {
    failed(d, "cannot connect");
  } else if (transaction(d, SQL_CMD_BEGIN_WORK) == 0) {
    return d;
  }
  PQfinish(d->conn);
  free(d);
  return NULL;
}

int db_run(db *d, const char *sql, int num_values, const char *const *values) {
  return run_sql(d, sql, num_values, values, PGRES_COMMAND_OK, NULL);
}

static int close_query(db *d) {
  PQclear(d->page);
  d->page = NULL;
  if (!d->in_query) return 0;
  d->in_query = 0;
  return run_sql(d, "CLOSE " CURSOR, 0, NULL, PGRES_COMMAND_OK, NULL);
}

int db_query(db *d, const char *sql, int num_values, const char *const *values, int page_rows) {
  if (close_query(d) != 0) return -1;
  /* The cursor runs the SELECT statement as the program assembled it. */
  size_t size = sizeof "DECLARE " CURSOR " CURSOR FOR " + strlen(sql);
  char *declare = malloc(size);
  if (!declare) return -1;
  snprintf(declare, size, "DECLARE " CURSOR " CURSOR FOR %s", sql);
  int rc = run_sql(d, declare, num_values, values, PGRES_COMMAND_OK, NULL);
  free(declare);
  d->in_query = rc == 0;
  d->page_rows = page_rows;
  return rc;
}

int db_next_row(db *d) {
  if (d->page && ++d->row < PQntuples(d->page)) return 1;
  /* The page is used up: fetch the next one from the server. */
  char fetch[64];
  snprintf(fetch, sizeof fetch, "FETCH %d FROM " CURSOR, d->page_rows);
  PQclear(d->page);
  d->page = NULL;
  if (run_sql(d, fetch, 0, NULL, PGRES_TUPLES_OK, &d->page) != 0) return -1;
  d->row = 0;
  return PQntuples(d->page) > 0;
}

const char *db_cell(db *d, int col) {
  if (PQgetisnull(d->page, d->row, col)) return NULL;
  return PQgetvalue(d->page, d->row, col);
}

/* The rollback also closes the cursor, and works after a failed statement too. */
void db_close(db *d) {
  if (!d) return;
  PQclear(d->page);
  transaction(d, SQL_CMD_ROLLBACK_WORK);
  PQfinish(d->conn);
  free(d);
}
