// The SQLite bridge in C++ as the reference shows it, run on a database in memory: each
// block between two marks is the example of one page.
#include <sql_sqlite.hpp>

#include <cstdio>

namespace sql = ulmora::sql;

int main() {
  sqlite3 *db = nullptr;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
      sqlite3_exec(db,
                   "CREATE TABLE trips (city TEXT, spent REAL);"
                   "INSERT INTO trips VALUES ('Berlin', 12.5), ('Bern', 30), ('Basel', 8);",
                   nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT city, spent FROM trips WHERE city LIKE $1", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    std::fputs("cpp_bridges: no database in memory\n", stderr);
    return 1;
  }
  sql::search conditions;
  sql::str text;
  sql::where_values values;
  sql::status st =
      conditions.add(sql::check_identifier("trips", "table").value(),
                     sql::check_identifier("city", "column").value(), sql::op::like, "Ber*");
  if (st.ok()) st = text.append_where(conditions, sql::placeholder::dollar, 1, values);
  // [sqlite]
  sql::results set;
  sql::bridge_error err;  // the row, column and rule of a failure
  if (st.ok()) st = set.add_column(sql::column_type::character);
  if (st.ok()) st = set.add_column(sql::column_type::floating);
  if (st.ok()) st = sql::sqlite::bind(stmt, values, sql::placeholder::dollar, 1, &err);
  for (bool done = false; st.ok() && !done;) {  // pages of 100 rows, appended to the set
    sql::result<bool> more = sql::sqlite::fetch(stmt, set, 100, &err);
    st = more.status();
    done = more.value_or(true);
  }
  if (!st.ok())
    std::fprintf(stderr, "%.*s\n", static_cast<int>(err.message().size()),
                 err.message().data());
  // [sqlite]
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (!st.ok() || set.num_rows() != 2) {
    std::fputs("cpp_bridges: sqlite\n", stderr);
    return 1;
  }
  return 0;
}
