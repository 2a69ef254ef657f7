/**
** @file gen_lowlevel.h
** @brief The framework's low-level services, as the SQL module calls them: memory,
** strings, the log, the trace gate, the status check, the error signal and the
** message catalogue.
**
** The services live in their own module (`Ulmora.<platform>.<flavour>.GenLowLevel`),
** bound lazily at the first call of one of these functions: on Windows the SQL DLL
** delay-loads the DLL; on Linux each function is resolved by the dynamic linker's
** ordinary symbol lookup at its first call, so a program that defines them itself,
** or a module of the same name found first, replaces the stand-in. A replacement
** defines every function below with C linkage and exports no data.
**
** A caller of the SQL module needs these declarations only to allocate the buffers
** of a record it fills by hand (the SQL module frees them with gen__mem_free()), or
** to provide the services itself. Include it as `#include <gen_lowlevel.h>`; it lies
** beside sql_utils.h, and the CMake target UlmoraSQL::SQL and
** `pkg-config --libs ulmora-sql` link its module. Every memory call takes the
** constant 1 as its flags and the caller's source position (file, line).
**
** @par Example: filling a record by hand
** Every block that hangs off a record comes from here, so that the module's release
** can free it: a record value list with one long entry, released by
** sql__utils_free_rec(). A block of 1000 or less (#ULMORA_SQL_PTR_BOUND) is a
** failure, not only null: judge each by sql_ptr_ok().
** @snippet results.c free_rec
*/
#ifndef ULMORA_GEN_LOWLEVEL_H
#define ULMORA_GEN_LOWLEVEL_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

/** @cond */
/* The guard of the one definition of ullong, shared by every header that needs it:
** C99 forbids a repeated typedef. */
#ifndef ULMORA_ULLONG_DEFINED
#define ULMORA_ULLONG_DEFINED
/** @endcond */
/** The 64-bit size of the memory calls. */
typedef unsigned long long ullong;
/** @cond */
#endif
/** @endcond */

/** @cond */
/* The export declaration of the services' own build, and the compiler's check of a
** format and its values. */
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
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/** @name Memory
** A result of 1000 or less (#ULMORA_SQL_PTR_BOUND) from an allocation or a
** reallocation is a failure, not only null. */
/** @{ */

/** Gives a new block.
** @param size its bytes
** @param flags 1
** @param file the caller's source file, as __FILE__
** @param line the caller's line, as __LINE__
** @return the block, uninitialised; 1000 or less (null included) on failure
** @sa gen__mem_realloc(), gen__mem_free(), gen__str_dup_fn() */
ULMORA_GEN_API void *gen__mem_malloc(ullong size, int flags, const char *file, int line);

/** Grows or shrinks a block, keeping its contents.
** @param block a block of gen__mem_malloc() or of this call, or null for a new one
** @param size its new bytes
** @param flags 1
** @param file the caller's source file
** @param line the caller's line
** @return the block, which may have moved; 1000 or less (null included) on failure,
** after which block is still valid and unchanged
** @sa gen__mem_malloc(), gen__mem_free() */
ULMORA_GEN_API void *gen__mem_realloc(void *block, ullong size, int flags, const char *file,
                                      int line);

/** Gives a block back.
** @param block a block of gen__mem_malloc(), gen__mem_realloc() or gen__str_dup_fn();
** never null
** @param flags 1
** @param file the caller's source file
** @param line the caller's line
** @sa gen__mem_malloc(), gen__str_dup_fn() */
ULMORA_GEN_API void gen__mem_free(void *block, int flags, const char *file, int line);

/** Copies bytes between blocks that do not overlap, as memcpy does.
** @param dest where they go
** @param src where they come from
** @param count how many bytes
** @return dest
** @sa gen__mem_malloc() */
ULMORA_GEN_API void *gen__mem_memcpy(void *dest, const void *src, ullong count);

/** @} */

/** @name Strings */
/** @{ */

/** Makes a terminated copy of a text in a block of its own.
** What a long cell of a result set or a long entry of a record value list owns.
** @param text the text, terminated
** @param file the caller's source file
** @param line the caller's line
** @return the copy, freed with gen__mem_free(); null on failure
** @sa gen__mem_free(), gen__mem_malloc() */
ULMORA_GEN_API char *gen__str_dup_fn(const char *text, const char *file, int line);

/** Copies at most n characters of a text and always terminates them.
** @param dest room for n + 1 bytes
** @param src the text; null is the empty text
** @param n the most characters copied
** @return dest
** @sa gen__str_strncpy() */
ULMORA_GEN_API char *gen__str_ncpy(char *dest, const char *src, int n);

/** Copies up to n characters, stopping at the text's terminator; writes no terminator
** of its own.
** @param dest room for n bytes
** @param src the text
** @param n the most characters copied
** @return dest
** @sa gen__str_ncpy() */
ULMORA_GEN_API char *gen__str_strncpy(char *dest, const char *src, int n);

/** Compares the first characters of a text with a keyword, ASCII letters without
** regard to case.
** @param text the text
** @param keyword the keyword
** @param len the characters compared
** @return 0 when the first len characters are equal (also for a len of 0); non-zero
** otherwise, a shorter text included
** @sa gen__str_tolower2() */
ULMORA_GEN_API int gen__str_ncmp_nc(const char *text, const char *keyword, int len);

/** Finds a character in a text.
** @param text the text, terminated
** @param ch a text of one character, the one looked for
** @return where it first occurs in text; null when it does not
** @sa gen__str_ncmp_nc() */
ULMORA_GEN_API const char *gen__str_strchr(const char *text, const char *ch);

/** Lowers the ASCII letters of a text in place.
** @param text the text, terminated and writable
** @return text
** @sa gen__str_tolower2(), gen__str_trim() */
ULMORA_GEN_API char *gen__str_lwr(char *text);

/** Lowers one character.
** @param c a character code below 128
** @return its lower case, in the low byte
** @sa gen__str_lwr() */
ULMORA_GEN_API int gen__str_tolower2(int c);

/** Removes leading and trailing blanks (space, tab, line feed, carriage return) in
** place.
** @param text the text, terminated and writable
** @return its new length
** @sa gen__str_lwr() */
ULMORA_GEN_API int gen__str_trim(char *text);

/** @} */

/** @name Log, trace gate, status check, error signal, message catalogue
** The SQL module's lines and signals (sql_utils.h says when it gives each). */
/** @{ */

/** Writes one log line.
** The stand-in writes `KIND: text` to standard error, or appends it to the file that
** the environment variable GEN_LOG_FILE names.
** @param kind "INTERNAL", "ERROR" or "SQL"
** @param format the text, a format as for printf; its values are never read as formats
** @param ... the values; a null `%s` value is written as "(null)"
** @sa gen__nls_nlst(), sql__utils_print_str() */
ULMORA_GEN_API void gen__log_write(const char *kind, const char *format, ...)
    ULMORA_GEN_PRINTF(2, 3);

/** Asks the trace gate whether a module may proceed.
** The SQL module's gated functions ask it first, with "sql_utils".
** @param module the module's name
** @return true to proceed; the stand-in's is always true
** @sa gen__log_write() */
ULMORA_GEN_API bool gen__log_print_debug(const char *module);

/** Notes a failure that is not reported as a broken check, at a source position.
** @param file the source file
** @param line the line
** @sa gen__err_sound() */
ULMORA_GEN_API void gen__log_status_check(const char *file, int line);

/** Gives the error signal, once per failed internal check, after its "INTERNAL" line.
** @sa gen__log_status_check(), gen__log_write() */
ULMORA_GEN_API void gen__err_sound(void);

/** Looks up the message catalogue.
** @param key a key of the form `@$@#module@$@#category@$@#number@$@#text`
** @return the catalogue's text for the key; without an entry, the key's own text
** field (what follows the fourth `@$@#`)
** @sa gen__log_write() */
ULMORA_GEN_API const char *gen__nls_nlst(const char *key);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ULMORA_GEN_LOWLEVEL_H */
