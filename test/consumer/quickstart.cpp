#include <sql_utils.hpp>
#include <cstdio>

namespace sql = ulmora::sql;

int main() {
  try { /* check() turns a failed status into a std::system_error */
    sql::identifier table = sql::check_identifier(" Orders ", "table").check(); /* "orders" */
    sql::command_string keyword = sql::command_text(sql::command::select).check();
    std::string_view pieces[] = {keyword, "count(*) FROM \"", table, "\""};
    sql::str text; /* its block is freed when it ends */
    for (std::string_view piece : pieces) text.append(piece).check();

    /* SELECT count(*) FROM "orders": run it with your database's own library. */
    std::printf("%s\n", text.c_str());
    return 0;
  } catch (const std::system_error &e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
}
