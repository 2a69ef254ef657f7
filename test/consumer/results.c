/*
** results.c: an application that fills result sets with the builder (sql_results.h),
** as a caller with rows of its own does, and merges them. The builder takes every
** buffer from the low-level services, which the SQL module frees on release: so the
** program links their module as well as the SQL module, which UlmoraSQL::SQL and
** ulmora-sql's pkg-config flags each give. Any answer other than the expected one
** ends it with status 1.
*/
#include <sql_results.h>
#include <sql_utils.h>

#include <stdio.h>
#include <string.h>

/* A set of two columns, an int and a long text: each row holds its number and its
** text, or is null where text is null. */
static int fill(sql_results *set, int rows, const int *ids, const char *const *texts) {
  int i, st = sql_results_add_column(set, SQL_TYPE_INT);
  if (st == SQL_OK) st = sql_results_add_column(set, SQL_TYPE_LONG);
  for (i = 0; i < rows && st == SQL_OK; i++) {
    st = sql_results_add_row(set);
    if (st == SQL_OK) st = sql_results_set_int(set, i, 0, ids[i]);
    if (st == SQL_OK && texts[i])
      st = sql_results_set_text(set, i, 1, texts[i], strlen(texts[i]));
  }
  return st == SQL_OK;
}

int main(void) {
  static const int ids1[] = {1}, ids2[] = {2, 3};
  static const char *const texts1[] = {"first"}, *const texts2[] = {NULL, "third"};
  sql_results all = {0}, page = {0};
  const char *first = NULL, *third = NULL;
  size_t len = 0;
  int id = 0, ok;

  ok = fill(&all, 1, ids1, texts1) && fill(&page, 2, ids2, texts2) &&
       sql__utils_merge_results(&all, &page) == SQL_OK;
  /* The merged set owns copies: the page is released before its rows are read. */
  ok = sql__utils_free_results(&page) == SQL_OK && ok;
  ok = ok && all.num_rows == 3 && all.max_rows == 3 &&
       sql_results_get_int(&all, 2, 0, &id) == SQL_OK && id == 3 &&
       sql_results_get_text(&all, 0, 1, &first, NULL) == SQL_OK && first &&
       strcmp(first, "first") == 0 && sql_results_is_null(&all, 1, 1) &&
       sql_results_get_text(&all, 2, 1, &third, &len) == SQL_OK && third &&
       strcmp(third, "third") == 0 && len == 5;
  ok = sql__utils_free_results(&all) == SQL_OK && all.cols == NULL && ok;
  if (!ok) {
    fprintf(stderr, "results: the merged set is not the rows given\n");
    return 1;
  }
  puts("results: ok");
  return 0;
}
