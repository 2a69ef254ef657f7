/*
** The C++ layer's statuses and what they say: the codes of errc, comparisons that look
** at the code alone, the reason of every refusal of the layer (the argument and the
** rule, not the code's general text), check()'s exception carrying it, and no reason
** on success.
*/
#include "sql_test.h"
#include "sql_utils.hpp"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace sql = ulmora::sql;
using namespace std::string_view_literals;

using CppReasonTest = SqlTest;

sql::identifier id(std::string_view name) {
  return sql::check_identifier(name, "name").value();
}

TEST_F(CppReasonTest, ErrcHoldsTheModulesCodes) {
  const std::pair<sql::errc, int> codes[] = {
      {sql::errc::ok, SQL_OK},
      {sql::errc::strdup, SQL_ERR_STRDUP},
      {sql::errc::not_available, SQL_ERR_NOT_AVAILABLE},
      {sql::errc::internal, SQL_ERR_INTERNAL},
      {sql::errc::no_memory, SQL_ERR_NO_MEMORY},
      {sql::errc::no_type, SQL_ERR_NO_TYPE},
      {sql::errc::no_op, SQL_ERR_NO_OP},
      {sql::errc::bad_id, SQL_ERR_BAD_ID},
      {sql::errc::database, SQL_ERR_DATABASE},
  };
  for (auto [e, code] : codes) {
    EXPECT_EQ(static_cast<int>(e), code);
    EXPECT_EQ(sql::status(e).code(), code);
  }
}

/* Statuses compare by code: the same code with two reasons is equal, two codes are
** not, whatever the reasons. */
TEST_F(CppReasonTest, StatusesCompareByTheirCodesAlone) {
  const sql::status a(SQL_ERR_INTERNAL, "one reason"), b(SQL_ERR_INTERNAL, "another");
  const sql::status c(SQL_ERR_NO_MEMORY, "one reason");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE(a == sql::errc::internal);
  EXPECT_TRUE(sql::status() == sql::errc::ok);
  EXPECT_FALSE(sql::status() != sql::status(SQL_OK));
  static_assert(sql::status(SQL_ERR_BAD_ID, "x") == sql::errc::bad_id, "constexpr");
  static_assert(sql::status(SQL_ERR_BAD_ID) != sql::errc::no_op, "constexpr");
}

TEST_F(CppReasonTest, AReasonOrTheCodesText) {
  EXPECT_STREQ(sql::status(SQL_ERR_INTERNAL, "a full search").reason(), "a full search");
  EXPECT_STREQ(sql::status(SQL_ERR_INTERNAL, nullptr).reason(),
               sql_status_text(SQL_ERR_INTERNAL));
  EXPECT_STREQ(sql::status(SQL_ERR_NO_OP).reason(), sql_status_text(SQL_ERR_NO_OP));
  EXPECT_STREQ(sql::status().reason(), sql_status_text(SQL_OK));
  EXPECT_STREQ(sql::status(SQL_OK, "the text could not grow").reason(), sql_status_text(SQL_OK))
      << "a success keeps no reason of a failure";
  const sql::result<int> failed(sql::status(SQL_ERR_BAD_ID, "an empty name"));
  EXPECT_STREQ(failed.status().reason(), "an empty name") << "a result forwards it";
}

#if ULMORA_SQL_CPP_EXCEPTIONS
TEST_F(CppReasonTest, CheckThrowsTheReasonInWhat) {
  try {
    sql::status(SQL_ERR_INTERNAL, "placeholders count from 1").check();
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code(), sql::errc::internal);
    EXPECT_NE(std::strstr(e.what(), "placeholders count from 1"), nullptr) << e.what();
  }
  sql::search full;
  try {
    (void)sql::check_identifier("a b", "table").check();
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code(), sql::errc::bad_id);
    EXPECT_NE(std::strstr(e.what(), "a name not of 1 to 18 letters, digits or _"), nullptr)
        << e.what();
  }
}
#endif

/* Each refusal of the layer, and the reason it gives. */
TEST_F(CppReasonTest, EveryRefusalSaysWhy) {
  const sql::identifier t = id("t"), c = id("c");
  sql::search full;
  for (int i = 0; i < ULMORA_SQL_MAX_CONDS; i++) ASSERT_TRUE(full.add(t, c, sql::op::eq).ok());
  struct Case {
    const char *what;
    std::function<sql::status()> call;
    int code;
    const char *reason;
  } const cases[] = {
      {"a view with a zero byte", [] { return sql::str().append("a\0b"sv); }, SQL_ERR_INTERNAL,
       "a text holding a zero byte"},
      {"a name with a zero byte", [] { return sql::check_identifier("a\0"sv, "t").status(); },
       SQL_ERR_BAD_ID, "a name holding a zero byte"},
      {"a bad name", [] { return sql::check_identifier("a-b", "t").status(); }, SQL_ERR_BAD_ID,
       "a name not of 1 to 18 letters, digits or _"},
      {"a long value",
       [&] { return sql::search().add(t, c, sql::op::eq, std::string(65, 'v')); },
       SQL_ERR_INTERNAL, "a value longer than 64 bytes"},
      {"a value with a zero byte", [&] { return sql::search().add(t, c, sql::op::eq, "\0"sv); },
       SQL_ERR_INTERNAL, "a value holding a zero byte"},
      {"an empty table", [&] { return sql::search().add(sql::identifier(), c, sql::op::eq); },
       SQL_ERR_BAD_ID, "an empty name"},
      {"an empty column", [&] { return sql::search().add(t, sql::identifier(), sql::op::eq); },
       SQL_ERR_BAD_ID, "an empty name"},
      {"an empty second table",
       [&] { return sql::search().add_columns(t, c, sql::op::eq, sql::identifier(), c); },
       SQL_ERR_BAD_ID, "an empty name"},
      {"a full search", [&] { return full.add(t, c, sql::op::eq, "x"); }, SQL_ERR_INTERNAL,
       "a full search"},
      {"a full search of columns", [&] { return full.add_columns(t, c, sql::op::eq, t, c); },
       SQL_ERR_INTERNAL, "a full search"},
      {"no condition to mark", [] { return sql::search().ignore_case(); }, SQL_ERR_INTERNAL,
       "an empty search"},
      {"an empty name appended", [] { return sql::str().append_name(sql::identifier()); },
       SQL_ERR_BAD_ID, "an empty name"},
      {"a code of no keyword",
       [] { return sql::command_text(static_cast<sql::command>(99)).status(); },
       SQL_ERR_INTERNAL, "a command of no keyword, or the trace gate refused"},
      {"a pair of no type name",
       [] {
         return sql::type_text(static_cast<sql::dialect>(2), sql::column_type::integer)
             .status();
       },
       SQL_ERR_NO_TYPE, "a dialect and type of no name"},
      {"a code of no operator", [] { return sql::op_text(sql::op::none).status(); },
       SQL_ERR_NO_OP, "an operator of no text"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const sql::status st = k.call();
    EXPECT_EQ(st.code(), k.code);
    EXPECT_STREQ(st.reason(), k.reason);
  }
}

/* A record adopted from elsewhere that counts more conditions than its slots. */
TEST_F(CppReasonTest, ACopyOfAnOvercountedSearchSaysWhy) {
  sql_search raw{};
  raw.num_conds = ULMORA_SQL_MAX_CONDS + 1;
  sql::search adopted(std::move(raw)), copy;
  const sql::status st = adopted.copy_to(copy);
  EXPECT_EQ(st, sql::errc::internal);
  EXPECT_STREQ(st.reason(), "more than 20 conditions");
}

/* Failures of the services and of the gate, which the module reports in its own way,
** also carry a reason of the layer's. */
TEST_F(CppReasonTest, FailedServicesAndARefusingGateSayWhy) {
  const sql::identifier t = id("t"), c = id("c");
  sql::str text;
  gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
  EXPECT_STREQ(text.append("x").reason(), "the text could not grow");
  next_case();
  gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
  EXPECT_STREQ(text.clear().reason(), "no first block for the text");
  next_case();
  gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
  EXPECT_STREQ(text.append_name(t).reason(), "the text could not grow");
  next_case();
  gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
  EXPECT_STREQ(sql::check_identifier(std::string(64, 'a'), "t").status().reason(),
               "the copy of a long name could not be made");
  next_case();
  {
    sql::str from, to;
    ASSERT_TRUE(from.append("SELECT").ok());
    gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
    EXPECT_STREQ(from.copy_to(to).reason(), "the copy could not be made");
  }
  next_case();
  {
    sql::str long_text;
    ASSERT_TRUE(long_text.append(std::string(6000, 'x')).ok());
    gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
    EXPECT_STREQ(long_text.print().reason(), "no copy to cut the long text on");
  }
  next_case();

  {
    sql_fetch raw{};
    raw.attrs = static_cast<sql_fetch_attr *>(support::alloc(sizeof(sql_fetch_attr)));
    raw.num_attrs = 1;
    const sql::fetch from(std::move(raw));
    sql::fetch to;
    gdbl_fail_nth(GDBL_MEM_ANY, 1, 0);
    EXPECT_STREQ(from.copy_to(to).reason(), "the copy could not be made");
    gdbl_set_gate(false);
    EXPECT_STREQ(from.copy_to(to).reason(), "the trace gate refused");
    gdbl_set_gate(true);
  }
  next_case();

  gdbl_set_gate(false);
  sql::search search;
  EXPECT_STREQ(sql::lookup_command("SELECT ").status().reason(), "the trace gate refused");
  EXPECT_STREQ(sql::lookup_op("=").status().reason(), "the trace gate refused");
  EXPECT_STREQ(sql::op_text(sql::op::eq).status().reason(), "the trace gate refused");
  EXPECT_STREQ(
      sql::type_text(sql::dialect::classic, sql::column_type::integer).status().reason(),
      "the trace gate refused");
  EXPECT_STREQ(search.add(t, c, sql::op::eq, "x").reason(), "the trace gate refused");
  EXPECT_STREQ(search.add_columns(t, c, sql::op::eq, t, c).reason(), "the trace gate refused");
  gdbl_set_gate(true);
  ASSERT_TRUE(search.add(t, c, sql::op::eq, "x").ok());
  gdbl_set_gate(false);
  EXPECT_STREQ(search.ignore_case().reason(), "the trace gate refused");
}

/* Success has no reason of a failure: reason() is the text of SQL_OK. */
TEST_F(CppReasonTest, SuccessCarriesNoReason) {
  const sql::identifier t = id("t");
  sql::str text;
  sql::search search;
  for (const sql::status st :
       {text.append("x"), text.clear(), search.add(t, t, sql::op::eq), search.ignore_case(),
        sql::lookup_op("=").status(), sql::op_text(sql::op::eq).status(), text.append_name(t)})
    EXPECT_STREQ(st.reason(), sql_status_text(SQL_OK));
}

}  // namespace
