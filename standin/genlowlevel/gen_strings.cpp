/*
** gen_strings.cpp: the string operations of the low-level services (see
** gen_strings.h), shared by the stand-in module and the tests' recording double.
*/
#include "gen_strings.h"

#include <stddef.h>
#include <string.h>

namespace genstr {

char *ncpy(char *dest, const char *src, int n) {
  size_t len = 0;
  if (src && n > 0) len = strnlen(src, (size_t)n);
  memcpy(dest, src ? src : "", len);
  dest[len] = '\0';
  return dest;
}

static int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

/* Equal bytes need no lowering: the usual case of a keyword written as stored. */
int ncmp_nc(const char *text, const char *keyword, int len) {
  for (int i = 0; i < len; i++) {
    unsigned char x = (unsigned char)text[i], y = (unsigned char)keyword[i];
    if (x == y) {
      if (x == 0) return 0;
      continue;
    }
    int a = ascii_lower(x), b = ascii_lower(y);
    if (a != b) return a - b;
  }
  return 0;
}

const char *strchr(const char *text, const char *ch) { return ::strchr(text, ch[0]); }

char *lwr(char *text) {
  for (char *p = text; *p; p++) *p = (char)ascii_lower((unsigned char)*p);
  return text;
}

int tolower2(int c) { return ascii_lower(c); }

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int trim(char *text) {
  size_t start = 0, end = strlen(text);
  while (start < end && is_blank(text[start])) start++;
  while (end > start && is_blank(text[end - 1])) end--;
  memmove(text, text + start, end - start);
  text[end - start] = '\0';
  return (int)(end - start);
}

/* A key reads "@$@#module@$@#category@$@#number@$@#text": without a catalogue the
** answer is its text field; a key of another form is its own answer. */
const char *key_text(const char *key) {
  static const char mark[] = "@$@#";
  const char *text = key;
  for (int field = 0; field < 4; field++) {
    const char *next = strstr(text, mark);
    if (!next) return key;
    text = next + sizeof mark - 1;
  }
  return text;
}

} /* namespace genstr */
