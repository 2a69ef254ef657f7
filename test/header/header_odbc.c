/*
** header_odbc.c: the layout checks of header_check.c, compiled after the platform's
** database headers. Those headers define their own SQL_ macros (SQL_API among them);
** the public headers must add nothing that clashes, so this compiles warning-free.
*/
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "header_check.c"
