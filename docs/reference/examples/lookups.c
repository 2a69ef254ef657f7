/* The keyword, type and operator lookups and the identifier check, as the reference
** shows them: each block between two marks is the example of one function's page. */
#include <sql_utils.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "lookups: %s\n", what);
    failures++;
  }
}

static void init(void) {
  // [init]
  if (sql__utils_init() != SQL_OK) fputs("the lookups are not ready\n", stderr);
  // [init]
}

static void get_command(void) {
  // [get_command]
  const char *statement = "select * from \"trips\"";
  int command = -1, len = 0;
  unsigned char flag = 0;
  if (sql__utils_get_command(statement, &command, &len, &flag) == SQL_OK &&
      command == SQL_CMD_SELECT)
    printf("a SELECT; the rest: %s\n", statement + len); /* * from "trips" */
  // [get_command]
  expect(command == SQL_CMD_SELECT && len == 7 && flag == 1, "get_command");
}

static void get_asc_command(void) {
  // [get_asc_command]
  char keyword[ULMORA_SQL_ASC_COMMAND_SIZE] = "";
  if (sql__utils_get_asc_command(SQL_CMD_INSERT, keyword) == SQL_OK)
    printf("%s\"trips\" ...\n", keyword); /* INSERT INTO "trips" ... */
  // [get_asc_command]
  expect(strcmp(keyword, "INSERT INTO ") == 0, "get_asc_command");
}

static void get_asc_type(void) {
  // [get_asc_type]
  char type[ULMORA_SQL_ASC_TYPE_SIZE] = "";
  int status = sql__utils_get_asc_type(1, SQL_TYPE_FLOAT, type); /* dialect 1: "FLOAT" */
  if (status == SQL_OK) printf("CREATE TABLE trips (spent %s)", type);
  if (sql__utils_get_asc_type(1, 99, type) == SQL_ERR_NO_TYPE) puts("no type 99");
  // [get_asc_type]
  expect(status == SQL_OK && strcmp(type, "FLOAT") == 0, "get_asc_type");
}

static void get_op(void) {
  // [get_op]
  const char *condition = "<= 100", *rest = condition;
  int op = -1;
  if (sql__utils_get_op(condition, &op, &rest) == SQL_OK && op == SQL_OP_LE)
    printf("at most%s\n", rest); /* at most 100 */
  // [get_op]
  expect(op == SQL_OP_LE && rest == condition + 2, "get_op");
}

static void get_asc_op(void) {
  // [get_asc_op]
  char text[ULMORA_SQL_ASC_OP_SIZE] = "";
  if (sql__utils_get_asc_op(SQL_OP_NE, text) == SQL_OK)
    printf("\"city\" %s $1\n", text); /* "city" != $1 */
  // [get_asc_op]
  expect(strcmp(text, "!=") == 0, "get_asc_op");
}

static void val_sql_id(void) {
  // [val_sql_id]
  char table[] = "  Trips ", column[] = "a-b";
  /* SQL_OK: table is now "trips" */
  int status = sql__utils_val_sql_id(table, "table");
  /* SQL_ERR_BAD_ID, after the log line "column must consist of letters,digits,_ - a-b" */
  int refused = sql__utils_val_sql_id(column, "column");
  // [val_sql_id]
  expect(status == SQL_OK && strcmp(table, "trips") == 0, "val_sql_id accepts");
  expect(refused == SQL_ERR_BAD_ID, "val_sql_id refuses");
}

int main(void) {
  init();
  get_command();
  get_asc_command();
  get_asc_type();
  get_op();
  get_asc_op();
  val_sql_id();
  return failures ? 1 : 0;
}
