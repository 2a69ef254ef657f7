/*
** gen_lowlevel.h: the framework's low-level services, as the SQL module calls them.
**
** The services live in their own module (Ulmora.<platform>.<flavour>.GenLowLevel),
** bound lazily at the first call of one of these functions. Every memory call takes
** the constant 1 as its flags and the caller's source position (file, line).
*/
#ifndef GEN_LOWLEVEL_H
#define GEN_LOWLEVEL_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Shared by every header that needs it: C99 forbids a repeated typedef. */
#ifndef ULMORA_ULLONG_DEFINED
#define ULMORA_ULLONG_DEFINED
typedef unsigned long long ullong;
#endif

#if defined(_WIN32) && defined(GEN_LOWLEVEL_BUILD)
#define GEN_API __declspec(dllexport)
#elif defined(GEN_LOWLEVEL_BUILD)
#define GEN_API __attribute__((visibility("default")))
#else
#define GEN_API
#endif

#if defined(__GNUC__) || defined(__clang__)
#define GEN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define GEN_PRINTF(f, a)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Memory. A result of 1000 or less is a failure; a failed reallocation leaves the
** old block valid. gen__mem_free is never passed null. */
GEN_API void *gen__mem_malloc(ullong size, int flags, const char *file, int line);
GEN_API void *gen__mem_realloc(void *block, ullong size, int flags, const char *file, int line);
GEN_API void gen__mem_free(void *block, int flags, const char *file, int line);
GEN_API void *gen__mem_memcpy(void *dest, const void *src, ullong count);

/* Strings. */
GEN_API char *gen__str_dup_fn(const char *text, const char *file, int line);
GEN_API char *gen__str_ncpy(char *dest, const char *src, int n);
GEN_API char *gen__str_strncpy(char *dest, const char *src, int n);
GEN_API int gen__str_ncmp_nc(const char *text, const char *keyword, int len);
GEN_API const char *gen__str_strchr(const char *text, const char *ch);
GEN_API char *gen__str_lwr(char *text);
GEN_API int gen__str_tolower2(int c);
GEN_API int gen__str_trim(char *text);

/* Log, trace gate, status check, error signal, message catalogue. */
GEN_API void gen__log_write(const char *kind, const char *format, ...) GEN_PRINTF(2, 3);
GEN_API bool gen__log_print_debug(const char *module);
GEN_API void gen__log_status_check(const char *file, int line);
GEN_API void gen__err_sound(void);
GEN_API const char *gen__nls_nlst(const char *key);

#ifdef __cplusplus
}
#endif

#endif /* GEN_LOWLEVEL_H */
