/* bridge_headers.cpp: bridge_headers.c compiled as C++ (see there). */
#include "bridge_headers.c"
