/*
** Fuzz target: identifier validation on any text, against a plain model: trim the
** blanks, refuse an empty text or one of more than 18 characters, then lower and
** test each character until the first one that is not a letter, a digit or "_".
** Each refusal gives exactly one "ERROR" line with the buffer as it stood, one
** status check and no error signal; an acceptance gives nothing at all.
*/
#include "fuzz_common.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allowed(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

struct Model {
  int status;
  std::string buffer, line; /* the buffer afterwards; the log line, if any */
};

Model model(const std::string &id, const std::string &label) {
  size_t b = 0, e = id.size();
  while (b < e && blank(id[b])) b++;
  while (e > b && blank(id[e - 1])) e--;
  std::string s = id.substr(b, e - b);
  if (s.empty()) return {SQL_ERR_BAD_ID, s, "ERROR: " + label + " is empty"};
  if (s.size() > 18)
    return {SQL_ERR_BAD_ID, s, "ERROR: " + label + " has more than 18 chars - " + s};
  for (char &c : s) {
    const unsigned char u = (unsigned char)c;
    if (u < 128 && u >= 'A' && u <= 'Z') c = (char)(u - 'A' + 'a');
    if (!allowed((unsigned char)c))
      return {SQL_ERR_BAD_ID, s,
              "ERROR: " + label + " must consist of letters,digits,_ - " + s};
  }
  return {SQL_OK, s, ""};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) {
    const std::string label = in.text(8);
    const std::string id = in.rest();
    /* On a refused character the buffer, and the message, show the text lowered up to
    ** that character and as trimming left it from there on. */
    const Model want = model(id, label);
    FuzzText buf(id);
    FuzzText lab(label);
    FUZZ_CHECK(sql__utils_val_sql_id(buf.get(), lab.get()) == want.status);
    FUZZ_CHECK(want.buffer == buf.get());
    const std::vector<support::LogLine> lines = support::log_since(0);
    if (want.status == SQL_OK) {
      FUZZ_CHECK(lines.empty());
      FUZZ_CHECK(support::count_since(0, GDBL_STATUS_CHECK) == 0);
    } else {
      FUZZ_CHECK(lines.size() == 1);
      FUZZ_CHECK(lines[0].str() == want.line);
      FUZZ_CHECK(support::count_since(0, GDBL_STATUS_CHECK) == 1);
      FUZZ_CHECK(support::count_since(0, GDBL_NLS) == 1);
    }
    FUZZ_CHECK(support::count_since(0, GDBL_SIGNAL) == 0);
    FUZZ_CHECK(gdbl_memory_calls(GDBL_MEM_ANY) == 0);
  });
}
