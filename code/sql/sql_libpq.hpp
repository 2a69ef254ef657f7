/**
** @file sql_libpq.hpp
** @brief The libpq bridge in C++ (sql_libpq.h): the parameter arrays of PQexecParams()
** from a clause's values or a record value list, and the rows of a PGresult appended to
** a results owner, for C++17 and later in a program that uses libpq.
**
** Include it as <sql_libpq.hpp>, which includes sql_utils.hpp and <libpq-fe.h>; a
** program that uses no PostgreSQL includes sql_utils.hpp alone. The rules, conversions
** and failures are the C bridge's (sql_libpq.h): each call answers a status whose
** reason names the rule, and fills a caller's bridge_error, when given, with the row,
** the column or libpq's own status and message.
** @par Example
** text holds a statement and its clause, whose values are in values:
** @snippet cpp_libpq.cpp libpq
*/
#ifndef ULMORA_SQL_LIBPQ_HPP
#define ULMORA_SQL_LIBPQ_HPP

#include "sql_bridge.hpp"
#include "sql_libpq.h"

namespace ulmora {
namespace sql {
/** @brief The libpq bridge. */
namespace libpq {

/** Points the parameters from first on at a clause's values (sql_libpq_where_params()).
** @param values the clause's values, which the array then points into
** @param style the style the clause was written in: dollar, the only one libpq reads
** @param first the number of its first placeholder
** @param array the parameter array
** @param err receives what failed, when not null
** @return SQL_OK, or the failure with its reason (the array as it was) */
template <std::size_t N>
status params(const where_values &values, placeholder style, int first, const char *(&array)[N],
              bridge_error *err = nullptr) noexcept {
  static_assert(N <= INT_MAX, "an array of more entries than an int counts");
  detail::bridge_sink sink(err);
  return sink(sql_libpq_where_params_why(values.get(), code_of(style), first, array,
                                         static_cast<int>(N), sink.get()));
}

/** Writes the parameters from first on from the entries of a record value list, their
** numbers into numbers, one per entry (sql_libpq_rec_params()).
** @param entries the entries, which the array then points into
** @param first the number of the first entry's placeholder
** @param array the parameter array
** @param numbers the numbers' texts, one per entry, which the array points into
** @param err receives what failed, when not null
** @return SQL_OK, or the failure with its reason */
template <std::size_t N, std::size_t M>
status params(const rec &entries, int first, const char *(&array)[N],
              sql_libpq_number (&numbers)[M], bridge_error *err = nullptr) noexcept {
  static_assert(N <= INT_MAX, "an array of more entries than an int counts");
  detail::bridge_sink sink(err);
  if (static_cast<std::size_t>(entries.size()) > M)
    return sink(sql_bridge_refused(sink.get(), "a number array without room for the entries"));
  return sink(sql_libpq_rec_params_why(entries.get(), first, array, static_cast<int>(N),
                                       numbers, sink.get()));
}

/** Appends the rows [from, from + n) of a result in text format, or those up to its
** end, to a set of its number of columns, each text converted by its cell's type
** (sql_libpq_fetch()).
** @param res the result, only read
** @param from the first row
** @param n the rows at most
** @param set the set, which grows; after a failure it holds the rows it had
** @param err receives what failed, when not null
** @return whether the rows end at the result's last row, or the failure with its reason */
inline result<bool> fetch(const PGresult *res, int from, int n, results &set,
                          bridge_error *err = nullptr) noexcept {
  detail::bridge_sink sink(err);
  int done = 0;
  const status st = sink(sql_libpq_fetch_why(res, from, n, set.get(), &done, sink.get()));
  if (!st.ok()) return st;
  return done != 0;
}

}  // namespace libpq
}  // namespace sql
}  // namespace ulmora

#endif /* ULMORA_SQL_LIBPQ_HPP */
