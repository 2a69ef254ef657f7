/*
** bridge_libpq.c: an application on libpq that takes in the bridge as a user does,
** through UlmoraSQL::PostgreSQL or the flags of ulmora-sql-libpq. With no server at
** hand it makes its result on the client, as libpq allows, and fetches its rows into a
** result set by its column types; the parameters of a WHERE clause are written into an
** array. Any answer other than the expected one ends it with status 1.
*/
#include <sql_libpq.h>
#include <sql_results.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  char id_name[] = "id", spent_name[] = "spent";
  PGresAttDesc attrs[2] = {{id_name, 0, 0, 0, 23, 4, -1}, {spent_name, 0, 0, 0, 701, 8, -1}};
  PGresult *res = PQmakeEmptyPGresult(NULL, PGRES_TUPLES_OK);
  sql_where where = {1, {"12"}};
  const char *values[1] = {NULL};
  sql_results set = {0};
  char id[] = "12", spent[] = "Infinity";
  int i = 0, done = 0, status;
  double f = 0;

  status = res && PQsetResultAttrs(res, 2, attrs) && PQsetvalue(res, 0, 0, id, 2) &&
                   PQsetvalue(res, 0, 1, spent, 8)
               ? SQL_OK
               : SQL_ERR_NO_MEMORY;
  if (status == SQL_OK) status = sql_libpq_where_params(&where, SQL_WHERE_DOLLAR, 1, values, 1);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_INT);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_FLOAT);
  if (status == SQL_OK) status = sql_libpq_fetch(res, 0, 10, &set, &done);
  if (status == SQL_OK) status = sql_results_get_int(&set, 0, 0, &i);
  if (status == SQL_OK) status = sql_results_get_double(&set, 0, 1, &f);
  if (status == SQL_OK && (values[0] != where.values[0] || !done || i != 12 || f <= 1e308))
    status = SQL_ERR_INTERNAL;
  sql__utils_free_results(&set);
  PQclear(res);
  if (status != SQL_OK) {
    printf("bridge: failed: %s\n", sql_status_text(status));
    return 1;
  }
  printf("bridge: ok\n");
  return 0;
}
