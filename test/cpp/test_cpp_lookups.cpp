/*
** The C++ layer's statuses and errors, its lookups and its identifier check, on
** views: views that are pieces of longer texts, views that hold a terminator, and
** views that end where a readable page ends, so that a read of one byte past them
** faults.
*/
#include "guarded_pages.h"
#include "sql_test.h"
#include "sql_utils.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace sql = ulmora::sql;
using namespace std::string_view_literals;

using CppStatusTest = SqlTest;
using CppLookupTest = SqlTest;
using CppIdentifierTest = SqlTest;

/* ---- Statuses ----------------------------------------------------------------------- */

TEST_F(CppStatusTest, EveryCodeIsAnErrorCodeOfTheModulesCategory) {
  const int codes[] = {SQL_OK,           SQL_ERR_STRDUP,    SQL_ERR_NOT_AVAILABLE,
                       SQL_ERR_INTERNAL, SQL_ERR_NO_MEMORY, SQL_ERR_NO_TYPE,
                       SQL_ERR_NO_OP,    SQL_ERR_BAD_ID,    SQL_ERR_DATABASE};
  for (int code : codes) {
    SCOPED_TRACE(code);
    const sql::status st(code);
    const std::error_code ec = st;
    EXPECT_EQ(ec.value(), code);
    EXPECT_EQ(&ec.category(), &sql::category());
    EXPECT_STREQ(ec.category().name(), "ulmora.sql");
    EXPECT_EQ(ec.message(), sql_status_text(code));
    EXPECT_STREQ(st.text(), sql_status_text(code));
    EXPECT_EQ(st.ok(), code == SQL_OK);
    EXPECT_EQ(static_cast<bool>(ec), code != SQL_OK) << "SQL_OK is no error";
    EXPECT_EQ(ec, std::error_code(static_cast<sql::errc>(code))) << "errc converts alike";
  }
  /* The portable condition of a failed allocation; the others are the module's own. */
  EXPECT_EQ(std::error_code(sql::errc::no_memory), std::errc::not_enough_memory);
  EXPECT_NE(std::error_code(sql::errc::internal), std::errc::not_enough_memory);
  EXPECT_NE(std::error_code(sql::errc::bad_id), std::errc::invalid_argument);
  EXPECT_EQ(sql::status(SQL_ERR_NO_OP), sql::errc::no_op);
}

TEST_F(CppStatusTest, CheckThrowsOnlyAFailureAsASystemError) {
  EXPECT_NO_THROW(sql::status().check());
  try {
    sql::status(SQL_ERR_NO_TYPE).check();
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error &e) {
    EXPECT_EQ(e.code(), sql::errc::no_type);
  }
  const sql::result<int> failed(sql::errc::bad_id);
  EXPECT_THROW((void)failed.check(), std::system_error);
  EXPECT_EQ(failed.value(), 0) << "a failure holds the default value";
  EXPECT_EQ(failed.value_or(7), 7);
  const sql::result<int> good(5);
  EXPECT_EQ(good.check(), 5);
  EXPECT_EQ(good.value_or(7), 5);
}

/* ---- Lookups -------------------------------------------------------------------------- */

/* A lookup reads only its view: each case is a view of the first n characters of a
** longer text, which answers otherwise when read whole. */
TEST_F(CppLookupTest, CommandsAreLookedUpInTheViewOnly) {
  struct Case {
    const char *text;
    size_t n;
    sql::command code;
    size_t length;
    bool flag;
  } const cases[] = {
      {"SELECT * FROM t", 7, sql::command::select, 7, true},
      {"SELECT * FROM t", 6, sql::command::none, 0, false}, /* the blank is outside */
      {"select ", 7, sql::command::select, 7, true},
      {"CREATE DATABASE x", 16, sql::command::create_database, 16, false},
      {"CREATE DATABASE x", 15, sql::command::none, 0, false},
      {"CREATE TABLE t", 13, sql::command::create_table, 13, true},
      {"DATABASE d", 9, sql::command::database, 9, false},
      {"CLOSE DATABASES", 14, sql::command::close_database, 14, true},
      {"CLOSE DATABASE", 13, sql::command::none, 0, false},
      {"NEXT", 4, sql::command::next, 4, true},
      {"NEXT", 3, sql::command::none, 0, false},
      {"ROLLBACK WORK and more text than any keyword has", 48, sql::command::rollback_work, 13,
       true},
      {" SELECT ", 8, sql::command::none, 0, false},
      {"", 0, sql::command::none, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.n));
    const auto match = sql::lookup_command(std::string_view(c.text, c.n));
    ASSERT_TRUE(match.ok());
    EXPECT_EQ(match->code, c.code);
    EXPECT_EQ(match->length, c.length);
    EXPECT_EQ(match->flag, c.flag);
  }
}

/* A view of any length, 4 KiB here, is read only as far as the longest entry; what
** follows the entry does not change the answer. */
TEST_F(CppLookupTest, LongViewsAreLookedUpAsTheirStart) {
  for (const char *start : {"CREATE DATABASE ", "SELECT ", "NEXT", "WITH ", "IS NULL", "<"}) {
    SCOPED_TRACE(start);
    std::string text(4096, 'x');
    text.replace(0, std::strlen(start), start);
    const auto command = sql::lookup_command(text);
    const auto whole = sql::lookup_command(std::string_view(start));
    ASSERT_TRUE(command.ok());
    EXPECT_EQ(command->code, whole->code);
    EXPECT_EQ(command->length, whole->length);
    EXPECT_EQ(command->flag, whole->flag);
    const auto op = sql::lookup_op(text);
    const auto op_whole = sql::lookup_op(std::string(start) + "x");
    ASSERT_TRUE(op.ok());
    EXPECT_EQ(op->code, op_whole->code);
    EXPECT_EQ(op->length, op_whole->length);
  }
  EXPECT_EQ(sql::lookup_command(std::string(4096, 'S')).value().code, sql::command::none);
  EXPECT_EQ(sql::lookup_op(std::string(4096, '<')).value().length, 1u);
}

/* The copy of a short view is terminated where the view ends: a longer text copied
** before leaves nothing behind it that the lookup would read. */
TEST_F(CppLookupTest, TheCopyOfAShortViewEndsWithIt) {
  ASSERT_EQ(sql::lookup_op("<=").value().code, sql::op::le);
  const sql::op_match lt = sql::lookup_op("<").value();
  EXPECT_EQ(lt.code, sql::op::lt);
  EXPECT_EQ(lt.length, 1u);
  ASSERT_EQ(sql::lookup_command("NEXT").value().code, sql::command::next);
  EXPECT_EQ(sql::lookup_command("NEX").value().code, sql::command::none);
  ASSERT_EQ(sql::lookup_command("BEGIN WORK").value().code, sql::command::begin_work);
  EXPECT_EQ(sql::lookup_command("BEGIN WOR").value().code, sql::command::none);
}

static_assert(sql::op_string::capacity == ULMORA_SQL_ASC_OP_SIZE - 1 &&
                  sql::type_string::capacity == ULMORA_SQL_ASC_TYPE_SIZE - 1 &&
                  sql::identifier::capacity == ULMORA_SQL_ID_MAX_LEN,
              "a fixed text holds its buffer less the terminator");

TEST_F(CppLookupTest, OperatorsAreLookedUpInTheViewOnly) {
  struct Case {
    const char *text;
    size_t n;
    sql::op code;
    size_t length;
  } const cases[] = {
      {"<= 5", 2, sql::op::le, 2},         {"<= 5", 1, sql::op::lt, 1}, /* "=" outside */
      {"<>", 2, sql::op::ne, 2},           {"!=", 1, sql::op::none, 0},
      {"is null", 7, sql::op::is_null, 7}, {"IS NULL", 6, sql::op::none, 0},
      {"like '*'", 4, sql::op::like, 4},   {"LIKE", 3, sql::op::none, 0},
      {"==", 2, sql::op::eq, 1},           {" =", 2, sql::op::none, 0},
      {"", 0, sql::op::none, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text, c.n));
    const auto match = sql::lookup_op(std::string_view(c.text, c.n));
    ASSERT_TRUE(match.ok());
    EXPECT_EQ(match->code, c.code);
    EXPECT_EQ(match->length, c.length);
  }
}

TEST_F(CppLookupTest, ReverseLookupsAnswerTextsOrTheModulesStatus) {
  EXPECT_EQ(*sql::command_text(sql::command::select), "SELECT ");
  EXPECT_EQ(*sql::command_text(sql::command::create_database), "CREATE DATABASE ");
  EXPECT_EQ(sql::command_text(sql::command::create_database).value().size(), 16u);
  EXPECT_EQ(*sql::type_text(sql::dialect::classic, sql::column_type::floating), "NUMBER(16,8)");
  EXPECT_EQ(*sql::type_text(sql::dialect::portable, sql::column_type::long_text), "TEXT");
  EXPECT_EQ(*sql::type_text(sql::dialect::portable, sql::column_type::integer_alt), "INT");
  EXPECT_EQ(*sql::op_text(sql::op::ne), "!=");
  EXPECT_EQ(*sql::op_text(sql::op::is_null), "IS NULL");
  EXPECT_STREQ(sql::op_text(sql::op::le).value().c_str(), "<=");
  EXPECT_EQ(gdbl_live_blocks(), 0) << "a lookup allocates nothing";

  /* Codes of no row: the module's status, an empty text, no log line. */
  const auto no_command = sql::command_text(static_cast<sql::command>(9));
  EXPECT_EQ(no_command.status(), sql::errc::internal);
  EXPECT_TRUE(no_command->empty());
  EXPECT_EQ(sql::type_text(static_cast<sql::dialect>(2), sql::column_type::character).status(),
            sql::errc::no_type);
  EXPECT_EQ(sql::op_text(sql::op::none).status(), sql::errc::no_op);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(CppLookupTest, ARefusingGateIsTheStatusOfEveryLookup) {
  gdbl_set_gate(false);
  EXPECT_EQ(sql::lookup_command("SELECT ").status(), sql::errc::internal);
  /* The match of a refused lookup is the default one, whatever the text starts with. */
  const sql::command_match command = sql::lookup_command("SELECT ").value();
  EXPECT_EQ(command.code, sql::command::none);
  EXPECT_EQ(command.length, 0u);
  EXPECT_FALSE(command.flag);
  const sql::op_match op = sql::lookup_op("<= 1").value();
  EXPECT_EQ(op.code, sql::op::none);
  EXPECT_EQ(op.length, 0u);
  EXPECT_EQ(sql::lookup_op("=").status(), sql::errc::internal);
  EXPECT_EQ(sql::command_text(sql::command::select).status(), sql::errc::internal);
  EXPECT_EQ(sql::type_text(sql::dialect::classic, sql::column_type::integer).status(),
            sql::errc::internal);
  EXPECT_EQ(sql::op_text(sql::op::eq).status(), sql::errc::internal);
  EXPECT_SILENT();
}

/* ---- Identifiers ----------------------------------------------------------------------- */

TEST_F(CppIdentifierTest, TheNormalFormOfACopyOrTheModulesRefusal) {
  struct Case {
    std::string_view name;
    const char *want;    /* the identifier; null when refused */
    const char *message; /* the "ERROR" line of a refusal */
  } const cases[] = {
      {" Orders ", "orders", nullptr},
      {"Orders; DROP TABLE x"sv.substr(0, 6), "orders", nullptr},
      {"\tABCDEFGHIJKLMNOPQR\r\n", "abcdefghijklmnopqr", nullptr},
      {"", nullptr, "table is empty"},
      {"ABCDEFGHIJKLMNOPQRS", nullptr, "table has more than 18 chars - ABCDEFGHIJKLMNOPQRS"},
      {"My Table", nullptr, "table must consist of letters,digits,_ - my Table"},
      {"x\"; --", nullptr, "table must consist of letters,digits,_ - x\"; --"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const std::string before(c.name);
    const auto id = sql::check_identifier(c.name, "table");
    EXPECT_EQ(std::string(c.name), before) << "the view is not changed";
    if (c.want) {
      ASSERT_TRUE(id.ok());
      EXPECT_EQ(*id, c.want);
      EXPECT_TRUE(log_lines().empty());
    } else {
      EXPECT_EQ(id.status(), sql::errc::bad_id);
      EXPECT_TRUE(id->empty());
      EXPECT_EQ(log_lines(), (std::vector<LogLine>{{"ERROR", c.message}}));
    }
    next_case();
  }
}

/* The C check would read a name only up to a terminator: "orders\0x" would pass as
** "orders". The layer refuses it whole, before the module sees it. */
TEST_F(CppIdentifierTest, ANameHoldingATerminatorIsRefused) {
  for (std::string_view name : {"orders\0x"sv, "\0orders"sv, "orders\0"sv}) {
    const auto id = sql::check_identifier(name, "table");
    EXPECT_EQ(id.status(), sql::errc::bad_id);
    EXPECT_TRUE(id->empty());
  }
  EXPECT_EQ(gdbl_calls(), 0) << "nothing reached the module";
}

/* A long name is copied into a block of the services, given back afterwards, and
** refused with the whole name in the message. */
TEST_F(CppIdentifierTest, ALongNameIsCheckedWholeOnACopyFromTheServices) {
  const std::string blanks(200, ' ');
  const auto padded = sql::check_identifier(blanks + "Orders" + blanks, "table");
  ASSERT_TRUE(padded.ok());
  EXPECT_EQ(*padded, "orders");
  EXPECT_EQ(count_of(GDBL_MALLOC), 1);
  EXPECT_EQ(gdbl_live_blocks(), 0);
  next_case();

  const std::string name(100, 'n');
  const auto id = sql::check_identifier(name, "column");
  EXPECT_EQ(id.status(), sql::errc::bad_id);
  EXPECT_EQ(log_lines(),
            (std::vector<LogLine>{{"ERROR", "column has more than 18 chars - " + name}}));
  next_case();

  for (ullong value : {0ull, 1ull, 1000ull}) {
    gdbl_fail_nth(GDBL_MEM_MALLOC, 1, value);
    EXPECT_EQ(sql::check_identifier(name, "column").status(), sql::errc::no_memory);
    EXPECT_TRUE(log_lines().empty());
    next_case();
  }
  /* A name of up to 63 characters needs no block; one of 64 needs one, and is refused
  ** with the services' failure, not checked on a buffer too small for it. */
  EXPECT_TRUE(sql::check_identifier(std::string(63, 'a').substr(0, 18), "column").ok());
  EXPECT_EQ(sql::check_identifier(std::string(63, 'a'), "column").status(), sql::errc::bad_id);
  EXPECT_EQ(count_of(GDBL_MALLOC), 0);
  next_case();
  const std::string name64 = std::string(31, ' ') + "Orders" + std::string(27, ' ');
  ASSERT_EQ(name64.size(), 64u);
  const auto padded64 = sql::check_identifier(name64, "table");
  EXPECT_EQ(padded64.value(), "orders");
  ASSERT_EQ(count_of(GDBL_MALLOC), 1);
  EXPECT_EQ(events_of(GDBL_MALLOC)[0]->size, 65u) << "the name and its terminator";
  next_case();
  gdbl_fail_nth(GDBL_MEM_MALLOC, 1, 0);
  EXPECT_EQ(sql::check_identifier(name64, "table").status(), sql::errc::no_memory);
  EXPECT_TRUE(log_lines().empty());
}

/* ---- Views that end where a readable page ends ------------------------------------------- */

/* Each text is placed so that its last character is the last byte of a readable page:
** a lookup, check or copy that read one byte past its view would fault. */
class CppPageEdgeTest : public SqlTest {
 protected:
  GuardedPages pages_{1};
  std::string_view at_end(std::string_view text) {
    char *at = pages_.end() - text.size();
    std::memcpy(at, text.data(), text.size());
    return std::string_view(at, text.size());
  }
};

TEST_F(CppPageEdgeTest, LookupsReadNoBytePastTheirView) {
  ASSERT_TRUE(pages_.ok());
  for (std::string_view text : {"SELECT"sv, "SELECT "sv, "CREATE DATABASE"sv,
                                "CLOSE DATABASE"sv, "S"sv, "BEGIN WORKS"sv}) {
    SCOPED_TRACE(std::string(text));
    const auto match = sql::lookup_command(at_end(text));
    ASSERT_TRUE(match.ok());
    const auto whole = sql::lookup_command(std::string(text).c_str());
    EXPECT_EQ(match->code, whole->code);
    EXPECT_EQ(match->length, whole->length);
  }
  for (std::string_view text : {"<"sv, "<="sv, "IS NUL"sv, "IS NULL"sv, "LIK"sv, "!"sv}) {
    SCOPED_TRACE(std::string(text));
    const auto match = sql::lookup_op(at_end(text));
    ASSERT_TRUE(match.ok());
    const auto whole = sql::lookup_op(std::string(text).c_str());
    EXPECT_EQ(match->code, whole->code);
    EXPECT_EQ(match->length, whole->length);
  }
  EXPECT_EQ(sql::lookup_command(std::string_view(pages_.end(), 0)).value().code,
            sql::command::none);
}

/* Every prefix of texts that begin with each kind of entry, placed to end where the
** page ends and to begin where it begins: a lookup reads neither before nor past its
** view and answers what the same characters terminated answer. */
TEST_F(CppPageEdgeTest, EveryPrefixIsLookedUpAsItsTerminatedCopy) {
  ASSERT_TRUE(pages_.ok());
  for (std::string_view text :
       {"CREATE DATABASE shop"sv, "close database now"sv, "ROLLBACK WORK; more"sv,
        "DATABASE d1234567890"sv, "IS NULL AND x"sv, "<= 5 AND y"sv, "<> 12345"sv,
        "LIKE 'a%'"sv}) {
    for (size_t n = 0; n <= text.size(); n++) {
      const std::string_view piece = text.substr(0, n);
      SCOPED_TRACE(std::string(piece));
      const std::string copy(piece);
      const auto command = sql::lookup_command(copy.c_str()).value();
      const auto op = sql::lookup_op(copy.c_str()).value();
      std::memcpy(pages_.begin(), piece.data(), n);
      for (std::string_view view : {at_end(piece), std::string_view(pages_.begin(), n)}) {
        /* Lookups of views of other characters first, so that the copy's buffer holds
        ** none of this text's bytes before the copy. */
        (void)sql::lookup_command(std::string(15, '#'));
        const auto got = sql::lookup_command(view).value();
        EXPECT_EQ(got.code, command.code);
        EXPECT_EQ(got.length, command.length);
        EXPECT_EQ(got.flag, command.flag);
        (void)sql::lookup_op(std::string(6, '#'));
        const auto got_op = sql::lookup_op(view).value();
        EXPECT_EQ(got_op.code, op.code);
        EXPECT_EQ(got_op.length, op.length);
      }
    }
  }
}

TEST_F(CppPageEdgeTest, NamesTextsAndCellsReadNoBytePastTheirView) {
  ASSERT_TRUE(pages_.ok());
  const auto id = sql::check_identifier(at_end("  Orders"), "table");
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(*id, "orders");
  EXPECT_EQ(sql::check_identifier(at_end(std::string(70, 'x')), "table").status(),
            sql::errc::bad_id);

  sql::str text;
  ASSERT_TRUE(text.append(at_end("SELECT")).ok());
  EXPECT_EQ(text.view(), "SELECT");

  sql::search search;
  ASSERT_TRUE(search.add(*id, *id, sql::op::like, at_end("*a*")).ok());
  EXPECT_STREQ(search[0].value.s, "*a*");

  sql::results set;
  ASSERT_TRUE(set.add_column(sql::column_type::character).ok());
  ASSERT_TRUE(set.add_column(sql::column_type::long_text).ok());
  ASSERT_TRUE(set.add_row().ok());
  ASSERT_TRUE(set.set(0, 0, at_end("Berlin")).ok());
  ASSERT_TRUE(set.set(0, 1, at_end("Museum island")).ok());
  EXPECT_EQ(set.get<std::string_view>(0, 0), "Berlin");
  EXPECT_EQ(set.get<std::string_view>(0, 1), "Museum island");
}

}  // namespace
