/* The SQL text buffer, as the reference shows it: each block between two marks is the
** example of one function's page. */
#include <sql_utils.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "text: %s\n", what);
    failures++;
  }
}

static void add_str(void) {
  // [add_str]
  sql_str sql = {0}; /* C++: sql_str sql{}; */
  int status;
  status = sql__utils_add_str(&sql, "SELECT city FROM ", 0); /* 0: the whole text */
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "trips AND MORE", 5);
  if (status == SQL_OK)
    printf("%s (%d characters)\n", sql.s, sql.len); /* SELECT city FROM trips */
  sql__utils_free_str(&sql);
  // [add_str]
  expect(status == SQL_OK && sql.s == NULL && sql.len == 0, "add_str");
}

static void clear_str(void) {
  sql_str sql = {0};
  int status;
  // [clear_str]
  status = sql__utils_clear_str(&sql); /* an empty text in a block of its own */
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "DELETE FROM \"trips\"", 0);
  if (status == SQL_OK) status = sql__utils_clear_str(&sql); /* the block is kept */
  if (status == SQL_OK) status = sql__utils_add_str(&sql, "DELETE FROM \"cities\"", 0);
  // [clear_str]
  expect(status == SQL_OK && strcmp(sql.s, "DELETE FROM \"cities\"") == 0, "clear_str");
  sql__utils_free_str(&sql);
}

static void copy_str(void) {
  sql_str sql = {0};
  int status = sql__utils_add_str(&sql, "SELECT * FROM \"trips\"", 0);
  // [copy_str]
  sql_str kept = {0}; /* the copy owns a block of its own */
  if (status == SQL_OK) status = sql__utils_copy_str(&sql, &kept);
  if (status == SQL_OK) status = sql__utils_add_str(&sql, " WHERE \"spent\" > $1", 0);
  if (status == SQL_OK) printf("%s\n%s\n", kept.s, sql.s); /* the copy is unchanged */
  sql__utils_free_str(&kept);
  // [copy_str]
  expect(status == SQL_OK && kept.s == NULL, "copy_str");
  sql__utils_free_str(&sql);
}

static void print_str(void) {
  sql_str sql = {0};
  int status = sql__utils_add_str(&sql, "SELECT * FROM \"trips\"", 0);
  // [print_str]
  if (status == SQL_OK) status = sql__utils_print_str(&sql); /* SQL: SELECT * FROM "trips" */
  // [print_str]
  expect(status == SQL_OK, "print_str");
  sql__utils_free_str(&sql);
}

static void free_str(void) {
  // [free_str]
  sql_str sql = {0};
  if (sql__utils_add_str(&sql, "SELECT 1", 0) == SQL_OK) puts(sql.s);
  sql__utils_free_str(&sql); /* sql is all zero again: reusable, safe to free again */
  sql__utils_free_str(&sql);
  // [free_str]
  expect(sql.s == NULL && sql.len == 0 && sql.size == 0, "free_str");
}

int main(void) {
  add_str();
  clear_str();
  copy_str();
  print_str();
  free_str();
  return failures ? 1 : 0;
}
