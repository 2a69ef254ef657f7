/* Every public C header, as a program of older C than C99 includes them. */
#include <sql_results.h>
#include <sql_utils.h>
#include <sql_where.h>

int main(void) { return 0; }
