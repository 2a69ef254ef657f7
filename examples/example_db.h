/*
** example_db.h: what the example program asks of a database. The SQL module does no
** database access itself; the program talks to the database through the functions
** below, which each back end implements: db_sqlite.c for SQLite (the program
** sql_example), db_postgres.c for a PostgreSQL server (sql_example_postgres).
**
** Values travel as texts, a null pointer for SQL null; statements number their
** parameters $1, $2, ... (both databases read that form).
*/
#ifndef EXAMPLE_DB_H
#define EXAMPLE_DB_H

typedef struct db db;

/* Opens the database: SQLite in memory, or the PostgreSQL server and database that
** libpq's PG* environment variables name, in a transaction that db_close rolls back
** (the example leaves nothing behind on the server). Null after a message. */
db *db_open(void);

/* Runs a statement that returns no rows, values[i] bound to parameter $i+1.
** 0 on success, -1 after a message. */
int db_run(db *d, const char *sql, int num_values, const char *const *values);

/* Starts a query, its values bound as in db_run; db_next_row then steps through its
** rows. PostgreSQL hands the rows over page_rows at a time. 0 or -1. */
int db_query(db *d, const char *sql, int num_values, const char *const *values, int page_rows);

/* Moves to the query's next row: 1, 0 after the last one, -1 after a message. */
int db_next_row(db *d);

/* The text of column col of the current row, or null for SQL null; valid until the
** next db_next_row. */
const char *db_cell(db *d, int col);

/* Ends the query, if one is running, and closes the database. Takes null. */
void db_close(db *d);

#endif /* EXAMPLE_DB_H */
