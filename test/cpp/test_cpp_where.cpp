/*
** The C++ layer's WHERE renderer: what sql::str appends for a search, a name and a
** placeholder is what sql_where.h appends for the same records, the values come back
** in placeholder order, and a refusal leaves the text as it was.
*/
#include "sql_test.h"
#include "sql_utils.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace {

namespace sql = ulmora::sql;

using CppWhereTest = SqlTest;

sql::identifier id(std::string_view name) {
  const auto checked = sql::check_identifier(name, "name");
  EXPECT_TRUE(checked.ok()) << name;
  return *checked;
}

/* A search of every kind of condition. */
sql::search every_kind() {
  sql::search search;
  const sql::identifier t = id("Trips");
  EXPECT_TRUE(search.add(t, id("traveller"), sql::op::like, "*a_%*").ok());
  EXPECT_TRUE(search.add(t, id("city"), sql::op::eq, "Berlin").ok());
  EXPECT_TRUE(search.ignore_case().ok());
  EXPECT_TRUE(search.add(t, id("spent"), sql::op::le, "900").ok());
  EXPECT_TRUE(search.add(t, id("notes"), sql::op::is_null).ok());
  EXPECT_TRUE(search.add_columns(t, id("spent"), sql::op::lt, t, id("budget")).ok());
  return search;
}

TEST_F(CppWhereTest, TheClauseAndValuesAreTheRenderersOwn) {
  const sql::search search = every_kind();
  for (sql::placeholder style :
       {sql::placeholder::dollar, sql::placeholder::question, sql::placeholder::colon}) {
    SCOPED_TRACE(sql::code_of(style));
    sql::str text;
    ASSERT_TRUE(text.append("SELECT * FROM \"trips\"").ok());
    sql::where_values values;
    ASSERT_TRUE(text.append_where(search, style, 3, values).ok());

    sql_str c_text{};
    sql_where c_values{};
    ASSERT_EQ(sql__utils_add_str(&c_text, "SELECT * FROM \"trips\"", 0), SQL_OK);
    ASSERT_EQ(sql_where_append(&c_text, search.get(), sql::code_of(style), 3, &c_values),
              SQL_OK);
    EXPECT_EQ(text.view(), std::string_view(c_text.s, size_t(c_text.len)));
    ASSERT_EQ(values.size(), c_values.num_values);
    std::vector<std::string> seen;
    for (std::string_view value : values) seen.push_back(std::string(value));
    ASSERT_EQ(seen.size(), 3u);
    for (int v = 0; v < values.size(); v++) {
      EXPECT_EQ(seen[size_t(v)], c_values.values[v]);
      EXPECT_EQ(values[v], c_values.values[v]);
      EXPECT_STREQ(values.c_str(v), c_values.values[v]);
    }
    EXPECT_EQ(sql__utils_free_str(&c_text), SQL_OK);
  }
}

TEST_F(CppWhereTest, TheExamplesClauseWordForWord) {
  sql::search search;
  const sql::identifier t = id(" Trips "), spent = id("Spent");
  ASSERT_TRUE(search.add(t, id("Traveller"), sql::op::like, "*a*").ok());
  ASSERT_TRUE(search.add(t, id(" City"), sql::op::eq, "berlin").ok());
  ASSERT_TRUE(search.ignore_case().ok());
  ASSERT_TRUE(search.add(t, spent, sql::op::le, "900").ok());
  ASSERT_TRUE(search.add_columns(t, spent, sql::op::lt, t, id("Budget")).ok());
  sql::str text;
  sql::where_values values;
  ASSERT_TRUE(text.append_where(search, sql::placeholder::dollar, 1, values).ok());
  EXPECT_EQ(
      text.view(),
      " WHERE \"trips\".\"traveller\" LIKE $1 ESCAPE '\\' AND lower(\"trips\".\"city\") = "
      "lower($2) AND \"trips\".\"spent\" <= $3 AND \"trips\".\"spent\" < "
      "\"trips\".\"budget\"");
  ASSERT_EQ(values.size(), 3);
  EXPECT_EQ(values[0], "%a%");
  EXPECT_EQ(values[1], "berlin");
  EXPECT_EQ(values[2], "900");
}

TEST_F(CppWhereTest, NamesAndPlaceholdersAroundTheClause) {
  sql::str text;
  ASSERT_TRUE(text.append_name(id("Order")).ok());
  ASSERT_TRUE(text.append(" = ").ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::dollar, 12).ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::question, 3).ok());
  ASSERT_TRUE(text.append_placeholder(sql::placeholder::colon, 1).ok());
  EXPECT_EQ(text.view(), "\"order\" = $12?:1");
}

/* A refusal leaves the text as it was and hands back no values. */
TEST_F(CppWhereTest, RefusalsLeaveTheTextAsItWas) {
  const sql::search search = every_kind();
  sql::str text;
  ASSERT_TRUE(text.append("SELECT 1").ok());
  sql::where_values values;
  ASSERT_TRUE(text.append_where(search, sql::placeholder::dollar, 1, values).ok());
  EXPECT_EQ(values.size(), 3);
  ASSERT_TRUE(text.clear().ok());
  ASSERT_TRUE(text.append("SELECT 1").ok());
  EXPECT_EQ(text.append_where(search, sql::placeholder::dollar, 0, values),
            sql::errc::internal);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(text.append_where(search, static_cast<sql::placeholder>(7), 1, values),
            sql::errc::internal);
  EXPECT_EQ(text.append_placeholder(sql::placeholder::dollar, 0), sql::errc::internal);
  EXPECT_EQ(text.append_name(sql::identifier()), sql::errc::bad_id);
  EXPECT_EQ(text.view(), "SELECT 1");
  /* An empty search restricts nothing. */
  ASSERT_TRUE(text.append_where(sql::search(), sql::placeholder::dollar, 1, values).ok());
  EXPECT_EQ(text.view(), "SELECT 1");
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(values.begin(), values.end());
  /* A record that counts fewer than none, or more than its slots, is read within them. */
  values.get()->num_values = -1;
  EXPECT_EQ(values.size(), 0);
  EXPECT_EQ(values.begin(), values.end());
  values.get()->num_values = ULMORA_SQL_MAX_CONDS + 1;
  EXPECT_EQ(values.size(), ULMORA_SQL_MAX_CONDS);
  values.get()->num_values = 1;
  EXPECT_EQ(values.size(), 1);
  EXPECT_FALSE(values.empty());
}

}  // namespace
