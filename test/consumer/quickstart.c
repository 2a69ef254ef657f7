#include <sql_utils.h>
#include <stdio.h>

int main(void) {
  char table[] = " Orders "; /* a name from outside: checked before it goes into SQL */
  char keyword[ULMORA_SQL_ASC_COMMAND_SIZE];
  sql_str sql = {0};
  int status, i;

  status = sql__utils_val_sql_id(table, "table"); /* trimmed and lowered: "orders" */
  if (status == SQL_OK) status = sql__utils_get_asc_command(SQL_CMD_SELECT, keyword);
  const char *pieces[] = {keyword, "count(*) FROM \"", table, "\""};
  for (i = 0; i < 4 && status == SQL_OK; i++) status = sql__utils_add_str(&sql, pieces[i], 0);

  /* SELECT count(*) FROM "orders": run it with your database's own library. */
  if (status == SQL_OK)
    printf("%s\n", sql.s);
  else
    fprintf(stderr, "failed: %s\n", sql_status_text(status));
  sql__utils_free_str(&sql);
  return status == SQL_OK ? 0 : 1;
}
