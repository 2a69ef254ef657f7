/*
** Fuzz target: the two lookups by text (statement keyword, operator) on any text,
** and the three reverse lookups on any code, against a plain model of the tables:
** the first row in table order whose text begins the input, letters compared
** without regard to case; the reverse lookups copy the first row's text or leave
** the buffer alone.
*/
#include "fuzz_common.h"

namespace {

struct Keyword {
  const char *text;
  int code, flag;
};

const Keyword kCommands[] = {
    {"SELECT ", 0, 1},        {"UPDATE ", 1, 1},        {"INSERT INTO ", 2, 1},
    {"DELETE FROM ", 3, 1},   {"CREATE TABLE ", 4, 1},  {"ALTER TABLE ", 5, 1},
    {"DATABASE ", 6, 0},      {"CLOSE DATABASE", 7, 1}, {"CREATE DATABASE ", 8, 0},
    {"DROP TABLE ", 12, 1},   {"BEGIN WORK", 13, 1},    {"COMMIT WORK", 14, 1},
    {"ROLLBACK WORK", 15, 1}, {"NEXT", 16, 1},          {"CLEANUP", 17, 1},
};
const Keyword kOps[] = {
    {"=", 0, 0},  {"LIKE", 1, 0}, {"!=", 2, 0}, {"<>", 2, 0},      {"<=", 4, 0},
    {">=", 6, 0}, {"<", 3, 0},    {">", 5, 0},  {"IS NULL", 7, 0},
};
const struct {
  int dialect, type;
  const char *name;
} kTypes[] = {
    {0, 0, "VARCHAR2"}, {0, 1, "NUMBER(16,8)"}, {0, 2, "NUMBER"}, {0, 3, "LONG"},
    {0, 4, "NUMBER"},   {1, 0, "VARCHAR"},      {1, 1, "FLOAT"},  {1, 2, "INT"},
    {1, 3, "TEXT"},     {1, 4, "INT"},
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool begins_with(const std::string &text, const char *keyword) {
  size_t n = std::strlen(keyword);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (lower(text[i]) != lower(keyword[i])) return false;
  return true;
}

template <size_t N>
const Keyword *model_match(const Keyword (&table)[N], const std::string &text) {
  for (const Keyword &k : table)
    if (begins_with(text, k.text)) return &k;
  return nullptr;
}

template <size_t N>
const Keyword *model_code(const Keyword (&table)[N], int code) {
  for (const Keyword &k : table)
    if (k.code == code) return &k;
  return nullptr;
}

void check_by_text(const std::string &text) {
  FuzzText t(text);
  int command = -7, len = -7;
  unsigned char flag = 7;
  FUZZ_CHECK(sql__utils_get_command(t.get(), &command, &len, &flag) == SQL_OK);
  const Keyword *c = model_match(kCommands, text);
  FUZZ_CHECK(command == (c ? c->code : -1));
  FUZZ_CHECK(len == (c ? (int)std::strlen(c->text) : 0));
  FUZZ_CHECK(flag == (c ? c->flag : 0));

  int op = -7;
  const char *next = nullptr;
  FUZZ_CHECK(sql__utils_get_op(t.get(), &op, &next) == SQL_OK);
  const Keyword *o = model_match(kOps, text);
  FUZZ_CHECK(op == (o ? o->code : -1));
  FUZZ_CHECK(next == t.get() + (o ? std::strlen(o->text) : 0));
}

/* The three reverse lookups: each calls its function and answers with the model's
** text (null for a miss), with the status of a miss beside it. */
struct Reverse {
  int (*call)(int code, int dialect, char *buf);
  const char *(*want)(int code, int dialect);
  int miss;
};

const char *model_text(const Keyword *k) { return k ? k->text : nullptr; }

const Reverse kReverse[] = {
    {[](int code, int, char *buf) { return sql__utils_get_asc_command(code, buf); },
     [](int code, int) { return model_text(model_code(kCommands, code)); }, SQL_ERR_INTERNAL},
    {[](int code, int, char *buf) { return sql__utils_get_asc_op(code, buf); },
     [](int code, int) { return model_text(model_code(kOps, code)); }, SQL_ERR_NO_OP},
    {[](int code, int dialect, char *buf) {
       return sql__utils_get_asc_type(dialect, code, buf);
     },
     [](int code, int dialect) -> const char * {
       for (const auto &row : kTypes)
         if (row.dialect == dialect && row.type == code) return row.name;
       return nullptr;
     },
     SQL_ERR_NO_TYPE},
};

/* The buffer is larger than any answer; what lies beyond the answer stays as it was. */
void check_reverse(const Reverse &lookup, int code, int dialect) {
  char buf[32];
  std::memset(buf, 'x', sizeof buf);
  const int checks = gdbl_event_count();
  const int status = lookup.call(code, dialect, buf);
  const char *want = lookup.want(code, dialect);
  const size_t n = want ? std::strlen(want) + 1 : 0;
  FUZZ_CHECK(status == (want ? SQL_OK : lookup.miss));
  if (want) FUZZ_CHECK(std::memcmp(buf, want, n) == 0);
  for (size_t i = n; i < sizeof buf; i++) FUZZ_CHECK(buf[i] == 'x');
  FUZZ_CHECK(support::count_since(checks, GDBL_STATUS_CHECK) == (want ? 0 : 1));
  FUZZ_CHECK(support::log_since(checks).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) {
    /* The first bytes choose codes for the reverse lookups: small ones mostly, so that
    ** hits and misses both occur, any 32-bit code now and then. */
    for (const Reverse &lookup : kReverse) {
      const uint8_t b = in.byte();
      const int code = (b & 0x80) ? in.int32() : (int)(b & 0x1f) - 2;
      check_reverse(lookup, code, (int)(b >> 5 & 3) - 1);
    }
    check_by_text(in.rest());
  });
}
