/*
** bridge_sqlite.c: an application on SQLite that takes in the bridge as a user does,
** through UlmoraSQL::SQLite or the flags of ulmora-sql-sqlite: it inserts a row from a
** record value list, selects with the values of a WHERE clause bound, and fetches the
** rows into a result set by its column types. Any answer other than the expected one
** ends it with status 1.
*/
#include <sql_results.h>
#include <sql_sqlite.h>

#include <stdio.h>
#include <string.h>

static int run(sqlite3 *db, sqlite3_stmt **stmt, const char *sql) {
  sqlite3_finalize(*stmt);
  *stmt = NULL;
  return sqlite3_prepare_v2(db, sql, -1, stmt, NULL) == SQLITE_OK ? SQL_OK : SQL_ERR_DATABASE;
}

int main(void) {
  sqlite3 *db = NULL;
  sqlite3_stmt *stmt = NULL;
  sql_rec_val vals[2];
  sql_rec rec = {vals, 2, 2};
  sql_where where = {1, {"7"}};
  sql_results set = {0};
  sql_bridge_error err;
  const char *text = NULL;
  size_t len = 0;
  int id = 0, done = 0, status;

  memset(vals, 0, sizeof vals);
  vals[0].type = SQL_TYPE_INT;
  vals[0].i = 7;
  vals[1].type = SQL_TYPE_CHAR;
  strcpy(vals[1].s, "seven");
  status = sqlite3_open(":memory:", &db) == SQLITE_OK ? SQL_OK : SQL_ERR_DATABASE;
  if (status == SQL_OK) status = run(db, &stmt, "CREATE TABLE t (id INT, name TEXT)");
  if (status == SQL_OK) status = sql_sqlite_fetch_why(stmt, &set, 1, &done, &err);
  if (status == SQL_OK) status = run(db, &stmt, "INSERT INTO t VALUES ($1, $2)");
  if (status == SQL_OK) status = sql_sqlite_bind_rec_why(stmt, &rec, SQL_WHERE_DOLLAR, 1, &err);
  if (status == SQL_OK) status = sql_sqlite_fetch_why(stmt, &set, 1, &done, &err);
  if (status == SQL_OK) status = run(db, &stmt, "SELECT id, name FROM t WHERE id = $1");
  if (status == SQL_OK)
    status = sql_sqlite_bind_where_why(stmt, &where, SQL_WHERE_DOLLAR, 1, &err);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_INT);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_LONG);
  if (status == SQL_OK) status = sql_sqlite_fetch_why(stmt, &set, 10, &done, &err);
  if (status == SQL_OK) status = sql_results_get_int(&set, 0, 0, &id);
  if (status == SQL_OK) status = sql_results_get_text(&set, 0, 1, &text, &len);
  if (status == SQL_OK &&
      (set.num_rows != 1 || !done || id != 7 || len != 5 || strcmp(text, "seven")))
    status = SQL_ERR_INTERNAL;
  sql__utils_free_results(&set);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (status != SQL_OK) {
    printf("bridge: failed: %s\n",
           status == SQL_ERR_DATABASE ? err.message : sql_status_text(status));
    return 1;
  }
  printf("bridge: ok\n");
  return 0;
}
