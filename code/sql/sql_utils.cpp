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

#include "gen_lowlevel.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* ====================================================================================
** The frame: source position, trace gate, pointer guard, reports.
** ==================================================================================== */

/* The position reported with every check and passed to the low-level services: the
** module's path in the source tree, never the build machine's. */
#define SQL_SRC "code/sql/sql_utils.cpp"

/* The name under which the library asks the trace gate. */
#define SQL_MODULE "sql_utils"

/* The pointer rule of the header (ULMORA_SQL_PTR_BOUND), on the value as an unsigned
** 64-bit number. Written as a macro so that a check's report shows it expanded, e.g.
** "((ullong)(str) > 1000)". */
#define SQL_PTR_OK(p) ((ullong)(p) > ULMORA_SQL_PTR_BOUND)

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

/* A failed check whose report text is given: for the checks whose wording is fixed
** and is not the condition the code tests. Returns status. */
#define SQL_FAIL(text, status) return sql_report((text), __LINE__, (status))

/* A failed allocation: reported as the pointer rule applied to the field that the
** block is meant for, which keeps its old block until the new one has passed. */
#define SQL_ALLOC_FAILED(field) SQL_FAIL(SQL_CHECK_TEXT(SQL_PTR_OK(field)), SQL_ERR_NO_MEMORY)

/* Hard check: report the condition itself and return status when it does not hold. */
#define SQL_REQUIRE(cond, status)                        \
  do {                                                   \
    if (!(cond)) SQL_FAIL(SQL_CHECK_TEXT(cond), status); \
  } while (0)

/* Pointer guard: a hard check that returns SQL_ERR_INTERNAL. */
#define SQL_GUARD(cond) SQL_REQUIRE(cond, SQL_ERR_INTERNAL)

/* Keeps a function's general path out of line, so that the usual path beside it
** saves no registers. */
#if defined(_MSC_VER)
#define SQL_NOINLINE __declspec(noinline)
#else
#define SQL_NOINLINE __attribute__((noinline))
#endif

/* Trace gate: a refusal returns SQL_ERR_INTERNAL silently, with nothing changed. */
#define SQL_GATE()                                                  \
  do {                                                              \
    if (!gen__log_print_debug(SQL_MODULE)) return SQL_ERR_INTERNAL; \
  } while (0)

/* The other forms a check takes, written as macros so that the report shows each
** expanded: a duplicate's null test, e.g. "(to_str->s) != ((void *)0)", and the
** length test before a bounded copy into a fixed field, e.g.
** "((table)?(int)strlen(table):0) <= (sizeof(ascii_cond->table)-1)". Their spacing
** is the spacing of the reports, so the formatter leaves them alone. */
// clang-format off
#define SQL_NOT_NULL(p) (p) != ((void *)0)
#define SQL_FITS_REPORT(text, field) ((text)?(int)strlen(text):0) <= (sizeof(field)-1)
// clang-format on

/* Whether a text fits a field of size bytes with its terminator: the test that
** SQL_FITS_REPORT reports, in unsigned sizes, so that no length is cut to an int. */
static bool sql_text_fits(const char *text, size_t size) {
  return !text || strlen(text) < size;
}

/* A bounded copy into a fixed text field: at most its size less one characters,
** always terminated, after a soft check that reports a text too long for it and
** goes on. */
#define SQL_COPY_FIELD(field, text)                                                     \
  do {                                                                                  \
    if (!sql_text_fits((text), sizeof(field)))                                          \
      (void)sql_report(SQL_CHECK_TEXT(SQL_FITS_REPORT(text, field)), __LINE__, SQL_OK); \
    gen__str_ncpy((field), (text), (int)sizeof(field) - 1);                             \
  } while (0)

/* The header's limits under short names, so that each check that uses one stays on
** one line: a report gives the line of its check. */
#define SQL_MAX_CONDS ULMORA_SQL_MAX_CONDS
#define SQL_ID_MAX_LEN ULMORA_SQL_ID_MAX_LEN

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
#define SQL_STRDUP(text) sql_usable(gen__str_dup_fn((text), SQL_SRC, __LINE__))

/* A duplicate is judged by a null test; a result that fails the pointer rule is no
** copy either, and becomes null so that it never reaches a record or a release. */
static char *sql_usable(char *copy) { return SQL_PTR_OK(copy) ? copy : nullptr; }

/* ====================================================================================
** Keyword tables and lookups.
** ==================================================================================== */

/* The tables are constant, their lengths and first-character index worked out at
** compile time, so a lookup answers the same before and after sql__utils_init and
** on any number of threads at once. Row order decides a lookup by text: the first
** row that matches wins. Each text field is the size of the buffer its reverse
** lookup fills, so a text that would not fit that buffer with its terminator does
** not compile. */
struct sql_command_row {
  char text[ULMORA_SQL_ASC_COMMAND_SIZE]; /* upper case; a trailing blank belongs to it */
  int len;                                /* characters of text */
  int code;
  unsigned char flag; /* handed to the caller with the code */
};

struct sql_type_row {
  int dialect;
  char name[ULMORA_SQL_ASC_TYPE_SIZE];
  int type;
};

struct sql_op_row {
  char text[ULMORA_SQL_ASC_OP_SIZE];
  int len; /* characters of text */
  int code;
};

/* A row of a table of texts, its length counted from its literal. */
template <class Row, size_t N>
static constexpr Row sql_text_row(const char (&text)[N], int code) {
  static_assert(N <= sizeof Row{}.text, "the text fits its reverse lookup's buffer");
  Row row{};
  for (size_t i = 0; i < N; i++) row.text[i] = text[i];
  row.len = (int)N - 1;
  row.code = code;
  return row;
}

template <size_t N>
static constexpr sql_command_row sql_command(const char (&text)[N], int code,
                                             unsigned char flag) {
  sql_command_row row = sql_text_row<sql_command_row>(text, code);
  row.flag = flag;
  return row;
}

template <size_t N>
static constexpr sql_op_row sql_op(const char (&text)[N], int code) {
  return sql_text_row<sql_op_row>(text, code);
}

static constexpr sql_command_row sql_command_table[] = {
    sql_command("SELECT ", SQL_CMD_SELECT, 1),
    sql_command("UPDATE ", SQL_CMD_UPDATE, 1),
    sql_command("INSERT INTO ", SQL_CMD_INSERT, 1),
    sql_command("DELETE FROM ", SQL_CMD_DELETE, 1),
    sql_command("CREATE TABLE ", SQL_CMD_CREATE_TABLE, 1),
    sql_command("ALTER TABLE ", SQL_CMD_ALTER_TABLE, 1),
    sql_command("DATABASE ", SQL_CMD_DATABASE, 0),
    sql_command("CLOSE DATABASE", SQL_CMD_CLOSE_DATABASE, 1),
    sql_command("CREATE DATABASE ", SQL_CMD_CREATE_DATABASE, 0),
    sql_command("DROP TABLE ", SQL_CMD_DROP_TABLE, 1),
    sql_command("BEGIN WORK", SQL_CMD_BEGIN_WORK, 1),
    sql_command("COMMIT WORK", SQL_CMD_COMMIT_WORK, 1),
    sql_command("ROLLBACK WORK", SQL_CMD_ROLLBACK_WORK, 1),
    sql_command("NEXT", SQL_CMD_NEXT, 1),
    sql_command("CLEANUP", SQL_CMD_CLEANUP, 1),
};

static constexpr sql_type_row sql_type_table[] = {
    {0, "VARCHAR2", SQL_TYPE_CHAR},  {0, "NUMBER(16,8)", SQL_TYPE_FLOAT},
    {0, "NUMBER", SQL_TYPE_INT},     {0, "LONG", SQL_TYPE_LONG},
    {0, "NUMBER", SQL_TYPE_INT_ALT}, {1, "VARCHAR", SQL_TYPE_CHAR},
    {1, "FLOAT", SQL_TYPE_FLOAT},    {1, "INT", SQL_TYPE_INT},
    {1, "TEXT", SQL_TYPE_LONG},      {1, "INT", SQL_TYPE_INT_ALT},
};

/* The two-character operators that begin with "<" or ">" stand before "<" and ">",
** so that "<=" is not read as "<". */
static constexpr sql_op_row sql_op_table[] = {
    sql_op("=", SQL_OP_EQ),  sql_op("LIKE", SQL_OP_LIKE), sql_op("!=", SQL_OP_NE),
    sql_op("<>", SQL_OP_NE), sql_op("<=", SQL_OP_LE),     sql_op(">=", SQL_OP_GE),
    sql_op("<", SQL_OP_LT),  sql_op(">", SQL_OP_GT),      sql_op("IS NULL", SQL_OP_IS_NULL),
};

/* Copies a table text with its terminator into a caller's buffer. */
static void sql_copy_text(char *dest, const char *text) {
  gen__mem_memcpy(dest, text, (ullong)strlen(text) + 1);
}

/* ASCII lower case: the rule by which gen__str_ncmp_nc compares letters. */
static constexpr int sql_ascii_lower(int c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

/* For each character, the rows of a table whose text begins with it under that rule,
** in table order: count[c] row numbers from rows[at[c]]. A row whose first character
** differs from a text's cannot match it, so a lookup compares only the rows of the
** text's first character. The rows are grouped by their lowered first character; a
** capital letter shares the group of its small one. */
template <size_t N>
struct sql_first_index {
  unsigned char at[256], count[256], rows[N];
};

template <class Row, size_t N>
static constexpr sql_first_index<N> sql_index_first(const Row (&table)[N]) {
  static_assert(N < 256, "a row number fits a byte");
  sql_first_index<N> index{};
  unsigned char next = 0;
  for (int c = 0; c < 256; c++) {
    const int group = sql_ascii_lower(c);
    if (group != c) continue; /* a capital: filled from its small letter below */
    index.at[c] = next;
    for (size_t i = 0; i < N; i++)
      if (sql_ascii_lower((unsigned char)table[i].text[0]) == c) {
        index.rows[next++] = (unsigned char)i;
        index.count[c]++;
      }
  }
  for (int c = 'A'; c <= 'Z'; c++) {
    index.at[c] = index.at[sql_ascii_lower(c)];
    index.count[c] = index.count[sql_ascii_lower(c)];
  }
  return index;
}

static constexpr auto sql_command_first = sql_index_first(sql_command_table);
static constexpr auto sql_op_first = sql_index_first(sql_op_table);

/* Nothing is left to prepare: the tables are complete when the module loads. Kept,
** and harmless to call at any time, for callers written to call it first. */
int sql__utils_init(void) { return SQL_OK; }

/* The first row, in table order, whose text begins `text`, letters compared without
** regard to case over the row's own length only; null when no row matches. The
** index gives the rows of the text's first character; of those, a row of two or more
** characters whose second character differs from the text's is passed over here,
** so that gen__str_ncmp_nc is asked only about rows that may match. The text's
** second character exists: its first is not the terminator, which begins no row. */
template <class Row, size_t N>
static const Row *sql_match(const Row (&table)[N], const sql_first_index<N> &first,
                            const char *text) {
  const unsigned char c = (unsigned char)text[0];
  const unsigned char *row = first.rows + first.at[c], *end = row + first.count[c];
  if (row == end) return nullptr;
  const int second = sql_ascii_lower((unsigned char)text[1]);
  for (; row != end; row++) {
    const Row &candidate = table[*row];
    if (candidate.len > 1 && sql_ascii_lower((unsigned char)candidate.text[1]) != second)
      continue;
    if (gen__str_ncmp_nc(text, candidate.text, candidate.len) == 0) return &candidate;
  }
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
  const sql_command_row *row = sql_match(sql_command_table, sql_command_first, asc_command);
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
  const sql_op_row *row = sql_match(sql_op_table, sql_op_first, asc_op);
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
  /* A length below 0 is a text too long for the int that trimming answers. */
  if (len > SQL_ID_MAX_LEN || len < 0)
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
  /* A record is its own copy already; a duplicate would only leak its block. */
  if (from_str == to_str) return SQL_OK;
  to_str->s = SQL_STRDUP(from_str->s);
  /* Without a copy the target is an empty record, so no later append writes
  ** through a null block at an old length. */
  to_str->len = to_str->s ? from_str->len : 0;
  to_str->size = to_str->len;
  SQL_REQUIRE(SQL_NOT_NULL(to_str->s), SQL_ERR_STRDUP);
  return SQL_OK;
}

/* Empties the text; a block once given is kept with its size, never shrunk. */
int sql__utils_clear_str(sql_str *str) {
  SQL_GUARD(SQL_PTR_OK(str));
  if (!str->s) {
    void *block = SQL_MALLOC(SQL_STR_BLOCK);
    if (!SQL_PTR_OK(block)) SQL_ALLOC_FAILED(str->s);
    str->s = static_cast<char *>(block);
    str->size = SQL_STR_BLOCK;
  }
  str->s[0] = '\0';
  str->len = 0;
  return SQL_OK;
}

/* Writes count characters of text at the end of a block that has room for them and
** the terminator. The terminator and the length come first: the copy writes only the
** characters before the terminator, and nothing is left to do after it. */
static inline int sql_str_write(sql_str *str, const char *text, int count) {
  char *end = str->s + str->len;
  end[count] = '\0';
  str->len += count;
  if (count) gen__str_strncpy(end, text, count);
  return SQL_OK;
}

/* Grows the block for count more characters and writes them. Sizes are worked out
** in 64 bits; a growth whose size would leave the 32-bit signed range is refused
** like a failed reallocation, never wrapped around, and on a refusal the record
** keeps its block, text, len and size. A text that lies in the block itself, part
** of the record's own text, moves with the block. */
SQL_NOINLINE static int sql_str_grow_write(sql_str *str, const char *text, size_t count) {
  const long long need = (long long)str->len + (long long)count + 1;
  const long long size = need + SQL_STR_BLOCK > 2 * need ? need + SQL_STR_BLOCK : 2 * need;
  const uintptr_t offset = (uintptr_t)text - (uintptr_t)str->s;
  const bool inside = str->s && offset < (uintptr_t)str->size;
  void *block = size <= SQL_INT_MAX ? SQL_REALLOC(str->s, size) : nullptr;
  if (!SQL_PTR_OK(block)) SQL_ALLOC_FAILED(str->s);
  str->s = static_cast<char *>(block);
  str->size = (int)size;
  return sql_str_write(str, inside ? str->s + offset : text, (int)count);
}

/* Whether count more characters and the terminator fit the block. */
static inline bool sql_str_room(const sql_str *str, size_t count) {
  return (long long)str->len + (long long)count < str->size;
}

/* Appends count characters of text, growing the block when they do not fit. */
static inline int sql_str_add(sql_str *str, const char *text, size_t count) {
  if (!sql_str_room(str, count)) return sql_str_grow_write(str, text, count);
  return sql_str_write(str, text, (int)count);
}

/* The whole text (text_len 0), measured here. */
SQL_NOINLINE static int sql_str_add_whole(sql_str *str, const char *text) {
  return sql_str_add(str, text, strlen(text));
}

/* A text_len as given, for the rest: a length that needs a larger block, nothing to
** append (a null text with text_len 0), and a negative text_len, a caller's fault,
** which is reported as a failed check and appends nothing. */
SQL_NOINLINE static int sql_str_add_length(sql_str *str, const char *text, int text_len) {
  SQL_REQUIRE(text_len >= 0, SQL_ERR_INTERNAL);
  return sql_str_add(str, text, (size_t)text_len);
}

/* Appends text_len characters of text, or the whole text when text_len is 0. The
** usual append, its length given and room for it, is done here with nothing kept
** across the copy; the whole text and every other case each have a path of their
** own, so that none of them costs the usual one an instruction. */
int sql__utils_add_str(sql_str *str, const char *text, int text_len) {
  if (text_len > 0 && sql_str_room(str, (size_t)text_len))
    return sql_str_write(str, text, text_len);
  if (text_len == 0 && text) return sql_str_add_whole(str, text);
  return sql_str_add_length(str, text, text_len);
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

/* "LIKE" without a "*" in its pattern text is a plain equality. */
static int sql_cond_op(int op, const char *pattern) {
  return (op == SQL_OP_LIKE && !gen__str_strchr(pattern, "*")) ? SQL_OP_EQ : op;
}

/* A builder fills a condition of its own, cleared whole with its padding, and
** stores it in the next slot only when it is complete: a slot reused after
** sql__utils_free_search keeps nothing of the condition it held before, and texts
** that the caller takes from that very slot are read before it changes. */
static sql_cond *sql_clear_cond(sql_cond *cond) {
  memset(cond, 0, sizeof *cond);
  return cond;
}

static int sql_add_cond(sql_search *search, const sql_cond *cond) {
  memcpy(&search->conds[search->num_conds++], cond, sizeof *cond);
  return SQL_OK;
}

int sql__utils_build_ascii_cond(const char *table, const char *field, const char *val, int op,
                                sql_search *search) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(table) && SQL_PTR_OK(field) && SQL_PTR_OK(val));
  SQL_GUARD(SQL_PTR_OK(search));
  SQL_REQUIRE(search->num_conds >= 0 && search->num_conds < SQL_MAX_CONDS, SQL_ERR_INTERNAL);
  op = sql_cond_op(op, val);

  sql_cond cond, *ascii_cond = sql_clear_cond(&cond);
  SQL_COPY_FIELD(ascii_cond->table, table);
  SQL_COPY_FIELD(ascii_cond->name, field);
  ascii_cond->op = op;
  ascii_cond->value_type = SQL_TYPE_CHAR;
  SQL_COPY_FIELD(ascii_cond->value.s, val);
  return sql_add_cond(search, ascii_cond);
}

int sql__utils_set_ascii_cond_not_sensitive(sql_search *search) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(search));
  SQL_REQUIRE(search->num_conds >= 1 && search->num_conds <= SQL_MAX_CONDS, SQL_ERR_INTERNAL);
  search->conds[search->num_conds - 1].not_sensitive = 1;
  return SQL_OK;
}

/* A table name of a column-to-column condition is cut to 64 characters before it
** is lower-cased, and then to its field. */
#define SQL_TABLE_LWR_SIZE 65

int sql__utils_build_field_cond(const char *table, const char *name, int op, const char *table2,
                                const char *name2, sql_search *search) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(table) && SQL_PTR_OK(name));
  SQL_GUARD(SQL_PTR_OK(table2) && SQL_PTR_OK(name2));
  SQL_GUARD(SQL_PTR_OK(search));
  SQL_REQUIRE(search->num_conds >= 0 && search->num_conds < SQL_MAX_CONDS, SQL_ERR_INTERNAL);

  char table_lwr[SQL_TABLE_LWR_SIZE], table2_lwr[SQL_TABLE_LWR_SIZE];
  SQL_COPY_FIELD(table_lwr, table);
  gen__str_lwr(table_lwr);
  SQL_COPY_FIELD(table2_lwr, table2);
  gen__str_lwr(table2_lwr);
  op = sql_cond_op(op, name);

  sql_cond cond, *field_cond = sql_clear_cond(&cond);
  SQL_COPY_FIELD(field_cond->table, table_lwr);
  SQL_COPY_FIELD(field_cond->name, name);
  field_cond->op = op;
  SQL_COPY_FIELD(field_cond->table2, table2_lwr);
  SQL_COPY_FIELD(field_cond->name2, name2);
  field_cond->is_field = 1;
  return sql_add_cond(search, field_cond);
}

int sql__utils_copy_search(const sql_search *search_from, sql_search *search_to) {
  SQL_GUARD(SQL_PTR_OK(search_from));
  SQL_GUARD(SQL_PTR_OK(search_to));
  /* No search holds more than its slots; reading past them would leave the record. */
  SQL_REQUIRE(search_from->num_conds <= SQL_MAX_CONDS, SQL_ERR_INTERNAL);
  const int n = search_from->num_conds > 0 ? search_from->num_conds : 0;
  /* A search copied onto itself keeps its conditions; only the unused slots clear. */
  if (search_to != search_from) {
    memset(search_to, 0, sizeof *search_to);
    if (n) gen__mem_memcpy(search_to->conds, search_from->conds, (ullong)n * sizeof(sql_cond));
  } else {
    memset(search_to->conds + n, 0, (size_t)(SQL_MAX_CONDS - n) * sizeof(sql_cond));
  }
  search_to->num_conds = n;
  return SQL_OK;
}

int sql__utils_free_search(sql_search *search_rec) {
  SQL_GUARD(SQL_PTR_OK(search_rec));
  search_rec->num_conds = 0;
  return SQL_OK;
}

/* ====================================================================================
** Result sets.
** ==================================================================================== */

/* A merge's row total fits an int, so a column's byte size, rows times a cell of
** the header's layout (sql_cell_size), always fits the 64-bit size that the
** reallocation takes: each width sql_cell_size names is held to that here. */
static constexpr bool sql_cells_fit(ullong width) { return width <= ~0ull / SQL_INT_MAX; }
static_assert(sql_cells_fit(ULMORA_SQL_CHAR_CELL_SIZE) && sql_cells_fit(sizeof(double)) &&
                  sql_cells_fit(sizeof(int)) && sql_cells_fit(sizeof(sql_raw)),
              "a column's byte size fits 64 bits");

/* Frees a block that a record holds, if it holds one, and clears the field. */
template <class T>
static void sql_release(T *&block) {
  if (block) {
    SQL_FREE(block);
    block = nullptr;
  }
}

/* Frees the texts of rows [from, from + count) of a long column; a null row owns
** none, whatever its cell holds. */
static void sql_free_long_rows(sql_col *col, int from, int count) {
  sql_raw *cells = static_cast<sql_raw *>(col->data);
  for (int r = from; r < from + count; r++)
    if (!col->nulls[r]) sql_release(cells[r].raw);
}

int sql__utils_free_results(sql_results *results_rec) {
  SQL_GUARD(SQL_PTR_OK(results_rec));
  for (int i = 0; results_rec->cols && i < results_rec->num_cols; i++) {
    sql_col *col = &results_rec->cols[i];
    /* Only rows below num_rows hold texts that the set owns. */
    if (col->type == SQL_TYPE_LONG && col->data && col->nulls)
      sql_free_long_rows(col, 0, results_rec->num_rows);
    sql_release(col->nulls);
    sql_release(col->data);
  }
  sql_release(results_rec->cols);
  memset(results_rec, 0, sizeof *results_rec);
  return SQL_OK;
}

/* Grows a column's cells and flags to exactly total rows. A buffer whose reallocation
** fails stays as it was, so the column still holds its old rows. Both failures are
** reported under the one name _new_buf, the report's fixed wording. */
static int sql_grow_col(sql_col *col, int total, ullong width) {
  void *data = SQL_REALLOC(col->data, (ullong)total * width);
  if (!SQL_PTR_OK(data)) SQL_ALLOC_FAILED(_new_buf);
  col->data = data;
  void *nulls = SQL_REALLOC(col->nulls, (ullong)total);
  if (!SQL_PTR_OK(nulls)) SQL_ALLOC_FAILED(_new_buf);
  col->nulls = static_cast<unsigned char *>(nulls);
  return SQL_OK;
}

/* Appends the add rows of col2 after the old rows of col1, growing col1 to total
** rows first when grow is set. *copied counts the long rows written into col1, so
** that a failed merge can give their texts back. The source is read only after the
** growth: when a set is merged into itself, col2 is col1. */
static int sql_merge_col(sql_col *col1, const sql_col *col2, int old, int add, int total,
                         bool grow, int *copied) {
  SQL_GUARD(SQL_PTR_OK(col1) && SQL_PTR_OK(col2));
  SQL_REQUIRE(col1->type == col2->type, SQL_ERR_INTERNAL);
  const ullong width = sql_cell_size(col1->type);
  /* A code without a layout is refused with the report of a type mismatch. */
  if (!width) SQL_FAIL("col1->type != col2->type", SQL_ERR_INTERNAL);
  if (grow) {
    const int status = sql_grow_col(col1, total, width);
    if (status != SQL_OK) return status;
  }
  gen__mem_memcpy(col1->nulls + old, col2->nulls, (ullong)add);
  if (col1->type != SQL_TYPE_LONG) {
    gen__mem_memcpy(static_cast<char *>(col1->data) + (ullong)old * width, col2->data,
                    (ullong)add * width);
    return SQL_OK;
  }
  sql_raw *raw_p1 = static_cast<sql_raw *>(col1->data) + old;
  const sql_raw *raw_p2 = static_cast<const sql_raw *>(col2->data);
  for (int r = 0; r < add; r++, raw_p1++, raw_p2++) {
    ++*copied;
    raw_p1->raw = nullptr;
    /* A null row, or one without text, owns nothing: it is copied as null. */
    if (!col2->nulls[r] && raw_p2->raw) {
      raw_p1->raw = SQL_STRDUP(raw_p2->raw);
      SQL_REQUIRE(SQL_NOT_NULL(raw_p1->raw), SQL_ERR_STRDUP);
    }
    raw_p1->len = raw_p2->len;
  }
  return SQL_OK;
}

/* Gives back the texts that a failed merge duplicated: every appended row of the long
** columns before the column that failed, and the first copied rows of that one. The
** grown buffers stay; they still hold the old rows. */
static void sql_undo_merge(sql_results *results, int failed, int old, int add, int copied) {
  for (int k = 0; k <= failed; k++) {
    const int rows = k < failed ? add : copied;
    /* rows is 0 in a failed column that did not pass its checks: it is not read. */
    if (rows > 0 && results->cols[k].type == SQL_TYPE_LONG)
      sql_free_long_rows(&results->cols[k], old, rows);
  }
}

int sql__utils_merge_results(sql_results *results1, const sql_results *results2) {
  SQL_GUARD(SQL_PTR_OK(results1) && SQL_PTR_OK(results2));
  SQL_REQUIRE(results1->num_cols == results2->num_cols, SQL_ERR_INTERNAL);
  const int add = results2->num_rows;
  if (add <= 0) return SQL_OK;
  const int old = results1->num_rows > 0 ? results1->num_rows : 0;
  const long long total = (long long)old + add;
  SQL_REQUIRE(total == (int)total, SQL_ERR_INTERNAL);
  const bool grow = total > results1->max_rows;

  for (int i = 0; i < results1->num_cols; i++) {
    int copied = 0;
    const int status = sql_merge_col(results1->cols + i, results2->cols + i, old, add,
                                     (int)total, grow, &copied);
    if (status != SQL_OK) {
      sql_undo_merge(results1, i, old, add, copied);
      return status;
    }
  }
  results1->max_rows = results1->num_rows = (int)total;
  return SQL_OK;
}

/* ====================================================================================
** Fetch attribute lists and record value lists.
** ==================================================================================== */

int sql__utils_copy_fetch(const sql_fetch *fetch_from, sql_fetch *fetch_to) {
  SQL_GATE();
  SQL_GUARD(SQL_PTR_OK(fetch_from));
  SQL_GUARD(SQL_PTR_OK(fetch_to));
  /* A list copied onto itself is already its own copy; clearing it first would lose it. */
  if (fetch_from == fetch_to) return SQL_OK;
  fetch_to->attrs = nullptr;
  fetch_to->num_attrs = 0;
  const int n = fetch_from->num_attrs;
  if (n <= 0) return SQL_OK;
  const ullong size = (ullong)n * sizeof(sql_fetch_attr);
  void *attrs = SQL_MALLOC(size);
  if (!SQL_PTR_OK(attrs)) SQL_ALLOC_FAILED(fetch_to->attrs);
  fetch_to->attrs = static_cast<sql_fetch_attr *>(attrs);
  gen__mem_memcpy(fetch_to->attrs, fetch_from->attrs, size);
  fetch_to->num_attrs = n;
  return SQL_OK;
}

int sql__utils_free_fetch(sql_fetch *fetch) {
  SQL_GUARD(SQL_PTR_OK(fetch));
  sql_release(fetch->attrs);
  fetch->num_attrs = 0;
  return SQL_OK;
}

int sql__utils_free_rec(sql_rec *rec) {
  SQL_GUARD(SQL_PTR_OK(rec));
  for (int i = 0; rec->vals && i < rec->num_vals; i++) {
    sql_rec_val *val = &rec->vals[i];
    if (val->type == SQL_TYPE_LONG) sql_release(val->raw);
    val->type = -1;
  }
  sql_release(rec->vals);
  rec->num_vals = 0;
  rec->max_vals = 0;
  return SQL_OK;
}
