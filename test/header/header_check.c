/*
** header_check.c: the public headers (sql_utils.h, sql_where.h, sql_results.h) and
** the low-level services declarations as a caller compiles them, in each C and C++ mode, and the
** record layouts that callers across the module boundary rely on. The layouts are
** those of the 64-bit targets (pointers of 8 bytes, int of 4, double of 8, natural
** alignment, no packing), the same on Linux and Windows. It also checks the
** header's version macros against the project's version, the text of every status
** code and the cell size of every type code. Prints each difference and fails on
** any.
*/
#include "sql_utils.h"
#include "sql_where.h"
#include "sql_results.h"
#include "gen_lowlevel.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

typedef struct layout {
  const char *what;
  size_t actual, expected;
} layout;

#define SIZE(rec, n) \
  { "sizeof(" #rec ")", sizeof(rec), n }
#define AT(rec, field, n) \
  { #rec "." #field, offsetof(rec, field), n }

static const layout layouts[] = {
    SIZE(void *, 8),
    SIZE(int, 4),
    SIZE(double, 8),
    SIZE(bool, 1),
    SIZE(ullong, 8),

    SIZE(sql_str, 16),
    AT(sql_str, s, 0),
    AT(sql_str, len, 8),
    AT(sql_str, size, 12),

    SIZE(sql_value, 65),
    AT(sql_value, s, 0),

    SIZE(sql_cond, 156),
    AT(sql_cond, table, 0),
    AT(sql_cond, name, 19),
    AT(sql_cond, op, 40),
    AT(sql_cond, not_sensitive, 44),
    AT(sql_cond, value_type, 48),
    AT(sql_cond, value, 52),
    AT(sql_cond, is_field, 117),
    AT(sql_cond, table2, 118),
    AT(sql_cond, name2, 137),

    SIZE(sql_search, 3124),
    AT(sql_search, conds, 0),
    AT(sql_search, num_conds, 3120),

    SIZE(sql_raw, 16),
    AT(sql_raw, raw, 0),
    AT(sql_raw, len, 8),

    SIZE(sql_col, 24),
    AT(sql_col, type, 0),
    AT(sql_col, nulls, 8),
    AT(sql_col, data, 16),

    SIZE(sql_results, 24),
    AT(sql_results, cols, 0),
    AT(sql_results, num_cols, 8),
    AT(sql_results, num_rows, 12),
    AT(sql_results, max_rows, 16),

    SIZE(sql_fetch_attr, 48),
    AT(sql_fetch_attr, table, 0),
    AT(sql_fetch_attr, name, 19),
    AT(sql_fetch_attr, type, 40),
    AT(sql_fetch_attr, len, 44),

    SIZE(sql_fetch, 16),
    AT(sql_fetch, attrs, 0),
    AT(sql_fetch, num_attrs, 8),

    SIZE(sql_rec_val, 128),
    AT(sql_rec_val, name, 0),
    AT(sql_rec_val, type, 20),
    AT(sql_rec_val, s, 24),
    AT(sql_rec_val, f, 96),
    AT(sql_rec_val, i, 104),
    AT(sql_rec_val, raw, 112),
    AT(sql_rec_val, len, 120),

    SIZE(sql_rec, 16),
    AT(sql_rec, vals, 0),
    AT(sql_rec, num_vals, 8),
    AT(sql_rec, max_vals, 12),

    SIZE(sql_where, 2584),
    AT(sql_where, num_values, 0),
    AT(sql_where, values, 4),
};

/* Every status code with its text, and numbers of no code around and between them. */
typedef struct status_text {
  int status;
  const char *text;
} status_text;

static const status_text status_texts[] = {
    {SQL_OK, "success"},
    {SQL_ERR_STRDUP, "a copy of a string could not be made"},
    {SQL_ERR_NOT_AVAILABLE, "the database interface is not available"},
    {SQL_ERR_INTERNAL, "an argument was refused, or the trace gate said no"},
    {SQL_ERR_NO_MEMORY, "an allocation or reallocation failed"},
    {SQL_ERR_NO_TYPE, "no type name for the dialect and type code"},
    {SQL_ERR_NO_OP, "no operator text for the code"},
    {SQL_ERR_BAD_ID, "the SQL identifier was refused"},
    {SQL_ERR_DATABASE, "the database failed the call"},
    {-1, "unknown status"},
    {1, "unknown status"},
    {3, "unknown status"},
    {560000, "unknown status"},
    {560002, "unknown status"},
    {564000, "unknown status"},
    {564006, "unknown status"},
    {564099, "unknown status"},
    {564101, "unknown status"},
    {-2147483647 - 1, "unknown status"},
    {2147483647, "unknown status"},
};

static int check_layouts(void) {
  /* The cell of each column type code, as callers lay out result sets, and none for a
  ** code of no type. */
  const layout cell_sizes[] = {
      {"sql_cell_size(SQL_TYPE_CHAR)", sql_cell_size(SQL_TYPE_CHAR), 65},
      {"sql_cell_size(SQL_TYPE_FLOAT)", sql_cell_size(SQL_TYPE_FLOAT), 8},
      {"sql_cell_size(SQL_TYPE_INT)", sql_cell_size(SQL_TYPE_INT), 4},
      {"sql_cell_size(SQL_TYPE_LONG)", sql_cell_size(SQL_TYPE_LONG), 16},
      {"sql_cell_size(SQL_TYPE_INT_ALT)", sql_cell_size(SQL_TYPE_INT_ALT), 4},
      {"sql_cell_size(-1)", sql_cell_size(-1), 0},
      {"sql_cell_size(5)", sql_cell_size(5), 0},
  };
  size_t i, n = sizeof layouts / sizeof layouts[0],
            m = sizeof cell_sizes / sizeof cell_sizes[0];
  int bad = 0;
  for (i = 0; i < n + m; i++) {
    const layout *l = i < n ? &layouts[i] : &cell_sizes[i - n];
    if (l->actual == l->expected) continue;
    printf("%s is %u, callers rely on %u\n", l->what, (unsigned)l->actual,
           (unsigned)l->expected);
    bad++;
  }
  printf("%s: %d of %u layout facts differ\n", HEADER_CHECK_MODE, bad, (unsigned)(n + m));
  return bad;
}

/* The header's numbers and text are the version that project() holds. */
static int check_version(void) {
  char joined[40];
  int bad = 0;
  sprintf(joined, "%d.%d.%d", ULMORA_SQL_VERSION_MAJOR, ULMORA_SQL_VERSION_MINOR,
          ULMORA_SQL_VERSION_PATCH);
  bad += ULMORA_SQL_VERSION_MAJOR != PROJECT_MAJOR ||
         ULMORA_SQL_VERSION_MINOR != PROJECT_MINOR || ULMORA_SQL_VERSION_PATCH != PROJECT_PATCH;
  bad += strcmp(joined, PROJECT_VERSION_TEXT) != 0;
  bad += strcmp(ULMORA_SQL_VERSION, PROJECT_VERSION_TEXT) != 0;
  printf("%s: header version %s (%s), project version %s\n", HEADER_CHECK_MODE,
         ULMORA_SQL_VERSION, joined, PROJECT_VERSION_TEXT);
  return bad;
}

static int check_status_texts(void) {
  size_t i, n = sizeof status_texts / sizeof status_texts[0];
  int bad = 0;
  for (i = 0; i < n; i++) {
    const char *text = sql_status_text(status_texts[i].status);
    if (strcmp(text, status_texts[i].text) == 0) continue;
    printf("sql_status_text(%d) is \"%s\", expected \"%s\"\n", status_texts[i].status, text,
           status_texts[i].text);
    bad++;
  }
  printf("%s: %d of %u status texts differ\n", HEADER_CHECK_MODE, bad, (unsigned)n);
  return bad;
}

int main(void) {
  int bad = check_layouts();
  bad += check_version();
  bad += check_status_texts();
  return bad ? 1 : 0;
}
