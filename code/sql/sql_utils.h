/*
** sql_utils.h: the public interface of the Ulmora SQL module.
**
** Plain C functions over plain records that live in the caller's memory. Every
** function returns a status code (sql__gen_get_print a boolean) and never aborts.
** The buffers that hang off a record belong to the record and are allocated and
** freed through the low-level services (GenLowLevel) only.
**
** Call sql__utils_init once after loading, before any keyword lookup.
*/
#ifndef SQL_UTILS_H
#define SQL_UTILS_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* The export declaration. The module's export list decides what it exports; inside
** the module the functions are visible, to callers on Windows they are imported. */
#if defined(SQL_UTILS_BUILD) && !defined(_WIN32)
#define SQL_API __attribute__((visibility("default")))
#elif defined(_WIN32) && !defined(SQL_UTILS_BUILD)
#define SQL_API __declspec(dllimport)
#else
#define SQL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes ---------------------------------------------------------- */

#define SQL_OK 0                     /* success */
#define SQL_ERR_STRDUP 2             /* a copy of a string could not be made */
#define SQL_ERR_NOT_AVAILABLE 560001 /* the database interface is not available */
#define SQL_ERR_INTERNAL 564001      /* trace gate refused, or a check failed */
#define SQL_ERR_NO_MEMORY 564002     /* an allocation or reallocation failed */
#define SQL_ERR_NO_TYPE 564003       /* no type name for the dialect and type code */
#define SQL_ERR_NO_OP 564004         /* no operator text for the code */
#define SQL_ERR_BAD_ID 564005        /* the SQL identifier was refused */

/* ---- Column type codes ------------------------------------------------------ */

#define SQL_TYPE_CHAR 0    /* 65 bytes of character data */
#define SQL_TYPE_FLOAT 1   /* double */
#define SQL_TYPE_INT 2     /* int */
#define SQL_TYPE_LONG 3    /* sql_raw: a text buffer of its own and a length */
#define SQL_TYPE_INT_ALT 4 /* int */

/* ---- Operator codes ----------------------------------------------------------- */

#define SQL_OP_EQ 0      /* "=" */
#define SQL_OP_LIKE 1    /* "LIKE" */
#define SQL_OP_NE 2      /* "!=" and "<>" */
#define SQL_OP_LT 3      /* "<" */
#define SQL_OP_LE 4      /* "<=" */
#define SQL_OP_GT 5      /* ">" */
#define SQL_OP_GE 6      /* ">=" */
#define SQL_OP_IS_NULL 7 /* "IS NULL" */

/* ---- Command codes (9, 10 and 11 belong to no keyword) ------------------------- */

#define SQL_CMD_SELECT 0
#define SQL_CMD_UPDATE 1
#define SQL_CMD_INSERT 2
#define SQL_CMD_DELETE 3
#define SQL_CMD_CREATE_TABLE 4
#define SQL_CMD_ALTER_TABLE 5
#define SQL_CMD_DATABASE 6
#define SQL_CMD_CLOSE_DATABASE 7
#define SQL_CMD_CREATE_DATABASE 8
#define SQL_CMD_DROP_TABLE 12
#define SQL_CMD_BEGIN_WORK 13
#define SQL_CMD_COMMIT_WORK 14
#define SQL_CMD_ROLLBACK_WORK 15
#define SQL_CMD_NEXT 16
#define SQL_CMD_CLEANUP 17

/* ---- Sizes ---------------------------------------------------------------------- */

/* Buffers that the reverse lookups fill: the longest text of each table plus its
** terminator ("CREATE DATABASE ", "NUMBER(16,8)", "IS NULL"). */
#define SQL_ASC_COMMAND_SIZE 17
#define SQL_ASC_TYPE_SIZE 13
#define SQL_ASC_OP_SIZE 8

#define SQL_ID_MAX_LEN 18     /* identifier, table and column name characters */
#define SQL_VALUE_MAX_LEN 64  /* characters of a condition's value text */
#define SQL_CHAR_CELL_SIZE 65 /* bytes of an SQL_TYPE_CHAR cell */
#define SQL_MAX_CONDS 20      /* condition slots of a search */

/* ---- Records ---------------------------------------------------------------------- */

/* A growable SQL text buffer. All zero is a valid empty record without a block. */
typedef struct sql_str {
  char *s;  /* the text block, terminated at s[len]; null when there is none */
  int len;  /* characters of text */
  int size; /* usable bytes of the block, terminator included */
} sql_str;

/* The literal value of a column-to-value condition. */
typedef struct sql_value {
  char s[SQL_VALUE_MAX_LEN + 1]; /* the value text, terminated */
} sql_value;

/* One condition of a search: a column compared with a value or with another column. */
typedef struct sql_cond {
  char table[SQL_ID_MAX_LEN + 1];  /* table name */
  char name[SQL_ID_MAX_LEN + 1];   /* column name */
  int op;                          /* SQL_OP_* */
  unsigned char not_sensitive;     /* 1: the comparison ignores case */
  int value_type;                  /* SQL_TYPE_CHAR in a column-to-value condition */
  sql_value value;                 /* the value of a column-to-value condition */
  unsigned char is_field;          /* 1: a column-to-column condition */
  char table2[SQL_ID_MAX_LEN + 1]; /* second table of a column-to-column condition */
  char name2[SQL_ID_MAX_LEN + 1];  /* second column of a column-to-column condition */
} sql_cond;

/* A search: up to 20 conditions, used from the first. It owns no buffer. */
typedef struct sql_search {
  sql_cond conds[SQL_MAX_CONDS];
  int num_conds; /* slots in use; slot num_conds is the next free one */
} sql_search;

/* The cell of an SQL_TYPE_LONG column. */
typedef struct sql_raw {
  char *raw; /* terminated text in a buffer of its own, or null */
  int len;   /* the length its producer recorded, carried along */
} sql_raw;

/* One result column: a type code, a null flag per row and a cell per row. */
typedef struct sql_col {
  int type;             /* SQL_TYPE_* */
  unsigned char *nulls; /* one byte per row; non-zero marks a null row */
  void *data;           /* the cells, laid out by type */
} sql_col;

/* A result set, column by column. It owns its column array, every column's flags
** and cells, and the text of every non-null long cell below num_rows. */
typedef struct sql_results {
  sql_col *cols; /* num_cols columns */
  int num_cols;
  int num_rows; /* rows held */
  int max_rows; /* rows every column's buffers have room for */
} sql_results;

/* One fetch attribute. It owns no memory, so a byte copy is a full copy. */
typedef struct sql_fetch_attr {
  char table[SQL_ID_MAX_LEN + 1];
  char name[SQL_ID_MAX_LEN + 1];
  int type; /* SQL_TYPE_* */
  int len;
} sql_fetch_attr;

/* A fetch attribute list; it owns its attribute array. */
typedef struct sql_fetch {
  sql_fetch_attr *attrs;
  int num_attrs;
} sql_fetch;

/* One typed value of a record value list. */
typedef struct sql_rec_val {
  char name[SQL_ID_MAX_LEN + 1]; /* column name */
  int type;                      /* SQL_TYPE_*; -1 once released */
  char s[SQL_CHAR_CELL_SIZE];    /* SQL_TYPE_CHAR value */
  double f;                      /* SQL_TYPE_FLOAT value */
  int i;                         /* SQL_TYPE_INT and SQL_TYPE_INT_ALT value */
  void *raw;                     /* SQL_TYPE_LONG buffer, owned by the list; or null */
  int len;                       /* SQL_TYPE_LONG length */
} sql_rec_val;

/* A record value list; it owns its entry array and every long entry's raw buffer. */
typedef struct sql_rec {
  sql_rec_val *vals;
  int num_vals;
  int max_vals; /* kept beside num_vals; the release sets it to zero */
} sql_rec;

/* ---- Keyword tables and lookups --------------------------------------------------- */

SQL_API int sql__utils_init(void);
SQL_API int sql__utils_get_command(const char *asc_command, int *command_p, int *len_p,
                                   unsigned char *flag_p);
SQL_API int sql__utils_get_asc_command(int command, char *asc_command_p);
SQL_API int sql__utils_get_asc_type(int dialect, int type, char *asc_type_p);
SQL_API int sql__utils_get_op(const char *asc_op, int *op_p, const char **next_p);
SQL_API int sql__utils_get_asc_op(int op, char *asc_op_p);

/* ---- SQL identifiers -------------------------------------------------------------- */

SQL_API int sql__utils_val_sql_id(char *sql_id, const char *label);

/* ---- SQL text buffer -------------------------------------------------------------- */

SQL_API int sql__utils_free_str(sql_str *str);
SQL_API int sql__utils_copy_str(const sql_str *from_str, sql_str *to_str);
SQL_API int sql__utils_clear_str(sql_str *str);
SQL_API int sql__utils_add_str(sql_str *str, const char *text, int text_len);
SQL_API int sql__utils_print_str(const sql_str *str);

/* ---- Search conditions ------------------------------------------------------------ */

SQL_API int sql__utils_build_ascii_cond(const char *table, const char *field, const char *val,
                                        int op, sql_search *search);
SQL_API int sql__utils_set_ascii_cond_not_sensitive(sql_search *search);
SQL_API int sql__utils_build_field_cond(const char *table, const char *name, int op,
                                        const char *table2, const char *name2,
                                        sql_search *search);
SQL_API int sql__utils_copy_search(const sql_search *search_from, sql_search *search_to);
SQL_API int sql__utils_free_search(sql_search *search_rec);

/* ---- Result sets, fetch lists, record value lists --------------------------------- */

SQL_API int sql__utils_free_results(sql_results *results_rec);
SQL_API int sql__utils_merge_results(sql_results *results1, const sql_results *results2);
SQL_API int sql__utils_copy_fetch(const sql_fetch *fetch_from, sql_fetch *fetch_to);
SQL_API int sql__utils_free_fetch(sql_fetch *fetch);
SQL_API int sql__utils_free_rec(sql_rec *rec);

/* ---- Database interface: not available in this module; each returns
** SQL_ERR_NOT_AVAILABLE and does nothing. ------------------------------------------- */

SQL_API int sql__hli_alter_table_add(void);
SQL_API int sql__hli_alter_table_drop(void);
SQL_API int sql__hli_alter_table_modify(void);
SQL_API int sql__hli_column_exists(void);
SQL_API int sql__hli_count(void);
SQL_API int sql__hli_delete(void);
SQL_API int sql__hli_describe(void);
SQL_API int sql__hli_get_next_rows(void);
SQL_API int sql__hli_get_next_rows_by_count(void);
SQL_API int sql__hli_get_old_data_results(void);
SQL_API int sql__hli_get_results_value(void);
SQL_API int sql__hli_insert_or_update(void);
SQL_API int sql__hli_select(void);
SQL_API int sql__hli_select_by_count(void);
SQL_API int sql__hli_set_old_data_fetch(void);
SQL_API int sql__hli_transaction(void);
SQL_API int sql__hli_write(void);
SQL_API int sql__hli_write_by_id(void);

/* ---- General entry points: they do nothing. ---------------------------------------- */

SQL_API int sql__gen_set_print(void);  /* SQL_OK */
SQL_API bool sql__gen_get_print(void); /* false */
SQL_API int sql__gen_cleanup(void);    /* SQL_OK */

#ifdef __cplusplus
}
#endif

#endif /* SQL_UTILS_H */
