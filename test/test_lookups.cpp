/*
** Keyword tables and their lookups: statement keywords, column type names and
** comparison operators, by text and by code.
*/
#include "sql_test.h"

#include <cstring>

namespace {

using LookupTest = SqlTest;

/* Rows compared up to the answer: the lookup stops at the first match and makes one
** comparison per row whose first character can match the text's, in either case, and
** nothing else; a row that begins with another character cannot match and is passed
** over. */

TEST_F(LookupTest, CommandAtTheStartOfAText) {
  struct Case {
    const char *text;
    int code, len, flag;
    int rows_compared;
  } cases[] = {
      {"SELECT * FROM t", SQL_CMD_SELECT, 7, 1, 1},
      {"sElEcT x", SQL_CMD_SELECT, 7, 1, 1},
      {"select ", SQL_CMD_SELECT, 7, 1, 1},
      {"UPDATE t SET a = 1", SQL_CMD_UPDATE, 7, 1, 1},
      {"insert into t values (1)", SQL_CMD_INSERT, 12, 1, 1},
      {"DELETE FROM t", SQL_CMD_DELETE, 12, 1, 1},
      {"CREATE TABLE t (a INT)", SQL_CMD_CREATE_TABLE, 13, 1, 1},
      {"ALTER TABLE t", SQL_CMD_ALTER_TABLE, 12, 1, 1},
      /* Lower case at the edge of the alphabet is lowered like any letter. */
      {"alter table t", SQL_CMD_ALTER_TABLE, 12, 1, 1},
      {"DATABASE db", SQL_CMD_DATABASE, 9, 0, 2},
      /* Only the keyword's own characters are compared. */
      {"CLOSE DATABASEXYZ", SQL_CMD_CLOSE_DATABASE, 14, 1, 2},
      {"create database db", SQL_CMD_CREATE_DATABASE, 16, 0, 3},
      {"DROP TABLE t", SQL_CMD_DROP_TABLE, 11, 1, 3},
      {"BEGIN WORK", SQL_CMD_BEGIN_WORK, 10, 1, 1},
      {"commit work;", SQL_CMD_COMMIT_WORK, 11, 1, 4},
      {"ROLLBACK WORK", SQL_CMD_ROLLBACK_WORK, 13, 1, 1},
      {"NEXTROW", SQL_CMD_NEXT, 4, 1, 1},
      {"CLEANUP", SQL_CMD_CLEANUP, 7, 1, 5},
      /* The trailing blank belongs to the keyword; nothing is skipped before it. */
      {"SELECT", -1, 0, 0, 1},
      {"SELECTx", -1, 0, 0, 1},
      {" SELECT x", -1, 0, 0, 0},
      {"", -1, 0, 0, 0},
      {"CREATE  TABLE t", -1, 0, 0, 5},
      {"CREATE DATABASE", -1, 0, 0, 5},
      {"NEX", -1, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    gdbl_reset();
    int code = 99, len = 99;
    unsigned char flag = 99;
    EXPECT_EQ(sql__utils_get_command(c.text, &code, &len, &flag), SQL_OK);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(len, c.len);
    EXPECT_EQ(flag, c.flag);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
    EXPECT_EQ(gdbl_calls(), 1 + c.rows_compared)
        << "the gate and one comparison per row that can match";
  }
}

TEST_F(LookupTest, OperatorAtTheStartOfAText) {
  struct Case {
    const char *text;
    int code;
    int advance; /* -1: next is the text itself */
    int rows_compared;
  } cases[] = {
      {"= 5", SQL_OP_EQ, 1, 1},
      /* "=" is tried first: the second equal sign is where the rest begins. */
      {"==", SQL_OP_EQ, 1, 1},
      {"LIKE 'a*'", SQL_OP_LIKE, 4, 1},
      {"like'a'", SQL_OP_LIKE, 4, 1},
      {"!=3", SQL_OP_NE, 2, 1},
      {"<> 3", SQL_OP_NE, 2, 1},
      /* Two-character operators come before "<" and ">". */
      {"<= 3", SQL_OP_LE, 2, 2},
      {">=3", SQL_OP_GE, 2, 1},
      {"< 3", SQL_OP_LT, 1, 3},
      {">", SQL_OP_GT, 1, 2},
      {"is null", SQL_OP_IS_NULL, 7, 1},
      {"IS NULLX", SQL_OP_IS_NULL, 7, 1},
      {" = 5", -1, -1, 0},
      {"IS  NULL", -1, -1, 1},
      {"IS NOT NULL", -1, -1, 1},
      {"LIK", -1, -1, 1},
      {"!", -1, -1, 1},
      {"", -1, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    gdbl_reset();
    int op = 99;
    const char *next = nullptr;
    EXPECT_EQ(sql__utils_get_op(c.text, &op, &next), SQL_OK);
    EXPECT_EQ(op, c.code);
    EXPECT_EQ(next, c.advance < 0 ? c.text : c.text + c.advance);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
    EXPECT_EQ(gdbl_calls(), 1 + c.rows_compared)
        << "the gate and one comparison per row that can match";
  }
}

/* A caller's buffer of the documented size, with guard bytes behind it that no
** lookup may touch. */
template <size_t N>
struct Fenced {
  char buf[N + 8];
  Fenced() { std::memset(buf, '#', sizeof buf); }
  bool fence_intact() const {
    for (size_t i = N; i < sizeof buf; i++)
      if (buf[i] != '#') return false;
    return true;
  }
  bool untouched() const {
    for (char c : buf)
      if (c != '#') return false;
    return true;
  }
};

TEST_F(LookupTest, CommandText) {
  struct Case {
    int code;
    const char *text; /* null: no row holds the code */
  } cases[] = {
      {SQL_CMD_SELECT, "SELECT "},
      {SQL_CMD_UPDATE, "UPDATE "},
      {SQL_CMD_INSERT, "INSERT INTO "},
      {SQL_CMD_DELETE, "DELETE FROM "},
      {SQL_CMD_CREATE_TABLE, "CREATE TABLE "},
      {SQL_CMD_ALTER_TABLE, "ALTER TABLE "},
      {SQL_CMD_DATABASE, "DATABASE "},
      {SQL_CMD_CLOSE_DATABASE, "CLOSE DATABASE"},
      {SQL_CMD_CREATE_DATABASE, "CREATE DATABASE "},
      {SQL_CMD_DROP_TABLE, "DROP TABLE "},
      {SQL_CMD_BEGIN_WORK, "BEGIN WORK"},
      {SQL_CMD_COMMIT_WORK, "COMMIT WORK"},
      {SQL_CMD_ROLLBACK_WORK, "ROLLBACK WORK"},
      {SQL_CMD_NEXT, "NEXT"},
      {SQL_CMD_CLEANUP, "CLEANUP"},
      {9, nullptr},
      {10, nullptr},
      {11, nullptr},
      {18, nullptr},
      {-1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    gdbl_reset();
    Fenced<ULMORA_SQL_ASC_COMMAND_SIZE> out;
    if (c.text) {
      EXPECT_EQ(sql__utils_get_asc_command(c.code, out.buf), SQL_OK);
      EXPECT_STREQ(out.buf, c.text);
      EXPECT_TRUE(out.fence_intact());
      EXPECT_SILENT();
    } else {
      EXPECT_EQ(sql__utils_get_asc_command(c.code, out.buf), SQL_ERR_INTERNAL);
      EXPECT_TRUE(out.untouched());
      EXPECT_TRUE(log_lines().empty());
      EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 1);
    }
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
  }
}

TEST_F(LookupTest, TypeName) {
  struct Case {
    int dialect, type;
    const char *name; /* null: no row holds the pair */
  } cases[] = {
      {0, SQL_TYPE_CHAR, "VARCHAR2"},  {0, SQL_TYPE_FLOAT, "NUMBER(16,8)"},
      {0, SQL_TYPE_INT, "NUMBER"},     {0, SQL_TYPE_LONG, "LONG"},
      {0, SQL_TYPE_INT_ALT, "NUMBER"}, {1, SQL_TYPE_CHAR, "VARCHAR"},
      {1, SQL_TYPE_FLOAT, "FLOAT"},    {1, SQL_TYPE_INT, "INT"},
      {1, SQL_TYPE_LONG, "TEXT"},      {1, SQL_TYPE_INT_ALT, "INT"},
      {2, SQL_TYPE_CHAR, nullptr},     {0, 5, nullptr},
      {-1, SQL_TYPE_CHAR, nullptr},    {1, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dialect << "/" << c.type);
    gdbl_reset();
    Fenced<ULMORA_SQL_ASC_TYPE_SIZE> out;
    if (c.name) {
      EXPECT_EQ(sql__utils_get_asc_type(c.dialect, c.type, out.buf), SQL_OK);
      EXPECT_STREQ(out.buf, c.name);
      EXPECT_TRUE(out.fence_intact());
      EXPECT_SILENT();
    } else {
      EXPECT_EQ(sql__utils_get_asc_type(c.dialect, c.type, out.buf), SQL_ERR_NO_TYPE);
      EXPECT_TRUE(out.untouched());
      EXPECT_TRUE(log_lines().empty());
      EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 1);
    }
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
  }
}

TEST_F(LookupTest, OperatorText) {
  struct Case {
    int op;
    const char *text; /* null: no row holds the code */
  } cases[] = {
      {SQL_OP_EQ, "="},  {SQL_OP_LIKE, "LIKE"},       {SQL_OP_NE, "!="}, /* first of two */
      {SQL_OP_LT, "<"},  {SQL_OP_LE, "<="},           {SQL_OP_GT, ">"},
      {SQL_OP_GE, ">="}, {SQL_OP_IS_NULL, "IS NULL"}, {8, nullptr},
      {-1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    gdbl_reset();
    Fenced<ULMORA_SQL_ASC_OP_SIZE> out;
    if (c.text) {
      EXPECT_EQ(sql__utils_get_asc_op(c.op, out.buf), SQL_OK);
      EXPECT_STREQ(out.buf, c.text);
      EXPECT_TRUE(out.fence_intact());
      EXPECT_SILENT();
    } else {
      EXPECT_EQ(sql__utils_get_asc_op(c.op, out.buf), SQL_ERR_NO_OP);
      EXPECT_TRUE(out.untouched());
      EXPECT_TRUE(log_lines().empty());
      EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 1);
    }
    EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
  }
}

/* Every operator text read back by the lookup by text gives its own code, and every
** keyword its own code and length: the two directions agree row by row. */
TEST_F(LookupTest, TextsReadBackGiveTheirCodes) {
  for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17}) {
    SCOPED_TRACE(code);
    char text[ULMORA_SQL_ASC_COMMAND_SIZE];
    ASSERT_EQ(sql__utils_get_asc_command(code, text), SQL_OK);
    int back = -2, len = -2;
    unsigned char flag = 9;
    EXPECT_EQ(sql__utils_get_command(text, &back, &len, &flag), SQL_OK);
    EXPECT_EQ(back, code);
    EXPECT_EQ(len, (int)std::strlen(text));
  }
  for (int op = SQL_OP_EQ; op <= SQL_OP_IS_NULL; op++) {
    SCOPED_TRACE(op);
    char text[ULMORA_SQL_ASC_OP_SIZE];
    ASSERT_EQ(sql__utils_get_asc_op(op, text), SQL_OK);
    int back = -2;
    const char *next = nullptr;
    EXPECT_EQ(sql__utils_get_op(text, &back, &next), SQL_OK);
    EXPECT_EQ(back, op);
    EXPECT_EQ(next, text + std::strlen(text));
  }
  EXPECT_SILENT();
}

/* Without sql__utils_init: the tables are complete from the start, so every lookup
** by text answers as it does after it, and init changes nothing. Under CTest this
** case also runs alone in a process of its own (sql_lookups_before_init), where
** nothing has called init. */
class BeforeInitTest : public SqlTest {
 protected:
  void SetUp() override { gdbl_reset(); }
};

TEST_F(BeforeInitTest, LookupsByTextAnswerAsAfterInit) {
  struct Command {
    const char *text;
    int code, len, flag;
  } commands[] = {
      {"SELECT * FROM t", SQL_CMD_SELECT, 7, 1},
      {"delete from t", SQL_CMD_DELETE, 12, 1},
      {"CREATE DATABASE d", SQL_CMD_CREATE_DATABASE, 16, 0},
      {"CLEANUP", SQL_CMD_CLEANUP, 7, 1},
      {"UPDATE", -1, 0, 0},
      {"", -1, 0, 0},
  };
  struct Op {
    const char *text;
    int code, len;
  } ops[] = {
      {"<= 5", SQL_OP_LE, 2},         {"<", SQL_OP_LT, 1}, {"like 'a*'", SQL_OP_LIKE, 4},
      {"IS NULL", SQL_OP_IS_NULL, 7}, {"x = 1", -1, 0},    {"", -1, 0},
  };
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round ? "after init" : "before init");
    for (const Command &c : commands) {
      SCOPED_TRACE(c.text);
      int code = 99, len = 99;
      unsigned char flag = 99;
      EXPECT_EQ(sql__utils_get_command(c.text, &code, &len, &flag), SQL_OK);
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(len, c.len);
      EXPECT_EQ(flag, c.flag);
    }
    for (const Op &o : ops) {
      SCOPED_TRACE(o.text);
      int op = 99;
      const char *next = nullptr;
      EXPECT_EQ(sql__utils_get_op(o.text, &op, &next), SQL_OK);
      EXPECT_EQ(op, o.code);
      EXPECT_EQ(next, o.text + o.len);
    }
    EXPECT_EQ(sql__utils_init(), SQL_OK);
  }
  EXPECT_SILENT();
  EXPECT_EQ(gdbl_memory_calls(GDBL_FAIL_ANY), 0);
}

}  // namespace
