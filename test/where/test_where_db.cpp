/*
** The WHERE renderer against a real database (where_db.h): over a fixture table,
** each search of a table of cases, built as a caller builds it (names checked by
** sql__utils_val_sql_id, conditions by the module's builders), rendered by
** sql_where_append in each placeholder style the database reads, with and without
** placeholders of the statement's own before the clause, finds exactly the rows
** that a plain filter written here finds. No value is ever in the text: the text of
** a search is the same whatever its values. Hostile names are refused by the
** identifier check; written unchecked, quoted, they name a column that does not
** exist and run nothing.
*/
#include "sql_test.h"
#include "sql_where.h"
#include "where_db.h"
#include "where_search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Text = std::optional<std::string>;

/* One row of the fixture table; an empty optional is SQL null. */
struct Row {
  int id;
  Text name, city;
  std::optional<double> spent;
  std::optional<int> budget;
  Text note, odd; /* odd: the column named odd"col */
};

/* Names, cities and notes that hold what patterns and quotes trip over. */
const std::vector<Row> kRows = {
    {1, "Anna", "Berlin", 420.5, 600, "50% off", "x"},
    {2, "bruno", "berlin", 980, 900, {}, {}},
    {3, "Carla", "BERLIN", {}, 500, "a_b", "y"},
    {4, "Dmitri", "Paris", 1250, 1000, "back\\slash", {}},
    {5, "O'Hara", {}, 200, 200, "say \"hi\"", {}},
    {6, "star*", "Lisbon", 95, {}, "100%", {}},
    {7, "under_score", "Madrid", 300, 300, "a*b", {}},
    {8, "percent%", "Rome", 500, 600, "acb", {}},
    {9, "back\\slash", "Oslo", 640, 800, "AB", {}},
    {10, {}, "Berlin", 0, 0, {}, {}},
    {11, "Zoe", "paris", 700, 650, "50%", {}},
    {12, "anna", "Berlin", 420.5, 600, "a\\_b", {}},
    {13, "Wow!", "Lyon", 75, 100, "a!_b", {}},
};

/* The second table, for conditions between the tables. */
struct Plan {
  std::string city;
  int cap;
  std::string pat; /* a LIKE pattern in the database's own form */
};
const std::vector<Plan> kPlans = {{"Berlin", 700, "A%"}, {"paris", 2000, "%o%"}};

std::string low(std::string s) {
  for (char &c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}
bool has(const Text &t, const std::string &part) {
  return t && t->find(part) != std::string::npos;
}
bool starts(const Text &t, const std::string &head) { return t && t->rfind(head, 0) == 0; }
bool ends(const Text &t, const std::string &tail) {
  return t && t->size() >= tail.size() &&
         t->compare(t->size() - tail.size(), tail.size(), tail) == 0;
}
Text lowered(const Text &t) { return t ? Text(low(*t)) : t; }

/* The text of a value as the database receives it. */
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

/* The plain filter of a case: does this row, beside this row of the plan, pass. */
using Filter = std::function<bool(const Row &, const Plan &)>;

struct Case {
  const char *what;
  std::function<void(Search &)> build;
  Filter keep;
};

const char *const F = "Fixture"; /* checked: "fixture" */
const char *const P = "plan";

const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"no condition: every row", [](Search &) {},
       [](const Row &, const Plan &) { return true; }},
      {"=", [](Search &s) { s.value(F, "name", SQL_OP_EQ, "Anna"); },
       [](const Row &r, const Plan &) { return r.name == "Anna"; }},
      {"!=, never a null", [](Search &s) { s.value(F, "Name", SQL_OP_NE, "Anna"); },
       [](const Row &r, const Plan &) { return r.name && r.name != "Anna"; }},
      {"< of numbers", [](Search &s) { s.value(F, "spent", SQL_OP_LT, "300"); },
       [](const Row &r, const Plan &) { return r.spent && *r.spent < 300; }},
      {"<= of numbers", [](Search &s) { s.value(F, "spent", SQL_OP_LE, "300"); },
       [](const Row &r, const Plan &) { return r.spent && *r.spent <= 300; }},
      {"> of numbers", [](Search &s) { s.value(F, "spent", SQL_OP_GT, "640"); },
       [](const Row &r, const Plan &) { return r.spent && *r.spent > 640; }},
      {">= of numbers", [](Search &s) { s.value(F, "spent", SQL_OP_GE, "640"); },
       [](const Row &r, const Plan &) { return r.spent && *r.spent >= 640; }},
      {"= of integers", [](Search &s) { s.value(F, "budget", SQL_OP_EQ, "600"); },
       [](const Row &r, const Plan &) { return r.budget == 600; }},
      {"!= of integers", [](Search &s) { s.value(F, "budget", SQL_OP_NE, "600"); },
       [](const Row &r, const Plan &) { return r.budget && r.budget != 600; }},
      {"< of texts, by bytes", [](Search &s) { s.value(F, "name", SQL_OP_LT, "D"); },
       [](const Row &r, const Plan &) { return r.name && *r.name < "D"; }},
      {">= of texts, by bytes", [](Search &s) { s.value(F, "name", SQL_OP_GE, "a"); },
       [](const Row &r, const Plan &) { return r.name && *r.name >= "a"; }},
      {"IS NULL of a text", [](Search &s) { s.value(F, "city", SQL_OP_IS_NULL, ""); },
       [](const Row &r, const Plan &) { return !r.city; }},
      {"IS NULL of a number", [](Search &s) { s.value(F, "spent", SQL_OP_IS_NULL, "x"); },
       [](const Row &r, const Plan &) { return !r.spent; }},
      {"IS NULL marked case-insensitive",
       [](Search &s) { s.value(F, "note", SQL_OP_IS_NULL, "").not_sensitive(); },
       [](const Row &r, const Plan &) { return !r.note; }},
      {"= compares case", [](Search &s) { s.value(F, "city", SQL_OP_EQ, "berlin"); },
       [](const Row &r, const Plan &) { return r.city == "berlin"; }},
      {"case-insensitive =",
       [](Search &s) { s.value(F, "city", SQL_OP_EQ, "berlin").not_sensitive(); },
       [](const Row &r, const Plan &) { return lowered(r.city) == "berlin"; }},
      {"case-insensitive !=",
       [](Search &s) { s.value(F, "city", SQL_OP_NE, "BERLIN").not_sensitive(); },
       [](const Row &r, const Plan &) { return r.city && low(*r.city) != "berlin"; }},
      {"case-insensitive <",
       [](Search &s) { s.value(F, "name", SQL_OP_LT, "c").not_sensitive(); },
       [](const Row &r, const Plan &) { return r.name && low(*r.name) < "c"; }},
      {"LIKE compares case", [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*O*"); },
       [](const Row &r, const Plan &) { return has(r.name, "O"); }},
      {"case-insensitive LIKE",
       [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*O*").not_sensitive(); },
       [](const Row &r, const Plan &) { return has(lowered(r.name), "o"); }},
      {"LIKE: * anywhere", [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*a*"); },
       [](const Row &r, const Plan &) { return has(r.name, "a"); }},
      {"LIKE: * at the end only", [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "star*"); },
       [](const Row &r, const Plan &) { return starts(r.name, "star"); }},
      {"LIKE: * at the start only", [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*a"); },
       [](const Row &r, const Plan &) { return ends(r.name, "a"); }},
      {"LIKE: a % of the value is no wildcard",
       [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*%*"); },
       [](const Row &r, const Plan &) { return has(r.name, "%"); }},
      {"LIKE: a _ of the value is no wildcard",
       [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*_*"); },
       [](const Row &r, const Plan &) { return has(r.name, "_"); }},
      {"LIKE: a \\ of the value stands for itself",
       [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*\\*"); },
       [](const Row &r, const Plan &) { return has(r.name, "\\"); }},
      {"LIKE: a \\ before a _", [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "*\\_*"); },
       [](const Row &r, const Plan &) { return has(r.note, "\\_"); }},
      {"LIKE: a ! of the value is no escape",
       [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*!*"); },
       [](const Row &r, const Plan &) { return has(r.name, "!"); }},
      {"LIKE: a ! before a _", [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "*!_*"); },
       [](const Row &r, const Plan &) { return has(r.note, "!_"); }},
      {"LIKE: a quote", [](Search &s) { s.value(F, "name", SQL_OP_LIKE, "*'*"); },
       [](const Row &r, const Plan &) { return has(r.name, "'"); }},
      {"LIKE: double quotes", [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "*\"hi\"*"); },
       [](const Row &r, const Plan &) { return has(r.note, "\"hi\""); }},
      {"LIKE: a % before the *", [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "50%*"); },
       [](const Row &r, const Plan &) { return starts(r.note, "50%"); }},
      {"LIKE between two letters", [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "a*b"); },
       [](const Row &r, const Plan &) { return starts(r.note, "a") && ends(r.note, "b"); }},
      {"LIKE without * is an =, _ as it stands",
       [](Search &s) { s.value(F, "note", SQL_OP_LIKE, "a_b"); },
       [](const Row &r, const Plan &) { return r.note == "a_b"; }},
      {"LIKE set by hand without *: the exact text",
       [](Search &s) { s.value(F, "note", SQL_OP_EQ, "a_b").op(SQL_OP_LIKE); },
       [](const Row &r, const Plan &) { return r.note == "a_b"; }},
      {"= of a literal *", [](Search &s) { s.value(F, "note", SQL_OP_EQ, "a*b"); },
       [](const Row &r, const Plan &) { return r.note == "a*b"; }},
      {"= of a quote", [](Search &s) { s.value(F, "name", SQL_OP_EQ, "O'Hara"); },
       [](const Row &r, const Plan &) { return r.name == "O'Hara"; }},
      {"a hostile value is only a value",
       [](Search &s) {
         s.value(F, "name", SQL_OP_EQ, "x' OR 'a'='a").value(F, "name", SQL_OP_NE, "Anna' --");
       },
       [](const Row &, const Plan &) { return false; }},
      {"column = column", [](Search &s) { s.field(F, "spent", SQL_OP_EQ, F, "budget"); },
       [](const Row &r, const Plan &) { return r.spent && r.budget && *r.spent == *r.budget; }},
      {"column < column", [](Search &s) { s.field(F, "spent", SQL_OP_LT, F, "budget"); },
       [](const Row &r, const Plan &) { return r.spent && r.budget && *r.spent < *r.budget; }},
      {"column >= column", [](Search &s) { s.field(F, "spent", SQL_OP_GE, F, "budget"); },
       [](const Row &r, const Plan &) { return r.spent && r.budget && *r.spent >= *r.budget; }},
      {"column = column of another table",
       [](Search &s) { s.field(F, "city", SQL_OP_EQ, P, "city"); },
       [](const Row &r, const Plan &p) { return r.city == p.city; }},
      {"case-insensitive column = column",
       [](Search &s) { s.field(F, "city", SQL_OP_EQ, P, "city").not_sensitive(); },
       [](const Row &r, const Plan &p) { return lowered(r.city) == low(p.city); }},
      {"a column's own pattern, set by hand",
       [](Search &s) { s.field(F, "name", SQL_OP_EQ, P, "pat").op(SQL_OP_LIKE); },
       [](const Row &r, const Plan &p) {
         return p.pat == "A%" ? starts(r.name, "A") : has(r.name, "o");
       }},
      {"a column's own pattern, case-insensitive",
       [](Search &s) {
         s.field(F, "name", SQL_OP_EQ, P, "pat").op(SQL_OP_LIKE).not_sensitive();
       },
       [](const Row &r, const Plan &p) {
         return p.pat == "A%" ? starts(lowered(r.name), "a") : has(lowered(r.name), "o");
       }},
      {"conditions of both kinds joined",
       [](Search &s) {
         s.field(F, "city", SQL_OP_EQ, P, "city")
             .not_sensitive()
             .field(F, "spent", SQL_OP_LE, P, "cap");
       },
       [](const Row &r, const Plan &p) {
         return lowered(r.city) == low(p.city) && r.spent && *r.spent <= p.cap;
       }},
      {"the example's search",
       [](Search &s) {
         s.value(F, "name", SQL_OP_LIKE, "*a*")
             .value(F, "city", SQL_OP_EQ, "berlin")
             .not_sensitive()
             .value(F, "spent", SQL_OP_LE, "900")
             .field(F, "spent", SQL_OP_LT, F, "budget");
       },
       [](const Row &r, const Plan &) {
         return has(r.name, "a") && lowered(r.city) == "berlin" && r.spent && *r.spent <= 900 &&
                r.budget && *r.spent < *r.budget;
       }},
      {"twenty conditions",
       [](Search &s) {
         for (int c = 0; c < ULMORA_SQL_MAX_CONDS; c++)
           s.value(F, "spent", SQL_OP_GE, std::to_string(c * 10).c_str());
       },
       [](const Row &r, const Plan &) { return r.spent && *r.spent >= 190; }},
      {"a quoted name with a quote in it",
       [](Search &s) { s.value(F, "city", SQL_OP_EQ, "x").unchecked_name("odd\"col"); },
       [](const Row &r, const Plan &) { return r.odd == "x"; }},
  };
  return all;
}

/* ---- The database's side ------------------------------------------------------------ */

/* A text of the fixture as a value to bind: null for SQL null. */
const char *text(const Text &t) { return t ? t->c_str() : nullptr; }

/* The fixture, made once for the program. */
void make_fixture() {
  static bool made = false;
  if (made) return;
  std::string error;
  ASSERT_TRUE(where_db::open(&error)) << where_db::name() << ": " << error;
  const char *const ddl[] = {
      "CREATE TABLE \"fixture\" (\"id\" INT, \"name\" VARCHAR(64), \"city\" VARCHAR(64), "
      "\"spent\" FLOAT, \"budget\" INT, \"note\" TEXT, \"odd\"\"col\" VARCHAR(64))",
      "CREATE TABLE \"plan\" (\"city\" VARCHAR(64), \"cap\" INT, \"pat\" VARCHAR(64))",
  };
  for (const char *sql : ddl)
    ASSERT_TRUE(where_db::run(sql, SQL_WHERE_DOLLAR, {}, nullptr, &error)) << error;
  for (const Row &r : kRows) {
    const std::string id = std::to_string(r.id), spent = r.spent ? number(*r.spent) : "",
                      budget = r.budget ? std::to_string(*r.budget) : "";
    const std::vector<const char *> values = {id.c_str(),
                                              text(r.name),
                                              text(r.city),
                                              r.spent ? spent.c_str() : nullptr,
                                              r.budget ? budget.c_str() : nullptr,
                                              text(r.note),
                                              text(r.odd)};
    ASSERT_TRUE(where_db::run("INSERT INTO \"fixture\" VALUES ($1, $2, $3, $4, $5, $6, $7)",
                              SQL_WHERE_DOLLAR, values, nullptr, &error))
        << error;
  }
  for (const Plan &p : kPlans) {
    const std::string cap = std::to_string(p.cap);
    ASSERT_TRUE(where_db::run("INSERT INTO \"plan\" VALUES ($1, $2, $3)", SQL_WHERE_DOLLAR,
                              {p.city.c_str(), cap.c_str(), p.pat.c_str()}, nullptr, &error))
        << error;
  }
  made = true;
}

/* The rows the plain filter keeps, in id order. */
std::vector<int> expected(const Filter &keep) {
  std::vector<int> ids;
  for (const Row &r : kRows)
    if (std::any_of(kPlans.begin(), kPlans.end(), [&](const Plan &p) { return keep(r, p); }))
      ids.push_back(r.id);
  return ids;
}

/* The query of a search: the ids of the fixture's rows that pass it beside some row
** of the plan. With pre, the statement has a placeholder of its own before the
** clause, which then numbers from 2. Returns the text; values receives what to bind. */
std::string query(const sql_search &search, int style, bool pre,
                  std::vector<std::string> *values) {
  sql_str sql{};
  sql_where where;
  int status = sql__utils_add_str(&sql, "SELECT DISTINCT \"fixture\".\"id\" FROM ", 0);
  if (status == SQL_OK) status = sql_where_add_name(&sql, "fixture");
  if (status == SQL_OK) status = sql__utils_add_str(&sql, ", ", 0);
  if (status == SQL_OK) status = sql_where_add_name(&sql, "plan");
  if (pre) {
    if (status == SQL_OK) status = sql__utils_add_str(&sql, ", (SELECT CAST(", 0);
    if (status == SQL_OK) status = sql_where_add_placeholder(&sql, style, 1);
    if (status == SQL_OK)
      status = sql__utils_add_str(&sql, " AS INTEGER) AS \"k\") AS \"pre\"", 0);
  }
  if (status == SQL_OK) status = sql_where_append(&sql, &search, style, pre ? 2 : 1, &where);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, " ORDER BY 1", 0);
  EXPECT_EQ(status, SQL_OK);
  const std::string text = sql.s ? sql.s : "";
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  values->clear();
  if (pre) values->push_back("1");
  if (status == SQL_OK)
    for (int v = 0; v < where.num_values; v++) values->push_back(where.values[v]);
  return text;
}

std::vector<const char *> pointers(const std::vector<std::string> &values) {
  std::vector<const char *> out;
  for (const std::string &v : values) out.push_back(v.c_str());
  return out;
}

using WhereDbTest = SqlTest;

/* Every case in every style finds the plain filter's rows, and its text is the same
** whatever its values: no value is in it. */
TEST_F(WhereDbTest, EverySearchFindsThePlainFiltersRows) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  for (int style : where_db::styles())
    for (bool pre : {false, true})
      for (const Case &c : cases()) {
        SCOPED_TRACE(std::string(where_db::name()) + ", style " + std::to_string(style) +
                     (pre ? ", numbered from 2" : "") + ": " + c.what);
        next_case();
        Search s(Search::Names::checked);
        c.build(s);
        std::vector<std::string> values, other_values;
        const std::string text = query(s.s, style, pre, &values);
        sql_search other = s.s;
        for (int k = 0; k < other.num_conds; k++) std::strcpy(other.conds[k].value.s, "~");
        EXPECT_EQ(query(other, style, pre, &other_values), text) << "the text holds a value";
        for (size_t v = pre; v < values.size(); v++) {
          if (values[v].size() >= 3) {
            EXPECT_EQ(text.find(values[v]), std::string::npos) << values[v];
          }
        }
        std::vector<int> ids;
        std::string error;
        EXPECT_TRUE(where_db::run(text, style, pointers(values), &ids, &error)) << text << "\n"
                                                                                << error;
        EXPECT_EQ(ids, expected(c.keep)) << text;
      }
}

/* Hostile names are refused by the identifier check, so no search holds them. The
** same names written into a search unchecked are quoted whole: the database finds no
** such column and runs nothing of them, and the fixture is still all there. */
TEST_F(WhereDbTest, HostileNamesAreRefusedAndQuotedNamesRunNothing) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  const char *const hostile[] = {
      "name\" OR \"1\"=\"1",
      "name; DROP TABLE fixture",
      "name--",
      "na me",
      "",
      "name_of_nineteen_ch",
      "na\xc3\xafve",
      "\"fixture\".\"name\"",
  };
  for (const char *name : hostile) {
    SCOPED_TRACE(name);
    next_case();
    std::string id = name;
    EXPECT_EQ(sql__utils_val_sql_id(&id[0], "column"), SQL_ERR_BAD_ID);
    if (!*name) continue; /* an empty name the renderer refuses too (unit tests) */
    for (int style : where_db::styles()) {
      Search s(Search::Names::checked);
      s.value(F, "name", SQL_OP_EQ, "Anna").unchecked_name(name);
      std::vector<std::string> values;
      const std::string text = query(s.s, style, false, &values);
      std::vector<int> ids;
      std::string error;
      EXPECT_FALSE(where_db::run(text, style, pointers(values), &ids, &error)) << text;
      EXPECT_TRUE(ids.empty());
    }
  }
  std::vector<int> ids;
  std::string error;
  ASSERT_TRUE(where_db::run("SELECT \"id\" FROM \"fixture\" ORDER BY 1", SQL_WHERE_DOLLAR, {},
                            &ids, &error))
      << error;
  EXPECT_EQ(ids.size(), kRows.size());
}

/* ---- What the database must be told ------------------------------------------------ */

/* The text of a statement of the caller's, pieces and quoted names in turn. */
std::string statement(const std::vector<std::pair<const char *, const char *>> &pieces) {
  sql_str sql{};
  int status = SQL_OK;
  for (const auto &p : pieces) {
    if (status == SQL_OK && *p.first) status = sql__utils_add_str(&sql, p.first, 0);
    if (status == SQL_OK && p.second) status = sql_where_add_name(&sql, p.second);
  }
  EXPECT_EQ(status, SQL_OK);
  const std::string text = sql.s ? sql.s : "";
  EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
  return text;
}

/* SQLite reads a double-quoted name that it cannot resolve as a string literal while
** its double-quoted-string fallback is on: an unqualified name of the caller's,
** written with sql_where_add_name, then silently becomes a constant. With the fallback
** off (as the back end opens SQLite) it is refused, as PostgreSQL always refuses it;
** the renderer's own conditions are qualified and refused either way. */
TEST_F(WhereDbTest, AnUnknownQuotedNameIsRefusedOnceTheFallbackIsOff) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  /* SELECT "id" FROM "fixture" WHERE "city" = "Berlin": no column is named Berlin. */
  const std::string text = statement(
      {{"SELECT ", "id"}, {" FROM ", "fixture"}, {" WHERE ", "city"}, {" = ", "Berlin"}});
  Search renderer(Search::Names::checked);
  renderer.field(F, "city", SQL_OP_EQ, F, "Berlin");
  std::vector<std::string> values;
  const std::string qualified = query(renderer.s, SQL_WHERE_DOLLAR, false, &values);
  std::vector<int> ids;
  std::string error;
  EXPECT_FALSE(where_db::run(text, SQL_WHERE_DOLLAR, {}, &ids, &error)) << text;
  EXPECT_NE(error.find("Berlin"), std::string::npos) << error;
  EXPECT_FALSE(where_db::run(qualified, SQL_WHERE_DOLLAR, {}, &ids, &error)) << qualified;
  EXPECT_TRUE(ids.empty());
  if (where_db::kind() != where_db::Kind::sqlite) {
    EXPECT_FALSE(where_db::set_quoted_string_fallback(true, &error));
    return;
  }
  /* The trap: with the fallback on, "Berlin" is the text 'Berlin'. */
  ASSERT_TRUE(where_db::set_quoted_string_fallback(true, &error)) << error;
  EXPECT_TRUE(where_db::run(text + " ORDER BY 1", SQL_WHERE_DOLLAR, {}, &ids, &error)) << error;
  EXPECT_EQ(ids, (std::vector<int>{1, 10, 12}));
  ids.clear();
  EXPECT_FALSE(where_db::run(qualified, SQL_WHERE_DOLLAR, {}, &ids, &error)) << qualified;
  EXPECT_TRUE(ids.empty());
  ASSERT_TRUE(where_db::set_quoted_string_fallback(false, &error)) << error;
}

/* The escape '!' is the renderer's one literal, and no string-literal syntax treats its
** character specially: with PostgreSQL's standard_conforming_strings off, as with it
** on, a LIKE condition finds its rows, a backslash of its pattern included, and an
** unchecked name holding single quotes stays a quoted name that runs nothing. */
TEST_F(WhereDbTest, TheEscapeLiteralReadsTheSameWhateverStandardConformingStrings) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  Search like(Search::Names::checked), slash(Search::Names::checked),
      hostile(Search::Names::checked);
  like.value(F, "name", SQL_OP_LIKE, "*a*");
  slash.value(F, "note", SQL_OP_LIKE, "*\\_*").value(F, "name", SQL_OP_LIKE, "*n*");
  hostile.value(F, "name", SQL_OP_LIKE, "*a*")
      .value(F, "city", SQL_OP_EQ, "zz")
      .unchecked_name("'::char OR $2>''--");
  std::vector<std::string> like_values, slash_values, hostile_values;
  const std::string like_text = query(like.s, SQL_WHERE_DOLLAR, false, &like_values);
  const std::string slash_text = query(slash.s, SQL_WHERE_DOLLAR, false, &slash_values);
  const std::string hostile_text = query(hostile.s, SQL_WHERE_DOLLAR, false, &hostile_values);
  const auto check = [&](const char *setting) {
    SCOPED_TRACE(setting);
    std::vector<int> ids;
    std::string error;
    EXPECT_TRUE(where_db::run(like_text, SQL_WHERE_DOLLAR, pointers(like_values), &ids, &error))
        << like_text << "\n"
        << error;
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5, 6, 9, 12}));
    ids.clear();
    EXPECT_TRUE(
        where_db::run(slash_text, SQL_WHERE_DOLLAR, pointers(slash_values), &ids, &error))
        << slash_text << "\n"
        << error;
    EXPECT_EQ(ids, (std::vector<int>{12}));
    ids.clear();
    EXPECT_FALSE(
        where_db::run(hostile_text, SQL_WHERE_DOLLAR, pointers(hostile_values), &ids, &error))
        << hostile_text;
    EXPECT_NE(error.find("'::char OR $2>''--"), std::string::npos) << error;
    EXPECT_TRUE(ids.empty()) << "the name's text ran as SQL";
  };
  check("as the database starts");
  if (where_db::kind() != where_db::Kind::postgres) return;
  std::string error;
  ASSERT_TRUE(where_db::run("SET standard_conforming_strings = off", SQL_WHERE_DOLLAR, {},
                            nullptr, &error))
      << error;
  check("standard_conforming_strings off");
  ASSERT_TRUE(where_db::run("SET standard_conforming_strings = on", SQL_WHERE_DOLLAR, {},
                            nullptr, &error))
      << error;
}

/* ---- Where the two databases answer the same clause differently ----------------------- */

/* A table of its own in each database that the cases run in. */
struct Place {
  const char *id, *name, *n, *r;
};
const Place kPlaces[] = {
    {"1", "Z\xc3\x9cRICH", "0", "0.5"}, {"2", "z\xc3\xbcrich", "10", "1e300"},
    {"3", "Anna", "600", "2.5"},        {"4", "anna", "650", "-1"},
    {"5", "Bruno", "-7", "0"},          {"6", "bruno", nullptr, nullptr},
};

void make_places(std::string *error) {
  ASSERT_TRUE(
      where_db::run("CREATE TABLE \"place\" (\"id\" INT, \"name\" VARCHAR(64), "
                    "\"n\" INT, \"r\" FLOAT)",
                    SQL_WHERE_DOLLAR, {}, nullptr, error))
      << *error;
  for (const Place &p : kPlaces)
    ASSERT_TRUE(where_db::run("INSERT INTO \"place\" VALUES ($1, $2, $3, $4)", SQL_WHERE_DOLLAR,
                              {p.id, p.name, p.n, p.r}, nullptr, error))
        << *error;
}

/* The rows a statement finds, or none: the database refused it. */
using Answer = std::optional<std::vector<int>>;
const Answer kRefused;
using Ids = std::vector<int>;

struct Difference {
  const char *what;
  std::function<void(Search &)> build;
  Answer sqlite, postgres_c, postgres_utf8, postgres_icu;
  Answer postgres_16 = kRefused; /* when set: every locale of a server of 16 or later */
};

/* Each row of the table of differences is a clause that a randomized comparison of
** the two databases found answered differently; none is a fault of the renderer's.
** The PostgreSQL answers are those of its databases by LC_CTYPE and LC_COLLATE C, by
** C.UTF-8, and by ICU's root collation. */
const std::vector<Difference> &differences() {
  const char *const T = "place";
  static const std::vector<Difference> all = {
      {"lower() of a letter beyond ASCII",
       [=](Search &s) { s.value(T, "name", SQL_OP_LIKE, "*\xc3\xbc*").not_sensitive(); },
       Ids{2}, Ids{2}, Ids{1, 2}, Ids{1, 2}},
      {"case-insensitive = beyond ASCII",
       [=](Search &s) { s.value(T, "name", SQL_OP_EQ, "z\xc3\xbcrich").not_sensitive(); },
       Ids{2}, Ids{2}, Ids{1, 2}, Ids{1, 2}},
      {"an empty text against an integer", [=](Search &s) { s.value(T, "n", SQL_OP_EQ, ""); },
       Ids{}, kRefused, kRefused, kRefused},
      {"an empty text ranks above every number",
       [=](Search &s) { s.value(T, "n", SQL_OP_LT, ""); }, Ids{1, 2, 3, 4, 5}, kRefused,
       kRefused, kRefused},
      {"a decimal against an integer", [=](Search &s) { s.value(T, "n", SQL_OP_EQ, "10.0"); },
       Ids{2}, kRefused, kRefused, kRefused},
      {"an exponent against an integer", [=](Search &s) { s.value(T, "n", SQL_OP_EQ, "6e2"); },
       Ids{3}, kRefused, kRefused, kRefused},
      {"one refused value refuses the whole statement",
       [=](Search &s) {
         s.value(T, "name", SQL_OP_EQ, "Anna").value(T, "n", SQL_OP_GE, "1.5");
       },
       Ids{3}, kRefused, kRefused, kRefused},
      {"a real beyond the double range",
       [=](Search &s) { s.value(T, "r", SQL_OP_LT, "1e400"); }, Ids{1, 2, 3, 4, 5}, kRefused,
       kRefused, kRefused},
      {"a hexadecimal text against an integer",
       [=](Search &s) { s.value(T, "n", SQL_OP_EQ, "0x0"); }, Ids{}, kRefused, kRefused,
       kRefused, Ids{1}},
      {"LIKE on a number column", [=](Search &s) { s.value(T, "n", SQL_OP_LIKE, "6*"); },
       Ids{3, 4}, kRefused, kRefused, kRefused},
      {"< of texts by the collation", [=](Search &s) { s.value(T, "name", SQL_OP_LT, "b"); },
       Ids{1, 3, 4, 5}, Ids{1, 3, 4, 5}, Ids{1, 3, 4, 5}, Ids{3, 4}},
  };
  return all;
}

/* The answer of one database, by the server's version on PostgreSQL. */
Answer expected_of(const Difference &d, where_db::Locale locale, int server) {
  if (where_db::kind() == where_db::Kind::sqlite) return d.sqlite;
  if (d.postgres_16 && server >= 160000) return d.postgres_16;
  switch (locale) {
    case where_db::Locale::utf8:
      return d.postgres_utf8;
    case where_db::Locale::icu:
      return d.postgres_icu;
    default:
      return d.postgres_c;
  }
}

/* Each clause of the table, written by the renderer, finds on each database (and on
** PostgreSQL in each locale) the rows that the table says, or is refused. */
TEST_F(WhereDbTest, WhereTheDatabasesAnswerTheSameClauseDifferently) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  std::string error;
  std::vector<int> server;
  if (where_db::kind() == where_db::Kind::postgres) {
    ASSERT_TRUE(where_db::run("SHOW server_version_num", SQL_WHERE_DOLLAR, {}, &server, &error))
        << error;
  }
  std::vector<where_db::Locale> locales = {where_db::Locale::plain};
  if (where_db::kind() == where_db::Kind::postgres)
    locales = {where_db::Locale::plain, where_db::Locale::utf8, where_db::Locale::icu};
  for (where_db::Locale locale : locales) {
    const char *const locale_names[] = {"C", "C.UTF-8", "ICU's root"};
    SCOPED_TRACE(std::string("locale ") + locale_names[static_cast<int>(locale)]);
    if (!where_db::use_database(locale, &error)) {
      /* A server without the locale or without ICU: nothing to compare there. */
      EXPECT_TRUE(error.find("locale") != std::string::npos ||
                  error.find("ICU") != std::string::npos)
          << error;
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(make_places(&error));
    for (const Difference &d : differences()) {
      SCOPED_TRACE(std::string(where_db::name()) + ": " + d.what);
      Search s;
      d.build(s);
      sql_str sql{};
      sql_where where;
      int status = sql__utils_add_str(&sql, "SELECT \"place\".\"id\" FROM \"place\"", 0);
      if (status == SQL_OK) status = sql_where_append(&sql, &s.s, SQL_WHERE_DOLLAR, 1, &where);
      if (status == SQL_OK) status = sql__utils_add_str(&sql, " ORDER BY 1", 0);
      ASSERT_EQ(status, SQL_OK);
      const std::string text = sql.s;
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
      std::vector<const char *> values;
      for (int v = 0; v < where.num_values; v++) values.push_back(where.values[v]);
      std::vector<int> ids;
      const bool ran = where_db::run(text, SQL_WHERE_DOLLAR, values, &ids, &error);
      const Answer answer = ran ? Answer(ids) : kRefused;
      EXPECT_EQ(answer, expected_of(d, locale, server.empty() ? 0 : server[0]))
          << text << (ran ? "" : "\n" + error);
    }
  }
  EXPECT_TRUE(where_db::use_database(where_db::Locale::plain, &error)) << error;
}

/* ---- Statement parts --------------------------------------------------------------- */

/* A record value list over entries of the test's own, as a caller fills one. */
struct Record {
  std::vector<sql_rec_val> vals;
  std::string long_text;
  sql_rec rec{};

  Record &add(const char *name, int type) {
    sql_rec_val v{};
    std::snprintf(v.name, sizeof v.name, "%s", name);
    v.type = type;
    vals.push_back(v);
    rec.vals = vals.data();
    rec.num_vals = rec.max_vals = (int)vals.size();
    return *this;
  }
  Record &i(const char *name, int value) {
    add(name, SQL_TYPE_INT).vals.back().i = value;
    return *this;
  }
  Record &f(const char *name, double value) {
    add(name, SQL_TYPE_FLOAT).vals.back().f = value;
    return *this;
  }
  Record &c(const char *name, const char *value) {
    std::snprintf(add(name, SQL_TYPE_CHAR).vals.back().s, ULMORA_SQL_CHAR_CELL_SIZE, "%s",
                  value);
    return *this;
  }
  Record &l(const char *name, const std::string &value) {
    long_text = value;
    add(name, SQL_TYPE_LONG).vals.back().raw = &long_text[0];
    vals.back().len = (int)long_text.size();
    rec.vals = vals.data();
    return *this;
  }

  /* The entries' values as texts, bound by hand in the entries' order. */
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    char buf[32];
    for (const sql_rec_val &v : vals) switch (v.type) {
        case SQL_TYPE_FLOAT:
          std::snprintf(buf, sizeof buf, "%.17g", v.f);
          out.push_back(buf);
          break;
        case SQL_TYPE_CHAR:
          out.push_back(v.s);
          break;
        case SQL_TYPE_LONG:
          out.push_back(std::string(static_cast<const char *>(v.raw), (size_t)v.len));
          break;
        default:
          out.push_back(std::to_string(v.i));
      }
    return out;
  }
};

/* An INSERT and an UPDATE written with the statement parts, their values bound in
** entry order, and a SELECT whose column list is a fetch attribute list's: each in
** every placeholder style the database reads, the UPDATE's WHERE numbered after its
** SET list. */
TEST_F(WhereDbTest, AnInsertAndAnUpdateWrittenWithTheStatementParts) {
  ASSERT_NO_FATAL_FAILURE(make_fixture());
  std::string error;
  ASSERT_TRUE(
      where_db::run("CREATE TABLE \"trip\" (\"id\" INT, \"city\" VARCHAR(64), \"spent\" "
                    "FLOAT, \"note\" TEXT, \"odd\"\"col\" INT)",
                    SQL_WHERE_DOLLAR, {}, nullptr, &error))
      << error;
  const std::string note(300, 'n');
  for (int style : where_db::styles()) {
    SCOPED_TRACE(std::string(where_db::name()) + ", style " + std::to_string(style));
    ASSERT_TRUE(where_db::run("DELETE FROM \"trip\"", SQL_WHERE_DOLLAR, {}, nullptr, &error));
    for (int id = 1; id <= 3; id++) {
      Record r;
      r.i("id", id).c("city", "Berlin").f("spent", 0.1 * id).l("note", note).i("odd\"col", -id);
      r.vals.back().type = SQL_TYPE_INT_ALT;
      sql_str sql{};
      int status = sql__utils_add_str(&sql, "INSERT INTO \"trip\" (", 0);
      if (status == SQL_OK) status = sql_where_add_rec_columns(&sql, &r.rec);
      if (status == SQL_OK) status = sql__utils_add_str(&sql, ") VALUES (", 0);
      if (status == SQL_OK) status = sql_where_add_rec_values(&sql, &r.rec, style, 1);
      if (status == SQL_OK) status = sql__utils_add_str(&sql, ")", 0);
      ASSERT_EQ(status, SQL_OK);
      const std::string text = sql.s;
      EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
      if (style == SQL_WHERE_DOLLAR) {
        EXPECT_EQ(
            text,
            "INSERT INTO \"trip\" (\"id\", \"city\", \"spent\", \"note\", \"odd\"\"col\") "
            "VALUES ($1, $2, $3, $4, $5)");
      }
      EXPECT_TRUE(where_db::run(text, style, pointers(r.texts()), nullptr, &error))
          << text << "\n"
          << error;
    }
    /* UPDATE "trip" SET "city" = $1, "spent" = $2 WHERE "trip"."id" = $3 */
    Record set;
    set.c("city", "Lisbon").f("spent", 12.5);
    Search which;
    which.value("trip", "id", SQL_OP_EQ, "2");
    sql_str sql{};
    sql_where where;
    int status = sql__utils_add_str(&sql, "UPDATE \"trip\" SET ", 0);
    if (status == SQL_OK) status = sql_where_add_rec_assignments(&sql, &set.rec, style, 1);
    if (status == SQL_OK)
      status = sql_where_append(&sql, &which.s, style, 1 + set.rec.num_vals, &where);
    ASSERT_EQ(status, SQL_OK);
    const std::string update = sql.s;
    std::vector<std::string> values = set.texts();
    for (int v = 0; v < where.num_values; v++) values.push_back(where.values[v]);
    EXPECT_TRUE(where_db::run(update, style, pointers(values), nullptr, &error))
        << update << "\n"
        << error;

    /* SELECT "trip"."id", "trip"."city", ... FROM "trip" WHERE ...: the updated row. */
    sql_fetch_attr attrs[5] = {};
    const char *const columns[] = {"id", "city", "spent", "note", "odd\"col"};
    for (int a = 0; a < 5; a++) {
      std::snprintf(attrs[a].table, sizeof attrs[a].table, "trip");
      std::snprintf(attrs[a].name, sizeof attrs[a].name, "%s", columns[a]);
    }
    const sql_fetch fetch = {attrs, 5};
    Search found;
    found.value("trip", "city", SQL_OP_EQ, "Lisbon").value("trip", "spent", SQL_OP_EQ, "12.5");
    found.value("trip", "odd", SQL_OP_EQ, "-2").unchecked_name("odd\"col");
    ASSERT_EQ(sql__utils_clear_str(&sql), SQL_OK);
    status = sql__utils_add_str(&sql, "SELECT ", 0);
    if (status == SQL_OK) status = sql_where_add_columns(&sql, &fetch);
    if (status == SQL_OK) status = sql__utils_add_str(&sql, " FROM \"trip\"", 0);
    if (status == SQL_OK) status = sql_where_append(&sql, &found.s, style, 1, &where);
    ASSERT_EQ(status, SQL_OK);
    const std::string select = sql.s;
    EXPECT_EQ(sql__utils_free_str(&sql), SQL_OK);
    values.clear();
    for (int v = 0; v < where.num_values; v++) values.push_back(where.values[v]);
    std::vector<int> ids;
    EXPECT_TRUE(where_db::run(select, style, pointers(values), &ids, &error)) << select << "\n"
                                                                              << error;
    EXPECT_EQ(ids, std::vector<int>{2}) << select;
    /* Every row holds the long text whole, and only row 2 changed. */
    ids.clear();
    EXPECT_TRUE(
        where_db::run("SELECT \"id\" FROM \"trip\" WHERE \"note\" = $1 AND \"city\" = "
                      "'Berlin' ORDER BY 1",
                      SQL_WHERE_DOLLAR, {note.c_str()}, &ids, &error))
        << error;
    EXPECT_EQ(ids, (std::vector<int>{1, 3}));
  }
}

}  // namespace
