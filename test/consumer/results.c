/*
** results.c: an application that fills result sets by hand, as a caller with rows
** of its own does, and merges them. Every buffer that goes into a set comes from
** the low-level services (gen__mem_malloc, gen__str_dup_fn), which the SQL module
** frees on release: so the program calls the services itself and links their
** module as well as the SQL module, which UlmoraSQL::SQL and ulmora-sql's
** pkg-config flags each give. Any answer other than the expected one ends it with
** status 1.
*/
#include <gen_lowlevel.h>
#include <sql_utils.h>

#include <stdio.h>
#include <string.h>

/* A block of the services; an answer of 1000 or less is a failure. */
static void *block(ullong size) {
  void *p = gen__mem_malloc(size, 1, __FILE__, __LINE__);
  return (ullong)p > 1000 ? p : NULL;
}

/* A set of two columns, an int and a long text, with room for rows rows: each row
** holds its number and its text, or is null where text is null. */
static int fill(sql_results *set, int rows, const int *ids, const char *const *texts) {
  int i;
  set->cols = block(2 * sizeof(sql_col));
  if (!set->cols) return 0;
  memset(set->cols, 0, 2 * sizeof(sql_col)); /* a new block holds anything */
  set->num_cols = 2;
  set->max_rows = rows;
  set->cols[0].type = SQL_TYPE_INT;
  set->cols[1].type = SQL_TYPE_LONG;
  for (i = 0; i < 2; i++) {
    set->cols[i].nulls = block((ullong)rows);
    set->cols[i].data = block((ullong)rows * sql_cell_size(set->cols[i].type));
    if (!set->cols[i].nulls || !set->cols[i].data) return 0;
  }
  for (i = 0; i < rows; i++) {
    sql_raw *raw = (sql_raw *)set->cols[1].data + i;
    ((int *)set->cols[0].data)[i] = ids[i];
    set->cols[0].nulls[i] = 0;
    set->cols[1].nulls[i] = texts[i] == NULL;
    raw->raw = texts[i] ? gen__str_dup_fn(texts[i], __FILE__, __LINE__) : NULL;
    raw->len = texts[i] ? (int)strlen(texts[i]) : 0;
    if (texts[i] && (ullong)raw->raw <= 1000) return 0;
    set->num_rows = i + 1;
  }
  return 1;
}

int main(void) {
  static const int ids1[] = {1}, ids2[] = {2, 3};
  static const char *const texts1[] = {"first"}, *const texts2[] = {NULL, "third"};
  sql_results all = {0}, page = {0};
  const sql_raw *raw;
  int ok;

  ok = fill(&all, 1, ids1, texts1) && fill(&page, 2, ids2, texts2) &&
       sql__utils_merge_results(&all, &page) == SQL_OK;
  /* The merged set owns copies: the page is released before its rows are read. */
  ok = sql__utils_free_results(&page) == SQL_OK && ok;
  raw = all.cols ? (const sql_raw *)all.cols[1].data : NULL;
  ok = ok && all.num_rows == 3 && all.max_rows == 3 && ((int *)all.cols[0].data)[2] == 3 &&
       strcmp(raw[0].raw, "first") == 0 && all.cols[1].nulls[1] && raw[1].raw == NULL &&
       strcmp(raw[2].raw, "third") == 0 && raw[2].len == 5;
  ok = sql__utils_free_results(&all) == SQL_OK && all.cols == NULL && ok;
  if (!ok) {
    fprintf(stderr, "results: the merged set is not the rows given\n");
    return 1;
  }
  puts("results: ok");
  return 0;
}
