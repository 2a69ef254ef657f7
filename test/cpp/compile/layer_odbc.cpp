/* layer_odbc.cpp: the same after the platform's database headers, which define SQL_
** macros of their own (and windows.h its many macros): the layer adds nothing that
** clashes with them. */
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include "layer_check.cpp"
