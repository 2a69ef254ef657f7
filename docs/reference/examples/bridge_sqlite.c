/* The SQLite bridge as the reference shows it, run on a database in memory: each
** block between two marks is the example of one page. */
#include <sql_sqlite.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "bridge_sqlite: %s\n", what);
    failures++;
  }
}

/* A statement of a clause that finds the cities beginning with "Ber", prepared. */
static sqlite3_stmt *prepare(sqlite3 *db, sql_where *where) {
  sql_search search = {0};
  sql_str sql = {0};
  sqlite3_stmt *stmt = NULL;
  int status = sql__utils_build_ascii_cond("trips", "city", "Ber*", SQL_OP_LIKE, &search);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "SELECT city, spent FROM trips", 0);
  if (status == SQL_OK) status = sql_where_append(&sql, &search, SQL_WHERE_DOLLAR, 1, where);
  if (status == SQL_OK) sqlite3_prepare_v2(db, sql.s, -1, &stmt, NULL);
  sql__utils_free_str(&sql);
  return stmt;
}

static void fetch(sqlite3 *db) {
  sql_where where;
  sqlite3_stmt *stmt = prepare(db, &where);
  // [fetch]
  sql_results set = {0}; /* C++: sql_results set{}; */
  int done = 0, status = sql_sqlite_bind_where(stmt, &where, SQL_WHERE_DOLLAR, 1);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_CHAR);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_FLOAT);
  while (status == SQL_OK && !done) /* pages of 100 rows, appended to one set */
    status = sql_sqlite_fetch(stmt, &set, 100, &done);
  if (status == SQL_OK) printf("%d trips to Ber*\n", set.num_rows);
  sql__utils_free_results(&set);
  sqlite3_finalize(stmt);
  // [fetch]
  expect(status == SQL_OK && done == 1, "fetch");
}

static void error_record(sqlite3 *db) {
  sqlite3_stmt *stmt = NULL;
  sqlite3_prepare_v2(db, "SELECT city FROM trips", -1, &stmt, NULL);
  // [error_record]
  sql_results set = {0};
  sql_bridge_error err;
  int status = sql_results_add_column(&set, SQL_TYPE_INT); /* a city is no integer */
  if (status == SQL_OK) status = sql_sqlite_fetch_why(stmt, &set, 100, NULL, &err);
  if (status != SQL_OK) fprintf(stderr, "%s\n", err.message);
  /* row 0, column 0 "city": a text for an integer cell */
  sql__utils_free_results(&set);
  // [error_record]
  expect(status == SQL_ERR_INTERNAL && err.row == 0 && err.col == 0, "error_record");
  sqlite3_finalize(stmt);
}

static void bind_rec(sqlite3 *db) {
  sqlite3_stmt *stmt = NULL;
  int status;
  // [bind_rec]
  sql_rec_val vals[2] = {{"city", SQL_TYPE_CHAR, "Bergen", 0.0, 0, NULL, 0},
                         {"spent", SQL_TYPE_FLOAT, "", 99.5, 0, NULL, 0}};
  sql_rec rec = {vals, 2, 2};
  sqlite3_prepare_v2(db, "INSERT INTO trips (city, spent) VALUES ($1, $2)", -1, &stmt, NULL);
  status = sql_sqlite_bind_rec(stmt, &rec, SQL_WHERE_DOLLAR, 1); /* each by its type */
  if (status == SQL_OK && sqlite3_step(stmt) != SQLITE_DONE) status = SQL_ERR_DATABASE;
  sqlite3_finalize(stmt);
  // [bind_rec]
  expect(status == SQL_OK, "bind_rec");
}

int main(void) {
  sqlite3 *db = NULL;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
      sqlite3_exec(db,
                   "CREATE TABLE trips (city TEXT, spent REAL);"
                   "INSERT INTO trips VALUES ('Berlin', 12.5), ('Bern', 30), ('Basel', 8);",
                   NULL, NULL, NULL) != SQLITE_OK) {
    fprintf(stderr, "bridge_sqlite: no database in memory\n");
    return 1;
  }
  bind_rec(db);
  fetch(db);
  error_record(db);
  sqlite3_close(db);
  return failures ? 1 : 0;
}
