/*
** start.c: the start-up of a console program linked by lld-link without the Visual
** C++ runtime, whose mainCRTStartup it replaces: msvcrt.dll sets itself up when it
** loads, so the start-up only calls main and ends the process through exit, which
** flushes the program's output.
*/
#include <stdlib.h>

int main(void);

void mainCRTStartup(void);
void mainCRTStartup(void) { exit(main()); }
