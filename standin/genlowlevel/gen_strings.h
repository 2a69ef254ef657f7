/*
** gen_strings.h: the string operations of the low-level services, as internal
** functions of the static library gen_strings, which both services modules link:
** the shipped stand-in and the tests' recording double. Each module defines the
** exported gen__str_* functions itself, each a call of the operation here, so that
** the two behave alike; the double counts its calls in its own code. Nothing here
** is exported from either module. The bounded copy, gen__str_strncpy, is not among
** them: the stand-in's (gen_words.cpp) is built for speed, the double keeps a plain
** one as the reference the tests run against. The stand-in's comparison without
** regard to case (gen_words.cpp) compares whole words first and leaves the rest to
** ncmp_nc here.
*/
#ifndef GEN_STRINGS_H
#define GEN_STRINGS_H

namespace genstr {

/* Each does what the gen__str_ function of its name does (gen_lowlevel.h). */
char *ncpy(char *dest, const char *src, int n);
int ncmp_nc(const char *text, const char *keyword, int len);
const char *strchr(const char *text, const char *ch);
char *lwr(char *text);
int tolower2(int c);
int trim(char *text);

/* gen__nls_nlst without a catalogue: the text field of a key. */
const char *key_text(const char *key);

} /* namespace genstr */

#endif
