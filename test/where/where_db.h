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

/* The back end's name, and the placeholder styles its tests run in. */
const char *name();
std::vector<int> styles();

/* Opens the database once for the program; false after a message in *error. */
bool open(std::string *error);

/* Runs sql with values[i] bound to its (i+1)-th placeholder of the style (a null
** value is SQL null) and gives the integers of the first column of its rows, if it
** has any. False, with the database's message in *error, when the database refuses
** the statement. */
bool run(const std::string &sql, int style, const std::vector<const char *> &values,
         std::vector<int> *ids, std::string *error);

}  // namespace where_db

#endif /* WHERE_DB_H */
