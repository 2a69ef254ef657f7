/*
** sql_entry.cpp: the database interface and general entry points, and the module's
** entry point on Windows.
**
** The database interface is not available in this module: each entry point answers
** SQL_ERR_NOT_AVAILABLE at once, reads nothing, writes nothing and calls nothing.
*/
#include "sql_utils.h"

#define SQL_NOT_AVAILABLE(name) \
  int name(void) { return SQL_ERR_NOT_AVAILABLE; }

SQL_NOT_AVAILABLE(sql__hli_alter_table_add)
SQL_NOT_AVAILABLE(sql__hli_alter_table_drop)
SQL_NOT_AVAILABLE(sql__hli_alter_table_modify)
SQL_NOT_AVAILABLE(sql__hli_column_exists)
SQL_NOT_AVAILABLE(sql__hli_count)
SQL_NOT_AVAILABLE(sql__hli_delete)
SQL_NOT_AVAILABLE(sql__hli_describe)
SQL_NOT_AVAILABLE(sql__hli_get_next_rows)
SQL_NOT_AVAILABLE(sql__hli_get_next_rows_by_count)
SQL_NOT_AVAILABLE(sql__hli_get_old_data_results)
SQL_NOT_AVAILABLE(sql__hli_get_results_value)
SQL_NOT_AVAILABLE(sql__hli_insert_or_update)
SQL_NOT_AVAILABLE(sql__hli_select)
SQL_NOT_AVAILABLE(sql__hli_select_by_count)
SQL_NOT_AVAILABLE(sql__hli_set_old_data_fetch)
SQL_NOT_AVAILABLE(sql__hli_transaction)
SQL_NOT_AVAILABLE(sql__hli_write)
SQL_NOT_AVAILABLE(sql__hli_write_by_id)

int sql__gen_set_print(void) { return SQL_OK; }
bool sql__gen_get_print(void) { return false; }
int sql__gen_cleanup(void) { return SQL_OK; }

#ifdef _WIN32
#include <windows.h>

/* Loading does no work: the module only asks not to be told of threads. The
** loader calls it by name, so no header declares it. */
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
#endif
