/*
** sql_example.cpp: the job of sql_example.c, from names to merged result rows,
** through the C++ layer (sql_utils.hpp). It prints what sql_example prints.
**
** The program
**   1. checks the names of its table and columns with sql::check_identifier, whose
**      identifiers are the only names that enter its statements and its search;
**   2. creates the table from the module's statement keywords and dialect-1 type
**      names, and fills it, every value bound as a parameter;
**   3. builds a search with sql::search;
**   4. assembles the SELECT statement in an sql::str, its WHERE clause rendered from
**      the search, the search's values again bound as parameters;
**   5. fetches the rows a page at a time into sql::results and merges the pages into
**      one;
**   6. prints the rows. Every owner releases what it holds when it ends.
**
** No exception is thrown: each call answers a status, and the program stops at the
** first failure. The module does no database access; the program talks to SQLite in
** memory through example_db.h and db_sqlite.c, as sql_example does. The module
** writes each statement to its log, here standard error ("SQL: ...").
**
** usage: sql_example_cpp [TABLE [CITY]]
**   TABLE  the name of the table to create (" Trips " when not given)
**   CITY   the city whose travellers are searched, in any case ("berlin")
** Exit status: 0 success; 1 the database or the module failed; 2 bad arguments,
** a table name that the module refuses among them.
*/
#include <sql_utils.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" {
#include "example_db.h"
}

namespace {

namespace sql = ulmora::sql;

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

constexpr sql::dialect kTypeNames = sql::dialect::portable; /* both databases read them */
constexpr int kPageRows = 2;                                /* rows fetched into one set */

/* The table's columns, as the program spells their names. */
enum { TRAVELLER, CITY, SPENT, BUDGET, NOTES, NUM_COLUMNS };
struct column {
  const char *given;
  sql::column_type type;
  int width;            /* printf width when printed; negative: left-aligned */
  sql::identifier name; /* the module's normal form of the name */
} columns[NUM_COLUMNS] = {
    {"Traveller", sql::column_type::character, -10, {}},
    {" City", sql::column_type::character, -8, {}},
    {"Spent", sql::column_type::floating, 8, {}},
    {"Budget", sql::column_type::integer, 7, {}},
    {"Notes", sql::column_type::long_text, 0, {}},
};

/* The rows, one text per column; a null pointer is SQL null. */
const char *const rows[][NUM_COLUMNS] = {
    {"Anna", "Berlin", "420.50", "600", "Museum island for three days."},
    {"Bruno", "Paris", "980", "900", nullptr},
    {"Carla", "berlin", "310.25", "500", "Short stay."},
    {"Dmitri", "Berlin", "1250", "1000", "Conference week, hotel booked late."},
    {"Elena", "BERLIN", "880", "1200", nullptr},
    {"Farid", "Madrid", "150", "300", "Day trips to Toledo and Segovia."},
    {"Greta", "Berlin", nullptr, "800", "Not settled yet."},
    {"Hana", "Berlin", "760.40", "700", "Over budget: two extra nights."},
    {"Ivan", nullptr, "200", "400", "City not recorded."},
    {"Jana", "Berlin", "95", nullptr, "Overnight visit, no budget set."},
    {"Karla", "Lisbon", "640", "800", nullptr},
    {"Laura", "Berlin", "505.75", "650", "Weekend with friends."},
    {"Mara", "Berlin", "612", "700", "Rail pass and a room near the station."},
    {"OLGA", "Berlin", "300", "500", "In capitals: the case-sensitive *a* misses her."},
};
constexpr int kNumRows = static_cast<int>(sizeof rows / sizeof rows[0]);

const char *program = "sql_example_cpp";

/* Reports a failed status; true when there was one. */
bool failed(sql::status st, const char *what) {
  if (st.ok()) return false;
  std::fprintf(stderr, "%s: %s failed: %s (%d)\n", program, what, st.text(), st.code());
  return true;
}

/* ---- Statements, piece by piece ------------------------------------------ */

/* A statement assembled in a text buffer, emptied first. After a failure nothing more
** is added and the failure stays, so that a run of pieces is checked once. Texts are
** appended as they are, identifiers between double quotes: quoted, a name such as
** "order" or "2024" is not read as a keyword or a number. */
class statement {
 public:
  explicit statement(sql::str &text) : text_(text), status_(text.clear()) {}
  statement &operator<<(std::string_view piece) {
    if (status_.ok()) status_ = text_.append(piece);
    return *this;
  }
  statement &operator<<(const sql::identifier &name) {
    if (status_.ok()) status_ = text_.append_name(name);
    return *this;
  }
  statement &operator<<(sql::command keyword) {
    const auto text = sql::command_text(keyword);
    if (status_.ok()) status_ = text.status();
    return *this << text->view();
  }
  statement &param(int number) { /* parameter $number, where a value is bound */
    if (status_.ok()) status_ = text_.append_placeholder(sql::placeholder::dollar, number);
    return *this;
  }
  statement &where(const sql::search &search, sql::where_values &values) {
    if (status_.ok()) status_ = text_.append_where(search, sql::placeholder::dollar, 1, values);
    return *this;
  }
  /* The statement's status, once it has gone to the log. */
  sql::status logged() {
    if (status_.ok()) status_ = text_.print();
    return status_;
  }

 private:
  sql::str &text_;
  sql::status status_;
};

/* ---- 1. Names ------------------------------------------------------------ */

/* Checks a name on a copy; a refusal writes the module's ERROR line. */
sql::status check_name(const char *given, const char *label, sql::identifier &id) {
  const auto checked = sql::check_identifier(given, label);
  if (!checked.ok()) return checked.status();
  id = *checked;
  std::printf("%s \"%s\" -> %s\n", label, given, id.c_str());
  return sql::status();
}

/* ---- 2. The table -------------------------------------------------------- */

/* The table, its column types from the module's type table. */
int create_table(db *d, const sql::identifier &table, sql::str &text) {
  statement st(text);
  st << sql::command::create_table << table;
  for (int c = 0; c < NUM_COLUMNS; c++) {
    const auto type = sql::type_text(kTypeNames, columns[c].type);
    if (failed(type.status(), "looking up a type name")) return EXIT_FAILED;
    st << (c ? ", " : " (") << columns[c].name << " " << type->view();
    /* a character cell holds 64 characters and the terminator */
    if (columns[c].type == sql::column_type::character) st << "(64)";
  }
  st << ")";
  if (failed(st.logged(), "assembling CREATE TABLE")) return EXIT_FAILED;
  return db_run(d, text.c_str(), 0, nullptr) == 0 ? EXIT_OK : EXIT_FAILED;
}

/* The rows, through one INSERT statement whose values are all parameters. */
int fill_table(db *d, const sql::identifier &table, sql::str &text) {
  statement st(text);
  st << sql::command::insert_into << table;
  for (int c = 0; c < NUM_COLUMNS; c++) st << (c ? ", " : " (") << columns[c].name;
  for (int c = 0; c < NUM_COLUMNS; c++) (st << (c ? ", " : ") VALUES (")).param(c + 1);
  st << ")";
  if (failed(st.logged(), "assembling INSERT")) return EXIT_FAILED;
  for (const auto &row : rows)
    if (db_run(d, text.c_str(), NUM_COLUMNS, row) != 0) return EXIT_FAILED;
  std::printf("table %s: %d rows\n", table.c_str(), kNumRows);
  return EXIT_OK;
}

/* ---- 3. The search ------------------------------------------------------- */

/* Travellers with an "a" in their name who went to the city, in any case, and
** spent at most 900, less than their budget. */
int build_search(const sql::identifier &table, std::string_view city, sql::search &search) {
  sql::status st = search.add(table, columns[TRAVELLER].name, sql::op::like, "*a*");
  if (st.ok()) st = search.add(table, columns[CITY].name, sql::op::eq, city);
  if (st.ok()) st = search.ignore_case();
  if (st.ok()) st = search.add(table, columns[SPENT].name, sql::op::le, "900");
  if (st.ok())
    st = search.add_columns(table, columns[SPENT].name, sql::op::lt, table,
                            columns[BUDGET].name);
  return failed(st, "building the search") ? EXIT_FAILED : EXIT_OK;
}

/* ---- 4. The SELECT statement --------------------------------------------- */

/* The SELECT statement of the search: a value never enters the text, it becomes the
** next parameter, and values receives what to bind to it. */
int build_select(const sql::identifier &table, const sql::search &search, sql::str &text,
                 sql::where_values &values) {
  statement st(text);
  st << sql::command::select;
  for (int c = 0; c < NUM_COLUMNS; c++) st << (c ? ", " : "") << columns[c].name;
  st << " FROM " << table;
  st.where(search, values) << " ORDER BY " << columns[TRAVELLER].name;
  if (failed(st.logged(), "assembling SELECT")) return EXIT_FAILED;
  std::printf("values:");
  for (int v = 0; v < values.size(); v++)
    std::printf("%s $%d = '%s'", v ? "," : "", v + 1, values.c_str(v));
  std::printf("\n");
  return EXIT_OK;
}

/* ---- 5. Pages of rows into result sets ----------------------------------- */

/* Gives an empty set the table's columns; a merge needs the same columns on both
** sides. */
sql::status add_columns(sql::results &set) {
  for (const column &c : columns) {
    const sql::status st = set.add_column(c.type);
    if (!st.ok()) return st;
  }
  return sql::status();
}

/* Copies the database's current row into the page: a row null in every column, then
** each value in its place, a long text in a buffer of its own that the set owns. */
sql::status store_row(db *d, sql::results &page) {
  sql::status st = page.add_row();
  const int r = page.num_rows() - 1;
  for (int c = 0; c < NUM_COLUMNS && st.ok(); c++) {
    const char *text = db_cell(d, c);
    if (!text) continue;
    switch (columns[c].type) {
      case sql::column_type::floating:
        st = page.set(r, c, std::strtod(text, nullptr));
        break;
      case sql::column_type::integer:
      case sql::column_type::integer_alt:
        st = page.set(r, c, static_cast<int>(std::strtol(text, nullptr, 10)));
        break;
      default:
        st = page.set(r, c, std::string_view(text));
    }
  }
  return st;
}

/* Reads the query's rows a page at a time: each page is a result set of its own,
** merged into total and released. */
int fetch_pages(db *d, sql::results &total) {
  if (failed(add_columns(total), "giving the result set its columns")) return EXIT_FAILED;
  for (int number = 1, more = 1; more; number++) {
    sql::results page;
    sql::status st = add_columns(page);
    if (st.ok()) st = page.reserve(kPageRows);
    while (st.ok() && page.num_rows() < kPageRows && (more = db_next_row(d)) == 1)
      st = store_row(d, page);
    if (failed(st, "storing a page") || more < 0) return EXIT_FAILED;
    if (page.num_rows() > 0)
      std::printf("page %d: %d row%s\n", number, page.num_rows(),
                  page.num_rows() == 1 ? "" : "s");
    if (failed(total.merge(page), "merging a page")) return EXIT_FAILED;
  }
  std::printf("merged: %d row%s\n", total.num_rows(), total.num_rows() == 1 ? "" : "s");
  return EXIT_OK;
}

/* ---- 6. The rows --------------------------------------------------------- */

void print_rows(const sql::results &set) {
  char cell[ULMORA_SQL_CHAR_CELL_SIZE + 32];
  std::printf("\n");
  for (int c = 0; c < NUM_COLUMNS; c++)
    std::printf("%*s%s", columns[c].width, columns[c].name.c_str(),
                c + 1 < NUM_COLUMNS ? " " : "\n");
  for (const sql::row_view row : set) {
    for (int c = 0; c < NUM_COLUMNS; c++) {
      if (row.is_null(c)) {
        std::snprintf(cell, sizeof cell, "NULL");
      } else if (const auto real = row.get<double>(c)) {
        std::snprintf(cell, sizeof cell, "%.2f", *real);
      } else if (const auto number = row.get<int>(c)) {
        std::snprintf(cell, sizeof cell, "%d", *number);
      } else {
        const std::string_view text = row.get<std::string_view>(c).value_or("");
        std::snprintf(cell, sizeof cell, "%.*s", static_cast<int>(text.size()), text.data());
      }
      std::printf("%*s%s", columns[c].width, cell, c + 1 < NUM_COLUMNS ? " " : "\n");
    }
  }
}

/* ---- The job, in order --------------------------------------------------- */

int usage() {
  std::fprintf(stderr, "usage: %s [TABLE [CITY]]\n", program);
  return EXIT_USAGE;
}

/* Closes the database however the job ends. */
struct database {
  db *d = db_open();
  ~database() { db_close(d); }
};

}  // namespace

int main(int argc, char **argv) {
  const char *given_table = argc > 1 ? argv[1] : " Trips ";
  const char *city = argc > 2 ? argv[2] : "berlin";

  if (argc > 0 && std::strrchr(argv[0], '/')) program = std::strrchr(argv[0], '/') + 1;
  /* Line by line, so that the log's lines on standard error fall into place. */
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  if (argc > 3) return usage();
  if (failed(sql::init(), "sql::init")) return EXIT_FAILED;

  /* 1. Names: the table's from the command line, the columns' from the program. */
  sql::identifier table;
  sql::status st = check_name(given_table, "table", table);
  if (st == sql::errc::bad_id) {
    std::fprintf(stderr, "%s: the table name \"%s\" is refused (see the ERROR line)\n", program,
                 given_table);
    return usage();
  }
  for (int c = 0; c < NUM_COLUMNS && st.ok(); c++)
    st = check_name(columns[c].given, "column", columns[c].name);
  if (failed(st, "checking the names")) return EXIT_FAILED;
  if (std::strlen(city) > ULMORA_SQL_VALUE_MAX_LEN) {
    std::fprintf(stderr, "%s: CITY has more than %d characters\n", program,
                 ULMORA_SQL_VALUE_MAX_LEN);
    return usage();
  }

  /* Everything the run holds releases itself when main returns. */
  sql::str text;
  sql::search search;
  sql::results total;
  sql::where_values values;
  const char *bound[ULMORA_SQL_MAX_CONDS];

  database base;
  if (!base.d || create_table(base.d, table, text) || fill_table(base.d, table, text) ||
      build_search(table, city, search) || build_select(table, search, text, values))
    return EXIT_FAILED;
  for (int v = 0; v < values.size(); v++) bound[v] = values.c_str(v);
  if (db_query(base.d, text.c_str(), values.size(), bound, kPageRows) != 0 ||
      fetch_pages(base.d, total))
    return EXIT_FAILED;
  print_rows(total); /* 6. */
  return EXIT_OK;
}
