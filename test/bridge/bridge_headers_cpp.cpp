/*
** bridge_headers_cpp.cpp: the bridges' C++ forms as a caller compiles them, with the
** strictest warnings the C++ layer is held to; each refuses a call without a statement
** or a result, with the rule as the status's reason.
*/
#include "sql_libpq.hpp"
#include "sql_sqlite.hpp"

#include <cstring>

int main() {
  namespace sql = ulmora::sql;
  sql::results set;
  sql::bridge_error err;
  const sql::status a = sql::sqlite::fetch(nullptr, set, 1, &err).status();
  const sql::status b = sql::libpq::fetch(nullptr, 0, 1, set).status();
  const bool ok = std::strcmp(a.reason(), "no statement") == 0 &&
                  err.message() == "no statement" && std::strcmp(b.reason(), "no result") == 0;
  return ok ? 0 : 1;
}
