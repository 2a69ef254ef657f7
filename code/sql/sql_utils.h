/**
** @file sql_utils.h
** @brief The public interface of the Ulmora SQL module, for C99 and later and for
** C++11 and later.
**
** Link with the module (`Ulmora.<platform>.<flavour>.SQL`); it loads the low-level
** services module (`Ulmora.<platform>.<flavour>.GenLowLevel`), which a program that
** calls the services itself (to fill a record) links too: the CMake target
** UlmoraSQL::SQL and `pkg-config --libs ulmora-sql` both link the two.
**
** Include it as `#include <sql_utils.h>`, with the package's include directory on
** the include path: `<prefix>/include/ulmora` in an installed tree, which the CMake
** target UlmoraSQL::SQL and `pkg-config --cflags ulmora-sql` both add.
** gen_lowlevel.h, the low-level services' declarations, lies beside it.
**
** @par What the module does
** It maps SQL statement keywords, column type names and comparison operators to
** codes and back, checks SQL identifiers, keeps a growable SQL text buffer, builds
** search conditions, and copies, merges and releases the records of searches,
** result rows and values. What it does not do: reach a database. The 18 sql__hli_*
** functions answer #SQL_ERR_NOT_AVAILABLE and do nothing; a program talks to its
** database through that database's own library and uses this module for the words,
** names and records around its queries.
**
** @par Example
** A name checked, then a search and a statement built with it (sql_where.h writes
** the search as a WHERE clause whose values are bound):
** @snippet search.c overview
** A whole program is `examples/sql_example.c` in the documentation directory.
**
** @par Calling order
** Any function may be called at any time, in any order; sql__utils_init() is kept
** for callers that call it first, and changes no answer. Nothing happens at load or
** unload; the module keeps no state between calls beyond its constant keyword
** tables.
**
** @par Statuses
** Every function returns one of the #SQL_OK / SQL_ERR_* codes of @ref sql_status
** (sql__gen_get_print() returns a bool); sql_status_text() gives each a short text.
** None aborts, throws or ends the process.
**
** @par Ownership
** Every record lives in the caller's memory and belongs to the caller. The arrays
** and buffers that hang off a record belong to the record: the module allocates,
** grows and frees them through the low-level services (gen__mem_malloc,
** gen__mem_realloc, gen__mem_free, gen__str_dup_fn in gen_lowlevel.h), so a caller
** that fills a record by hand allocates its buffers there too, never with malloc.
** A release frees what hangs off its record and leaves the record zeroed: empty,
** reusable, safe to release again. A copy treats its target as empty and
** overwrites it without releasing what it held.
**
** An empty record is all zero: `= {0}` in C, `{}` in C++, where `= {0}` warns
** (-Wmissing-field-initializers). In C++:
** @snippet cpp_layer.cpp c_records
**
** @par Allocations
** The module takes an answer of 1000 or less from the low-level services'
** allocation, reallocation or string duplicate as a failure, not only null
** (gen_lowlevel.h): a replacement for the services may fail with any such value,
** and the module reports it as it reports null.
**
** @par Checks
** The functions marked "Gated" first ask the trace gate (gen__log_print_debug with
** "sql_utils"); a refusal returns #SQL_ERR_INTERNAL at once, silently, with nothing
** written. "Guards" names the pointer arguments that are checked, in order (a comma
** joins pointers checked as one, a semicolon separates checks): a pointer whose
** value is 1000 or less, null included, fails. The first failure writes one
** "INTERNAL" log line naming the check, gives the error signal and returns
** #SQL_ERR_INTERNAL, with nothing changed. Pointers not guarded must be valid;
** passing a bad one is outside the contract. These have no guard at all:
** sql__utils_get_command(), sql__utils_get_asc_command(), sql__utils_val_sql_id(),
** sql__utils_add_str() and sql__utils_print_str(); nor has the next_p of
** sql__utils_get_op(). Their declarations mark the ones that must not be null
** (#ULMORA_SQL_NONNULL), so that GCC and Clang warn of a null passed there (the
** text of sql__utils_add_str() may be null). The pointers held inside records are
** trusted, not guarded: each is null or a live block (a merge only checks that both
** sets have a column array).
**
** @par Status check and error signal
** Two calls into the low-level services that carry no text and return nothing. The
** error signal (gen__err_sound) follows every "INTERNAL" log line, once. A status
** check (gen__log_status_check, with the module's source position) marks a failure
** that is not reported as a broken check: a refused identifier, after its "ERROR"
** line, and a reverse lookup given a code of no row, with no log line at all. What
** they do belongs to the services: the framework's may sound or count them; the
** stand-in that ships with the module does nothing with either. A caller sees them
** only through services of its own (gen_lowlevel.h says how to replace them); what
** every caller sees is the status and the log.
**
** @par Log
** The module writes through the low-level services only (gen__log_write), lines of
** three kinds: "INTERNAL" (a failed check: the check as written in the source and
** its position), "ERROR" (a refused identifier, with a text from the message
** catalogue) and "SQL" (text written by sql__utils_print_str()). Where the lines go
** is the services' affair. The stand-in writes each as `KIND: text` to standard
** error or, when the environment variable GEN_LOG_FILE names a file, appends it
** there, opening the file at each call (one it cannot open leaves the line on
** standard error). On Windows it takes GEN_LOG_FILE from the process's Win32
** environment and writes to its Win32 standard-error handle, so the lines go where
** the program sent them whichever C runtime built it. The SQL module itself reads
** no environment, file or setting.
**
** @par Threads
** Every call runs on the caller's thread and takes no lock. Lookups may run on many
** threads at once; a record may be used by one call at a time.
*/
#ifndef ULMORA_SQL_UTILS_H
#define ULMORA_SQL_UTILS_H

/* ---- Version ------------------------------------------------------------------- */

/**
** @defgroup sql_version Version
** @brief The version of this header, which is the project's one version.
**
** The build reads these three numbers for the package files. They tell what a
** program was compiled against; the module has no call that reports its own. Within
** a major version the binary interface stays as it is and later minor versions only
** add.
** @{
*/
#define ULMORA_SQL_VERSION_MAJOR 1 /**< incremented by a change that breaks the interface */
#define ULMORA_SQL_VERSION_MINOR 1 /**< incremented by a release that adds */
#define ULMORA_SQL_VERSION_PATCH 0 /**< incremented by a release that only mends */
#define ULMORA_SQL_VERSION "1.1.0" /**< MAJOR.MINOR.PATCH */
/** @} */

/* The headers are C99 (inline functions, declarations in for loops, bool, long
** long). GCC and Clang compiling older C would fail further down on a line that
** does not say why; MSVC's C mode, which reports no __STDC_VERSION__ of its own
** before C11, is taken as it is. */
#if !defined(__cplusplus) && !defined(_MSC_VER) && \
    (defined(__GNUC__) || defined(__clang__)) &&   \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L)
#error "the Ulmora SQL headers need C99: compile with -std=c99 or later"
#endif

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/** The export declaration. The module's export list decides what it exports; inside
** the module the functions are visible, to callers on Windows they are imported
** from the DLL. */
#if defined(ULMORA_SQL_BUILD) && !defined(_WIN32)
#define ULMORA_SQL_API __attribute__((visibility("default")))
#elif defined(_WIN32) && !defined(ULMORA_SQL_BUILD)
#define ULMORA_SQL_API __declspec(dllimport)
#else
#define ULMORA_SQL_API
#endif

/** The compiler's mark of the pointer parameters, by position, that a function's
** contract requires to be valid and leaves unguarded ("No guard"), so that a caller's
** compiler can warn of a null passed there. Guarded parameters, which promise a
** report for null, carry none. The module's own build does not see it
** (ULMORA_SQL_BUILD), so that no check inside the module can be optimised away on
** its strength. Empty where the compiler has no such mark. */
#if !defined(ULMORA_SQL_BUILD) && (defined(__GNUC__) || defined(__clang__))
#define ULMORA_SQL_NONNULL(...) __attribute__((nonnull(__VA_ARGS__)))
#else
#define ULMORA_SQL_NONNULL(...)
#endif

/** The storage class of every function that a header defines, here and in the
** header-only layers (sql_where.h, sql_results.h, the database bridges): static
** inline, so that each program holds its own copy and the module's exports stay as
** they are. */
#define ULMORA_SQL_INLINE static inline

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ---------------------------------------------------------- */

/**
** @defgroup sql_status Status codes
** @brief What each function returns; a status other than #SQL_OK names one failure.
**
** A failure found by the gate or a guard changes nothing; each function says what
** survives a later one. #SQL_ERR_DATABASE is the database bridges' alone
** (sql_bridge.h): the module never answers it.
** @{
*/
#define SQL_OK 0                     /**< success */
#define SQL_ERR_STRDUP 2             /**< a copy of a string could not be made */
#define SQL_ERR_NOT_AVAILABLE 560001 /**< the database interface is not available */
#define SQL_ERR_INTERNAL 564001      /**< an argument was refused, or the trace gate said no */
#define SQL_ERR_NO_MEMORY 564002     /**< an allocation or reallocation failed */
#define SQL_ERR_NO_TYPE 564003       /**< no type name for the dialect and type code */
#define SQL_ERR_NO_OP 564004         /**< no operator text for the code */
#define SQL_ERR_BAD_ID 564005        /**< the SQL identifier was refused */
#define SQL_ERR_DATABASE 564100      /**< the database failed the call */
/** @} */

/** A short text for a status code, for a log line or an error message.
** The phrase beside its code above, without a full stop, e.g. "an allocation or
** reallocation failed" for #SQL_ERR_NO_MEMORY. The texts are constants, never to be
** freed. Defined here, not exported by the module, so it works with any module of
** the same major version.
** @param status any number
** @return the text of that status; "unknown status" for any other number
** @sa sql_ptr_ok() */
ULMORA_SQL_INLINE const char *sql_status_text(int status) {
  switch (status) {
    case SQL_OK:
      return "success";
    case SQL_ERR_STRDUP:
      return "a copy of a string could not be made";
    case SQL_ERR_NOT_AVAILABLE:
      return "the database interface is not available";
    case SQL_ERR_INTERNAL:
      return "an argument was refused, or the trace gate said no";
    case SQL_ERR_NO_MEMORY:
      return "an allocation or reallocation failed";
    case SQL_ERR_NO_TYPE:
      return "no type name for the dialect and type code";
    case SQL_ERR_NO_OP:
      return "no operator text for the code";
    case SQL_ERR_BAD_ID:
      return "the SQL identifier was refused";
    case SQL_ERR_DATABASE:
      return "the database failed the call";
    default:
      return "unknown status";
  }
}

/* ---- Column type codes ------------------------------------------------------ */

/**
** @defgroup sql_type Column type codes
** @brief How a result column or a record value is stored (sql_col, sql_rec_val).
**
** Each has an SQL type name in two dialects, given by sql__utils_get_asc_type().
**
** #SQL_TYPE_INT_ALT is stored, named and merged exactly as #SQL_TYPE_INT; the module
** gives it no other meaning. Only the code differs, so a caller may use it to tell a
** second kind of integer column apart, and a merge refuses to join a column of one
** code with a column of the other.
** @{
*/
#define SQL_TYPE_CHAR 0    /**< #ULMORA_SQL_CHAR_CELL_SIZE (65) bytes of character data */
#define SQL_TYPE_FLOAT 1   /**< double */
#define SQL_TYPE_INT 2     /**< int */
#define SQL_TYPE_LONG 3    /**< sql_raw: a text buffer of its own and a length */
#define SQL_TYPE_INT_ALT 4 /**< int */
/** @} */

/* ---- Operator codes ----------------------------------------------------------- */

/**
** @defgroup sql_op Operator codes
** @brief The comparison of a search condition, with its operator text.
** @{
*/
#define SQL_OP_EQ 0      /**< "=" */
#define SQL_OP_LIKE 1    /**< "LIKE" */
#define SQL_OP_NE 2      /**< "!=" and "<>" */
#define SQL_OP_LT 3      /**< "<" */
#define SQL_OP_LE 4      /**< "<=" */
#define SQL_OP_GT 5      /**< ">" */
#define SQL_OP_GE 6      /**< ">=" */
#define SQL_OP_IS_NULL 7 /**< "IS NULL" */
/** @} */

/* ---- Command codes ------------------------------------------------------------ */

/**
** @defgroup sql_cmd Command codes
** @brief The statement keyword of each code (9, 10 and 11 belong to no keyword).
**
** As sql__utils_get_command() recognises it and sql__utils_get_asc_command() gives
** it back. A trailing blank is part of the keyword.
** @{
*/
#define SQL_CMD_SELECT 0          /**< "SELECT " */
#define SQL_CMD_UPDATE 1          /**< "UPDATE " */
#define SQL_CMD_INSERT 2          /**< "INSERT INTO " */
#define SQL_CMD_DELETE 3          /**< "DELETE FROM " */
#define SQL_CMD_CREATE_TABLE 4    /**< "CREATE TABLE " */
#define SQL_CMD_ALTER_TABLE 5     /**< "ALTER TABLE " */
#define SQL_CMD_DATABASE 6        /**< "DATABASE " (flag 0) */
#define SQL_CMD_CLOSE_DATABASE 7  /**< "CLOSE DATABASE" */
#define SQL_CMD_CREATE_DATABASE 8 /**< "CREATE DATABASE " (flag 0) */
#define SQL_CMD_DROP_TABLE 12     /**< "DROP TABLE " */
#define SQL_CMD_BEGIN_WORK 13     /**< "BEGIN WORK" */
#define SQL_CMD_COMMIT_WORK 14    /**< "COMMIT WORK" */
#define SQL_CMD_ROLLBACK_WORK 15  /**< "ROLLBACK WORK" */
#define SQL_CMD_NEXT 16           /**< "NEXT" */
#define SQL_CMD_CLEANUP 17        /**< "CLEANUP" */
/** @} */

/* ---- Sizes ---------------------------------------------------------------------- */

/**
** @defgroup sql_sizes Sizes
** @brief The caller's buffers and the records' text fields.
**
** The buffers that the reverse lookups fill hold the longest text of each table
** plus its terminator ("CREATE DATABASE ", "NUMBER(16,8)", "IS NULL").
** @{
*/
#define ULMORA_SQL_ASC_COMMAND_SIZE 17 /**< bytes sql__utils_get_asc_command() writes at most */
#define ULMORA_SQL_ASC_TYPE_SIZE 13    /**< bytes sql__utils_get_asc_type() writes at most */
#define ULMORA_SQL_ASC_OP_SIZE 8       /**< bytes sql__utils_get_asc_op() writes at most */

#define ULMORA_SQL_ID_MAX_LEN 18     /**< identifier, table and column name characters */
#define ULMORA_SQL_VALUE_MAX_LEN 64  /**< characters of a condition's value text */
#define ULMORA_SQL_CHAR_CELL_SIZE 65 /**< bytes of an #SQL_TYPE_CHAR cell */
#define ULMORA_SQL_MAX_CONDS 20      /**< condition slots of a search */

/** The pointer rule's bound: a pointer whose value is this or less (null included)
** is not usable, whether a caller passed it or the low-level services answered it
** for a block. The module's guards and allocation checks and the header-only layers
** all judge pointers by it. */
#define ULMORA_SQL_PTR_BOUND 1000
/** @} */

/** @cond */
/* For the header-only layers: a conversion and the null pointer as C++ writes them in
** C++, so that their headers compile warning-free where a C++ program forbids the C
** forms (-Wold-style-cast, -Wzero-as-null-pointer-constant). */
#ifdef __cplusplus
#define ULMORA_SQL_CAST(type, value) static_cast<type>(value)
#define ULMORA_SQL_NULL nullptr
#else
#define ULMORA_SQL_CAST(type, value) ((type)(value))
#define ULMORA_SQL_NULL NULL
#endif

/* For the header-only layers: a refusal, its reason given to *why when the caller
** asked for one (why not null), its status answered. */
ULMORA_SQL_INLINE int sql_refuse(const char **why, const char *reason, int status) {
  if (why) *why = reason;
  return status;
}
/** @endcond */

/** Whether a pointer is usable by the pointer rule: its value is above
** #ULMORA_SQL_PTR_BOUND.
** @param p any pointer
** @return 1 when usable, 0 otherwise
** @sa sql_status_text() */
ULMORA_SQL_INLINE int sql_ptr_ok(const void *p) {
#ifdef __cplusplus
  return reinterpret_cast<uintptr_t>(p) > ULMORA_SQL_PTR_BOUND;
#else
  return (uintptr_t)p > ULMORA_SQL_PTR_BOUND;
#endif
}

/* ---- Records ---------------------------------------------------------------------- */

/** A growable SQL text buffer.
** All zero is a valid empty record without a block; the block, when there is one,
** belongs to the record. Such a record has no text yet, not even an empty one:
** sql__utils_copy_str() and sql__utils_print_str() need a block (see there), which
** sql__utils_clear_str() or any append gives it. */
typedef struct sql_str {
  char *s;  /**< the text block, terminated at s[len]; null when there is none */
  int len;  /**< characters of text */
  int size; /**< usable bytes of the block, terminator included */
} sql_str;

/** The literal value of a column-to-value condition. */
typedef struct sql_value {
  char s[ULMORA_SQL_VALUE_MAX_LEN + 1]; /**< the value text, terminated */
} sql_value;

/** One condition of a search: a column compared with a value or with another
** column. Every text field is terminated within its bytes. */
typedef struct sql_cond {
  char table[ULMORA_SQL_ID_MAX_LEN + 1];  /**< table name */
  char name[ULMORA_SQL_ID_MAX_LEN + 1];   /**< column name */
  int op;                                 /**< SQL_OP_* */
  unsigned char not_sensitive;            /**< 1: the comparison ignores case */
  int value_type;                         /**< #SQL_TYPE_CHAR in a column-to-value condition */
  sql_value value;                        /**< the value of a column-to-value condition */
  unsigned char is_field;                 /**< 1: a column-to-column condition */
  char table2[ULMORA_SQL_ID_MAX_LEN + 1]; /**< second table of a column-to-column condition */
  char name2[ULMORA_SQL_ID_MAX_LEN + 1];  /**< second column of a column-to-column condition */
} sql_cond;

/** A search: up to #ULMORA_SQL_MAX_CONDS conditions, used from the first.
** It owns no buffer, so it needs no release and a byte copy of it is a full copy. */
typedef struct sql_search {
  sql_cond conds[ULMORA_SQL_MAX_CONDS]; /**< the condition slots */
  int num_conds; /**< slots in use, 0 to 20; slot num_conds is the next free one */
} sql_search;

/** The cell of an #SQL_TYPE_LONG column. A non-null row's text belongs to its set. */
typedef struct sql_raw {
  char *raw; /**< terminated text in a buffer of its own, or null */
  int len;   /**< the length its producer recorded, carried along */
} sql_raw;

/** One result column: a type code, a null flag per row and a cell per row.
** A null row's cell owns nothing. The cells' layout by type is sql_cell_size()'s.
**
** A CHAR cell is 65 bytes that the module moves as they stand: a merge copies every
** byte of every cell and never reads one as text, so it needs no terminator in them
** and keeps whatever follows one. The cell is the producer's and reader's to agree
** on; the usual form, which `examples/sql_example.c` in the documentation directory writes
** and reads, is a text of at most 64
** characters terminated within the 65 bytes, and what follows its terminator is
** then carried along unread. */
typedef struct sql_col {
  int type;             /**< SQL_TYPE_* */
  unsigned char *nulls; /**< one byte per row; non-zero marks a null row */
  void *data;           /**< the cells, laid out by type */
} sql_col;

/** The bytes of one cell of a result column of a type code: the one rule of the
** cell layout.
** A column of `rows` rows holds `rows * sql_cell_size(type)` bytes of cells, cell
** `r` at byte `r * sql_cell_size(type)` of `data`: #SQL_TYPE_CHAR
** #ULMORA_SQL_CHAR_CELL_SIZE (65) bytes of character data (sql_col says what they
** hold); #SQL_TYPE_FLOAT a double; #SQL_TYPE_INT and #SQL_TYPE_INT_ALT an int;
** #SQL_TYPE_LONG an sql_raw. The module lays out, grows and copies cells by the same
** widths. Defined here, not exported by the module.
** @param type a column type code (SQL_TYPE_*)
** @return the cell's size in bytes; 0 for a code of no type, which a merge refuses
** @sa sql__utils_get_asc_type(), sql_results_add_column(), sql__utils_merge_results() */
ULMORA_SQL_INLINE size_t sql_cell_size(int type) {
  switch (type) {
    case SQL_TYPE_CHAR:
      return ULMORA_SQL_CHAR_CELL_SIZE;
    case SQL_TYPE_FLOAT:
      return sizeof(double);
    case SQL_TYPE_INT:
    case SQL_TYPE_INT_ALT:
      return sizeof(int);
    case SQL_TYPE_LONG:
      return sizeof(sql_raw);
    default:
      return 0;
  }
}

/** A result set, column by column.
** It owns its column array, every column's flags and cells, and the text of every
** non-null long cell below num_rows. Rows at or above num_rows own nothing.
** 0 <= num_rows <= max_rows; with max_rows above zero every column has both
** buffers, with room for max_rows rows.
**
** All zero is an empty set of no columns: its release succeeds, but a merge into
** it is refused unless the source has no columns either (the column counts
** differ). Give a target its columns, with their type codes, before the first
** merge into it. */
typedef struct sql_results {
  sql_col *cols; /**< num_cols columns */
  int num_cols;  /**< columns, in column order */
  int num_rows;  /**< rows held */
  int max_rows;  /**< rows every column's buffers have room for */
} sql_results;

/** One fetch attribute: a column that a fetch would read.
** It owns no memory, so a byte copy is a full copy; the module reads none of its
** fields, and gives them no meaning beyond their names. */
typedef struct sql_fetch_attr {
  char table[ULMORA_SQL_ID_MAX_LEN + 1]; /**< table name */
  char name[ULMORA_SQL_ID_MAX_LEN + 1];  /**< column name */
  int type;                              /**< SQL_TYPE_* */
  int len; /**< a length that the list's producer records for the column, such as the
           ** bytes of its cell; the module neither reads nor sets it */
} sql_fetch_attr;

/** A fetch attribute list; it owns its attribute array. */
typedef struct sql_fetch {
  sql_fetch_attr *attrs; /**< num_attrs entries, or null when there are none */
  int num_attrs;         /**< entries in attrs; 0 or less means none */
} sql_fetch;

/** One typed value of a record value list. */
typedef struct sql_rec_val {
  char name[ULMORA_SQL_ID_MAX_LEN + 1]; /**< column name */
  int type;                             /**< SQL_TYPE_*; -1 once released */
  char s[ULMORA_SQL_CHAR_CELL_SIZE];    /**< #SQL_TYPE_CHAR value, never read by the module */
  double f;                             /**< #SQL_TYPE_FLOAT value */
  int i;                                /**< #SQL_TYPE_INT and #SQL_TYPE_INT_ALT value */
  void *raw; /**< #SQL_TYPE_LONG buffer, owned by the list; or null */
  int len;   /**< #SQL_TYPE_LONG length */
} sql_rec_val;

/** A record value list; it owns its entry array and every long entry's raw buffer.
** vals holds at least num_vals entries, as many as the release walks; max_vals is
** a second count for the code that fills the list, such as the entries the array
** has room for, which the module never reads. */
typedef struct sql_rec {
  sql_rec_val *vals; /**< num_vals entries, or null when there are none */
  int num_vals;      /**< entries in use, which the release frees; 0 or less means none */
  int max_vals;      /**< kept beside num_vals, never read; the release sets it to zero */
} sql_rec;

/* ---- Keyword tables and lookups --------------------------------------------------- */

/** @name Keyword tables and lookups */
/** @{ */

/** Prepares the keyword lookups.
** The tables are complete when the module loads, so every lookup answers the same
** before and after this call; it is kept for callers that call it first, and may
** be called again at any time, on any thread, also while other threads look up.
** @return #SQL_OK
** @par Example
** @snippet lookups.c init
** @sa sql__utils_get_command(), sql__utils_get_op(), sql__utils_get_asc_type() */
ULMORA_SQL_API int sql__utils_init(void);

/** Recognises the statement keyword at the start of a text.
** Letters compared without regard to case, blanks significant ("SELECT " needs its
** blank, nothing is skipped before it), the text after the keyword not looked at.
** Writes the SQL_CMD_* code, the keyword's length in characters and its flag (0 for
** "DATABASE " and "CREATE DATABASE ", else 1); with no keyword there, -1, 0 and 0.
** The flag is a mark of the keyword table, handed on as it is: the module acts on it
** nowhere. Tell a keyword from none by the code, -1 for none.
**
** How far the text is read: its first character; its second, when a keyword begins
** with the first; then each keyword that begins with those two is compared through
** gen__str_ncmp_nc over the keyword's length, in table order, until one matches.
** A comparison stops at the first character that differs (the stand-in's may look
** at more bytes of the same page, which cannot fault and decides nothing). So a text
** that begins with a keyword is read no further than that keyword and needs no
** terminator after it; a text that stops short of every keyword it could begin
** ("SEL") is read past its end, up to 16 characters ("CREATE DATABASE "), unless it
** is terminated.
** @param asc_command the text
** @param command_p receives the command code, or -1
** @param len_p receives the keyword's length, or 0
** @param flag_p receives the keyword's flag, or 0
** @return #SQL_OK, or #SQL_ERR_INTERNAL when gated off (out-values untouched).
** Gated. No guard: all four pointers must be valid.
** @par Example
** @snippet lookups.c get_command
** @sa sql__utils_get_asc_command(), sql__utils_get_op() */
ULMORA_SQL_API int sql__utils_get_command(const char *asc_command, int *command_p, int *len_p,
                                          unsigned char *flag_p) ULMORA_SQL_NONNULL(1, 2, 3, 4);

/** Copies the keyword of a command code into a caller's buffer.
** The keyword goes in with its trailing blank and terminator; asc_command_p has room
** for #ULMORA_SQL_ASC_COMMAND_SIZE (17) bytes.
** @param command an SQL_CMD_* code
** @param asc_command_p receives the keyword
** @return #SQL_OK; #SQL_ERR_INTERNAL for a code of no keyword (buffer untouched, a
** status check, no log line) or when gated off. Gated. No guard.
** @par Example
** @snippet lookups.c get_asc_command
** @sa sql__utils_get_command(), sql__utils_get_asc_type(), sql__utils_get_asc_op() */
ULMORA_SQL_API int sql__utils_get_asc_command(int command, char *asc_command_p)
    ULMORA_SQL_NONNULL(2);

/** Copies the SQL type name of a column type code in a dialect into a caller's
** buffer.
** The name goes in with its terminator; asc_type_p has room for
** #ULMORA_SQL_ASC_TYPE_SIZE (13) bytes. A dialect is a bare number, 0 or 1; no
** constant names it. Dialect 0: "VARCHAR2", "NUMBER(16,8)", "NUMBER", "LONG",
** "NUMBER"; dialect 1: "VARCHAR", "FLOAT", "INT", "TEXT", "INT" (#SQL_TYPE_CHAR to
** #SQL_TYPE_INT_ALT). PostgreSQL knows none of dialect 0's names; dialect 1 gives
** names that SQLite and PostgreSQL both accept, as `examples/sql_example.c` in the
** documentation directory shows against both
** (it writes VARCHAR(64) for a CHAR column).
** @param dialect 0 or 1
** @param type an SQL_TYPE_* code
** @param asc_type_p receives the type name
** @return #SQL_OK; #SQL_ERR_NO_TYPE for another pair (buffer untouched, a status
** check); #SQL_ERR_INTERNAL when gated off or guarded out. Gated. Guards: asc_type_p.
** @par Example
** @snippet lookups.c get_asc_type
** @sa sql__utils_get_asc_command(), sql__utils_get_asc_op(), sql_cell_size() */
ULMORA_SQL_API int sql__utils_get_asc_type(int dialect, int type, char *asc_type_p);

/** Recognises the comparison operator at the start of a text.
** It works as sql__utils_get_command() does for keywords: writes its SQL_OP_* code to *op_p and
** to *next_p the position just after it (blanks after it are not skipped). Two-
** character operators win: "<=" is #SQL_OP_LE, "<>" and "!=" #SQL_OP_NE. With no
** operator there, writes -1 and asc_op itself.
**
** The text is read as sql__utils_get_command() reads it, up to 7 characters ("IS
** NULL"): never past an operator of two or more characters that it begins with, but
** after "=", "<" or ">" the next character is read too (it tells "<" from "<="),
** so an operator of one character needs a character or a terminator after it.
** @param asc_op the text
** @param op_p receives the operator code, or -1
** @param next_p receives the position after the operator, or asc_op
** @return #SQL_OK, or #SQL_ERR_INTERNAL when gated off or guarded out (out-values
** untouched). Gated. Guards: asc_op; op_p. next_p must be valid.
** @par Example
** @snippet lookups.c get_op
** @sa sql__utils_get_asc_op(), sql__utils_get_command() */
ULMORA_SQL_API int sql__utils_get_op(const char *asc_op, int *op_p, const char **next_p)
    ULMORA_SQL_NONNULL(3);

/** Copies the text of an operator code into a caller's buffer.
** The text goes in with its terminator; asc_op_p has room for
** #ULMORA_SQL_ASC_OP_SIZE (8) bytes. #SQL_OP_NE gives "!=".
** @param op an SQL_OP_* code
** @param asc_op_p receives the operator text
** @return #SQL_OK; #SQL_ERR_NO_OP for a code of no operator (buffer untouched, a
** status check); #SQL_ERR_INTERNAL when gated off or guarded out. Gated. Guards:
** asc_op_p.
** @par Example
** @snippet lookups.c get_asc_op
** @sa sql__utils_get_op(), sql__utils_get_asc_command(), sql_where_append() */
ULMORA_SQL_API int sql__utils_get_asc_op(int op, char *asc_op_p);

/** @} */

/* ---- SQL identifiers -------------------------------------------------------------- */

/** @name SQL identifiers */
/** @{ */

/** Checks an SQL identifier and brings it into normal form in place.
** Surrounding blanks are trimmed (gen__str_trim), ASCII letters lowered. Accepted:
** 1 to #ULMORA_SQL_ID_MAX_LEN (18) characters, each an ASCII letter, a digit or
** "_", in any position. So SQL keywords ("select", "order") and names that begin with a
** digit or "_" ("2nd") are accepted too: write every name into SQL between double
** quotes, where each accepted name stands as it is. The text never grows; nothing
** is allocated.
** @param sql_id the identifier, terminated and writable
** @param label names the identifier in the messages
** @return #SQL_OK, or #SQL_ERR_BAD_ID after one "ERROR" log line from the message
** catalogue (`<label> is empty`, `<label> has more than 18 chars - <id>`,
** `<label> must consist of letters,digits,_ - <id>`) and a status check. A refused
** text is left trimmed and, for a bad character, lowered up to that character.
** No gate, no guard: both texts must be valid.
** @par Example
** @snippet lookups.c val_sql_id
** @sa sql__utils_build_ascii_cond(), sql__utils_build_field_cond(), sql_where_add_name() */
ULMORA_SQL_API int sql__utils_val_sql_id(char *sql_id, const char *label)
    ULMORA_SQL_NONNULL(1, 2);

/** @} */

/* ---- SQL text buffer -------------------------------------------------------------- */

/** @name SQL text buffer */
/** @{ */

/** Releases a text buffer.
** Frees the record's block and leaves it all zero; an empty record is left as it is.
** @param str the record
** @return #SQL_OK or #SQL_ERR_INTERNAL. Guards: str.
** @par Example
** @snippet text.c free_str
** @sa sql__utils_clear_str(), sql__utils_add_str(), sql__utils_copy_str() */
ULMORA_SQL_API int sql__utils_free_str(sql_str *str);

/** Copies a text buffer.
** Gives to_str a block of its own holding a copy of from_str's text; its len and
** size become from_str->len. size is then one less than the block (len + 1 bytes),
** so the next append to the copy reallocates, even an append of nothing. to_str is
** taken as empty: a block it holds is overwritten, not freed, so release it first.
** A record copied onto itself (from_str == to_str) is left as it is, and nothing is
** called. A from_str without a block (all zero) has no text to copy: the stand-in's
** duplicate of no text is null, so that copy fails with #SQL_ERR_STRDUP and an
** "INTERNAL" line.
** @param from_str the record copied, only read
** @param to_str the record that receives the copy
** @return #SQL_OK; #SQL_ERR_STRDUP when the copy cannot be made (to_str left an empty
** record: s null, len and size 0); #SQL_ERR_INTERNAL. Guards: from_str, to_str.
** @par Example
** @snippet text.c copy_str
** @sa sql__utils_free_str(), sql__utils_add_str(), sql__utils_print_str() */
ULMORA_SQL_API int sql__utils_copy_str(const sql_str *from_str, sql_str *to_str);

/** Empties a text buffer.
** A record with a block keeps it, size included; one without gets a block of 2000
** bytes.
** @param str the record
** @return #SQL_OK; #SQL_ERR_NO_MEMORY when that block cannot be allocated (record
** unchanged, without a block); #SQL_ERR_INTERNAL. Guards: str.
** @par Example
** @snippet text.c clear_str
** @sa sql__utils_add_str(), sql__utils_free_str(), sql__utils_copy_str() */
ULMORA_SQL_API int sql__utils_clear_str(sql_str *str);

/** Appends text to a text buffer.
** Appends the first text_len characters of text, or the whole text when text_len is
** 0 (nothing for a null text), and terminates. Grows the block as needed, to the
** need plus 2000 bytes or to twice the need, whichever is more; works on a
** zero-filled record. text may point into the record's own text (the whole of it, a
** tail or a part): the characters that stood there before the call are appended,
** also when the block moves as it grows. A non-zero text_len is at most the length
** of text, as with std::string::append(const char *, size_t): a count beyond the
** text is the caller's fault, and is not checked, since that would measure the text
** on every append.
**
** Beware the 0: an empty piece of a longer text given by its length, such as a C++
** std::string_view of size 0 passed as data() and size(), appends everything from
** data() to the next terminator. Leave such pieces out.
** @param str the record
** @param text the characters to append, or null
** @param text_len how many, or 0 for the whole text
** @return #SQL_OK; #SQL_ERR_NO_MEMORY when the block cannot grow, or would outgrow
** the int range; #SQL_ERR_INTERNAL, with a report, for a negative text_len. On a
** failure the record and its text are unchanged. No guard: str must be valid.
** @par Example
** @snippet text.c add_str
** @sa sql__utils_clear_str(), sql__utils_copy_str(), sql__utils_print_str(), sql__utils_free_str(), sql_where_add_name(), sql_where_append() */
ULMORA_SQL_API int sql__utils_add_str(sql_str *str, const char *text, int text_len)
    ULMORA_SQL_NONNULL(1);

/** Writes the text as one "SQL" log line.
** A text longer than 5000 characters (by len) is written as its first 5000 followed
** by ".....". The record is not changed. A record without a block (all zero) hands
** the log a null text, which it writes as "(null)".
** @param str the record
** @return #SQL_OK, or #SQL_ERR_STRDUP when the copy that a long text needs cannot be
** made (nothing logged). No guard: str must be valid.
** @par Example
** @snippet text.c print_str
** @sa sql__utils_add_str(), sql__utils_copy_str(), gen__log_write() */
ULMORA_SQL_API int sql__utils_print_str(const sql_str *str) ULMORA_SQL_NONNULL(1);

/** @} */

/* ---- Search conditions ------------------------------------------------------------ */

/** @name Search conditions */
/** @{ */

/** Adds a column-to-value condition to a search.
** The next free slot of search receives the table name, the column name (field)
** and the value, copied as given, and op. #SQL_OP_LIKE with a value that holds no "*" is
** stored as #SQL_OP_EQ; other codes are stored as given.
**
** A text longer than its field (18, 18, 64 characters) is cut to it after an
** "INTERNAL" report, and the call still answers #SQL_OK: a caller who needs the
** whole text checks its length first (sql__utils_val_sql_id() for the names,
** strlen(val) <= #ULMORA_SQL_VALUE_MAX_LEN for the value). Nothing else is checked:
** any text is stored. Check each name with sql__utils_val_sql_id() first, quote the
** names in the SQL you write, and bind the value as a parameter.
**
** The mark "*" is the only wildcard and has no escape; the module only looks whether
** the value holds one. To compare with a value that holds a literal "*", use
** #SQL_OP_EQ, which is stored as given. With #SQL_OP_LIKE, the code that writes the
** SQL turns "*" into its database's wildcard ("%") and escapes that database's own
** wildcards in the rest of the value; a pattern that needs a literal "*" beside
** wildcards needs an escape of the caller's own.
** @param table the table name
** @param field the column name
** @param val the value
** @param op an SQL_OP_* code
** @param search the search that receives the condition
** @return #SQL_OK, or #SQL_ERR_INTERNAL when gated off, guarded out or the search is
** full (search unchanged). Gated. Guards: table, field, val; search.
** @par Example
** @snippet search.c build_ascii_cond
** @sa sql__utils_set_ascii_cond_not_sensitive(), sql__utils_build_field_cond(), sql__utils_copy_search(), sql__utils_free_search(), sql__utils_val_sql_id(), sql_where_append() */
ULMORA_SQL_API int sql__utils_build_ascii_cond(const char *table, const char *field,
                                               const char *val, int op, sql_search *search);

/** Marks the last condition added to a search as case-insensitive (not_sensitive 1).
** @param search the search
** @return #SQL_OK, or #SQL_ERR_INTERNAL when gated off, guarded out or the search is
** empty (with a report; nothing written). Gated. Guards: search.
** @par Example
** @snippet search.c set_ascii_cond_not_sensitive
** @sa sql__utils_build_ascii_cond(), sql__utils_build_field_cond(), sql_where_append() */
ULMORA_SQL_API int sql__utils_set_ascii_cond_not_sensitive(sql_search *search);

/** Adds a column-to-column condition to a search.
** The next free slot of search receives table.name compared by op with
** table2.name2, and is_field 1. The table names are stored lowered (after a cut to
** 64 characters), the column names as given. #SQL_OP_LIKE with a name that holds no
** "*" is stored as #SQL_OP_EQ. Texts longer than their fields are cut as in
** sql__utils_build_ascii_cond(), with a report and #SQL_OK all the same, and any
** text is stored: check the names with sql__utils_val_sql_id() first, which also
** holds them to their length.
** @param table the first table name
** @param name the first column name
** @param op an SQL_OP_* code
** @param table2 the second table name
** @param name2 the second column name
** @param search the search that receives the condition
** @return #SQL_OK, or #SQL_ERR_INTERNAL when gated off, guarded out or the search is
** full (search unchanged). Gated. Guards: table, name; table2, name2; search.
** @par Example
** @snippet search.c build_field_cond
** @sa sql__utils_build_ascii_cond(), sql__utils_set_ascii_cond_not_sensitive(), sql__utils_copy_search(), sql__utils_free_search(), sql_where_append() */
ULMORA_SQL_API int sql__utils_build_field_cond(const char *table, const char *name, int op,
                                               const char *table2, const char *name2,
                                               sql_search *search);

/** Copies a search.
** Replaces search_to by a copy of search_from: every slot zeroed, then the source's
** conditions copied. A search copied onto itself keeps its conditions.
** @param search_from the search copied, only read
** @param search_to the search replaced
** @return #SQL_OK, or #SQL_ERR_INTERNAL when guarded out or when search_from counts
** more than 20 conditions (target unchanged). Guards: search_from; search_to.
** @par Example
** @snippet search.c copy_search
** @sa sql__utils_free_search(), sql__utils_build_ascii_cond(), sql__utils_build_field_cond() */
ULMORA_SQL_API int sql__utils_copy_search(const sql_search *search_from, sql_search *search_to);

/** Empties a search: num_conds becomes 0; the slots are not cleared.
** @param search_rec the search
** @return #SQL_OK or #SQL_ERR_INTERNAL. Guards: search_rec.
** @par Example
** @snippet search.c free_search
** @sa sql__utils_copy_search(), sql__utils_build_ascii_cond(), sql__utils_build_field_cond() */
ULMORA_SQL_API int sql__utils_free_search(sql_search *search_rec);

/** @} */

/* ---- Result sets, fetch lists, record value lists --------------------------------- */

/** @name Result sets, fetch lists, record value lists */
/** @{ */

/** Releases a result set.
** Frees everything the set owns (the text of each non-null long cell below
** num_rows, every column's flags and cells, the column array) and clears the whole
** record to zero.
** @param results_rec the set
** @return #SQL_OK or #SQL_ERR_INTERNAL. Guards: results_rec.
** @par Example
** @snippet results.c free_results
** @sa sql__utils_merge_results(), sql_results_add_column(), sql_results_add_row(), sql_sqlite_fetch(), sql_libpq_fetch() */
ULMORA_SQL_API int sql__utils_free_results(sql_results *results_rec);

/** Appends the rows of one result set to another.
** results1 has the same columns as results2 (count and types). Flags and cells are
** copied and long texts duplicated, so the two sets share no memory; results2 is
** only read and may be results1 itself. A null row of a long column, or one whose
** raw is null, is copied as null (no text). A column that lacks room is grown to
** exactly the new total; afterwards num_rows and max_rows both equal it. A source
** without rows changes nothing. Exact growth means that many small merges
** reallocate every time: presize max_rows when you can. An all-zero target has no
** columns, so it takes only a source of none.
** @param results1 the target, which grows
** @param results2 the source, only read
** @return #SQL_OK; #SQL_ERR_INTERNAL when guarded out, the columns differ (count, a
** missing column array, type, unknown type code) or the row total would exceed
** INT_MAX; #SQL_ERR_NO_MEMORY when a column cannot grow; #SQL_ERR_STRDUP when a long
** text cannot be copied. A guard, a column count that differs and a total beyond
** INT_MAX are refused before anything changes; the other refusals come column by
** column. After any failure results1 keeps its counts and holds exactly its old
** rows, and the texts this call copied have been freed again; the columns before
** the failing one may have grown and hold copies beyond num_rows.
** Guards: results1, results2.
** @par Example
** @snippet results.c merge_results
** @sa sql__utils_free_results(), sql_results_add_column(), sql_results_reserve(), sql_sqlite_fetch(), sql_libpq_fetch() */
ULMORA_SQL_API int sql__utils_merge_results(sql_results *results1, const sql_results *results2);

/** Copies a fetch attribute list.
** Replaces fetch_to by a copy of fetch_from with an attribute array of its own.
** fetch_to is taken as empty: an array it holds is overwritten, not freed. A source
** of no attributes (num_attrs 0 or less) leaves the target all zero and allocates
** nothing; a list copied onto itself is left as it is.
** @param fetch_from the list copied, only read
** @param fetch_to the list replaced
** @return #SQL_OK; #SQL_ERR_NO_MEMORY when the array cannot be allocated (target
** empty); #SQL_ERR_INTERNAL when gated off or guarded out (both unchanged).
** Gated. Guards: fetch_from; fetch_to.
** @par Example
** @snippet results.c copy_fetch
** @sa sql__utils_free_fetch(), sql_results_add_columns(), sql_where_add_columns() */
ULMORA_SQL_API int sql__utils_copy_fetch(const sql_fetch *fetch_from, sql_fetch *fetch_to);

/** Releases a fetch attribute list.
** Frees the attribute array and leaves the list all zero.
** @param fetch the list
** @return #SQL_OK or #SQL_ERR_INTERNAL. Guards: fetch.
** @par Example
** @snippet results.c free_fetch
** @sa sql__utils_copy_fetch(), gen__mem_malloc() */
ULMORA_SQL_API int sql__utils_free_fetch(sql_fetch *fetch);

/** Releases a record value list.
** Releases its num_vals entries (frees the raw buffer of each #SQL_TYPE_LONG entry
** that has one, sets every entry's type to -1), frees the entry array, and sets
** num_vals and max_vals to 0.
** @param rec the list
** @return #SQL_OK or #SQL_ERR_INTERNAL. Guards: rec.
** @par Example
** @snippet results.c free_rec
** @sa gen__mem_malloc(), gen__str_dup_fn(), sql_where_add_rec_values(), sql_sqlite_bind_rec(), sql_libpq_rec_params() */
ULMORA_SQL_API int sql__utils_free_rec(sql_rec *rec);

/** @} */

/* ---- Database interface: not available in this module ----------------------------- */

/** @name Database interface
** Not available in this module: each returns #SQL_ERR_NOT_AVAILABLE and does
** nothing: it reads no argument, writes, logs and calls nothing. */
/** @{ */

/** The database call that adds a column to a table. @notavail */
ULMORA_SQL_API int sql__hli_alter_table_add(void);
/** The database call that drops a column from a table. @notavail */
ULMORA_SQL_API int sql__hli_alter_table_drop(void);
/** The database call that changes a column of a table. @notavail */
ULMORA_SQL_API int sql__hli_alter_table_modify(void);
/** The database call that tells whether a column exists. @notavail */
ULMORA_SQL_API int sql__hli_column_exists(void);
/** The database call that counts rows. @notavail */
ULMORA_SQL_API int sql__hli_count(void);
/** The database call that deletes rows. @notavail */
ULMORA_SQL_API int sql__hli_delete(void);
/** The database call that describes a table. @notavail */
ULMORA_SQL_API int sql__hli_describe(void);
/** The database call that fetches the next rows. @notavail */
ULMORA_SQL_API int sql__hli_get_next_rows(void);
/** The database call that fetches the next rows, a given number. @notavail */
ULMORA_SQL_API int sql__hli_get_next_rows_by_count(void);
/** The database call that gives the results of the old data. @notavail */
ULMORA_SQL_API int sql__hli_get_old_data_results(void);
/** The database call that gives a value of the results. @notavail */
ULMORA_SQL_API int sql__hli_get_results_value(void);
/** The database call that inserts a row or updates it. @notavail */
ULMORA_SQL_API int sql__hli_insert_or_update(void);
/** The database call that selects rows. @notavail */
ULMORA_SQL_API int sql__hli_select(void);
/** The database call that selects rows, a given number. @notavail */
ULMORA_SQL_API int sql__hli_select_by_count(void);
/** The database call that sets the fetch list of the old data. @notavail */
ULMORA_SQL_API int sql__hli_set_old_data_fetch(void);
/** The database call that begins, commits or rolls back a transaction. @notavail */
ULMORA_SQL_API int sql__hli_transaction(void);
/** The database call that writes rows. @notavail */
ULMORA_SQL_API int sql__hli_write(void);
/** The database call that writes a row by its id. @notavail */
ULMORA_SQL_API int sql__hli_write_by_id(void);

/** @} */

/* ---- General entry points --------------------------------------------------------- */

/** @name General entry points
** They do nothing and return a fixed answer. */
/** @{ */

/** A general entry point that does nothing. @return #SQL_OK, always. */
ULMORA_SQL_API int sql__gen_set_print(void);
/** A general entry point that does nothing. @return false, always. */
ULMORA_SQL_API bool sql__gen_get_print(void);
/** A general entry point that does nothing. @return #SQL_OK, always. */
ULMORA_SQL_API int sql__gen_cleanup(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ULMORA_SQL_UTILS_H */
