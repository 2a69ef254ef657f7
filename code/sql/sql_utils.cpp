/*
** sql_utils.cpp: the working functions of the SQL module.
**
** Every exported function follows one entry sequence: the trace gate (where it
** has one), then its pointer guards in order, then its own checks and work, ending
** in one status. Every allocation, release, string service, log line and error
** signal goes through the low-level services, with this file's source position.
** The check-and-report machinery below is the only place those rules are written.
*/
#include "sql_utils.h"

#include "../gen/gen_lowlevel.h"

#include <cstddef>
#include <cstring>

/* ====================================================================================
** The frame: source position, trace gate, pointer guard, reports.
** ==================================================================================== */

/* The position reported with every check and passed to the low-level services: the
** module's path in the source tree, never the build machine's. */
#define SQL_SRC "code/sql/sql_utils.cpp"

/* The name under which the library asks the trace gate. */
#define SQL_MODULE "sql_utils"

/* The pointer rule: a pointer, or an allocation's result, is usable when its value
** as an unsigned 64-bit number is above 1000. Written as a macro so that a check's
** report shows it as written here, e.g. "((ullong)(str) > 1000)". */
#define SQL_PTR_OK(p) ((ullong)(p) > 1000)

/* The internal-check report: one "INTERNAL" line naming the failed check and its
** position, then one error signal. Returns status so a hard check can return it. */
static int sql_report(const char *check, int line, int status) {
  gen__log_write("INTERNAL", "(%s) at %s %d\n", check, SQL_SRC, line);
  gen__err_sound();
  return status;
}

/* Each check is one line at its use. The outer macro expands its condition (so
** SQL_PTR_OK shows as written above); the inner one turns it into the report text. */
#define SQL_CHECK_TEXT_(cond) #cond
#define SQL_CHECK_TEXT(cond) SQL_CHECK_TEXT_(cond)

/* Hard check: report and return status when cond does not hold. */
#define SQL_REQUIRE(cond, status)                                             \
  do {                                                                        \
    if (!(cond)) return sql_report(SQL_CHECK_TEXT(cond), __LINE__, (status)); \
  } while (0)

/* Pointer guard: a hard check that returns SQL_ERR_INTERNAL. */
#define SQL_GUARD(cond) SQL_REQUIRE(cond, SQL_ERR_INTERNAL)

/* Soft check: report when cond does not hold, then go on. Its conditions are the
** length tests of SQL_FITS, which compare a length with a size as their reports
** show; a length is never negative, so the mixed signs are harmless there. */
#define SQL_SOFT(cond)                                                     \
  do {                                                                     \
    SQL_MIXED_SIGNS_BEGIN                                                  \
    if (!(cond)) (void)sql_report(SQL_CHECK_TEXT(cond), __LINE__, SQL_OK); \
    SQL_MIXED_SIGNS_END                                                    \
  } while (0)
#if defined(__GNUC__) || defined(__clang__)
#define SQL_MIXED_SIGNS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")
#define SQL_MIXED_SIGNS_END _Pragma("GCC diagnostic pop")
#else
#define SQL_MIXED_SIGNS_BEGIN __pragma(warning(push)) __pragma(warning(disable : 4018))
#define SQL_MIXED_SIGNS_END __pragma(warning(pop))
#endif

/* Trace gate: a refusal returns SQL_ERR_INTERNAL silently, with nothing changed. */
#define SQL_GATE()                                                  \
  do {                                                              \
    if (!gen__log_print_debug(SQL_MODULE)) return SQL_ERR_INTERNAL; \
  } while (0)

/* The other forms a check takes, written as macros so that the report shows each
** expanded: a duplicate's null test, e.g. "(to_str->s) != ((void *)0)", and the
** length test before a bounded copy into a fixed field, e.g.
** "((table)?(int)strlen(table):0) <= (sizeof(ascii_cond->table)-1)". */
/* The spacing of these two is the spacing of their reports. */
// clang-format off
#define SQL_NOT_NULL(p) (p) != ((void *)0)
#define SQL_FITS(text, field) ((text)?(int)strlen(text):0) <= (sizeof(field)-1)
// clang-format on

/* Stores an allocation's result in a record's field only when it passes the pointer
** rule, so a failed allocation never reaches a record; otherwise reports the check
** on that field, e.g. "((ullong)(str->s) > 1000)", and returns status. */
#define SQL_STORE_BLOCK(field, block, status)                                   \
  do {                                                                          \
    void *block_ = (block);                                                     \
    if (!SQL_PTR_OK(block_))                                                    \
      return sql_report(SQL_CHECK_TEXT(SQL_PTR_OK(field)), __LINE__, (status)); \
    (field) = static_cast<decltype(field)>(block_);                             \
  } while (0)

/* A status check at this position, without a log line or an error signal. */
#define SQL_STATUS_CHECK() gen__log_status_check(SQL_SRC, __LINE__)

/* The error report meant for a user: the catalogue's text for key is the format of
** one "ERROR" line with the values that follow, then a status check; no signal. */
#define SQL_USER_ERROR(status, key, ...) \
  (gen__log_write("ERROR", gen__nls_nlst(key), __VA_ARGS__), SQL_STATUS_CHECK(), (status))

/* The memory services, with this position and the constant flags 1. */
#define SQL_MALLOC(size) gen__mem_malloc((ullong)(size), 1, SQL_SRC, __LINE__)
#define SQL_REALLOC(block, size) gen__mem_realloc((block), (ullong)(size), 1, SQL_SRC, __LINE__)
#define SQL_FREE(block) gen__mem_free((block), 1, SQL_SRC, __LINE__)
#define SQL_STRDUP(text) gen__str_dup_fn((text), SQL_SRC, __LINE__)

/* ====================================================================================
** Keyword tables and lookups.
** ==================================================================================== */

/* The tables are constant but for the lengths, which sql__utils_init fills once;
** afterwards they are only read, so lookups may run on many threads at once. Row
** order decides a lookup by text: the first row that matches wins. */
/* Each text field is the size of the buffer its reverse lookup fills, so a text that
** would not fit that buffer with its terminator does not compile. */
struct sql_command_row {
  char text[SQL_ASC_COMMAND_SIZE]; /* upper case; a trailing blank belongs to it */
  int len;                         /* characters of text; 0 until sql__utils_init */
  int code;
  unsigned char flag; /* handed to the caller with the code */
};

struct sql_type_row {
  int dialect;
  char name[SQL_ASC_TYPE_SIZE];
  int type;
};

struct sql_op_row {
  char text[SQL_ASC_OP_SIZE];
  int len; /* characters of text; 0 until sql__utils_init */
  int code;
};

static sql_command_row sql_command_table[] = {
    {"SELECT ", 0, SQL_CMD_SELECT, 1},
    {"UPDATE ", 0, SQL_CMD_UPDATE, 1},
    {"INSERT INTO ", 0, SQL_CMD_INSERT, 1},
    {"DELETE FROM ", 0, SQL_CMD_DELETE, 1},
    {"CREATE TABLE ", 0, SQL_CMD_CREATE_TABLE, 1},
    {"ALTER TABLE ", 0, SQL_CMD_ALTER_TABLE, 1},
    {"DATABASE ", 0, SQL_CMD_DATABASE, 0},
    {"CLOSE DATABASE", 0, SQL_CMD_CLOSE_DATABASE, 1},
    {"CREATE DATABASE ", 0, SQL_CMD_CREATE_DATABASE, 0},
    {"DROP TABLE ", 0, SQL_CMD_DROP_TABLE, 1},
    {"BEGIN WORK", 0, SQL_CMD_BEGIN_WORK, 1},
    {"COMMIT WORK", 0, SQL_CMD_COMMIT_WORK, 1},
    {"ROLLBACK WORK", 0, SQL_CMD_ROLLBACK_WORK, 1},
    {"NEXT", 0, SQL_CMD_NEXT, 1},
    {"CLEANUP", 0, SQL_CMD_CLEANUP, 1},
};

static const sql_type_row sql_type_table[] = {
    {0, "VARCHAR2", SQL_TYPE_CHAR},  {0, "NUMBER(16,8)", SQL_TYPE_FLOAT},
    {0, "NUMBER", SQL_TYPE_INT},     {0, "LONG", SQL_TYPE_LONG},
    {0, "NUMBER", SQL_TYPE_INT_ALT}, {1, "VARCHAR", SQL_TYPE_CHAR},
    {1, "FLOAT", SQL_TYPE_FLOAT},    {1, "INT", SQL_TYPE_INT},
    {1, "TEXT", SQL_TYPE_LONG},      {1, "INT", SQL_TYPE_INT_ALT},
};

/* The two-character operators that begin with "<" or ">" stand before "<" and ">",
** so that "<=" is not read as "<". */
static sql_op_row sql_op_table[] = {
    {"=", 0, SQL_OP_EQ},  {"LIKE", 0, SQL_OP_LIKE}, {"!=", 0, SQL_OP_NE},
    {"<>", 0, SQL_OP_NE}, {"<=", 0, SQL_OP_LE},     {">=", 0, SQL_OP_GE},
    {"<", 0, SQL_OP_LT},  {">", 0, SQL_OP_GT},      {"IS NULL", 0, SQL_OP_IS_NULL},
};

static int sql_text_len(const char *text) {
  int n = 0;
  while (text[n]) n++;
  return n;
}

/* Copies a table text with its terminator into a caller's buffer. */
static void sql_copy_text(char *dest, const char *text) {
  gen__mem_memcpy(dest, text, (ullong)sql_text_len(text) + 1);
}

int sql__utils_init(void) {
  for (sql_command_row &row : sql_command_table) row.len = sql_text_len(row.text);
  for (sql_op_row &row : sql_op_table) row.len = sql_text_len(row.text);
  return SQL_OK;
}

/* The first row, in table order, whose text begins `text`, letters compared without
** regard to case over the row's own length only; null when no row matches. */
template <class Row, size_t N>
static const Row *sql_match(const Row (&table)[N], const char *text) {
  for (const Row &row : table)
    if (gen__str_ncmp_nc(text, row.text, row.len) == 0) return &row;
  return nullptr;
}

/* The first row, in table order, that holds the command or operator code. */
template <class Row, size_t N>
static const Row *sql_find_code(const Row (&table)[N], int code) {
  for (const Row &row : table)
    if (row.code == code) return &row;
  return nullptr;
}

int sql__utils_get_command(const char *asc_command, int *command_p, int *len_p,
                           unsigned char *flag_p) {
  SQL_GATE();
  const sql_command_row *row = sql_match(sql_command_table, asc_command);
  *command_p = row ? row->code : -1;
  *len_p = row ? row->len : 0;
  *flag_p = row ? row->flag : 0;
  return SQL_OK;
}

int sql__utils_get_asc_command(int command, char *asc_command_p) {
  SQL_GATE();
  const sql_command_row *row = sql_find_code(sql_command_table, command);
  if (!row) {
    SQL_STATUS_CHECK();
    return SQL_ERR_INTERNAL;
  }
  sql_copy_text(asc_command_p, row->text);
  return SQL_OK;
}

int sql__utils_get_asc_type(int dialect, int type, char *asc_type_p) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(asc_type_p));
  for (const sql_type_row &row : sql_type_table) {
    if (row.dialect == dialect && row.type == type) {
      sql_copy_text(asc_type_p, row.name);
      return SQL_OK;
    }
  }
  SQL_STATUS_CHECK();
  return SQL_ERR_NO_TYPE;
}

int sql__utils_get_op(const char *asc_op, int *op_p, const char **next_p) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(asc_op));
  SQL_GUARD(SQL_PTR_OK(op_p));
  const sql_op_row *row = sql_match(sql_op_table, asc_op);
  *op_p = row ? row->code : -1;
  *next_p = row ? asc_op + row->len : asc_op;
  return SQL_OK;
}

int sql__utils_get_asc_op(int op, char *asc_op_p) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(asc_op_p));
  const sql_op_row *row = sql_find_code(sql_op_table, op);
  if (!row) {
    SQL_STATUS_CHECK();
    return SQL_ERR_NO_OP;
  }
  sql_copy_text(asc_op_p, row->text);
  return SQL_OK;
}

/* ====================================================================================
** SQL identifiers.
** ==================================================================================== */

/* The catalogue keys of the three refusals: module, category, number and the
** message's own text, handed whole to the catalogue, whose answer is the format. */
static const char sql_key_empty[] = "@$@#sql_utils@$@#GENERAL@$@#542@$@#%s is empty";
static const char sql_key_too_long[] =
    "@$@#sql_utils@$@#GENERAL@$@#548@$@#%s has more than %d chars - %s";
static const char sql_key_bad_char[] =
    "@$@#sql_utils@$@#GENERAL@$@#560@$@#%s must consist of letters,digits,_ - %s";

static bool sql_id_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/* Trims and lowers the identifier in place. Lowering stops at the first refused
** character, so a refusal shows the text as far as it was looked at. A byte of 128
** or more is never lowered and always refused. */
int sql__utils_val_sql_id(char *sql_id, const char *label) {
  int len = gen__str_trim(sql_id);
  if (len == 0) return SQL_USER_ERROR(SQL_ERR_BAD_ID, sql_key_empty, label);
  if (len > SQL_ID_MAX_LEN)
    return SQL_USER_ERROR(SQL_ERR_BAD_ID, sql_key_too_long, label, SQL_ID_MAX_LEN, sql_id);
  for (char *p = sql_id; *p; p++) {
    unsigned char c = (unsigned char)*p;
    if (c < 128) *p = (char)(unsigned char)gen__str_tolower2(c);
    if (!sql_id_char((unsigned char)*p))
      return SQL_USER_ERROR(SQL_ERR_BAD_ID, sql_key_bad_char, label, sql_id);
  }
  return SQL_OK;
}

/* ====================================================================================
** SQL text buffer.
** ==================================================================================== */

/* A record without a block gets this much on its first emptying; a growing block
** gets at least this much room beyond its need, and from a need of this size on
** twice the need, so appending costs amortised constant time per character. */
static constexpr int SQL_STR_BLOCK = 2000;
/* Longer texts are logged cut to this many characters, followed by "....." */
static constexpr int SQL_PRINT_LIMIT = 5000;
static constexpr long long SQL_INT_MAX = 0x7fffffff;

int sql__utils_free_str(sql_str *str) {
  SQL_GUARD(SQL_PTR_OK(str));
  if (str->s) {
    SQL_FREE(str->s);
    str->s = nullptr;
  }
  str->len = 0;
  str->size = 0;
  return SQL_OK;
}

/* The target is taken as empty: its s is overwritten, not released. Its size is
** the text's length, so the next append to it reallocates. */
int sql__utils_copy_str(const sql_str *from_str, sql_str *to_str) {
  SQL_GUARD(SQL_PTR_OK(from_str) && SQL_PTR_OK(to_str));
  to_str->s = SQL_STRDUP(from_str->s);
  SQL_REQUIRE(SQL_NOT_NULL(to_str->s), SQL_ERR_STRDUP);
  to_str->len = from_str->len;
  to_str->size = from_str->len;
  return SQL_OK;
}

/* Empties the text; a block once given is kept with its size, never shrunk. */
int sql__utils_clear_str(sql_str *str) {
  SQL_GUARD(SQL_PTR_OK(str));
  if (!str->s) {
    SQL_STORE_BLOCK(str->s, SQL_MALLOC(SQL_STR_BLOCK), SQL_ERR_NO_MEMORY);
    str->size = SQL_STR_BLOCK;
  }
  str->s[0] = '\0';
  str->len = 0;
  return SQL_OK;
}

/* Appends text_len characters of text, or the whole text when text_len is 0.
** A negative text_len is a caller's fault: it is reported as a failed check and
** appends nothing (SQL_ERR_INTERNAL). Sizes are worked out in 64 bits; a growth
** whose size would leave the 32-bit signed range is refused like a failed
** reallocation (SQL_ERR_NO_MEMORY), never wrapped around. On every refusal the
** record keeps its block, text, len and size. */
int sql__utils_add_str(sql_str *str, const char *text, int text_len) {
  SQL_REQUIRE(text_len >= 0, SQL_ERR_INTERNAL);
  long long count = text_len ? text_len : text ? (long long)strlen(text) : 0;
  long long need = (long long)str->len + count + 1;
  if (need > str->size) {
    long long size = need + SQL_STR_BLOCK > 2 * need ? need + SQL_STR_BLOCK : 2 * need;
    void *block = size <= SQL_INT_MAX ? SQL_REALLOC(str->s, size) : nullptr;
    SQL_STORE_BLOCK(str->s, block, SQL_ERR_NO_MEMORY);
    str->size = (int)size;
  }
  if (count) gen__str_strncpy(str->s + str->len, text, (int)count);
  str->s[str->len + count] = '\0';
  str->len += (int)count;
  return SQL_OK;
}

/* Writes the text as one "SQL" line. A text over the limit is cut on a copy, so the
** record itself is never changed; the choice goes by len, not by measuring. */
int sql__utils_print_str(const sql_str *str) {
  if (str->len <= SQL_PRINT_LIMIT) {
    gen__log_write("SQL", "%s\n", str->s);
    return SQL_OK;
  }
  char *ptr = SQL_STRDUP(str->s);
  SQL_REQUIRE(SQL_NOT_NULL(ptr), SQL_ERR_STRDUP);
  ptr[SQL_PRINT_LIMIT] = '\0';
  gen__log_write("SQL", "%s.....\n", ptr);
  SQL_FREE(ptr);
  return SQL_OK;
}

/* ====================================================================================
** Search conditions.
** ==================================================================================== */

int sql__utils_build_ascii_cond(const char *table, const char *field, const char *val, int op,
                                sql_search *search) {
  (void)op;
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(table) && SQL_PTR_OK(field) && SQL_PTR_OK(val));
  SQL_GUARD(SQL_PTR_OK(search));
  return SQL_ERR_INTERNAL;
}

int sql__utils_set_ascii_cond_not_sensitive(sql_search *search) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(search));
  return SQL_ERR_INTERNAL;
}

int sql__utils_build_field_cond(const char *table, const char *name, int op, const char *table2,
                                const char *name2, sql_search *search) {
  (void)op;
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(table) && SQL_PTR_OK(name));
  SQL_GUARD(SQL_PTR_OK(table2) && SQL_PTR_OK(name2));
  SQL_GUARD(SQL_PTR_OK(search));
  return SQL_ERR_INTERNAL;
}

int sql__utils_copy_search(const sql_search *search_from, sql_search *search_to) {
  SQL_GUARD(SQL_PTR_OK(search_from));
  SQL_GUARD(SQL_PTR_OK(search_to));
  return SQL_ERR_INTERNAL;
}

int sql__utils_free_search(sql_search *search_rec) {
  SQL_GUARD(SQL_PTR_OK(search_rec));
  return SQL_ERR_INTERNAL;
}

/* ====================================================================================
** Result sets.
** ==================================================================================== */

int sql__utils_free_results(sql_results *results_rec) {
  SQL_GUARD(SQL_PTR_OK(results_rec));
  return SQL_ERR_INTERNAL;
}

int sql__utils_merge_results(sql_results *results1, const sql_results *results2) {
  SQL_GUARD(SQL_PTR_OK(results1) && SQL_PTR_OK(results2));
  return SQL_ERR_INTERNAL;
}

/* ====================================================================================
** Fetch attribute lists and record value lists.
** ==================================================================================== */

int sql__utils_copy_fetch(const sql_fetch *fetch_from, sql_fetch *fetch_to) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(fetch_from));
  SQL_GUARD(SQL_PTR_OK(fetch_to));
  return SQL_ERR_INTERNAL;
}

int sql__utils_free_fetch(sql_fetch *fetch) {
  (void)fetch;
  return SQL_ERR_INTERNAL;
}

int sql__utils_free_rec(sql_rec *rec) {
  SQL_GUARD(SQL_PTR_OK(rec));
  return SQL_ERR_INTERNAL;
}
