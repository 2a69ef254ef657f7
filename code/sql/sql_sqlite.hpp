/**
** @file sql_sqlite.hpp
** @brief The SQLite bridge in C++ (sql_sqlite.h): the values of a clause or the entries
** of a record value list bound to a prepared statement, and its rows fetched into a
** results owner, for C++17 and later in a program that uses SQLite's C interface.
**
** Include it as <sql_sqlite.hpp>, which includes sql_utils.hpp and <sqlite3.h>; a
** program that uses no SQLite includes sql_utils.hpp alone. The rules, conversions and
** failures are the C bridge's (sql_sqlite.h): each call answers a status whose reason
** names the rule, and fills a caller's bridge_error, when given, with the row, the
** column or SQLite's own code and message.
** @par Example
** stmt is prepared from a statement and its clause, whose values are in values:
** @snippet cpp_bridges.cpp sqlite
*/
#ifndef ULMORA_SQL_SQLITE_HPP
#define ULMORA_SQL_SQLITE_HPP

#include "sql_bridge.hpp"
#include "sql_sqlite.h"

namespace ulmora {
namespace sql {
/** @brief The SQLite bridge. */
namespace sqlite {

/** Binds the values of a clause to the statement's placeholders numbered from first in
** style (sql_sqlite_bind_where()).
** @param stmt the prepared statement
** @param values the clause's values
** @param style the style the clause was written in
** @param first the number of its first placeholder
** @param err receives what failed, when not null
** @return SQL_OK, or the failure with its reason */
inline status bind(sqlite3_stmt *stmt, const where_values &values, placeholder style, int first,
                   bridge_error *err = nullptr) noexcept {
  detail::bridge_sink sink(err);
  return sink(sql_sqlite_bind_where_why(stmt, values.get(), code_of(style), first, sink.get()));
}

/** Binds the entries of a record value list, each by its type, to the placeholders
** numbered from first in style (sql_sqlite_bind_rec()).
** @param stmt the prepared statement
** @param entries the entries
** @param style the style of the statement's placeholders
** @param first the number of the first entry's placeholder
** @param err receives what failed, when not null
** @return SQL_OK, or the failure with its reason */
inline status bind(sqlite3_stmt *stmt, const rec &entries, placeholder style, int first,
                   bridge_error *err = nullptr) noexcept {
  detail::bridge_sink sink(err);
  return sink(sql_sqlite_bind_rec_why(stmt, entries.get(), code_of(style), first, sink.get()));
}

/** Steps the statement and appends up to max_rows of its rows to a set of its number
** of columns, each value converted by its cell's type (sql_sqlite_fetch()).
** @param stmt the prepared statement, bound
** @param set the set, which grows; after a failure it holds the rows it had
** @param max_rows the rows to append at most
** @param err receives what failed, when not null
** @return whether the statement has no more rows (false: the page is full), or the
** failure with its reason */
inline result<bool> fetch(sqlite3_stmt *stmt, results &set, int max_rows,
                          bridge_error *err = nullptr) noexcept {
  detail::bridge_sink sink(err);
  int done = 0;
  const status st = sink(sql_sqlite_fetch_why(stmt, set.get(), max_rows, &done, sink.get()));
  if (!st.ok()) return st;
  return done != 0;
}

}  // namespace sqlite
}  // namespace sql
}  // namespace ulmora

#endif /* ULMORA_SQL_SQLITE_HPP */
