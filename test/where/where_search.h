/*
** The searches of the WHERE renderer's tests, built through the module's builders
** as a caller builds them; the database tests check every name first, as a caller
** does with names from outside.
*/
#ifndef ULMORA_WHERE_SEARCH_H
#define ULMORA_WHERE_SEARCH_H

#include "sql_test.h"

#include <cstdio>
#include <string>

struct Search {
  enum class Names { as_given, checked };

  sql_search s{};
  Names names = Names::as_given;

  Search() = default;
  explicit Search(Names n) : names(n) {}

  Search &value(const char *table, const char *name, int op, const char *val) {
    EXPECT_EQ(sql__utils_build_ascii_cond(use(table).c_str(), use(name).c_str(), val, op, &s),
              SQL_OK);
    return *this;
  }
  Search &field(const char *table, const char *name, int op, const char *table2,
                const char *name2) {
    EXPECT_EQ(sql__utils_build_field_cond(use(table).c_str(), use(name).c_str(), op,
                                          use(table2).c_str(), use(name2).c_str(), &s),
              SQL_OK);
    return *this;
  }
  Search &not_sensitive() {
    EXPECT_EQ(sql__utils_set_ascii_cond_not_sensitive(&s), SQL_OK);
    return *this;
  }
  /* The operator of the last condition, set by hand past the builders' rule. */
  Search &op(int code) {
    s.conds[s.num_conds - 1].op = code;
    return *this;
  }
  /* A name that no check would accept, written into the last condition by hand. */
  Search &unchecked_name(const char *name) {
    std::snprintf(s.conds[s.num_conds - 1].name, sizeof s.conds[0].name, "%s", name);
    return *this;
  }

 private:
  /* A name as the builder gets it: as given, or as the identifier check leaves it. */
  std::string use(const char *name) const {
    std::string id = name;
    if (names == Names::checked) {
      EXPECT_EQ(sql__utils_val_sql_id(&id[0], "name"), SQL_OK) << name;
      id.resize(std::char_traits<char>::length(id.c_str()));
    }
    return id;
  }
};

#endif /* ULMORA_WHERE_SEARCH_H */
