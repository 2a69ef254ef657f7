// The libpq bridge in C++ as the reference shows it. Its fetch needs a server, so the
// program only compiles it: main() runs the part that needs no connection.
#include <sql_libpq.hpp>

#include <cstdio>
#include <cstring>

namespace sql = ulmora::sql;

// The rows of a statement and the values of its clause, fetched into a set with its
// columns.
sql::status fetch_trips(PGconn *conn, const sql::str &text, const sql::where_values &values,
                        sql::results &set);
sql::status fetch_trips(PGconn *conn, const sql::str &text, const sql::where_values &values,
                        sql::results &set) {
  // [libpq]
  const char *params[ULMORA_SQL_MAX_CONDS];
  sql::status st = sql::libpq::params(values, sql::placeholder::dollar, 1, params);
  if (!st.ok()) return st;
  PGresult *res =
      PQexecParams(conn, text.c_str(), values.size(), nullptr, params, nullptr, nullptr, 0);
  sql::bridge_error err;  // libpq's status and message when the statement failed
  sql::result<bool> done = sql::libpq::fetch(res, 0, PQntuples(res), set, &err);
  PQclear(res);
  // [libpq]
  return done.status();
}

int main() {
  sql::search conditions;
  sql::str text;
  sql::where_values values;
  sql::status st =
      conditions.add(sql::check_identifier("trips", "table").value(),
                     sql::check_identifier("city", "column").value(), sql::op::eq, "Bern");
  if (st.ok()) st = text.append_where(conditions, sql::placeholder::dollar, 1, values);
  const char *params[ULMORA_SQL_MAX_CONDS] = {};
  if (st.ok()) st = sql::libpq::params(values, sql::placeholder::dollar, 1, params);
  if (!st.ok() || std::strcmp(params[0], "Bern") != 0) {
    std::fputs("cpp_libpq: params\n", stderr);
    return 1;
  }
  return 0;
}
