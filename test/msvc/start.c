/*
** start.c: the start-up of a console program linked by lld-link without the Visual
** C++ runtime, whose mainCRTStartup it replaces: the C runtime's DLLs set
** themselves up when they load, so the start-up declares the program a console one,
** as that code does (the Universal C runtime then passes a redirection of stream 0,
** 1 or 2 on to the Win32 standard handle), calls main and ends the process through
** exit, which flushes the program's output.
*/
#include <stdlib.h>

int main(void);

/* The Universal C runtime's, which the MinGW-w64 headers do not declare. */
void __cdecl _set_app_type(int type);
enum { crt_console_app = 1 };

void mainCRTStartup(void);
void mainCRTStartup(void) {
  _set_app_type(crt_console_app);
  exit(main());
}
