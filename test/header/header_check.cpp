/* header_check.cpp: the same checks, compiled as C++. */
#include "header_check.c"
