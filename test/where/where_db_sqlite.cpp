/*
** where_db_sqlite.cpp: the renderer's test database, SQLite in memory (where_db.h).
*/
#include "where_db.h"

#include "sql_where.h"

#include <sqlite3.h>

namespace where_db {

namespace {
// open() sets this connection, and the other functions here work on it, so open() has to come
// first.
sqlite3 *conn = nullptr;
}

const char *name() { return "SQLite"; }
Kind kind() { return Kind::sqlite; }

std::vector<int> styles() { return {SQL_WHERE_DOLLAR, SQL_WHERE_QUESTION, SQL_WHERE_COLON}; }

bool set_quoted_string_fallback(bool on, std::string *error) {
  // Data statements and schema statements have a switch each. SQLite writes the resulting setting
  // to now, and the -1 start matches neither 0 nor 1, so a switch that was not reported back
  // counts as a failure.
  for (int op : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL}) {
    int now = -1;
    if (sqlite3_db_config(conn, op, on ? 1 : 0, &now) != SQLITE_OK || now != (on ? 1 : 0)) {
      *error = "the double-quoted-string fallback cannot be set";
      return false;
    }
  }
  return true;
}

bool open(std::string *error) {
  if (conn) return true;
  /* LIKE compares case only with this pragma; an unknown quoted name is an error only
  ** without the fallback: both as the renderer's page says. */
  if (sqlite3_open(":memory:", &conn) != SQLITE_OK ||
      sqlite3_exec(conn, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    *error = sqlite3_errmsg(conn);
    return false;
  }
  return set_quoted_string_fallback(false, error);
}

bool use_database(Locale locale, std::string *error) {
  if (locale == Locale::plain) return true;
  *error = "SQLite has no locale of its own";
  return false;
}

/* The index of the (number)-th placeholder: by position for "?", by name else. */
static int placeholder_index(sqlite3_stmt *stmt, int style, int number) {
  if (style == SQL_WHERE_QUESTION) return number;
  // SQLite numbers named placeholders by first appearance: in "$2 ... $1", "$2" has index 1.
  // Looking up the name keeps value 1 with "$1"; an absent name gives 0, which run() rejects.
  const std::string ph = (style == SQL_WHERE_DOLLAR ? "$" : ":") + std::to_string(number);
  return sqlite3_bind_parameter_index(stmt, ph.c_str());
}

bool run(const std::string &sql, int style, const std::vector<const char *> &values,
         std::vector<int> *ids, std::string *error) {
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(conn);
    return false;
  }
  // A repeated name counts once, so "$1 ... $1" takes one value. Without this check a placeholder
  // left unbound would read as NULL.
  bool ok = sqlite3_bind_parameter_count(stmt) == (int)values.size();
  if (!ok) *error = "the statement has another number of placeholders";
  for (size_t i = 0; ok && i < values.size(); i++) {
    const int index = placeholder_index(stmt, style, (int)i + 1);
    // A null pointer binds SQL NULL; for text, SQLITE_TRANSIENT makes SQLite take its own copy.
    ok = index > 0 &&
         (values[i] ? sqlite3_bind_text(stmt, index, values[i], -1, SQLITE_TRANSIENT)
                    : sqlite3_bind_null(stmt, index)) == SQLITE_OK;
    if (!ok) *error = "cannot bind placeholder " + std::to_string(i + 1);
  }
  int rc = SQLITE_DONE;
  // Stepping goes on even when ids is null, so the statement runs to its end.
  while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
    if (ids) ids->push_back(sqlite3_column_int(stmt, 0));
  if (ok && rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(conn);
    ok = false;
  }
  // Failed binds and steps come through here too, after the message has been copied into error.
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace where_db
