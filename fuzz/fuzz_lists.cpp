/*
** Fuzz target: fetch attribute lists and record value lists. A fetch list of any
** length (zero and negative counts included) is copied, under a refusing gate or
** an allocation failure now and then, and both lists are released; a record value
** list of entries of any type code, long ones with or without a buffer, is released.
** Checked against a plain model: the copy's entries equal the source's in a block of
** its own, the documented status and report on failure with the target empty, and
** after the releases every list all zero, every entry's type -1 and no block live.
*/
#include "fuzz_common.h"

namespace {

void fetch_case(FuzzInput &in) {
  const int count = in.range(0, 7) == 0 ? -in.range(0, 3) : in.range(0, 40);
  sql_fetch from{}, to{};
  from.num_attrs = count;
  if (count > 0) {
    from.attrs = (sql_fetch_attr *)support::alloc((size_t)count * sizeof(sql_fetch_attr));
    for (size_t b = 0; b < (size_t)count * sizeof(sql_fetch_attr); b++)
      ((unsigned char *)from.attrs)[b] = in.byte();
  }
  /* The target is overwritten, not released: what it held stays the caller's. */
  sql_fetch_attr held{};
  to.attrs = &held, to.num_attrs = 99;

  const bool refused = in.range(0, 15) == 0;
  const bool fails = !refused && in.range(0, 3) == 0;
  gdbl_set_gate(!refused);
  if (fails) gdbl_fail_nth(GDBL_MEM_MALLOC, 1, (ullong)in.range(0, 1) * 1000);
  const int from_event = gdbl_event_count();
  const int status = sql__utils_copy_fetch(&from, &to);
  gdbl_set_gate(true);
  gdbl_fail_nth(0, 0, 0);
  const std::vector<support::LogLine> lines = support::log_since(from_event);

  if (refused) {
    FUZZ_CHECK(status == SQL_ERR_INTERNAL && lines.empty());
    FUZZ_CHECK(to.attrs == &held && to.num_attrs == 99);
  } else if (count <= 0) {
    FUZZ_CHECK(status == SQL_OK && lines.empty() && !to.attrs && to.num_attrs == 0);
  } else if (fails) {
    FUZZ_CHECK(status == SQL_ERR_NO_MEMORY && !to.attrs && to.num_attrs == 0);
    FUZZ_CHECK(lines.size() == 1 &&
               support::is_internal_report(lines[0], "((ullong)(fetch_to->attrs) > 1000)"));
    FUZZ_CHECK(support::count_since(from_event, GDBL_SIGNAL) == 1);
  } else {
    FUZZ_CHECK(status == SQL_OK && lines.empty() && to.num_attrs == count);
    FUZZ_CHECK(to.attrs != from.attrs && to.attrs != &held);
    FUZZ_CHECK(gdbl_block_size(to.attrs) == (ullong)count * sizeof(sql_fetch_attr));
    FUZZ_CHECK(std::memcmp(to.attrs, from.attrs, (size_t)count * sizeof(sql_fetch_attr)) == 0);
  }
  if (to.attrs == &held) to = sql_fetch{};
  FUZZ_CHECK(sql__utils_free_fetch(&from) == SQL_OK && sql__utils_free_fetch(&to) == SQL_OK);
  FUZZ_CHECK(!from.attrs && !from.num_attrs && !to.attrs && !to.num_attrs);
}

void rec_case(FuzzInput &in) {
  const int count = in.range(0, 7) == 0 ? -in.range(0, 3) : in.range(0, 12);
  const bool no_array = count <= 0 && in.range(0, 1);
  const int entries = count > 0 ? count : no_array ? 0 : in.range(0, 2);
  sql_rec rec{};
  rec.num_vals = count, rec.max_vals = in.int32();
  if (entries) rec.vals = (sql_rec_val *)support::alloc((size_t)entries * sizeof(sql_rec_val));
  for (int k = 0; k < entries; k++) {
    sql_rec_val &v = rec.vals[k];
    std::memset(&v, 0, sizeof v);
    const int t = in.range(0, 9);
    v.type = t < 6 ? t % 5 : t == 6 ? SQL_TYPE_LONG : t == 7 ? -1 : in.int32();
    /* Only a long entry below the count may own a buffer; the others own nothing. */
    if (v.type == SQL_TYPE_LONG && k < count && in.range(0, 3))
      v.raw = support::alloc((size_t)in.range(0, 64));
  }
  FUZZ_CHECK(sql__utils_free_rec(&rec) == SQL_OK);
  FUZZ_CHECK(!rec.vals && rec.num_vals == 0 && rec.max_vals == 0);
  FUZZ_CHECK(support::log_since(0).empty());
}

/* By the first byte's lowest bit: a record value list, or a fetch list. */
void (*const kCases[])(FuzzInput &) = {rec_case, fetch_case};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) { kCases[in.byte() & 1](in); });
}
