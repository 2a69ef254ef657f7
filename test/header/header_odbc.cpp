/* header_odbc.cpp: the same checks after the database headers, compiled as C++. */
#include "header_odbc.c"
