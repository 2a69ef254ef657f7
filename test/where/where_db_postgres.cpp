/*
** where_db_postgres.cpp: the renderer's test database, the PostgreSQL server that
** libpq's PG* environment variables name (where_db.h): a throwaway cluster of its
** own, made by examples/with_postgres.sh for this one program.
*/
#include "where_db.h"

#include "sql_where.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace where_db {

namespace {
PGconn *conn = nullptr;
}

const char *name() { return "PostgreSQL"; }

/* libpq numbers its parameters $1, $2, ... */
std::vector<int> styles() { return {SQL_WHERE_DOLLAR}; }

bool open(std::string *error) {
  if (conn) return true;
  conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    *error = PQerrorMessage(conn);
    return false;
  }
  return true;
}

bool run(const std::string &sql, int style, const std::vector<const char *> &values,
         std::vector<int> *ids, std::string *error) {
  if (style != SQL_WHERE_DOLLAR) {
    *error = "libpq reads $n placeholders only";
    return false;
  }
  PGresult *res = PQexecParams(conn, sql.c_str(), (int)values.size(), nullptr,
                               values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(res);
  const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
  if (!ok) *error = PQresultErrorMessage(res);
  for (int r = 0; ok && ids && r < PQntuples(res); r++)
    ids->push_back(std::atoi(PQgetvalue(res, r, 0)));
  PQclear(res);
  return ok;
}

}  // namespace where_db
