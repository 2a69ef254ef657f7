/* The libpq bridge as the reference shows it. It needs a server to run against, so
** the program only compiles it: main() runs the part that needs no connection. */
#include <sql_libpq.h>

#include <stdio.h>
#include <string.h>

/* The rows of a search, fetched from a connection into a set with its columns. */
int fetch_trips(PGconn *conn, const sql_str *sql, const sql_where *where, sql_results *set);
int fetch_trips(PGconn *conn, const sql_str *sql, const sql_where *where, sql_results *set) {
  // [fetch]
  const char *values[ULMORA_SQL_MAX_CONDS];
  int from,
      done = 0,
      status = sql_libpq_where_params(where, SQL_WHERE_DOLLAR, 1, values, ULMORA_SQL_MAX_CONDS);
  PGresult *res = status == SQL_OK ? PQexecParams(conn, sql->s, where->num_values, NULL, values,
                                                  NULL, NULL, 0)
                                   : NULL;
  for (from = 0; status == SQL_OK && !done; from += 100) /* pages of 100 rows */
    status = sql_libpq_fetch(res, from, 100, set, &done);
  PQclear(res);
  // [fetch]
  return status;
}

int main(void) {
  // [rec_params]
  sql_rec_val vals[2] = {{"city", SQL_TYPE_CHAR, "Bergen", 0.0, 0, NULL, 0},
                         {"spent", SQL_TYPE_FLOAT, "", 99.5, 0, NULL, 0}};
  sql_rec rec = {vals, 2, 2};
  const char *params[2];
  sql_libpq_number numbers[2]; /* the numbers' texts, which params points into */
  int status = sql_libpq_rec_params(&rec, 1, params, 2, numbers);
  /* params: "Bergen", "99.5"; for PQexecParams(conn, "INSERT ... ($1, $2)", 2, ...) */
  // [rec_params]
  if (status != SQL_OK || strcmp(params[0], "Bergen") != 0 || strcmp(params[1], "99.5") != 0) {
    fprintf(stderr, "bridge_libpq: rec_params\n");
    return 1;
  }
  return 0;
}
