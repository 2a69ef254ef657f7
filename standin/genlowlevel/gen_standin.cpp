/*
** gen_standin.cpp: a small working stand-in for the framework's low-level services
** (GenLowLevel), enough for an application to run the SQL module without the
** framework. Memory is the C allocator's; the log is one line per call, "KIND: text",
** on standard error, or appended to the file that GEN_LOG_FILE names; the trace gate
** always answers true; the error signal and the status check are silent; the
** message catalogue answers each key's own text. The string operations are those
** of the internal library gen_strings, which the tests' recording double shares.
** On Windows the log goes where the process's is, whichever C runtime built the
** program and whichever built this DLL (log_put).
*/
#define ULMORA_GEN_BUILD
#include "gen_lowlevel.h"
#include "gen_strings.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

extern "C" {

/* ---- Memory ------------------------------------------------------------------------ */

void *gen__mem_malloc(ullong size, int, const char *, int) {
  return malloc(size ? (size_t)size : 1);
}

void *gen__mem_realloc(void *block, ullong size, int, const char *, int) {
  return realloc(block, size ? (size_t)size : 1);
}

void gen__mem_free(void *block, int, const char *, int) { free(block); }

void *gen__mem_memcpy(void *dest, const void *src, ullong count) {
  return memcpy(dest, src, (size_t)count);
}

/* A null text has no copy: the caller reports the failed duplicate. */
char *gen__str_dup_fn(const char *text, const char *, int) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char *copy = (char *)malloc(n);
  return copy ? (char *)memcpy(copy, text, n) : nullptr;
}

/* ---- Strings ----------------------------------------------------------------------- */

char *gen__str_ncpy(char *dest, const char *src, int n) { return genstr::ncpy(dest, src, n); }

/* gen__str_strncpy and gen__str_ncmp_nc are in gen_words.cpp. */

const char *gen__str_strchr(const char *text, const char *ch) {
  return genstr::strchr(text, ch);
}

char *gen__str_lwr(char *text) { return genstr::lwr(text); }

int gen__str_tolower2(int c) { return genstr::tolower2(c); }

int gen__str_trim(char *text) { return genstr::trim(text); }

/* ---- Log, trace gate, status check, error signal, catalogue ------------------------ */

#ifdef _WIN32
#define LOG_LINE_END "\r\n"

/* Every C runtime in a process has its own copy of the environment and its own
** standard streams: a program's _putenv and its redirection of stream 2 reach the
** Win32 environment and the Win32 standard-error handle, never another runtime's
** getenv and stderr. So the log file is looked up, and the lines written, there. */
static void log_put(const char *out, size_t len) {
  HANDLE to = GetStdHandle(STD_ERROR_HANDLE), file = INVALID_HANDLE_VALUE;
  const DWORD size = GetEnvironmentVariableW(L"GEN_LOG_FILE", nullptr, 0);
  wchar_t *path = size > 1 ? (wchar_t *)malloc(size * sizeof(wchar_t)) : nullptr;
  if (path && GetEnvironmentVariableW(L"GEN_LOG_FILE", path, size) == size - 1)
    file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  free(path);
  if (file != INVALID_HANDLE_VALUE) to = file;
  DWORD written;
  if (to && to != INVALID_HANDLE_VALUE) WriteFile(to, out, (DWORD)len, &written, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}
#else
#define LOG_LINE_END "\n"

static void log_put(const char *out, size_t len) {
  const char *path = getenv("GEN_LOG_FILE");
  FILE *file = (path && *path) ? fopen(path, "a") : nullptr;
  fwrite(out, 1, len, file ? file : stderr);
  if (file) fclose(file);
}
#endif

/* Each line of the text, "KIND: line", the call's lines written together in one
** piece; the text's own final line ends are dropped, so none gives an empty line. */
void gen__log_write(const char *kind, const char *format, ...) {
  char small[1024];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  char *text = small;
  if (n >= (int)sizeof small && (text = (char *)malloc((size_t)n + 1)) != nullptr)
    vsnprintf(text, (size_t)n + 1, format, again);
  va_end(again);
  if (n < 0 || !text) return;
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';

  /* Room for the kind, ": " and a line end before every line of the text. */
  size_t lines = 1;
  for (int i = 0; i < n; i++) lines += text[i] == '\n';
  const size_t head = strlen(kind) + 2, eol = sizeof LOG_LINE_END - 1;
  char *out = (char *)malloc((size_t)n + lines * (head + eol) + 1);
  if (out) {
    char *p = out;
    for (const char *line = text;;) {
      const char *end = strchr(line, '\n');
      const size_t len = end ? (size_t)(end - line) : strlen(line);
      p += sprintf(p, "%s: ", kind);
      memcpy(p, line, len);
      memcpy(p + len, LOG_LINE_END, eol);
      p += len + eol;
      if (!end) break;
      line = end + 1;
    }
    log_put(out, (size_t)(p - out));
    free(out);
  }
  if (text != small) free(text);
}

bool gen__log_print_debug(const char *) { return true; }

void gen__log_status_check(const char *, int) {}

void gen__err_sound(void) {}

const char *gen__nls_nlst(const char *key) { return genstr::key_text(key); }

} /* extern "C" */
