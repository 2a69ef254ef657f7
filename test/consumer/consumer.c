/*
** consumer.c: a small application of the installed SQL module. It initialises the
** module, maps a statement keyword, an operator and a type to their codes and back,
** checks an identifier, assembles an SQL text and writes it to the log, and makes
** one refused call; the log lines reach the log through the low-level services
** module. It also meets what the header says of an all-zero text buffer under the
** stand-in, uses the header's version macros and status texts, and renders the WHERE
** clause of a search with sql_where.h. Any answer other than the expected one ends
** it with status 1.
*/
#include <sql_utils.h>
#include <sql_where.h>

#include <stdio.h>
#include <string.h>

/* The version macros are there for the preprocessor. */
#if !defined(ULMORA_SQL_VERSION_MAJOR) || ULMORA_SQL_VERSION_MAJOR != 1
#error "this consumer is written for major version 1 of the SQL module"
#endif

static int failures = 0;

static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "consumer: %s failed\n", what);
    failures++;
  }
}

int main(void) {
  int command = -2, len = -2, op = -2;
  unsigned char flag = 2;
  const char *text = "<= 10", *next = NULL;
  char keyword[ULMORA_SQL_ASC_COMMAND_SIZE], type_name[ULMORA_SQL_ASC_TYPE_SIZE],
      op_text[ULMORA_SQL_ASC_OP_SIZE];
  char id[] = "  Items ";
  sql_str sql = {0}, empty = {0}, copy = {0};
  sql_search search;
  sql_where where;

  expect(sql__utils_init() == SQL_OK, "init");
  expect(sql__utils_get_command("select name from items", &command, &len, &flag) == SQL_OK &&
             command == SQL_CMD_SELECT && len == 7 && flag == 1,
         "get_command");
  expect(sql__utils_get_asc_command(SQL_CMD_CREATE_DATABASE, keyword) == SQL_OK &&
             strcmp(keyword, "CREATE DATABASE ") == 0,
         "get_asc_command");
  expect(sql__utils_get_op(text, &op, &next) == SQL_OK && op == SQL_OP_LE && next == text + 2,
         "get_op");
  expect(sql__utils_get_asc_op(SQL_OP_IS_NULL, op_text) == SQL_OK &&
             strcmp(op_text, "IS NULL") == 0,
         "get_asc_op");
  expect(sql__utils_get_asc_type(0, SQL_TYPE_FLOAT, type_name) == SQL_OK &&
             strcmp(type_name, "NUMBER(16,8)") == 0,
         "get_asc_type");

  expect(sql__utils_val_sql_id(id, "table") == SQL_OK && strcmp(id, "items") == 0,
         "val_sql_id");
  expect(sql__utils_add_str(&sql, "SELECT name FROM ", 0) == SQL_OK &&
             sql__utils_add_str(&sql, id, 0) == SQL_OK && sql.len == 22,
         "add_str");
  expect(sql__utils_print_str(&sql) == SQL_OK, "print_str");
  expect(sql__utils_free_str(&sql) == SQL_OK && sql.s == NULL && sql.len == 0, "free_str");

  /* A search's WHERE clause: the value bound, its "*" a LIKE wildcard. */
  memset(&search, 0, sizeof search);
  expect(
      sql__utils_build_ascii_cond("items", "name", "*50%*", SQL_OP_LIKE, &search) == SQL_OK &&
          sql_where_append(&sql, &search, SQL_WHERE_QUESTION, 1, &where) == SQL_OK &&
          strcmp(sql.s, " WHERE \"items\".\"name\" LIKE ? ESCAPE '!'") == 0 &&
          where.num_values == 1 && strcmp(where.values[0], "%50!%%") == 0,
      "where");
  expect(sql__utils_free_str(&sql) == SQL_OK, "free_str after the where clause");

  /* An all-zero buffer has no text: its copy fails with one INTERNAL line, and the
  ** log writes its null text as "(null)". */
  expect(sql__utils_copy_str(&empty, &copy) == SQL_ERR_STRDUP && copy.s == NULL,
         "copy of an all-zero buffer");
  expect(sql__utils_print_str(&empty) == SQL_OK, "print of an all-zero buffer");
  expect(strcmp(sql_status_text(SQL_ERR_STRDUP), "a copy of a string could not be made") == 0 &&
             strcmp(sql_status_text(-1), "unknown status") == 0,
         "status texts");
  expect(strncmp(ULMORA_SQL_VERSION, "1.", 2) == 0, "version text");

  /* A null buffer fails the pointer guard: one INTERNAL line in the log. */
  expect(sql__utils_get_asc_type(0, SQL_TYPE_CHAR, NULL) == SQL_ERR_INTERNAL, "guard");

  expect(sql__hli_select() == SQL_ERR_NOT_AVAILABLE, "hli_select");
  expect(!sql__gen_get_print(), "gen_get_print");

  if (failures) return 1;
  puts("consumer: ok");
  return 0;
}
