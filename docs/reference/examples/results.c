/* Result sets, fetch lists and record value lists, built, merged, copied and released
** as the reference shows them: each block between two marks is the example of one
** page. */
#include <gen_lowlevel.h>
#include <sql_results.h>
#include <sql_utils.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "results: %s\n", what);
    failures++;
  }
}

/* A set of an INT and a LONG column holding one row (id, note). */
static int one_row(sql_results *set, int id, const char *note) {
  int status = sql_results_add_column(set, SQL_TYPE_INT);
  if (status == SQL_OK) status = sql_results_add_column(set, SQL_TYPE_LONG);
  if (status == SQL_OK) status = sql_results_add_row(set);
  if (status == SQL_OK) status = sql_results_set_int(set, 0, 0, id);
  if (status == SQL_OK) status = sql_results_set_text(set, 0, 1, note, strlen(note));
  return status;
}

static void build(void) {
  // [build]
  sql_results set = {0}; /* C++: sql_results set{}; */
  int status;
  status = sql_results_add_column(&set, SQL_TYPE_INT); /* the columns first */
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_LONG);
  if (status == SQL_OK) status = sql_results_add_row(&set); /* row 0, every cell null */
  if (status == SQL_OK) status = sql_results_set_int(&set, 0, 0, 42);
  if (status == SQL_OK) status = sql_results_set_text(&set, 0, 1, "a note", 6);
  /* row 0: 42, "a note"; sql_results_is_null(&set, 0, 1) is now 0 */
  sql__utils_free_results(&set); /* the module releases what the builder made */
  // [build]
  expect(status == SQL_OK && set.cols == NULL && set.num_rows == 0, "build");
}

static void merge_results(void) {
  sql_results all = {0}, page = {0};
  int status = one_row(&all, 1, "first");
  if (status == SQL_OK) status = one_row(&page, 2, "second");
  // [merge_results]
  /* all and page: the same columns (INT, LONG), one row each */
  if (status == SQL_OK) status = sql__utils_merge_results(&all, &page);
  sql__utils_free_results(&page); /* all holds copies of its rows and texts */
  if (status == SQL_OK) printf("%d rows\n", all.num_rows); /* 2 rows */
  // [merge_results]
  expect(status == SQL_OK && all.num_rows == 2, "merge_results");
  sql__utils_free_results(&all);
}

static void free_results(void) {
  sql_results set = {0};
  int status = one_row(&set, 1, "first");
  // [free_results]
  if (status == SQL_OK) status = sql__utils_free_results(&set); /* set is all zero again */
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_FLOAT); /* reused */
  sql__utils_free_results(&set);
  // [free_results]
  expect(status == SQL_OK && set.num_cols == 0, "free_results");
}

static void copy_fetch(void) {
  // [copy_fetch]
  sql_fetch_attr attrs[2] = {{"trips", "city", SQL_TYPE_CHAR, 65},
                             {"trips", "spent", SQL_TYPE_FLOAT, 8}};
  sql_fetch list = {attrs, 2}; /* the caller's own array, only read */
  sql_fetch kept = {0};
  int status = sql__utils_copy_fetch(&list, &kept); /* kept: an array of its own */
  if (status == SQL_OK) printf("%d attributes, first %s\n", kept.num_attrs, kept.attrs[0].name);
  sql__utils_free_fetch(&kept);
  // [copy_fetch]
  expect(status == SQL_OK && kept.attrs == NULL, "copy_fetch");
}

static void free_fetch(void) {
  sql_fetch_attr attr = {"trips", "city", SQL_TYPE_CHAR, 65};
  sql_fetch list = {&attr, 1}, kept = {0};
  int status = sql__utils_copy_fetch(&list, &kept);
  // [free_fetch]
  /* kept.attrs came from the module (a copy) or from gen__mem_malloc */
  if (status == SQL_OK) status = sql__utils_free_fetch(&kept); /* kept: all zero */
  // [free_fetch]
  expect(status == SQL_OK && kept.attrs == NULL && kept.num_attrs == 0, "free_fetch");
}

static void free_rec(void) {
  // [free_rec]
  sql_rec rec = {0};
  int status = SQL_ERR_NO_MEMORY;
  rec.vals = gen__mem_malloc(sizeof *rec.vals, 1, __FILE__, __LINE__);
  if (sql_ptr_ok(rec.vals)) { /* 1000 or less is a failure, not only null */
    memset(rec.vals, 0, sizeof *rec.vals);
    memcpy(rec.vals[0].name, "note", sizeof "note");
    rec.vals[0].type = SQL_TYPE_LONG;
    rec.vals[0].raw = gen__str_dup_fn("a long note", __FILE__, __LINE__); /* or null */
    rec.vals[0].len = 11;
    rec.num_vals = rec.max_vals = 1;
    status = sql__utils_free_rec(&rec); /* frees the text, then the array */
  }
  // [free_rec]
  expect(status == SQL_OK && rec.vals == NULL && rec.num_vals == 0, "free_rec");
}

int main(void) {
  build();
  merge_results();
  free_results();
  copy_fetch();
  free_fetch();
  free_rec();
  return failures ? 1 : 0;
}
