/*
** Keyword tables and their lookups: statement keywords, column type names and
** comparison operators, by text and by code.
*/
#include "guarded_pages.h"
#include "sql_test.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using LookupTest = SqlTest;

/* The lookups by text, each case with the answer it must give: the code, and the
** keyword's length and flag or where the text after the operator begins; and how
** many rows it compares with gen__str_ncmp_nc. A lookup compares only the rows that
** begin with the text's first two characters, letters in either case (one, for a
** row of one character), in table order up to the first that matches. */
struct CommandCase {
  const char *text;
  int code, len, flag;
  int compares;
} const kCommandCases[] = {
    {"SELECT * FROM t", SQL_CMD_SELECT, 7, 1, 1},
    {"sElEcT x", SQL_CMD_SELECT, 7, 1, 1},
    {"select ", SQL_CMD_SELECT, 7, 1, 1},
    {"UPDATE t SET a = 1", SQL_CMD_UPDATE, 7, 1, 1},
    {"insert into t values (1)", SQL_CMD_INSERT, 12, 1, 1},
    {"DELETE FROM t", SQL_CMD_DELETE, 12, 1, 1},
    {"delete from t", SQL_CMD_DELETE, 12, 1, 1},
    {"CREATE TABLE t (a INT)", SQL_CMD_CREATE_TABLE, 13, 1, 1},
    {"ALTER TABLE t", SQL_CMD_ALTER_TABLE, 12, 1, 1},
    /* Lower case at the edge of the alphabet is lowered like any letter. */
    {"alter table t", SQL_CMD_ALTER_TABLE, 12, 1, 1},
    {"DATABASE db", SQL_CMD_DATABASE, 9, 0, 1},
    /* Only the keyword's own characters are compared. */
    {"CLOSE DATABASEXYZ", SQL_CMD_CLOSE_DATABASE, 14, 1, 1},
    {"create database db", SQL_CMD_CREATE_DATABASE, 16, 0, 2},
    {"CREATE DATABASE d", SQL_CMD_CREATE_DATABASE, 16, 0, 2},
    {"DROP TABLE t", SQL_CMD_DROP_TABLE, 11, 1, 1},
    {"BEGIN WORK", SQL_CMD_BEGIN_WORK, 10, 1, 1},
    {"commit work;", SQL_CMD_COMMIT_WORK, 11, 1, 1},
    {"ROLLBACK WORK", SQL_CMD_ROLLBACK_WORK, 13, 1, 1},
    {"NEXTROW", SQL_CMD_NEXT, 4, 1, 1},
    {"CLEANUP", SQL_CMD_CLEANUP, 7, 1, 2},
    /* The trailing blank belongs to the keyword; nothing is skipped before it. */
    {"SELECT", -1, 0, 0, 1},
    {"UPDATE", -1, 0, 0, 1},
    {"SELECTx", -1, 0, 0, 1},
    {" SELECT x", -1, 0, 0, 0},
    {"", -1, 0, 0, 0},
    {"CREATE  TABLE t", -1, 0, 0, 2},
    {"CREATE DATABASE", -1, 0, 0, 2},
    {"NEX", -1, 0, 0, 1},
    /* No row begins with "CX", though five begin with "C". */
    {"CX", -1, 0, 0, 0},
};

struct OpCase {
  const char *text;
  int code;
  int advance; /* -1: next is the text itself */
  int compares;
} const kOpCases[] = {
    {"= 5", SQL_OP_EQ, 1, 1},
    /* "=" is tried first: the second equal sign is where the rest begins. */
    {"==", SQL_OP_EQ, 1, 1},
    {"LIKE 'a*'", SQL_OP_LIKE, 4, 1},
    {"like'a'", SQL_OP_LIKE, 4, 1},
    {"like 'a*'", SQL_OP_LIKE, 4, 1},
    {"!=3", SQL_OP_NE, 2, 1},
    {"<> 3", SQL_OP_NE, 2, 1},
    /* Two-character operators come before "<" and ">". */
    {"<= 3", SQL_OP_LE, 2, 1},
    {"<= 5", SQL_OP_LE, 2, 1},
    {">=3", SQL_OP_GE, 2, 1},
    {"< 3", SQL_OP_LT, 1, 1},
    {"<", SQL_OP_LT, 1, 1},
    /* Of the three rows of "<", only "<" itself can match "<x". */
    {"<x", SQL_OP_LT, 1, 1},
    {">", SQL_OP_GT, 1, 1},
    {"is null", SQL_OP_IS_NULL, 7, 1},
    {"IS NULL", SQL_OP_IS_NULL, 7, 1},
    {"IS NULLX", SQL_OP_IS_NULL, 7, 1},
    {" = 5", -1, -1, 0},
    {"x = 1", -1, -1, 0},
    {"IS  NULL", -1, -1, 1},
    {"IS NOT NULL", -1, -1, 1},
    /* An operator short of its last character is not that operator. */
    {"LIK", -1, -1, 1},
    {"IS NUL", -1, -1, 1},
    {"IS", -1, -1, 1},
    {"!", -1, -1, 0},
    {"", -1, -1, 0},
};

void expect_command(const CommandCase &c) {
  SCOPED_TRACE(c.text);
  int code = 99, len = 99;
  unsigned char flag = 99;
  const long compares = gdbl_calls_of("gen__str_ncmp_nc");
  EXPECT_EQ(sql__utils_get_command(c.text, &code, &len, &flag), SQL_OK);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(len, c.len);
  EXPECT_EQ(flag, c.flag);
  EXPECT_EQ(gdbl_calls_of("gen__str_ncmp_nc") - compares, c.compares) << "rows compared";
}

void expect_op(const OpCase &c) {
  SCOPED_TRACE(c.text);
  int op = 99;
  const char *next = nullptr;
  const long compares = gdbl_calls_of("gen__str_ncmp_nc");
  EXPECT_EQ(sql__utils_get_op(c.text, &op, &next), SQL_OK);
  EXPECT_EQ(op, c.code);
  EXPECT_EQ(next, c.advance < 0 ? c.text : c.text + c.advance);
  EXPECT_EQ(gdbl_calls_of("gen__str_ncmp_nc") - compares, c.compares) << "rows compared";
}

/* A text that begins with a keyword needs no terminator: placed to end where
** readable memory ends, every keyword and operator is recognised without a read
** past it, but for an operator of one character, which takes one more. */
TEST_F(LookupTest, KeywordsEndingAtAnInaccessiblePageNeedNoTerminator) {
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  auto at_end = [&](const std::string &text) {
    return (const char *)memcpy(pages.end() - text.size(), text.data(), text.size());
  };
  for (int command = 0; command <= SQL_CMD_CLEANUP; command++) {
    char keyword[ULMORA_SQL_ASC_COMMAND_SIZE];
    if (sql__utils_get_asc_command(command, keyword) != SQL_OK) continue;
    SCOPED_TRACE(keyword);
    int code = 99, len = 99;
    unsigned char flag = 99;
    EXPECT_EQ(sql__utils_get_command(at_end(keyword), &code, &len, &flag), SQL_OK);
    EXPECT_EQ(code, command);
    EXPECT_EQ(len, (int)strlen(keyword));
  }
  for (const std::string op : {"=", "LIKE", "!=", "<>", "<", "<=", ">", ">=", "IS NULL"}) {
    const std::string text = op.size() == 1 ? op + " " : op;
    SCOPED_TRACE(text);
    int code = 99;
    const char *next = nullptr, *start = at_end(text);
    EXPECT_EQ(sql__utils_get_op(start, &code, &next), SQL_OK);
    EXPECT_NE(code, -1);
    EXPECT_EQ(next, start + op.size());
  }
}

/* An empty text on the last readable byte: both lookups read its terminator and
** nothing after it, and find no row. */
TEST_F(LookupTest, EmptyTextOnTheLastReadableByteIsReadNoFurther) {
  GuardedPages pages(1);
  ASSERT_TRUE(pages.ok());
  char *text = pages.end() - 1;
  *text = '\0';
  int code = 99, len = 99, op = 99;
  unsigned char flag = 99;
  const char *next = nullptr;
  EXPECT_EQ(sql__utils_get_command(text, &code, &len, &flag), SQL_OK);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(sql__utils_get_op(text, &op, &next), SQL_OK);
  EXPECT_EQ(op, -1);
  EXPECT_EQ(next, text);
  EXPECT_EQ(gdbl_calls_of("gen__str_ncmp_nc"), 0);
  EXPECT_SILENT();
}

/* Each lookup by text is silent and allocates nothing. */
TEST_F(LookupTest, CommandAtTheStartOfAText) {
  for (const CommandCase &c : kCommandCases) {
    next_case();
    expect_command(c);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  }
}

TEST_F(LookupTest, OperatorAtTheStartOfAText) {
  for (const OpCase &c : kOpCases) {
    next_case();
    expect_op(c);
    EXPECT_SILENT();
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  }
}

/* Texts that begin no row: an empty one at the very end of its block, which the
** lookups read no further than its terminator (the sanitizers and valgrind see a
** read past it), and every first byte from 0x80 to 0xFF before the rest of a
** keyword or an operator. Each answers -1 and compares nothing. */
TEST_F(LookupTest, TextsThatBeginNoRowCompareNothing) {
  std::vector<std::string> texts;
  for (int b = 0x80; b <= 0xFF; b++)
    for (const char *rest : {"ELECT x", "= 1", "S NULL"})
      texts.push_back((char)b + std::string(rest));
  texts.emplace_back(); /* the empty text, in a block of one byte */
  for (const std::string &t : texts) {
    SCOPED_TRACE(testing::Message()
                 << "first byte " << (t.empty() ? 0 : (int)(unsigned char)t[0]));
    next_case();
    char *text = (char *)support::alloc(t.size() + 1);
    std::memcpy(text, t.c_str(), t.size() + 1);
    int code = 99, len = 99, op = 99;
    unsigned char flag = 99;
    const char *next = nullptr;
    EXPECT_EQ(sql__utils_get_command(text, &code, &len, &flag), SQL_OK);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(sql__utils_get_op(text, &op, &next), SQL_OK);
    EXPECT_EQ(op, -1);
    EXPECT_EQ(next, text);
    EXPECT_EQ(gdbl_calls_of("gen__str_ncmp_nc"), 0);
    EXPECT_SILENT();
    gen__mem_free(text, 1, "test", __LINE__);
  }
}

/* The three reverse lookups, by code to text, in one table. Each writes its text
** into a caller's buffer of its documented size and nothing behind it; a code of no
** row is one status check and the lookup's own status, with nothing written: not
** even through a pointer that passes the guard (1001), which no miss dereferences. */
struct Reverse {
  const char *name;
  size_t size; /* the documented buffer size */
  int miss;    /* the status for a code of no row */
  int (*call)(int a, int b, char *out);
};
const Reverse kCommand = {
    "command", ULMORA_SQL_ASC_COMMAND_SIZE, SQL_ERR_INTERNAL,
    [](int code, int, char *out) { return sql__utils_get_asc_command(code, out); }};
const Reverse kType = {"type", ULMORA_SQL_ASC_TYPE_SIZE, SQL_ERR_NO_TYPE,
                       [](int dialect, int type, char *out) {
                         return sql__utils_get_asc_type(dialect, type, out);
                       }};
const Reverse kOp = {"operator", ULMORA_SQL_ASC_OP_SIZE, SQL_ERR_NO_OP,
                     [](int op, int, char *out) { return sql__utils_get_asc_op(op, out); }};

TEST_F(LookupTest, ReverseLookups) {
  struct Case {
    const Reverse *lookup;
    int a, b;         /* the code; for a type name, the dialect and the type */
    const char *text; /* null: no row holds the code */
  } const cases[] = {
      {&kCommand, SQL_CMD_SELECT, 0, "SELECT "},
      {&kCommand, SQL_CMD_UPDATE, 0, "UPDATE "},
      {&kCommand, SQL_CMD_INSERT, 0, "INSERT INTO "},
      {&kCommand, SQL_CMD_DELETE, 0, "DELETE FROM "},
      {&kCommand, SQL_CMD_CREATE_TABLE, 0, "CREATE TABLE "},
      {&kCommand, SQL_CMD_ALTER_TABLE, 0, "ALTER TABLE "},
      {&kCommand, SQL_CMD_DATABASE, 0, "DATABASE "},
      {&kCommand, SQL_CMD_CLOSE_DATABASE, 0, "CLOSE DATABASE"},
      {&kCommand, SQL_CMD_CREATE_DATABASE, 0, "CREATE DATABASE "},
      {&kCommand, SQL_CMD_DROP_TABLE, 0, "DROP TABLE "},
      {&kCommand, SQL_CMD_BEGIN_WORK, 0, "BEGIN WORK"},
      {&kCommand, SQL_CMD_COMMIT_WORK, 0, "COMMIT WORK"},
      {&kCommand, SQL_CMD_ROLLBACK_WORK, 0, "ROLLBACK WORK"},
      {&kCommand, SQL_CMD_NEXT, 0, "NEXT"},
      {&kCommand, SQL_CMD_CLEANUP, 0, "CLEANUP"},
      {&kCommand, 9, 0, nullptr},
      {&kCommand, 10, 0, nullptr},
      {&kCommand, 11, 0, nullptr},
      {&kCommand, 18, 0, nullptr},
      {&kCommand, -1, 0, nullptr},
      {&kCommand, INT_MIN, 0, nullptr},
      {&kCommand, INT_MAX, 0, nullptr},
      {&kType, 0, SQL_TYPE_CHAR, "VARCHAR2"},
      {&kType, 0, SQL_TYPE_FLOAT, "NUMBER(16,8)"},
      {&kType, 0, SQL_TYPE_INT, "NUMBER"},
      {&kType, 0, SQL_TYPE_LONG, "LONG"},
      {&kType, 0, SQL_TYPE_INT_ALT, "NUMBER"},
      {&kType, 1, SQL_TYPE_CHAR, "VARCHAR"},
      {&kType, 1, SQL_TYPE_FLOAT, "FLOAT"},
      {&kType, 1, SQL_TYPE_INT, "INT"},
      {&kType, 1, SQL_TYPE_LONG, "TEXT"},
      {&kType, 1, SQL_TYPE_INT_ALT, "INT"},
      {&kType, 2, SQL_TYPE_CHAR, nullptr},
      {&kType, -1, SQL_TYPE_CHAR, nullptr},
      {&kType, INT_MIN, SQL_TYPE_FLOAT, nullptr},
      {&kType, INT_MAX, SQL_TYPE_INT, nullptr},
      {&kType, 0, -1, nullptr},
      {&kType, 0, 5, nullptr},
      {&kType, 1, -1, nullptr},
      {&kType, 1, INT_MIN, nullptr},
      {&kType, 1, INT_MAX, nullptr},
      {&kOp, SQL_OP_EQ, 0, "="},
      {&kOp, SQL_OP_LIKE, 0, "LIKE"},
      {&kOp, SQL_OP_NE, 0, "!="}, /* the first of its two texts */
      {&kOp, SQL_OP_LT, 0, "<"},
      {&kOp, SQL_OP_LE, 0, "<="},
      {&kOp, SQL_OP_GT, 0, ">"},
      {&kOp, SQL_OP_GE, 0, ">="},
      {&kOp, SQL_OP_IS_NULL, 0, "IS NULL"},
      {&kOp, 8, 0, nullptr},
      {&kOp, 9, 0, nullptr},
      {&kOp, -1, 0, nullptr},
      {&kOp, INT_MIN, 0, nullptr},
      {&kOp, INT_MAX, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.lookup->name << " " << c.a << "/" << c.b);
    next_case();
    /* The buffer of the documented size, and guard bytes behind it. */
    std::vector<char> out(c.lookup->size + 8, '#');
    const std::vector<char> untouched = out;
    if (c.text) {
      EXPECT_EQ(c.lookup->call(c.a, c.b, out.data()), SQL_OK);
      EXPECT_STREQ(out.data(), c.text);
      EXPECT_EQ(std::string(out.begin() + (long)c.lookup->size, out.end()), "########");
      EXPECT_SILENT();
    } else {
      EXPECT_EQ(c.lookup->call(c.a, c.b, out.data()), c.lookup->miss);
      EXPECT_EQ(out, untouched);
      EXPECT_EQ(c.lookup->call(c.a, c.b, bad_ptr<char>(1001)), c.lookup->miss);
      EXPECT_TRUE(log_lines().empty());
      EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
      EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 2);
    }
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
  }
}

/* Every operator text read back by the lookup by text gives its own code, and every
** keyword its own code and length: the two directions agree row by row. A keyword
** short of its last character is no keyword. */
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
    /* Short of its last character, a keyword is none. */
    text[std::strlen(text) - 1] = '\0';
    back = -2, len = -2;
    EXPECT_EQ(sql__utils_get_command(text, &back, &len, &flag), SQL_OK);
    EXPECT_EQ(back, -1) << text;
    EXPECT_EQ(len, 0) << text;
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
** by text answers as it does after it, and init changes nothing. Under CTest every
** case runs alone in a process of its own, and no fixture calls init, so here
** nothing has called it before. */
using BeforeInitTest = SqlTest;

TEST_F(BeforeInitTest, LookupsByTextAnswerAsAfterInit) {
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round ? "after init" : "before init");
    for (const CommandCase &c : kCommandCases) expect_command(c);
    for (const OpCase &c : kOpCases) expect_op(c);
    EXPECT_EQ(sql__utils_init(), SQL_OK);
  }
  EXPECT_SILENT();
  EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
}

}  // namespace
