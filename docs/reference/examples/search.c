/* The search builders and the WHERE renderer, as the reference shows them: each block
** between two marks is the example of one page. */
#include <sql_utils.h>
#include <sql_where.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "search: %s\n", what);
    failures++;
  }
}

static void overview(void) {
  // [overview]
  char table[] = " Trips "; /* a name from outside, checked before it goes anywhere */
  sql_search search = {0};
  sql_str sql = {0};
  int status = sql__utils_val_sql_id(table, "table"); /* now "trips" */
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond(table, "city", "Bern", SQL_OP_EQ, &search);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "SELECT * FROM ", 0);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, table, 0);
  if (status == SQL_OK) status = sql__utils_print_str(&sql); /* SQL: SELECT * FROM trips */
  sql__utils_free_str(&sql);
  // [overview]
  expect(status == SQL_OK && search.num_conds == 1 && strcmp(table, "trips") == 0, "overview");
}

static void build_ascii_cond(void) {
  // [build_ascii_cond]
  sql_search search = {0}; /* C++: sql_search search{}; */
  int status = sql__utils_build_ascii_cond("trips", "city", "Ber*", SQL_OP_LIKE, &search);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond("trips", "spent", "100", SQL_OP_GT, &search);
  /* search.num_conds is 2: city LIKE 'Ber*' and spent > '100' */
  // [build_ascii_cond]
  expect(status == SQL_OK && search.num_conds == 2 && search.conds[0].op == SQL_OP_LIKE,
         "build_ascii_cond");
}

static void set_ascii_cond_not_sensitive(void) {
  // [set_ascii_cond_not_sensitive]
  sql_search search = {0};
  int status = sql__utils_build_ascii_cond("trips", "city", "berlin", SQL_OP_EQ, &search);
  if (status == SQL_OK) status = sql__utils_set_ascii_cond_not_sensitive(&search);
  /* the condition just added ignores case: lower("trips"."city") = lower($1) */
  // [set_ascii_cond_not_sensitive]
  expect(status == SQL_OK && search.conds[0].not_sensitive == 1, "not_sensitive");
}

static void build_field_cond(void) {
  // [build_field_cond]
  sql_search search = {0};
  int status =
      sql__utils_build_field_cond("trips", "city", SQL_OP_EQ, "cities", "name", &search);
  /* a join: "trips"."city" = "cities"."name", no value to bind */
  // [build_field_cond]
  expect(status == SQL_OK && search.conds[0].is_field == 1, "build_field_cond");
}

static void copy_search(void) {
  sql_search search = {0};
  int status = sql__utils_build_ascii_cond("trips", "city", "Bern", SQL_OP_EQ, &search);
  // [copy_search]
  sql_search narrower = {0};
  if (status == SQL_OK) status = sql__utils_copy_search(&search, &narrower);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond("trips", "spent", "100", SQL_OP_GT, &narrower);
  /* search keeps its 1 condition, narrower has 2 */
  // [copy_search]
  expect(status == SQL_OK && search.num_conds == 1 && narrower.num_conds == 2, "copy_search");
}

static void free_search(void) {
  sql_search search = {0};
  int status = sql__utils_build_ascii_cond("trips", "city", "Bern", SQL_OP_EQ, &search);
  // [free_search]
  if (status == SQL_OK) status = sql__utils_free_search(&search); /* no conditions now */
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond("trips", "city", "Basel", SQL_OP_EQ, &search);
  // [free_search]
  expect(status == SQL_OK && search.num_conds == 1 &&
             strcmp(search.conds[0].value.s, "Basel") == 0,
         "free_search");
}

static void where_append(void) {
  // [where_append]
  sql_search search = {0};
  sql_str sql = {0};
  sql_where where; /* filled by the call */
  int status = sql__utils_build_ascii_cond("trips", "city", "Ber*", SQL_OP_LIKE, &search);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "SELECT * FROM \"trips\"", 0);
  if (status == SQL_OK) status = sql_where_append(&sql, &search, SQL_WHERE_DOLLAR, 1, &where);
  if (status == SQL_OK) printf("%s -- $1 = '%s'\n", sql.s, where.values[0]);
  /* SELECT * FROM "trips" WHERE "trips"."city" LIKE $1 ESCAPE '!' -- $1 = 'Ber%' */
  sql__utils_free_str(&sql);
  // [where_append]
  expect(status == SQL_OK && where.num_values == 1 && strcmp(where.values[0], "Ber%") == 0,
         "where_append");
}

static void where_why(void) {
  // [where_why]
  sql_str sql = {0};
  const char *why = NULL;
  if (sql_where_add_placeholder_why(&sql, SQL_WHERE_DOLLAR, 0, &why) != SQL_OK)
    fprintf(stderr, "refused: %s\n", why); /* refused: placeholders count from 1 */
  // [where_why]
  expect(why && strcmp(why, "placeholders count from 1") == 0, "where_why");
  sql__utils_free_str(&sql);
}

static void where_parts(void) {
  // [where_parts]
  sql_rec_val vals[2] = {{"city", SQL_TYPE_CHAR, "Bern", 0.0, 0, NULL, 0},
                         {"spent", SQL_TYPE_FLOAT, "", 12.5, 0, NULL, 0}};
  sql_rec rec = {vals, 2, 2}; /* only read: the caller's own array */
  sql_str sql = {0};
  int status = sql__utils_add_str(&sql, "INSERT INTO \"trips\" (", 0);
  if (status == SQL_OK) status = sql_where_add_rec_columns(&sql, &rec);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, ") VALUES (", 0);
  if (status == SQL_OK) status = sql_where_add_rec_values(&sql, &rec, SQL_WHERE_DOLLAR, 1);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, ")", 0);
  /* INSERT INTO "trips" ("city", "spent") VALUES ($1, $2) */
  // [where_parts]
  expect(status == SQL_OK &&
             strcmp(sql.s, "INSERT INTO \"trips\" (\"city\", \"spent\") VALUES ($1, $2)") == 0,
         "where_parts");
  sql__utils_free_str(&sql);
}

int main(void) {
  overview();
  build_ascii_cond();
  set_ascii_cond_not_sensitive();
  build_field_cond();
  copy_search();
  free_search();
  where_append();
  where_why();
  where_parts();
  return failures ? 1 : 0;
}
