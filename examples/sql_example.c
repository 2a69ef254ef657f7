/*
** sql_example.c: the SQL module as an application of the framework uses it, here
** against an SQLite database.
**
** The program creates and fills a small table, checks and normalises the table and
** column names given on its command line, builds a search from the conditions given
** there, assembles the SELECT statement from the module's keyword and operator
** texts, fetches the rows page by page into result sets, merges the pages, prints
** the rows as a table and writes the statement to the log. Identifiers enter the SQL
** text only after the module accepted them; every value is bound as a parameter.
**
** Exit status: 0 on success, 1 when the database or the module fails, 2 for bad
** arguments.
*/
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sqlite3.h>

#include "gen_lowlevel.h"
#include "sql_utils.h"

enum { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

/* The type table's second dialect names types that SQLite understands. */
#define TYPE_DIALECT 1
#define MAX_SHOWN 16 /* columns that --show may list */
#define MAX_PAGE_ROWS 100000
#define LONG_SHOWN 32 /* characters of a long text printed in the table */

/* Result-set buffers belong to the sets, which the module frees through the
** low-level services: they are allocated there too. */
#define GEN_MALLOC(size) gen__mem_malloc((ullong)(size), 1, __FILE__, __LINE__)

static int block_ok(const void *block) { return (ullong)(uintptr_t)block > 1000; }

/* ---- The table ----------------------------------------------------------------------- */

typedef struct column_def {
  const char *name;
  int type; /* SQL_TYPE_* */
  const char *what;
} column_def;

static const column_def columns[] = {
    {"traveller", SQL_TYPE_CHAR, "text"},  {"city", SQL_TYPE_CHAR, "text"},
    {"spent", SQL_TYPE_FLOAT, "float"},    {"budget", SQL_TYPE_INT, "integer"},
    {"notes", SQL_TYPE_LONG, "long text"},
};
#define NUM_COLUMNS ((int)(sizeof columns / sizeof columns[0]))

/* The rows, one text per column; a null pointer is an SQL null. */
static const char *const rows[][NUM_COLUMNS] = {
    {"Anna", "Berlin", "420.50", "600",
     "Museum island for three days; the city pass paid for itself by the second afternoon."},
    {"Bruno", "Paris", "980", "900", NULL},
    {"Carla", "berlin", "310.25", "500", "Short stay."},
    {"Dmitri", "Berlin", "1250", "1000",
     "Conference week; the hotel was booked late, so the room cost far more than planned."},
    {"Elena", "BERLIN", "880", "1200", NULL},
    {"Farid", "Madrid", "150", "300", "Day trips to Toledo and Segovia."},
    {"Greta", "Berlin", NULL, "800", "Not settled yet."},
    {"Hana", "Berlin", "760.40", "700", "Over budget: two extra nights."},
    {"Ivan", NULL, "200", "400", "City not recorded."},
    {"Jana", "Berlin", "95", NULL, "Overnight visit, no budget set."},
    {"Karla", "Lisbon", "640", "800", NULL},
    {"Laura", "Berlin", "505.75", "650", "Weekend with friends."},
    {"Mara", "Berlin", "612", "700", "Rail pass and a room near the station."},
    {"OLGA", "Berlin", "300", "500", "Name in capitals, so a case-sensitive *a* misses it."},
};
#define NUM_ROWS ((int)(sizeof rows / sizeof rows[0]))

static const column_def *find_column(const char *name) {
  for (int i = 0; i < NUM_COLUMNS; i++)
    if (strcmp(columns[i].name, name) == 0) return &columns[i];
  return NULL;
}

/* ---- Command line ------------------------------------------------------------------- */

typedef struct cond_arg {
  const char *text;
  int is_field; /* --where-col */
  int nocase;
} cond_arg;

typedef struct options {
  const char *db;
  const char *table;
  const char *show;
  cond_arg conds[ULMORA_SQL_MAX_CONDS];
  int num_conds;
  int page_rows;
} options;

/* Without arguments the program runs this, which uses every feature, one refused
** column name included. */
/* clang-format off */
static const char *const demo_args[] = {
    "--table", " Trips ",
    "--show", "Traveller, CITY ,spent,budget,notes,e-mail",
    "--where", "traveller LIKE *a*",
    "--where", "City=berlin", "--nocase",
    "--where", "spent <= 900",
    "--where-col", "spent<budget",
    "--page", "2",
};
/* clang-format on */

static void usage(FILE *out) {
  fputs(
      "usage: sql_example [options]\n"
      "Creates and fills a table in SQLite, checks the names given, builds a search from\n"
      "the conditions given and prints the rows it finds, fetched page by page.\n"
      "Without options it runs a demonstration that uses every feature.\n"
      "\n"
      "  --db FILE               database file to create the table in (default: in memory)\n"
      "  --table NAME            name of the table to create (default: trips)\n"
      "  --show NAME,NAME,...    columns to print (default: all); a name that is refused\n"
      "                          or unknown is reported and left out\n"
      "  --where 'COL OP VALUE'  compare a column with a value; OP is = != <> < <= > >=,\n"
      "                          LIKE (VALUE may hold the wildcard *) or IS NULL (no VALUE)\n"
      "  --where-col 'COL OP COL'  compare two columns; OP is = != <> < <= > >=\n"
      "  --nocase                the condition just before it ignores case\n"
      "  --page N                rows per page when fetching (default: 2)\n"
      "  --help                  print this text\n"
      "\n"
      "Conditions are joined by AND, at most 20. VALUE is the text after the operator and\n"
      "the blanks that follow it, at most 64 characters.\n"
      "Columns:",
      out);
  for (int i = 0; i < NUM_COLUMNS; i++)
    fprintf(out, "%s %s (%s)", i ? "," : "", columns[i].name, columns[i].what);
  fputs("\n", out);
}

static int bad_args(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fflush(stdout);
  fprintf(stderr, "sql_example: ");
  vfprintf(stderr, format, args);
  fprintf(stderr, "\nTry 'sql_example --help'.\n");
  va_end(args);
  return EXIT_USAGE;
}

static int parse_page_rows(const char *text, int *rows_p) {
  char *end;
  errno = 0;
  long n = strtol(text, &end, 10);
  if (end == text || *end || errno || n < 1 || n > MAX_PAGE_ROWS) return 0;
  *rows_p = (int)n;
  return 1;
}

/* Fills opts from the arguments; EXIT_OK, or EXIT_USAGE after a message. *help_p is
** set when --help was given. */
static int parse_args(int argc, const char *const *argv, options *opts, int *help_p) {
  memset(opts, 0, sizeof *opts);
  opts->table = "trips";
  opts->page_rows = 2;
  for (int i = 0; i < argc; i++) {
    const char *arg = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(arg, "--help") == 0) {
      *help_p = 1;
      return EXIT_OK;
    }
    if (strcmp(arg, "--nocase") == 0) {
      if (opts->num_conds == 0) return bad_args("%s must follow a condition", arg);
      opts->conds[opts->num_conds - 1].nocase = 1;
      continue;
    }
    if (strcmp(arg, "--db") && strcmp(arg, "--table") && strcmp(arg, "--show") &&
        strcmp(arg, "--where") && strcmp(arg, "--where-col") && strcmp(arg, "--page"))
      return bad_args("unknown argument '%s'", arg);
    if (!value) return bad_args("%s needs a value", arg);
    i++;
    if (strcmp(arg, "--db") == 0) {
      opts->db = value;
    } else if (strcmp(arg, "--table") == 0) {
      opts->table = value;
    } else if (strcmp(arg, "--show") == 0) {
      opts->show = value;
    } else if (strcmp(arg, "--page") == 0) {
      if (!parse_page_rows(value, &opts->page_rows))
        return bad_args("--page needs a number of rows from 1 to 100000, not '%s'", value);
    } else {
      if (opts->num_conds == ULMORA_SQL_MAX_CONDS)
        return bad_args("at most 20 conditions: '%s' is one too many", value);
      cond_arg *cond = &opts->conds[opts->num_conds++];
      cond->text = value;
      cond->is_field = strcmp(arg, "--where-col") == 0;
    }
  }
  return EXIT_OK;
}

/* Prints an argument so that a shell reads it back as the same word. */
static void print_shell_word(const char *word) {
  if (word[strspn(word, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,/")])
    printf(" '%s'", word);
  else
    printf(" %s", word);
}

static int out_of_memory(void) {
  fflush(stdout);
  fprintf(stderr, "sql_example: out of memory\n");
  return EXIT_FAILED;
}

/* ---- Names -------------------------------------------------------------------------- */

/* Checks one name with the module, which trims and lowers it in place and logs a
** refusal under ERROR. On acceptance the normal form is in id. */
static int check_name(const char *text, size_t len, const char *label, const char *if_refused,
                      char id[ULMORA_SQL_ID_MAX_LEN + 1]) {
  char *copy = malloc(len + 1);
  if (!copy) return -1;
  memcpy(copy, text, len);
  copy[len] = '\0';
  fflush(stdout);
  int status = sql__utils_val_sql_id(copy, label);
  printf("  %-6s \"%.*s\"", label, (int)len, text);
  if (status == SQL_OK) {
    memcpy(id, copy, strlen(copy) + 1); /* at most 18 characters once accepted */
    printf(" -> %s\n", id);
  } else {
    printf(" refused (message above)%s\n", if_refused);
  }
  free(copy);
  return status == SQL_OK;
}

/* The columns to print: every name of the list that the module accepts and that the
** table has, in order. A name left out is reported; at least one must remain. */
static int pick_columns(const char *show, const column_def **picked, int *num_p) {
  *num_p = 0;
  if (!show) {
    for (int i = 0; i < NUM_COLUMNS; i++) picked[(*num_p)++] = &columns[i];
    return EXIT_OK;
  }
  for (const char *p = show;; p++) {
    size_t len = strcspn(p, ",");
    char id[ULMORA_SQL_ID_MAX_LEN + 1];
    int ok = check_name(p, len, "column", ", left out", id);
    if (ok < 0) return out_of_memory();
    if (ok && !find_column(id)) {
      printf("         the table has no column %s: left out\n", id);
    } else if (ok && *num_p == MAX_SHOWN) {
      return bad_args("--show lists more than 16 columns: '%s'", show);
    } else if (ok) {
      picked[(*num_p)++] = find_column(id);
    }
    p += len;
    if (!*p) break;
  }
  if (*num_p == 0) return bad_args("no column of '%s' can be shown", show);
  return EXIT_OK;
}

/* ---- Search ------------------------------------------------------------------------- */

static int lib_ok(int status, const char *what) {
  if (status == SQL_OK) return 1;
  fflush(stdout);
  fprintf(stderr, "sql_example: %s failed with status %d\n", what, status);
  return 0;
}

static int is_blank(char c) { return c == ' ' || c == '\t'; }
static const char *skip_blanks(const char *p) {
  while (is_blank(*p)) p++;
  return p;
}

/* Reads a number for a column of a numeric type; trailing blanks are allowed. */
static int parse_number(const char *text, int type, double *f_p, int *i_p) {
  char *end;
  errno = 0;
  if (type == SQL_TYPE_FLOAT) {
    *f_p = strtod(text, &end);
    if (end == text || errno || !isfinite(*f_p)) return 0;
  } else {
    long n = strtol(text, &end, 10);
    if (end == text || errno || n < INT_MIN || n > INT_MAX) return 0;
    *i_p = (int)n;
  }
  return *skip_blanks(end) == '\0';
}

static int is_text_type(int type) { return type == SQL_TYPE_CHAR || type == SQL_TYPE_LONG; }

/* A column name of a condition: up to the first blank or operator character, checked
** by the module and known to the table. */
static int cond_column(const char *text, size_t len, const char *arg,
                       char id[ULMORA_SQL_ID_MAX_LEN + 1], const column_def **col_p) {
  if (len == 0) return bad_args("a column name is missing in '%s'", arg);
  int ok = check_name(text, len, "column", "", id);
  if (ok < 0) return out_of_memory();
  if (!ok) return bad_args("the column name in '%s' is refused (message above)", arg);
  if (!(*col_p = find_column(id)))
    return bad_args("the table has no column named in '%s'", arg);
  return EXIT_OK;
}

/* Parses one condition and adds it to the search through the module. */
static int add_condition(const cond_arg *ca, const char *table, sql_search *search) {
  const char *text = skip_blanks(ca->text);
  size_t len = strcspn(text, " \t=<>!");
  char id[ULMORA_SQL_ID_MAX_LEN + 1], id2[ULMORA_SQL_ID_MAX_LEN + 1];
  const column_def *col, *col2;
  int status = cond_column(text, len, ca->text, id, &col);
  if (status != EXIT_OK) return status;

  int op;
  const char *rest = skip_blanks(text + len), *next;
  if (!lib_ok(sql__utils_get_op(rest, &op, &next), "sql__utils_get_op")) return EXIT_FAILED;
  /* The lookup compares only the operator's own characters: a word must end there. */
  if (op < 0 || ((op == SQL_OP_LIKE || op == SQL_OP_IS_NULL) && *next && !is_blank(*next)))
    return bad_args("no operator after the column in '%s'", ca->text);
  const char *value = skip_blanks(next);

  if (ca->is_field) {
    if (op == SQL_OP_LIKE || op == SQL_OP_IS_NULL)
      return bad_args("two columns compare with = != <> < <= > >=, not as in '%s'", ca->text);
    status = cond_column(value, strcspn(value, " \t"), ca->text, id2, &col2);
    if (status != EXIT_OK) return status;
    if (*skip_blanks(value + strcspn(value, " \t")))
      return bad_args("text after the second column in '%s'", ca->text);
    status = sql__utils_build_field_cond(table, id, op, table, id2, search);
  } else {
    double f;
    int i;
    if (op == SQL_OP_IS_NULL && *value)
      return bad_args("IS NULL takes no value: '%s'", ca->text);
    if (strlen(value) > ULMORA_SQL_VALUE_MAX_LEN)
      return bad_args("the value in '%s' is longer than 64 characters", ca->text);
    if (op != SQL_OP_IS_NULL && op != SQL_OP_LIKE && !is_text_type(col->type) &&
        !parse_number(value, col->type, &f, &i))
      return bad_args("column %s holds numbers: '%s' compares it with no number", col->name,
                      ca->text);
    status = sql__utils_build_ascii_cond(table, id, value, op, search);
  }
  if (!lib_ok(status, "building a condition")) return EXIT_FAILED;
  if (ca->nocase &&
      !lib_ok(sql__utils_set_ascii_cond_not_sensitive(search), "marking a condition"))
    return EXIT_FAILED;
  return EXIT_OK;
}

/* ---- SQL text ----------------------------------------------------------------------- */

/* Appends a piece to the statement; after a failure nothing more is added and the
** status of the failure is kept. */
static void add_text(sql_str *sql, const char *text, int *status_p) {
  if (*status_p == SQL_OK) *status_p = sql__utils_add_str(sql, text, 0);
}

/* An identifier that the module accepted holds only letters, digits and "_"; quoting
** it keeps a name such as "order" or "2024" from being read as a keyword or number. */
static void add_id(sql_str *sql, const char *id, int *status_p) {
  add_text(sql, "\"", status_p);
  add_text(sql, id, status_p);
  add_text(sql, "\"", status_p);
}

static void add_column_ref(sql_str *sql, const char *table, const char *name, int lower,
                           int *status_p) {
  if (lower) add_text(sql, "lower(", status_p);
  add_id(sql, table, status_p);
  add_text(sql, ".", status_p);
  add_id(sql, name, status_p);
  if (lower) add_text(sql, ")", status_p);
}

/* One condition. A case-insensitive comparison of text lowers both sides; a value
** is always a parameter, bound later. */
static void add_cond(sql_str *sql, const sql_cond *cond, int *status_p) {
  char op[ULMORA_SQL_ASC_OP_SIZE];
  int lower = cond->not_sensitive && is_text_type(find_column(cond->name)->type);
  if (*status_p == SQL_OK) *status_p = sql__utils_get_asc_op(cond->op, op);
  add_column_ref(sql, cond->table, cond->name, lower, status_p);
  add_text(sql, " ", status_p);
  add_text(sql, op, status_p);
  if (cond->is_field) {
    int lower2 = cond->not_sensitive && is_text_type(find_column(cond->name2)->type);
    add_text(sql, " ", status_p);
    add_column_ref(sql, cond->table2, cond->name2, lower2, status_p);
  } else if (cond->op != SQL_OP_IS_NULL) {
    add_text(sql, lower ? " lower(?)" : " ?", status_p);
    if (cond->op == SQL_OP_LIKE) add_text(sql, " ESCAPE '\\'", status_p);
  }
}

static int build_select(const char *table, const column_def *const *picked, int num_picked,
                        const sql_search *search, sql_str *sql) {
  char select[ULMORA_SQL_ASC_COMMAND_SIZE];
  int status = sql__utils_clear_str(sql);
  if (status == SQL_OK) status = sql__utils_get_asc_command(SQL_CMD_SELECT, select);
  add_text(sql, select, &status);
  for (int i = 0; i < num_picked; i++) {
    if (i) add_text(sql, ", ", &status);
    add_id(sql, picked[i]->name, &status);
  }
  add_text(sql, " FROM ", &status);
  add_id(sql, table, &status);
  for (int c = 0; c < search->num_conds; c++) {
    add_text(sql, c ? " AND " : " WHERE ", &status);
    add_cond(sql, &search->conds[c], &status);
  }
  add_text(sql, " ORDER BY rowid", &status);
  return lib_ok(status, "assembling the SELECT statement");
}

/* ---- Binding ------------------------------------------------------------------------ */

/* The framework's wildcard "*" becomes SQLite's "%"; a "%", "_" or "\" of the value
** stands for itself. out has room for twice the value. */
static void like_pattern(const char *value, char *out) {
  for (; *value; value++) {
    if (*value == '*') {
      *out++ = '%';
      continue;
    }
    if (strchr("%_\\", *value)) *out++ = '\\';
    *out++ = *value;
  }
  *out = '\0';
}

/* Binds a value as its column's type; a null text binds SQL null. */
static int bind_value(sqlite3_stmt *stmt, int index, const char *text, int type) {
  double f;
  int i;
  if (!text) return sqlite3_bind_null(stmt, index);
  if (!is_text_type(type) && parse_number(text, type, &f, &i))
    return type == SQL_TYPE_FLOAT ? sqlite3_bind_double(stmt, index, f)
                                  : sqlite3_bind_int(stmt, index, i);
  return sqlite3_bind_text(stmt, index, text, -1, SQLITE_TRANSIENT);
}

/* Binds the value of every column-to-value condition, in the order of the text. */
static int bind_search(sqlite3_stmt *stmt, const sql_search *search) {
  int index = 0, rc = SQLITE_OK;
  for (int c = 0; c < search->num_conds && rc == SQLITE_OK; c++) {
    const sql_cond *cond = &search->conds[c];
    if (cond->is_field || cond->op == SQL_OP_IS_NULL) continue;
    index++;
    if (cond->op == SQL_OP_LIKE) {
      char pattern[2 * ULMORA_SQL_VALUE_MAX_LEN + 1];
      like_pattern(cond->value.s, pattern);
      rc = sqlite3_bind_text(stmt, index, pattern, -1, SQLITE_TRANSIENT);
    } else {
      rc = bind_value(stmt, index, cond->value.s, find_column(cond->name)->type);
    }
  }
  return rc;
}

/* Prints the search as the module stored it: a LIKE without "*" has become "=". */
static int print_search(const sql_search *search) {
  printf("\nSearch as the module holds it, %d condition%s:\n", search->num_conds,
         search->num_conds == 1 ? "" : "s");
  for (int c = 0; c < search->num_conds; c++) {
    const sql_cond *cond = &search->conds[c];
    char op[ULMORA_SQL_ASC_OP_SIZE];
    if (!lib_ok(sql__utils_get_asc_op(cond->op, op), "sql__utils_get_asc_op")) return 0;
    printf("  %s.%s %s", cond->table, cond->name, op);
    if (cond->is_field) {
      printf(" %s.%s", cond->table2, cond->name2);
    } else if (cond->op != SQL_OP_IS_NULL) {
      /* Texts are quoted; a number is bound as a number. */
      const int text = cond->op == SQL_OP_LIKE || is_text_type(find_column(cond->name)->type);
      printf(text ? " '%s'" : " %s", cond->value.s);
    }
    if (cond->op == SQL_OP_LIKE && !cond->is_field) {
      char pattern[2 * ULMORA_SQL_VALUE_MAX_LEN + 1];
      like_pattern(cond->value.s, pattern);
      printf(", bound as '%s'", pattern);
    }
    printf("%s\n", cond->not_sensitive ? ", ignoring case" : "");
  }
  return 1;
}

/* ---- Database ------------------------------------------------------------------------ */

static int db_failed(sqlite3 *db, const char *what) {
  fflush(stdout);
  fprintf(stderr, "sql_example: %s: %s\n", what, sqlite3_errmsg(db));
  return EXIT_FAILED;
}

/* CREATE TABLE from the command and type tables of the module. */
static int create_table(sqlite3 *db, const char *table, const char *file, sql_str *sql) {
  char create[ULMORA_SQL_ASC_COMMAND_SIZE], type[ULMORA_SQL_ASC_TYPE_SIZE];
  int status = sql__utils_clear_str(sql);
  if (status == SQL_OK) status = sql__utils_get_asc_command(SQL_CMD_CREATE_TABLE, create);
  add_text(sql, create, &status);
  add_id(sql, table, &status);
  add_text(sql, " (", &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    if (c) add_text(sql, ", ", &status);
    add_id(sql, columns[c].name, &status);
    if (status == SQL_OK) status = sql__utils_get_asc_type(TYPE_DIALECT, columns[c].type, type);
    add_text(sql, " ", &status);
    add_text(sql, type, &status);
    if (columns[c].type == SQL_TYPE_CHAR) add_text(sql, "(64)", &status);
  }
  add_text(sql, ")", &status);
  if (!lib_ok(status, "assembling the CREATE TABLE statement")) return EXIT_FAILED;
  if (sqlite3_exec(db, sql->s, NULL, NULL, NULL) != SQLITE_OK) {
    db_failed(db, "cannot create the table");
    if (file)
      fprintf(stderr,
              "  The example creates and fills a table of its own in %s: name another"
              " table or file.\n",
              file);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

/* INSERT INTO from the command table; each row's values are bound by column type. */
static int fill_table(sqlite3 *db, const char *table, sql_str *sql) {
  char insert[ULMORA_SQL_ASC_COMMAND_SIZE];
  sqlite3_stmt *stmt = NULL;
  int status = sql__utils_clear_str(sql);
  if (status == SQL_OK) status = sql__utils_get_asc_command(SQL_CMD_INSERT, insert);
  add_text(sql, insert, &status);
  add_id(sql, table, &status);
  add_text(sql, " (", &status);
  for (int c = 0; c < NUM_COLUMNS; c++) {
    if (c) add_text(sql, ", ", &status);
    add_id(sql, columns[c].name, &status);
  }
  add_text(sql, ") VALUES (", &status);
  for (int c = 0; c < NUM_COLUMNS; c++) add_text(sql, c ? ", ?" : "?", &status);
  add_text(sql, ")", &status);
  if (!lib_ok(status, "assembling the INSERT statement")) return EXIT_FAILED;

  int rc = sqlite3_exec(db, "BEGIN", NULL, NULL, NULL);
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, sql->s, -1, &stmt, NULL);
  for (int r = 0; r < NUM_ROWS && rc == SQLITE_OK; r++) {
    for (int c = 0; c < NUM_COLUMNS && rc == SQLITE_OK; c++)
      rc = bind_value(stmt, c + 1, rows[r][c], columns[c].type);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_DONE) rc = sqlite3_reset(stmt);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
  if (rc != SQLITE_OK) db_failed(db, "cannot fill the table");
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", NULL, NULL, NULL);
  return rc == SQLITE_OK ? EXIT_OK : EXIT_FAILED;
}

/* ---- Result sets ---------------------------------------------------------------------- */

static ullong cell_width(int type) {
  switch (type) {
    case SQL_TYPE_CHAR:
      return ULMORA_SQL_CHAR_CELL_SIZE;
    case SQL_TYPE_FLOAT:
      return sizeof(double);
    case SQL_TYPE_LONG:
      return sizeof(sql_raw);
    default:
      return sizeof(int);
  }
}

/* Gives an empty set the picked columns, each with room for max_rows rows (no
** buffers when it is 0). After a failure the set holds what was made, for the release. */
static int open_results(sql_results *set, const column_def *const *picked, int num_picked,
                        int max_rows) {
  memset(set, 0, sizeof *set);
  sql_col *cols = GEN_MALLOC((ullong)num_picked * sizeof(sql_col));
  if (!block_ok(cols)) return 0;
  memset(cols, 0, (size_t)num_picked * sizeof(sql_col));
  set->cols = cols;
  set->num_cols = num_picked;
  for (int c = 0; c < num_picked; c++) {
    cols[c].type = picked[c]->type;
    if (max_rows == 0) continue;
    void *nulls = GEN_MALLOC((ullong)max_rows);
    void *data = GEN_MALLOC((ullong)max_rows * cell_width(cols[c].type));
    if (block_ok(nulls)) cols[c].nulls = nulls;
    if (block_ok(data)) cols[c].data = data;
    if (!cols[c].nulls || !cols[c].data) return 0;
  }
  set->max_rows = max_rows;
  return 1;
}

/* Stores the statement's current row as the page's next row. The row counts as null
** in every column until its value is in place, so the page can be released whatever
** fails. */
static int store_row(sql_results *page, sqlite3_stmt *stmt) {
  const int r = page->num_rows;
  for (int c = 0; c < page->num_cols; c++) {
    sql_col *col = &page->cols[c];
    const ullong width = cell_width(col->type);
    col->nulls[r] = 1;
    memset((char *)col->data + (size_t)r * width, 0, (size_t)width);
  }
  page->num_rows = r + 1;
  for (int c = 0; c < page->num_cols; c++) {
    sql_col *col = &page->cols[c];
    if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
    if (col->type == SQL_TYPE_FLOAT) {
      ((double *)col->data)[r] = sqlite3_column_double(stmt, c);
    } else if (col->type == SQL_TYPE_INT || col->type == SQL_TYPE_INT_ALT) {
      ((int *)col->data)[r] = sqlite3_column_int(stmt, c);
    } else {
      const char *text = (const char *)sqlite3_column_text(stmt, c);
      int len = sqlite3_column_bytes(stmt, c);
      if (!text) return 0;
      if (col->type == SQL_TYPE_CHAR) {
        char *cell = (char *)col->data + (size_t)r * ULMORA_SQL_CHAR_CELL_SIZE;
        if (len > ULMORA_SQL_CHAR_CELL_SIZE - 1) len = ULMORA_SQL_CHAR_CELL_SIZE - 1;
        memcpy(cell, text, (size_t)len);
        cell[len] = '\0';
      } else {
        sql_raw *cell = (sql_raw *)col->data + r;
        char *copy = GEN_MALLOC((ullong)len + 1);
        if (!block_ok(copy)) return 0;
        memcpy(copy, text, (size_t)len);
        copy[len] = '\0';
        cell->raw = copy;
        cell->len = len;
      }
    }
    col->nulls[r] = 0;
  }
  return 1;
}

/* Steps through the statement a page at a time; every page is a result set of its
** own, merged into the total and released. */
static int fetch_pages(sqlite3 *db, sqlite3_stmt *stmt, const column_def *const *picked,
                       int num_picked, int page_rows, sql_results *total) {
  sql_results page;
  if (!open_results(total, picked, num_picked, 0)) return out_of_memory();
  printf("\nFetching, %d row%s a page:\n", page_rows, page_rows == 1 ? "" : "s");
  for (int number = 1;; number++) {
    int rc = SQLITE_ROW, stored = open_results(&page, picked, num_picked, page_rows);
    while (stored && page.num_rows < page_rows && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
      stored = store_row(&page, stmt);
    if (!stored || (rc != SQLITE_ROW && rc != SQLITE_DONE)) {
      sql__utils_free_results(&page);
      return stored ? db_failed(db, "cannot fetch the rows") : out_of_memory();
    }
    if (page.num_rows > 0)
      printf("  page %d: %d row%s\n", number, page.num_rows, page.num_rows == 1 ? "" : "s");
    int status = sql__utils_merge_results(total, &page);
    sql__utils_free_results(&page);
    if (!lib_ok(status, "sql__utils_merge_results")) return EXIT_FAILED;
    if (rc == SQLITE_DONE) break;
  }
  printf("  merged: %d row%s\n", total->num_rows, total->num_rows == 1 ? "" : "s");
  return EXIT_OK;
}

/* ---- Printing ------------------------------------------------------------------------ */

static void format_cell(const sql_col *col, int r, char *buf, size_t size) {
  if (col->nulls[r]) {
    snprintf(buf, size, "NULL");
  } else if (col->type == SQL_TYPE_CHAR) {
    snprintf(buf, size, "%s", (const char *)col->data + (size_t)r * ULMORA_SQL_CHAR_CELL_SIZE);
  } else if (col->type == SQL_TYPE_FLOAT) {
    snprintf(buf, size, "%.2f", ((const double *)col->data)[r]);
  } else if (col->type == SQL_TYPE_LONG) {
    const sql_raw *cell = (const sql_raw *)col->data + r;
    if (cell->len > LONG_SHOWN)
      snprintf(buf, size, "%.*s...", LONG_SHOWN - 3, cell->raw);
    else
      snprintf(buf, size, "%s", cell->raw);
  } else {
    snprintf(buf, size, "%d", ((const int *)col->data)[r]);
  }
}

static void print_table(const sql_results *set, const column_def *const *picked) {
  int width[MAX_SHOWN];
  char cell[ULMORA_SQL_CHAR_CELL_SIZE + 16];
  for (int c = 0; c < set->num_cols; c++) {
    width[c] = (int)strlen(picked[c]->name);
    for (int r = 0; r < set->num_rows; r++) {
      format_cell(&set->cols[c], r, cell, sizeof cell);
      if ((int)strlen(cell) > width[c]) width[c] = (int)strlen(cell);
    }
  }
  printf("\n");
  for (int c = 0; c < set->num_cols; c++) {
    /* The last column is not padded: no line ends in blanks. */
    const int pad = c + 1 < set->num_cols ? width[c] : 0;
    printf("%s%-*s", c ? " | " : "", pad, picked[c]->name);
  }
  printf("\n");
  for (int c = 0; c < set->num_cols; c++) {
    printf("%s", c ? "-+-" : "");
    for (int i = 0; i < width[c]; i++) putchar('-');
  }
  printf("\n");
  for (int r = 0; r < set->num_rows; r++) {
    for (int c = 0; c < set->num_cols; c++) {
      /* Numbers line up on the right, texts on the left. */
      const int right = !is_text_type(set->cols[c].type);
      const int pad = right ? width[c] : c + 1 < set->num_cols ? -width[c] : 0;
      format_cell(&set->cols[c], r, cell, sizeof cell);
      printf("%s%*s", c ? " | " : "", pad, cell);
    }
    printf("\n");
  }
  printf("(%d row%s)\n", set->num_rows, set->num_rows == 1 ? "" : "s");
}

/* ---- The run ------------------------------------------------------------------------- */

/* What a run holds; each member is released whatever state it was left in. */
typedef struct session {
  sqlite3 *db;
  sqlite3_stmt *stmt;
  sql_str sql;
  sql_search search;
  sql_results total;
} session;

static int work(const options *opts, session *s) {
  char table[ULMORA_SQL_ID_MAX_LEN + 1];
  const column_def *picked[MAX_SHOWN];
  int num_picked, status;

  printf("Names of the table and of the columns to show:\n");
  int ok = check_name(opts->table, strlen(opts->table), "table", "", table);
  if (ok < 0) return out_of_memory();
  if (!ok) return bad_args("the table name '%s' is refused (message above)", opts->table);
  if ((status = pick_columns(opts->show, picked, &num_picked)) != EXIT_OK) return status;
  if (opts->num_conds > 0) printf("\nNames in the conditions:\n");
  for (int c = 0; c < opts->num_conds; c++)
    if ((status = add_condition(&opts->conds[c], table, &s->search)) != EXIT_OK) return status;
  if (!print_search(&s->search)) return EXIT_FAILED;

  const char *file = opts->db && strcmp(opts->db, ":memory:") ? opts->db : NULL;
  if (sqlite3_open_v2(file ? file : ":memory:", &s->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, NULL) != SQLITE_OK)
    return db_failed(s->db, "cannot open the database");
  /* A condition that is not marked case-insensitive compares case, LIKE included. */
  if (sqlite3_exec(s->db, "PRAGMA case_sensitive_like = ON", NULL, NULL, NULL) != SQLITE_OK)
    return db_failed(s->db, "cannot make LIKE compare case");
  if ((status = create_table(s->db, table, file, &s->sql)) != EXIT_OK) return status;
  if ((status = fill_table(s->db, table, &s->sql)) != EXIT_OK) return status;
  printf("\nDatabase: table %s created %s%s with %d rows\n", table, file ? "in " : "in memory",
         file ? file : "", NUM_ROWS);

  if (!build_select(table, picked, num_picked, &s->search, &s->sql)) return EXIT_FAILED;
  fflush(stdout);
  if (!lib_ok(sql__utils_print_str(&s->sql), "sql__utils_print_str")) return EXIT_FAILED;
  if (sqlite3_prepare_v2(s->db, s->sql.s, -1, &s->stmt, NULL) != SQLITE_OK)
    return db_failed(s->db, "cannot prepare the SELECT statement");
  if (bind_search(s->stmt, &s->search) != SQLITE_OK)
    return db_failed(s->db, "cannot bind the values");
  status = fetch_pages(s->db, s->stmt, picked, num_picked, opts->page_rows, &s->total);
  if (status == EXIT_OK) print_table(&s->total, picked);
  return status;
}

static int run(const options *opts) {
  session s;
  memset(&s, 0, sizeof s);
  int status = work(opts, &s);
  sqlite3_finalize(s.stmt);
  sqlite3_close(s.db);
  sql__utils_free_results(&s.total);
  sql__utils_free_search(&s.search);
  sql__utils_free_str(&s.sql);
  return status;
}

int main(int argc, char **argv) {
  const char *const *args = (const char *const *)argv + 1;
  int num_args = argc - 1, help = 0;
  options opts;

  /* Line by line, so that the log's lines on standard error fall into place. */
  setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
  if (num_args <= 0) {
    args = demo_args;
    num_args = (int)(sizeof demo_args / sizeof demo_args[0]);
    printf("No arguments: running the demonstration,\n  sql_example");
    for (int i = 0; i < num_args; i++) print_shell_word(args[i]);
    printf("\n\n");
  }
  int status = parse_args(num_args, args, &opts, &help);
  if (status != EXIT_OK) return status;
  if (help) {
    usage(stdout);
    return EXIT_OK;
  }
  if (!lib_ok(sql__utils_init(), "sql__utils_init")) return EXIT_FAILED;
  return run(&opts);
}
