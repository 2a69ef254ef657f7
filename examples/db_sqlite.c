/*
** db_sqlite.c: the example's database, SQLite in memory (see example_db.h).
*/
#include <stdio.h>
#include <stdlib.h>

#include <sqlite3.h>

#include "example_db.h"

struct db {
  sqlite3 *conn;
  sqlite3_stmt *query; /* the running query, or null */
};

static int failed(db *d, const char *what) {
  fprintf(stderr, "SQLite: %s: %s\n", what, sqlite3_errmsg(d->conn));
  return -1;
}

db *db_open(void) {
  db *d = calloc(1, sizeof *d);
  if (!d) return NULL;
  if (sqlite3_open(":memory:", &d->conn) != SQLITE_OK) {
    failed(d, "cannot open a database in memory");
    db_close(d);
    return NULL;
  }
  /* LIKE compares case, as on PostgreSQL; a condition ignores case only when the
  ** search says so. */
  if (sqlite3_exec(d->conn, "PRAGMA case_sensitive_like = ON", NULL, NULL, NULL) != SQLITE_OK) {
    failed(d, "cannot make LIKE compare case");
    db_close(d);
    return NULL;
  }
  return d;
}

/* Prepares sql and binds values[i] to the parameter named $i+1. The column types
** turn a bound text into a number where the statement needs one. */
static sqlite3_stmt *prepare(db *d, const char *sql, int num_values,
                             const char *const *values) {
  sqlite3_stmt *stmt;
  if (sqlite3_prepare_v2(d->conn, sql, -1, &stmt, NULL) != SQLITE_OK) {
    failed(d, "cannot prepare the statement");
    return NULL;
  }
  for (int i = 0; i < num_values; i++) {
    char name[16];
    snprintf(name, sizeof name, "$%d", i + 1);
    int index = sqlite3_bind_parameter_index(stmt, name);
    int rc = values[i] ? sqlite3_bind_text(stmt, index, values[i], -1, SQLITE_TRANSIENT)
                       : sqlite3_bind_null(stmt, index);
    if (index == 0 || rc != SQLITE_OK) {
      fprintf(stderr, "SQLite: cannot bind the value of %s\n", name);
      sqlite3_finalize(stmt);
      return NULL;
    }
  }
  return stmt;
}

int db_run(db *d, const char *sql, int num_values, const char *const *values) {
  sqlite3_stmt *stmt = prepare(d, sql, num_values, values);
  if (!stmt) return -1;
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? 0 : failed(d, "cannot run the statement");
}

int db_query(db *d, const char *sql, int num_values, const char *const *values, int page_rows) {
  (void)page_rows; /* SQLite steps row by row in any case */
  sqlite3_finalize(d->query);
  d->query = prepare(d, sql, num_values, values);
  return d->query ? 0 : -1;
}

int db_next_row(db *d) {
  int rc = sqlite3_step(d->query);
  if (rc == SQLITE_ROW) return 1;
  return rc == SQLITE_DONE ? 0 : failed(d, "cannot fetch a row");
}

const char *db_cell(db *d, int col) {
  if (sqlite3_column_type(d->query, col) == SQLITE_NULL) return NULL;
  return (const char *)sqlite3_column_text(d->query, col);
}

void db_close(db *d) {
  if (!d) return;
  sqlite3_finalize(d->query);
  sqlite3_close(d->conn);
  free(d);
}
