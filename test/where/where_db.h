/*
** where_db.h: the database that the renderer's tests run their statements on, one
** back end a program: where_db_sqlite.cpp (SQLite in memory) or where_db_postgres.cpp
** (the PostgreSQL server that libpq's PG* environment variables name, a throwaway
** cluster of examples/with_postgres.sh).
*/
#ifndef WHERE_DB_H
#define WHERE_DB_H

#include <string>
#include <vector>

namespace where_db {

/* The back end's name, the database it is, and the placeholder styles its tests run in. */
const char *name();
enum class Kind { sqlite, postgres };
Kind kind();
std::vector<int> styles();

/* Opens the database once for the program; false after a message in *error. SQLite's
** connection has case_sensitive_like on and its double-quoted-string fallback off, as
** the renderer's page asks. */
bool open(std::string *error);

/* SQLite's double-quoted-string fallback (SQLITE_DBCONFIG_DQS_DML and _DDL both), on
** or off from now on, for the test that shows its trap. False, with a message, on
** PostgreSQL, which has none. */
bool set_quoted_string_fallback(bool on, std::string *error);

/* The database that run() uses from now on. plain: the program's own (SQLite's only
** one; on PostgreSQL the throwaway cluster's, whose LC_CTYPE and LC_COLLATE are C);
** utf8: a database made WITH TEMPLATE template0 whose LC_CTYPE and LC_COLLATE are
** C.UTF-8; icu: one whose collation is ICU's root locale. Each is made, empty, at its
** first use. False, with a message, where it cannot be made (no such locale, no ICU)
** and on SQLite for any but plain. */
enum class Locale { plain, utf8, icu };
bool use_database(Locale locale, std::string *error);

/* Runs sql with values[i] bound to its (i+1)-th placeholder of the style (a null
** value is SQL null) and gives the integers of the first column of its rows, if it
** has any. False, with the database's message in *error, when the database refuses
** the statement. */
bool run(const std::string &sql, int style, const std::vector<const char *> &values,
         std::vector<int> *ids, std::string *error);

}  // namespace where_db

#endif /* WHERE_DB_H */
