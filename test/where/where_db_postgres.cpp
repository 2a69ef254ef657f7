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
PGconn *conn = nullptr;    /* the connection that run() uses */
PGconn *databases[3] = {}; /* by Locale: plain, utf8, icu */

/* The statements that make the databases of the locales other than plain. */
const char *const kMake[3] = {
    nullptr,
    "CREATE DATABASE \"where_utf8\" TEMPLATE template0 LC_COLLATE 'C.UTF-8' "
    "LC_CTYPE 'C.UTF-8'",
    "CREATE DATABASE \"where_icu\" TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'und' "
    "LOCALE 'C.UTF-8'",
};
const char *const kNames[3] = {nullptr, "dbname=where_utf8", "dbname=where_icu"};

bool connect(const char *info, PGconn **to, std::string *error) {
  *to = PQconnectdb(info);
  if (PQstatus(*to) == CONNECTION_OK) return true;
  *error = PQerrorMessage(*to);
  PQfinish(*to);
  *to = nullptr;
  return false;
}
}  // namespace

const char *name() { return "PostgreSQL"; }
Kind kind() { return Kind::postgres; }

/* libpq numbers its parameters $1, $2, ... */
std::vector<int> styles() { return {SQL_WHERE_DOLLAR}; }

bool open(std::string *error) {
  if (conn) return true;
  if (!connect("", &databases[0], error)) return false;
  conn = databases[0];
  return true;
}

bool set_quoted_string_fallback(bool, std::string *error) {
  *error = "PostgreSQL reads a double-quoted text as a name only";
  return false;
}

bool use_database(Locale locale, std::string *error) {
  const int l = static_cast<int>(locale);
  if (!databases[l]) {
    if (!run(kMake[l], SQL_WHERE_DOLLAR, {}, nullptr, error) ||
        !connect(kNames[l], &databases[l], error))
      return false;
  }
  conn = databases[l];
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
