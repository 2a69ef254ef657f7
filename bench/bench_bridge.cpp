/*
** bench_bridge.cpp: fetching 100,000 rows of five typed columns (an int, a real, a
** short text, a long text null in every seventh row, an int null in every fifth) into
** a result set, through each database bridge and through a loop written by hand over
** the database's own column calls into the same set with the same builder calls
** (sql_results.h): on SQLite in memory, stepping a prepared statement; on libpq, from
** a result made on the client, as a server's result holds its texts. The hand loops
** convert as those calls do, unchecked; the bridges refuse what does not fit.
*/
#include "bench.h"

#include "sql_libpq.h"
#include "sql_results.h"
#include "sql_sqlite.h"

#include <cstdlib>
#include <string>
#include <vector>

void register_bridge_benchmarks();

namespace {

const int rows = 100000;
const int types[5] = {SQL_TYPE_INT, SQL_TYPE_FLOAT, SQL_TYPE_CHAR, SQL_TYPE_LONG,
                      SQL_TYPE_INT_ALT};

/* The rows' values, made once, as texts: what libpq holds, and what SQLite is given. */
struct Row {
  std::string id, x, name, note, n; /* note and n empty: null */
};
const std::vector<Row> &table() {
  static const std::vector<Row> all = [] {
    std::vector<Row> t;
    BenchRand rng(7);
    for (int r = 0; r < rows; r++) {
      Row row;
      row.id = std::to_string(r + 1);
      row.x =
          std::to_string(rng.between(0, 1000000)) + "." + std::to_string(rng.between(0, 99));
      row.name = std::string((size_t)rng.between(4, 24), (char)('a' + rng.between(0, 25)));
      if (r % 7) row.note = std::string((size_t)rng.between(20, 80), 'n');
      if (r % 5) row.n = std::to_string(rng.between(-100000, 100000));
      t.push_back(row);
    }
    return t;
  }();
  return all;
}

/* A set of the five columns and no rows. */
sql_results empty_set() {
  sql_results set{};
  for (int type : types) sql_results_add_column(&set, type);
  return set;
}

/* ---- SQLite ------------------------------------------------------------------------ */

struct Sqlite {
  sqlite3 *db = nullptr;
  sqlite3_stmt *select = nullptr;
  Sqlite() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t (id INT, x REAL, name TEXT, note TEXT, n INT)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const Row &row : table()) {
      sqlite3_bind_int(insert, 1, std::atoi(row.id.c_str()));
      sqlite3_bind_double(insert, 2, std::strtod(row.x.c_str(), nullptr));
      sqlite3_bind_text(insert, 3, row.name.c_str(), -1, SQLITE_STATIC);
      if (row.note.empty())
        sqlite3_bind_null(insert, 4);
      else
        sqlite3_bind_text(insert, 4, row.note.c_str(), -1, SQLITE_STATIC);
      if (row.n.empty())
        sqlite3_bind_null(insert, 5);
      else
        sqlite3_bind_int(insert, 5, std::atoi(row.n.c_str()));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT id, x, name, note, n FROM t", -1, &select, nullptr);
  }
  ~Sqlite() {
    sqlite3_finalize(select);
    sqlite3_close(db);
  }
};

Sqlite &sqlite() {
  static Sqlite s;
  return s;
}

BENCH_NOINLINE int fetch_sqlite_bridge(sqlite3_stmt *stmt, sql_results &set) {
  int done = 0;
  sqlite3_reset(stmt);
  return sql_sqlite_fetch(stmt, &set, rows + 1, &done) != SQL_OK || !done;
}

/* The hand loop: each row added, each cell set from SQLite's own column call, null
** where SQLite says so: the table's columns may all be null, as nothing declares them
** NOT NULL, so a loop that is right asks of each. */
BENCH_NOINLINE int fetch_sqlite_hand(sqlite3_stmt *stmt, sql_results &set) {
  int bad = 0;
  sqlite3_reset(stmt);
  while (!bad && sqlite3_step(stmt) == SQLITE_ROW) {
    const int r = set.num_rows;
    bad = sql_results_add_row(&set);
    for (int c = 0; !bad && c < 5; c++) {
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
      switch (c) {
        case 1:
          bad = sql_results_set_double(&set, r, c, sqlite3_column_double(stmt, c));
          break;
        case 2:
        case 3: {
          const char *text = (const char *)sqlite3_column_text(stmt, c);
          bad = sql_results_set_text(&set, r, c, text, (size_t)sqlite3_column_bytes(stmt, c));
          break;
        }
        default:
          bad = sql_results_set_int(&set, r, c, sqlite3_column_int(stmt, c));
      }
    }
  }
  return bad || set.num_rows != rows;
}

/* ---- libpq ----------------------------------------------------------------------- */

PGresult *pq_result() {
  static PGresult *res = [] {
    char names[5][3] = {"id", "x", "na", "no", "n"};
    const unsigned oids[5] = {23, 701, 25, 25, 23};
    PGresAttDesc attrs[5];
    for (int c = 0; c < 5; c++) attrs[c] = PGresAttDesc{names[c], 0, 0, 0, oids[c], -1, -1};
    PGresult *made = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    PQsetResultAttrs(made, 5, attrs);
    int r = 0;
    for (const Row &row : table()) {
      const std::string *cells[5] = {&row.id, &row.x, &row.name, &row.note, &row.n};
      for (int c = 0; c < 5; c++) {
        const bool null = (c >= 3) && cells[c]->empty();
        PQsetvalue(made, r, c, null ? nullptr : (char *)cells[c]->c_str(),
                   null ? -1 : (int)cells[c]->size());
      }
      r++;
    }
    return made;
  }();
  return res;
}

BENCH_NOINLINE int fetch_libpq_bridge(const PGresult *res, sql_results &set) {
  int done = 0;
  return sql_libpq_fetch(res, 0, rows, &set, &done) != SQL_OK || !done;
}

/* The hand loop: room for the rows, each cell set from libpq's text by atoi and strtod,
** null where PQgetisnull says so, asked of every column as of SQLite's. */
BENCH_NOINLINE int fetch_libpq_hand(const PGresult *res, sql_results &set) {
  const int n = PQntuples(res);
  int bad = sql_results_reserve(&set, n);
  for (int r = 0; !bad && r < n; r++) {
    bad = sql_results_add_row(&set);
    for (int c = 0; !bad && c < 5; c++) {
      if (PQgetisnull(res, r, c)) continue;
      const char *text = PQgetvalue(res, r, c);
      switch (c) {
        case 1:
          bad = sql_results_set_double(&set, r, c, std::strtod(text, nullptr));
          break;
        case 2:
        case 3:
          bad = sql_results_set_text(&set, r, c, text, (size_t)PQgetlength(res, r, c));
          break;
        default:
          bad = sql_results_set_int(&set, r, c, std::atoi(text));
      }
    }
  }
  return bad || set.num_rows != rows;
}

/* ---- The runs -------------------------------------------------------------------- */

/* Each contender fills a fresh set per iteration and releases it; the first set is
** held to the table's values, outside timing. */
template <class Source, class Fetch>
void bm_fetch(benchmark::State &state, Source source, Fetch fetch) {
  {
    sql_results set = empty_set();
    const Row &last = table().back(), &some = table()[3];
    int i = 0;
    const char *text = nullptr;
    size_t len = 0;
    if (fetch(source(), set) || sql_results_get_int(&set, rows - 1, 0, &i) != SQL_OK ||
        std::to_string(i) != last.id ||
        sql_results_get_text(&set, 3, 3, &text, &len) != SQL_OK || some.note != text ||
        sql_results_is_null(&set, 5, 4) != 1)
      state.SkipWithError("the set is not the table");
    sql__utils_free_results(&set);
  }
  for (auto _ : state) {
    sql_results set = empty_set();
    if (fetch(source(), set)) return state.SkipWithError("the fetch failed");
    benchmark::ClobberMemory();
    sql__utils_free_results(&set);
  }
  bench_ops(state, rows);
}

sqlite3_stmt *sqlite_source() { return sqlite().select; }
const PGresult *libpq_source() { return pq_result(); }

}  // namespace

void register_bridge_benchmarks() {
  benchmark::RegisterBenchmark(
      "bridge/sqlite/library",
      bm_fetch<decltype(&sqlite_source), decltype(&fetch_sqlite_bridge)>, &sqlite_source,
      &fetch_sqlite_bridge);
  benchmark::RegisterBenchmark("bridge/sqlite/by_hand",
                               bm_fetch<decltype(&sqlite_source), decltype(&fetch_sqlite_hand)>,
                               &sqlite_source, &fetch_sqlite_hand);
  benchmark::RegisterBenchmark("bridge/libpq/library",
                               bm_fetch<decltype(&libpq_source), decltype(&fetch_libpq_bridge)>,
                               &libpq_source, &fetch_libpq_bridge);
  benchmark::RegisterBenchmark("bridge/libpq/by_hand",
                               bm_fetch<decltype(&libpq_source), decltype(&fetch_libpq_hand)>,
                               &libpq_source, &fetch_libpq_hand);
}
