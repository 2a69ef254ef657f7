/*
** gen_lowlevel.h: the framework's low-level services, as the SQL module calls them.
**
** The services live in their own module (Ulmora.<platform>.<flavour>.GenLowLevel),
** bound lazily at the first call of one of these functions: on Windows the SQL DLL
** delay-loads the DLL; on Linux each function is resolved by the dynamic linker's
** ordinary symbol lookup at its first call, so a program that defines them itself,
** or a module of the same name found first, replaces the stand-in. A replacement
** defines every function below with C linkage and exports no data.
**
** A caller of the SQL module needs these declarations only to allocate the buffers
** of a record it fills by hand (the SQL module frees them with gen__mem_free), or
** to provide the services itself. Every memory call takes the constant 1 as its
** flags and the caller's source position (file, line).
*/
#ifndef ULMORA_GEN_LOWLEVEL_H
#define ULMORA_GEN_LOWLEVEL_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The 64-bit size of the memory calls. Defined under one guard shared by every
** header that needs it: C99 forbids a repeated typedef. */
#ifndef ULMORA_ULLONG_DEFINED
#define ULMORA_ULLONG_DEFINED
typedef unsigned long long ullong;
#endif

#if defined(_WIN32) && defined(ULMORA_GEN_BUILD)
#define ULMORA_GEN_API __declspec(dllexport)
#elif defined(ULMORA_GEN_BUILD)
#define ULMORA_GEN_API __attribute__((visibility("default")))
#else
#define ULMORA_GEN_API
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ULMORA_GEN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ULMORA_GEN_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Memory. gen__mem_malloc gives a new block of size bytes; gen__mem_realloc grows
** or shrinks block keeping its contents, a null block taken as a new one;
** gen__mem_free releases a block of either or of gen__str_dup_fn, and is never
** passed null. A result of 1000 or less is a failure, after which the block given to
** a reallocation is still valid. gen__mem_memcpy copies count bytes and returns
** dest. */
ULMORA_GEN_API void *gen__mem_malloc(ullong size, int flags, const char *file, int line);
ULMORA_GEN_API void *gen__mem_realloc(void *block, ullong size, int flags, const char *file,
                                      int line);
ULMORA_GEN_API void gen__mem_free(void *block, int flags, const char *file, int line);
ULMORA_GEN_API void *gen__mem_memcpy(void *dest, const void *src, ullong count);

/* Strings.
** gen__str_dup_fn: a new terminated copy of text, freed with gen__mem_free; null on
**   failure.
** gen__str_ncpy: copies at most n characters of src (null: the empty text) and
**   always terminates them, so dest has room for n + 1 bytes.
** gen__str_strncpy: copies up to n characters, stopping at src's terminator; writes
**   no terminator of its own.
** gen__str_ncmp_nc: 0 when the first len characters of text and keyword are equal,
**   ASCII letters compared without regard to case (0 also for a len of 0); non-zero
**   otherwise, a shorter text included.
** gen__str_strchr: where the first character of the one-character text ch first
**   occurs in text; null when it does not.
** gen__str_lwr: lowers text in place and returns it.
** gen__str_tolower2: the lower case of a character code below 128, in the low byte.
** gen__str_trim: removes leading and trailing blanks (space, tab, line feed,
**   carriage return) in place; returns the new length. */
ULMORA_GEN_API char *gen__str_dup_fn(const char *text, const char *file, int line);
ULMORA_GEN_API char *gen__str_ncpy(char *dest, const char *src, int n);
ULMORA_GEN_API char *gen__str_strncpy(char *dest, const char *src, int n);
ULMORA_GEN_API int gen__str_ncmp_nc(const char *text, const char *keyword, int len);
ULMORA_GEN_API const char *gen__str_strchr(const char *text, const char *ch);
ULMORA_GEN_API char *gen__str_lwr(char *text);
ULMORA_GEN_API int gen__str_tolower2(int c);
ULMORA_GEN_API int gen__str_trim(char *text);

/* Log, trace gate, status check, error signal, message catalogue.
** gen__log_write: one log line of the kind ("INTERNAL", "ERROR" or "SQL"), format
**   and values as for printf; a null %s value is written as "(null)".
** gen__log_print_debug: the trace gate; true when the module may proceed.
** gen__log_status_check: notes a failure at a source position (file, line).
** gen__err_sound: the error signal, given once per failed internal check.
** gen__nls_nlst: the catalogue text for a key "@$@#module@$@#category@$@#number@$@#
**   text"; without an entry, the key's own text field (after the fourth "@$@#"). */
ULMORA_GEN_API void gen__log_write(const char *kind, const char *format, ...)
    ULMORA_GEN_PRINTF(2, 3);
ULMORA_GEN_API bool gen__log_print_debug(const char *module);
ULMORA_GEN_API void gen__log_status_check(const char *file, int line);
ULMORA_GEN_API void gen__err_sound(void);
ULMORA_GEN_API const char *gen__nls_nlst(const char *key);

#ifdef __cplusplus
}
#endif

#endif /* ULMORA_GEN_LOWLEVEL_H */
