/*
** standin_log.c: the stand-in's log as a program of the Universal C runtime, built as
** Visual Studio builds one, sets it up, run beside the stand-in of either C runtime:
** the log file that the program names with _putenv_s, and standard error that it
** redirects onto a file of its own with _dup2. Each C runtime keeps its own copy of
** the environment and of the standard streams; the stand-in hears the program's
** through the Win32 environment and standard-error handle. Run in a folder of its
** own; prints "standin_log: ok" when every check holds.
*/
#include "gen_lowlevel.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static int failures;

/* The file holds exactly the text (its bytes: the log's lines end in CR LF). */
static void expect_file(const char *what, const char *path, const char *expected) {
  char text[256] = "";
  size_t n = 0;
  FILE *file = fopen(path, "rb");
  if (file) {
    n = fread(text, 1, sizeof text - 1, file);
    fclose(file);
  }
  text[n] = '\0';
  if (strcmp(text, expected) != 0) {
    printf("standin_log: %s holds \"%s\", not \"%s\"\n", what, text, expected);
    failures++;
  }
}

int main(void) {
  const char *log = "log.txt", *err = "stderr.txt";

  remove(log);
  _putenv_s("GEN_LOG_FILE", log);
  gen__log_write("SQL", "%s\n%s", "SELECT a", "FROM t");
  gen__log_write("ERROR", "%s", "col is empty");
  expect_file("the log file", log, "SQL: SELECT a\r\nSQL: FROM t\r\nERROR: col is empty\r\n");

  /* No log file: standard error, wherever the program has put it. */
  _putenv_s("GEN_LOG_FILE", "");
  const int saved = _dup(2);
  const int file =
      _open(err, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (saved < 0 || file < 0 || _dup2(file, 2) != 0) {
    printf("standin_log: standard error cannot be redirected\n");
    return 1;
  }
  gen__log_write("INTERNAL", "%s", "on standard error");
  _dup2(saved, 2);
  _close(file);
  _close(saved);
  expect_file("standard error", err, "INTERNAL: on standard error\r\n");

  puts(failures ? "standin_log: failed" : "standin_log: ok");
  return failures != 0;
}
