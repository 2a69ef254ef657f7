/**
** @file sql_bridge.hpp
** @brief What the C++ forms of the database bridges share: the error record of a
** failed call, read through views. Included by sql_sqlite.hpp and sql_libpq.hpp.
** @par Example
** @snippet cpp_bridges.cpp sqlite
*/
#ifndef ULMORA_SQL_BRIDGE_HPP
#define ULMORA_SQL_BRIDGE_HPP

#include "sql_bridge.h"
#include "sql_utils.hpp"

#include <string_view>

namespace ulmora {
namespace sql {

/** @brief What a failed call of a bridge tells beyond its status (sql_bridge_error): the
** row, the column and the rule of a refused value, or the database's own code and
** message. Filled by a call that is handed it and fails; as it was after a success. A
** fresh one holds SQL_OK and no row or column.
** @par Example
** @snippet cpp_bridges.cpp sqlite */
class bridge_error {
 public:
  /** The status of the failed call, its reason the rule (the database's failure). */
  sql::status status() const noexcept { return sql::status(rec_.status, rec_.why); }
  /** The row of a refused value, 0 for the call's first row; -1 when none. */
  int row() const noexcept { return rec_.row; }
  /** The column of a refused value, or the value or entry of a refused bind; -1 when none. */
  int column() const noexcept { return rec_.col; }
  /** The database's own code when it failed, else 0. */
  int db_code() const noexcept { return rec_.db_code; }
  /** All of it in words: the row, column and rule, or the database's own message; a
  ** view into this record. */
  std::string_view message() const noexcept { return rec_.message; }
  /** The record, for the C functions. */
  sql_bridge_error *get() noexcept { return &rec_; }

 private:
  sql_bridge_error rec_{SQL_OK, 0, -1, -1, nullptr, {}};
};

namespace detail {

/* The status of a bridge's C call: its reason the record's rule, the record the caller's
** when given, else one of the call's own. */
struct bridge_sink {
  explicit bridge_sink(bridge_error *given) noexcept : to(given ? given : &own) {}
  bridge_error own;
  bridge_error *to;
  sql_bridge_error *get() noexcept { return to->get(); }
  sql::status operator()(int code) noexcept {
    return code == SQL_OK ? sql::status() : to->status();
  }
};

}  // namespace detail

}  // namespace sql
}  // namespace ulmora

#endif /* ULMORA_SQL_BRIDGE_HPP */
