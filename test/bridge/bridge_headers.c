/*
** bridge_headers.c: the bridges' headers as a caller compiles them, in C and (as
** bridge_headers.cpp) in C++, with the strictest warnings the C++ layer is held to;
** each refuses a call without a statement or a result, and names the rule.
*/
#include "sql_libpq.h"
#include "sql_sqlite.h"

#include <string.h>

int main(void) {
  sql_bridge_error err;
  int ok = sql_sqlite_fetch_why(ULMORA_SQL_NULL, ULMORA_SQL_NULL, 0, ULMORA_SQL_NULL, &err) ==
               SQL_ERR_INTERNAL &&
           strcmp(err.message, "no statement") == 0;
  ok = ok &&
       sql_libpq_fetch_why(ULMORA_SQL_NULL, 0, 0, ULMORA_SQL_NULL, ULMORA_SQL_NULL, &err) ==
           SQL_ERR_INTERNAL &&
       strcmp(err.message, "no result") == 0;
  return ok ? 0 : 1;
}
