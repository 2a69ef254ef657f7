/*
** The SQL identifier check: trimmed, 1 to 18 characters of letters, digits and "_",
** lowered in place; each refusal is one catalogue message under "ERROR".
*/
#include "sql_test.h"

#include <cstring>

namespace {

using IdentifierTest = SqlTest;

const char kKey542[] = "@$@#sql_utils@$@#GENERAL@$@#542@$@#%s is empty";
const char kKey548[] = "@$@#sql_utils@$@#GENERAL@$@#548@$@#%s has more than %d chars - %s";
const char kKey560[] =
    "@$@#sql_utils@$@#GENERAL@$@#560@$@#%s must consist of letters,digits,_ - %s";

TEST_F(IdentifierTest, AcceptsLowersOrRefusesWithOneMessage) {
  struct Case {
    const char *id, *label;
    const char *key;     /* null: accepted */
    const char *message; /* the "ERROR" line, formatted by the double from the key's text */
    const char *after;   /* the buffer afterwards */
  } cases[] = {
      {"customer_id", "col", nullptr, nullptr, "customer_id"},
      {"Customer_ID", "col", nullptr, nullptr, "customer_id"},
      {"  Abc\t ", "col", nullptr, nullptr, "abc"},
      /* Keywords and leading digits are names like any other. */
      {"1st_col", "col", nullptr, nullptr, "1st_col"},
      {"SELECT", "col", nullptr, nullptr, "select"},
      {"_X", "col", nullptr, nullptr, "_x"},
      /* The edges of each accepted range. */
      {"z9_Z0", "col", nullptr, nullptr, "z9_z0"},
      {"Aa_0", "col", nullptr, nullptr, "aa_0"},
      {"a", "col", nullptr, nullptr, "a"},
      {"ABCDEFGHIJKLMNOPQ", "col", nullptr, nullptr, "abcdefghijklmnopq"},
      {"abcdefghijklmnopqr", "col", nullptr, nullptr, "abcdefghijklmnopqr"},
      /* Blanks around, of every kind, do not count against the limit. */
      {"  ABCDEFGHIJKLMNOPQR  ", "col", nullptr, nullptr, "abcdefghijklmnopqr"},
      {" \tABCDEFGHIJKLMNOPQR\r\n", "col", nullptr, nullptr, "abcdefghijklmnopqr"},
      {"", "tbl", kKey542, "tbl is empty", ""},
      {"   \t ", "tbl", kKey542, "tbl is empty", ""},
      /* The label is a value, never a format. */
      {"", "%s%d", kKey542, "%s%d is empty", ""},
      {"ABCDEFGHIJKLMNOPQRS", "tbl", kKey548,
       "tbl has more than 18 chars - ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
      {" ABCDEFGHIJKLMNOPQRS ", "tbl", kKey548,
       "tbl has more than 18 chars - ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS"},
      {" Table_Name_Far_Too_Long ", "tbl", kKey548,
       "tbl has more than 18 chars - Table_Name_Far_Too_Long", "Table_Name_Far_Too_Long"},
      /* Lowered up to the refused character, left as trimmed from it on. */
      {"AB-CD", "tbl", kKey560, "tbl must consist of letters,digits,_ - ab-CD", "ab-CD"},
      {" My Table ", "tbl", kKey560, "tbl must consist of letters,digits,_ - my Table",
       "my Table"},
      {"-", "tbl", kKey560, "tbl must consist of letters,digits,_ - -", "-"},
      {"A%sB", "tbl", kKey560, "tbl must consist of letters,digits,_ - a%sB", "a%sB"},
      /* The characters just outside each accepted range, and just beyond ASCII. */
      {"A/B", "col", kKey560, "col must consist of letters,digits,_ - a/B", "a/B"},
      {"A:B", "col", kKey560, "col must consist of letters,digits,_ - a:B", "a:B"},
      {"A@B", "col", kKey560, "col must consist of letters,digits,_ - a@B", "a@B"},
      {"A[B", "col", kKey560, "col must consist of letters,digits,_ - a[B", "a[B"},
      {"A`B", "col", kKey560, "col must consist of letters,digits,_ - a`B", "a`B"},
      {"A{B", "col", kKey560, "col must consist of letters,digits,_ - a{B", "a{B"},
      {"A\x7FQ", "col", kKey560, "col must consist of letters,digits,_ - a\x7FQ", "a\x7FQ"},
      {"A\x80Q", "col", kKey560, "col must consist of letters,digits,_ - a\x80Q", "a\x80Q"},
      {"A\xFFQ", "col", kKey560, "col must consist of letters,digits,_ - a\xFFQ", "a\xFFQ"},
      /* A byte of 128 or more is never lowered and always refused. */
      {"CAF\xC9X", "col", kKey560, "col must consist of letters,digits,_ - caf\xC9X",
       "caf\xC9X"},
      {"\xE9T", "col", kKey560, "col must consist of letters,digits,_ - \xE9T", "\xE9T"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    next_case();
    char id[64];
    std::strcpy(id, c.id);
    int status = sql__utils_val_sql_id(id, c.label);
    EXPECT_STREQ(id, c.after);
    EXPECT_EQ(gdbl_memory_calls(GDBL_MEM_ANY), 0);
    EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
    if (!c.key) {
      EXPECT_EQ(status, SQL_OK);
      EXPECT_EQ(gdbl_event_count(), 0);
      continue;
    }
    EXPECT_EQ(status, SQL_ERR_BAD_ID);
    /* The key goes whole to the catalogue, its answer is the format of one "ERROR"
    ** line, and one status check follows. */
    ASSERT_EQ(gdbl_event_count(), 3);
    EXPECT_EQ(gdbl_event_at(0)->what, GDBL_NLS);
    EXPECT_STREQ(gdbl_event_at(0)->text, c.key);
    EXPECT_EQ(gdbl_event_at(1)->what, GDBL_LOG);
    EXPECT_EQ(log_lines(), (std::vector<LogLine>{{"ERROR", c.message}}));
    EXPECT_EQ(gdbl_event_at(2)->what, GDBL_STATUS_CHECK);
    EXPECT_STREQ(gdbl_event_at(2)->file, "code/sql/sql_utils.cpp");
    EXPECT_GT(gdbl_event_at(2)->line, 0);
  }
}

/* Every byte between two letters: one below 128 goes through gen__str_tolower2
** once, 0x7F included, and one of 128 or more never; letters, digits and "_" are
** accepted, anything else is refused with message 560 and left as it was, and the
** letter after a refused byte is not looked at. */
TEST_F(IdentifierTest, EveryByteBelow128IsLoweredOnceAndNoOtherByteEver) {
  for (int b = 1; b < 256; b++) {
    SCOPED_TRACE(b);
    next_case();
    char id[] = {'A', (char)b, 'Z', '\0'};
    const bool upper = b >= 'A' && b <= 'Z';
    const bool accepted = upper || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
    EXPECT_EQ(sql__utils_val_sql_id(id, "col"), accepted ? SQL_OK : SQL_ERR_BAD_ID);
    EXPECT_EQ(gdbl_calls_of("gen__str_tolower2"), 1 + (b < 128) + accepted);
    EXPECT_EQ(id[0], 'a');
    EXPECT_EQ((unsigned char)id[1], upper ? b + ('a' - 'A') : b);
    EXPECT_EQ(id[2], accepted ? 'z' : 'Z');
    ASSERT_EQ(count_of(GDBL_NLS), accepted ? 0 : 1);
    if (!accepted) {
      EXPECT_STREQ(events_of(GDBL_NLS)[0]->text, kKey560);
    }
  }
}

/* A text beyond the int range comes back from trimming with a length below zero,
** or wrapped: such a length is refused as too long, never taken for a short one. */
TEST_F(IdentifierTest, LengthBelowZeroFromTrimmingIsTooLong) {
  for (int answer : {-1, -2147483647 - 1}) {
    SCOPED_TRACE(answer);
    next_case();
    gdbl_answer_trim(answer);
    char id[] = "  Name  ";
    EXPECT_EQ(sql__utils_val_sql_id(id, "col"), SQL_ERR_BAD_ID);
    EXPECT_EQ(log_lines(),
              (std::vector<LogLine>{{"ERROR", "col has more than 18 chars - Name"}}));
    ASSERT_EQ(count_of(GDBL_NLS), 1);
    EXPECT_STREQ(events_of(GDBL_NLS)[0]->text, kKey548);
    EXPECT_EQ(count_of(GDBL_STATUS_CHECK), 1);
    EXPECT_EQ(count_of(GDBL_SIGNAL), 0);
  }
}

/* The check never writes beyond the caller's text: its terminator stays where
** trimming put it and the bytes after it are left alone. */
TEST_F(IdentifierTest, WritesOnlyWithinTheText) {
  char id[32];
  std::memset(id, '#', sizeof id);
  std::memcpy(id, " Name_1 ", 9);
  EXPECT_EQ(sql__utils_val_sql_id(id, "col"), SQL_OK);
  EXPECT_STREQ(id, "name_1");
  for (size_t i = 9; i < sizeof id; i++) EXPECT_EQ(id[i], '#') << i;
}

}  // namespace
