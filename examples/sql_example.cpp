/*
** sql_example.cpp: the job of sql_example.c, from names to merged result rows,
** through the C++ layer (sql_utils.hpp) and the SQLite bridge (sql_sqlite.hpp). It
** prints what sql_example prints.
**
** The program
**   1. checks the names of its table and columns with sql::check_identifier, whose
**      identifiers are the only names that enter its statements and its search; the
**      table is described once, as a fetch attribute list (sql::fetch);
**   2. creates the table from the module's statement keywords and dialect-1 type
**      names, and fills it from record value lists (sql::rec), one per row, whose
**      entries the bridge binds by their types;
**   3. builds a search with sql::search;
**   4. assembles the SELECT statement in an sql::str, its column list written from
**      the attribute list and its WHERE clause rendered from the search, whose values
**      the bridge binds;
**   5. fetches the rows a page at a time through the bridge into sql::results made
**      from the attribute list, and merges the pages into one;
**   6. prints the rows. Every owner releases what it holds when it ends.
**
** No exception is thrown: each call answers a status, and the program stops at the
** first failure. The module does no database access; the program opens, prepares
** and steps SQLite in memory itself. The module writes each statement to its log,
** here standard error ("SQL: ...").
**
** usage: sql_example_cpp [TABLE [CITY]]
**   TABLE  the name of the table to create (" Trips " when not given)
**   CITY   the city whose travellers are searched, in any case ("berlin")
** Exit status: 0 success; 1 the database or the module failed; 2 bad arguments,
** a table name that the module refuses among them.
*/
#include <sql_sqlite.hpp>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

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

/* The rows; a null pointer or an empty optional is SQL null. */
struct trip {
  const char *traveller, *city;
  std::optional<double> spent;
  std::optional<int> budget;
  const char *notes;
};
const trip rows[] = {
    {"Anna", "Berlin", 420.50, 600, "Museum island for three days."},
    {"Bruno", "Paris", 980, 900, nullptr},
    {"Carla", "berlin", 310.25, 500, "Short stay."},
    {"Dmitri", "Berlin", 1250, 1000, "Conference week, hotel booked late."},
    {"Elena", "BERLIN", 880, 1200, nullptr},
    {"Farid", "Madrid", 150, 300, "Day trips to Toledo and Segovia."},
    {"Hana", "Berlin", 760.40, 700, "Over budget: two extra nights."},
    {"Karla", "Lisbon", 640, 800, nullptr},
    {"Laura", "Berlin", 505.75, 650, "Weekend with friends."},
    {"Mara", "Berlin", 612, 700, "Rail pass and a room near the station."},
    {"OLGA", "Berlin", 300, 500, "In capitals: the case-sensitive *a* misses her."},
    {"Greta", "Berlin", std::nullopt, 800, "Not settled yet."},
    {"Ivan", nullptr, 200, 400, "City not recorded."},
    {"Jana", "Berlin", 95, std::nullopt, "Overnight visit, no budget set."},
};
constexpr int kNumRows = static_cast<int>(sizeof rows / sizeof rows[0]);

const char *program = "sql_example_cpp";

/* Reports a failed status; true when there was one. */
bool failed(sql::status st, const char *what) {
  if (st.ok()) return false;
  std::fprintf(stderr, "%s: %s failed: %s (%d)\n", program, what, st.reason(), st.code());
  return true;
}

/* ---- The database: open, prepare, bind and step -------------------------- */

/* A bridge's failure: the row, column and rule of a refused value, or SQLite's own
** message; true when there was one. */
bool failed(sql::status st, const sql::bridge_error &err) {
  if (st.ok()) return false;
  std::fprintf(stderr, "%s: %.*s\n", program, static_cast<int>(err.message().size()),
               err.message().data());
  return true;
}

/* SQLite in memory and its running statement, closed however the job ends. Each
** call answers true after a message when it failed. */
struct database {
  sqlite3 *conn = nullptr;
  sqlite3_stmt *stmt = nullptr;
  ~database() {
    sqlite3_finalize(stmt);
    sqlite3_close(conn);
  }
  bool error() const {
    std::fprintf(stderr, "%s: %s\n", program, sqlite3_errmsg(conn));
    return true;
  }
  /* LIKE compares case, as on PostgreSQL; a condition ignores case only when the
  ** search says so. */
  bool open() {
    if (sqlite3_open(":memory:", &conn) == SQLITE_OK &&
        sqlite3_exec(conn, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
      return false;
    return error();
  }
  bool prepare(const sql::str &text) {
    sqlite3_finalize(stmt);
    return sqlite3_prepare_v2(conn, text.c_str(), -1, &stmt, nullptr) != SQLITE_OK && error();
  }
  /* A record's entries or a search's values, to the parameters $1, $2, ... */
  template <class Values>
  bool bind(const Values &values) {
    sql::bridge_error err;
    return failed(sql::sqlite::bind(stmt, values, sql::placeholder::dollar, 1, &err), err);
  }
  bool step() { return sqlite3_step(stmt) != SQLITE_DONE && error(); }
};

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
  statement &operator<<(const sql::fetch &attrs) { /* "table"."column", ... */
    if (status_.ok()) status_ = text_.append_columns(attrs);
    return *this;
  }
  statement &insert(const sql::rec &entries) { /* ("column", ...) VALUES ($1, ...) */
    *this << " (";
    if (status_.ok()) status_ = text_.append_rec_columns(entries);
    *this << ") VALUES (";
    if (status_.ok()) status_ = text_.append_rec_values(entries, sql::placeholder::dollar, 1);
    return *this << ")";
  }
  statement &where(const sql::search &search, sql::where_values &values) {
    if (status_.ok()) status_ = text_.append_where(search, sql::placeholder::dollar, 1, values);
    return *this;
  }
  /* The statement's status, once it has gone to the log when log is set. */
  sql::status logged(bool log = true) {
    if (status_.ok() && log) status_ = text_.print();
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

/* The attribute list of the table's columns: what the SELECT reads and the result
** sets hold. Its array comes from the services, which the list frees it through. */
sql::status describe_table(const sql::identifier &table, sql::fetch &attrs) {
  sql::buffer block = sql::buffer::make(NUM_COLUMNS * sizeof(sql_fetch_attr));
  if (!block) return sql::status(SQL_ERR_NO_MEMORY, "the attribute list could not be made");
  auto *list = static_cast<sql_fetch_attr *>(block.get());
  for (int c = 0; c < NUM_COLUMNS; c++) {
    list[c] = sql_fetch_attr{};
    std::memcpy(list[c].table, table.c_str(), table.size() + 1);
    std::memcpy(list[c].name, columns[c].name.c_str(), columns[c].name.size() + 1);
    list[c].type = static_cast<int>(columns[c].type);
  }
  attrs = sql::fetch(sql_fetch{static_cast<sql_fetch_attr *>(block.release()), NUM_COLUMNS});
  return sql::status();
}

/* The table, its column types from the module's type table. */
int create_table(database &db, const sql::identifier &table, sql::str &text) {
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
  return db.prepare(text) || db.step() ? EXIT_FAILED : EXIT_OK;
}

/* The record value list of a row: an entry per column that it holds, of the
** column's type (a long text in a block of its own, which the list frees). held
** receives a bit per column. */
sql::status row_entries(const trip &row, sql::rec &entries, unsigned &held) {
  sql::buffer block = sql::buffer::make(NUM_COLUMNS * sizeof(sql_rec_val));
  if (!block) return sql::status(SQL_ERR_NO_MEMORY, "the record could not be made");
  entries = sql::rec(sql_rec{static_cast<sql_rec_val *>(block.release()), 0, NUM_COLUMNS});
  sql_rec *rec = entries.get();
  held = 0;
  auto add = [&](int c) -> sql_rec_val & {
    sql_rec_val &v = rec->vals[rec->num_vals++];
    v = sql_rec_val{};
    std::memcpy(v.name, columns[c].name.c_str(), columns[c].name.size() + 1);
    v.type = static_cast<int>(columns[c].type);
    held |= 1u << c;
    return v;
  };
  std::snprintf(add(TRAVELLER).s, ULMORA_SQL_CHAR_CELL_SIZE, "%s", row.traveller);
  if (row.city) std::snprintf(add(CITY).s, ULMORA_SQL_CHAR_CELL_SIZE, "%s", row.city);
  if (row.spent) add(SPENT).f = *row.spent;
  if (row.budget) add(BUDGET).i = *row.budget;
  sql_rec_val &notes = add(NOTES); /* a long entry without a text binds NULL */
  if (!row.notes) return sql::status();
  notes.raw = sql::duplicate(row.notes);
  notes.len = static_cast<int>(std::strlen(row.notes));
  return notes.raw ? sql::status()
                   : sql::status(SQL_ERR_NO_MEMORY, "the text could not be copied");
}

/* The rows, each through an INSERT statement of the columns it holds, its values
** all parameters. A statement is logged when it differs from the row before's. */
int fill_table(database &db, const sql::identifier &table, sql::str &text) {
  unsigned last = 0;
  for (const trip &row : rows) {
    sql::rec entries;
    unsigned held = 0;
    if (failed(row_entries(row, entries, held), "making a row's record")) return EXIT_FAILED;
    statement st(text);
    st << sql::command::insert_into << table;
    if (failed(st.insert(entries).logged(held != last), "assembling INSERT") ||
        db.prepare(text) || db.bind(entries) || db.step())
      return EXIT_FAILED;
    last = held;
  }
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

/* The SELECT statement of the search, its columns those of the attribute list: a
** value never enters the text, it becomes the next parameter, and values receives
** what to bind to it. */
int build_select(const sql::identifier &table, const sql::fetch &attrs,
                 const sql::search &search, sql::str &text, sql::where_values &values) {
  statement st(text);
  st << sql::command::select << attrs << " FROM " << table;
  st.where(search, values) << " ORDER BY " << columns[TRAVELLER].name;
  if (failed(st.logged(), "assembling SELECT")) return EXIT_FAILED;
  std::printf("values:");
  for (int v = 0; v < values.size(); v++)
    std::printf("%s $%d = '%s'", v ? "," : "", v + 1, values.c_str(v));
  std::printf("\n");
  return EXIT_OK;
}

/* ---- 5. Pages of rows into result sets ----------------------------------- */

/* Reads the query's rows a page at a time: each page is a result set of its own,
** made from the attribute list as total is, merged into total and released. */
int fetch_pages(database &db, const sql::fetch &attrs, sql::results &total) {
  if (failed(total.add_columns(attrs), "giving the result set its columns")) return EXIT_FAILED;
  for (int number = 1, done = 0; !done; number++) {
    sql::results page;
    sql::bridge_error err;
    if (failed(page.add_columns(attrs), "giving a page its columns")) return EXIT_FAILED;
    const sql::result<bool> fetched = sql::sqlite::fetch(db.stmt, page, kPageRows, &err);
    if (failed(fetched.status(), err)) return EXIT_FAILED;
    done = *fetched;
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
  sql::fetch attrs;
  sql::str text;
  sql::search search;
  sql::results total;
  sql::where_values values;
  database db;

  if (failed(describe_table(table, attrs), "describing the table")) return EXIT_FAILED;
  if (db.open() || create_table(db, table, text) || fill_table(db, table, text) ||
      build_search(table, city, search) || build_select(table, attrs, search, text, values) ||
      db.prepare(text) || db.bind(values) || fetch_pages(db, attrs, total))
    return EXIT_FAILED;
  print_rows(total); /* 6. */
  return EXIT_OK;
}
