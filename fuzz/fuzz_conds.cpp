/*
** Fuzz target: the condition builders, the case-insensitive mark, the copy and the
** emptying of searches, on two searches, with texts of any length, operator codes
** of any value, counts at and beyond their edges and a refusing trace gate, all
** decoded from the input. Each step is checked against a plain model: the slots a
** builder fills, cut to the field limits (18 characters for names, 64 for values and
** the lower-cased work copy of a table name), the soft reports in order, the
** "LIKE" rule, the refusals, and a search that a refused call leaves as it was.
*/
#include "fuzz_common.h"

namespace {

/* What a slot holds, as far as the builders define it. */
struct Slot {
  std::string table, name, value, table2, name2;
  int op = 0, value_type = 0;
  bool not_sensitive = false, is_field = false;
  /* False once the slot may hold what an earlier condition left in fields that the
  ** builder that filled it again does not write. */
  bool exact = true;
};

struct Search {
  Slot slots[ULMORA_SQL_MAX_CONDS];
  int num = 0;
};

std::string cut(const std::string &s, size_t n) { return s.substr(0, n); }
std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}
int like_rule(int op, const std::string &pattern) {
  return (op == SQL_OP_LIKE && pattern.find('*') == std::string::npos) ? SQL_OP_EQ : op;
}

void check_search(const sql_search &s, const Search &m) {
  FUZZ_CHECK(s.num_conds == m.num);
  for (int k = 0; k < ULMORA_SQL_MAX_CONDS; k++) {
    const sql_cond &c = s.conds[k];
    const Slot &w = m.slots[k];
    FUZZ_CHECK(std::memchr(c.table, 0, sizeof c.table) &&
               std::memchr(c.name, 0, sizeof c.name));
    FUZZ_CHECK(std::memchr(c.value.s, 0, sizeof c.value.s));
    FUZZ_CHECK(std::memchr(c.table2, 0, sizeof c.table2) &&
               std::memchr(c.name2, 0, sizeof c.name2));
    FUZZ_CHECK(w.table == c.table && w.name == c.name && w.op == c.op);
    FUZZ_CHECK(w.not_sensitive == (c.not_sensitive == 1) || (!w.exact && !w.not_sensitive));
    if (w.is_field) {
      FUZZ_CHECK(c.is_field == 1 && w.table2 == c.table2 && w.name2 == c.name2);
    } else {
      FUZZ_CHECK(w.value == c.value.s && c.value_type == w.value_type);
    }
    if (w.exact) {
      FUZZ_CHECK(c.is_field == (w.is_field ? 1 : 0) &&
                 c.not_sensitive == (w.not_sensitive ? 1 : 0));
      FUZZ_CHECK(w.table2 == c.table2 && w.name2 == c.name2 && w.value == c.value.s);
      FUZZ_CHECK(c.value_type == w.value_type);
    }
  }
}

/* The reports since event `from` are exactly these checks, in order, each with one
** error signal. */
void check_reports(int from, const std::vector<std::string> &checks) {
  const std::vector<support::LogLine> lines = support::log_since(from);
  FUZZ_CHECK(lines.size() == checks.size());
  for (size_t i = 0; i < checks.size(); i++)
    FUZZ_CHECK(support::is_internal_report(lines[i], checks[i]));
  FUZZ_CHECK(support::count_since(from, GDBL_SIGNAL) == (int)checks.size());
}

const char *const kFull = "search->num_conds >= 0 && search->num_conds < 20";

/* A builder refused by the gate (silently) or by a full search (one report); false
** when it went on to fill a slot. */
bool builder_refused(int status, bool refused_gate, bool room, int from) {
  if (!refused_gate && room) return false;
  FUZZ_CHECK(status == SQL_ERR_INTERNAL);
  check_reports(from,
                refused_gate ? std::vector<std::string>{} : std::vector<std::string>{kFull});
  return true;
}

/* Refills a slot: builders write the fields that they define; whether they clear the
** others is theirs to choose, so those are no longer known unless the slot was clean. */
Slot &refill(Search &m, int k) {
  Slot &w = m.slots[k];
  const bool clean = w.exact && w.table.empty() && w.name.empty() && !w.not_sensitive &&
                     !w.is_field && w.value.empty() && w.table2.empty() && w.name2.empty() &&
                     w.op == 0;
  w = Slot();
  w.exact = clean;
  return w;
}

/* The two searches and their models. */
struct Searches {
  sql_search s[2];
  Search m[2];
  Searches() { std::memset(s, 0, sizeof s); }
};

/* One step: the search it works on and its model, the gate's answer, whether the
** search has a free slot, the operator code decoded for it, and its first event. */
struct Step {
  FuzzInput &in;
  Searches &all;
  int i;
  sql_search &s;
  Search &m;
  bool refused_gate, room;
  int op, from;
};

void ascii_cond(Step &st) {
  const std::string table = st.in.text(80), field = st.in.text(80), val = st.in.text(80);
  FuzzText t(table), f(field), v(val);
  const int status = sql__utils_build_ascii_cond(t.get(), f.get(), v.get(), st.op, &st.s);
  if (builder_refused(status, st.refused_gate, st.room, st.from)) return;
  FUZZ_CHECK(status == SQL_OK);
  std::vector<std::string> reports;
  if (table.size() > 18)
    reports.push_back("((table)?(int)strlen(table):0) <= (sizeof(ascii_cond->table)-1)");
  if (field.size() > 18)
    reports.push_back("((field)?(int)strlen(field):0) <= (sizeof(ascii_cond->name)-1)");
  if (val.size() > 64)
    reports.push_back("((val)?(int)strlen(val):0) <= (sizeof(ascii_cond->value.s)-1)");
  check_reports(st.from, reports);
  Slot &w = refill(st.m, st.m.num++);
  w.table = cut(table, 18), w.name = cut(field, 18), w.value = cut(val, 64);
  w.op = like_rule(st.op, val), w.value_type = SQL_TYPE_CHAR;
}

void field_cond(Step &st) {
  const std::string table = st.in.text(80), name = st.in.text(40), table2 = st.in.text(80),
                    name2 = st.in.text(40);
  FuzzText t(table), n(name), t2(table2), n2(name2);
  const int status =
      sql__utils_build_field_cond(t.get(), n.get(), st.op, t2.get(), n2.get(), &st.s);
  if (builder_refused(status, st.refused_gate, st.room, st.from)) return;
  FUZZ_CHECK(status == SQL_OK);
  const std::string lwr = lower(cut(table, 64)), lwr2 = lower(cut(table2, 64));
  std::vector<std::string> reports;
  if (table.size() > 64)
    reports.push_back("((table)?(int)strlen(table):0) <= (sizeof(table_lwr)-1)");
  if (table2.size() > 64)
    reports.push_back("((table2)?(int)strlen(table2):0) <= (sizeof(table2_lwr)-1)");
  if (lwr.size() > 18)
    reports.push_back(
        "((table_lwr)?(int)strlen(table_lwr):0) <= "
        "(sizeof(field_cond->table)-1)");
  if (name.size() > 18)
    reports.push_back("((name)?(int)strlen(name):0) <= (sizeof(field_cond->name)-1)");
  if (lwr2.size() > 18)
    reports.push_back(
        "((table2_lwr)?(int)strlen(table2_lwr):0) <= "
        "(sizeof(field_cond->table2)-1)");
  if (name2.size() > 18)
    reports.push_back("((name2)?(int)strlen(name2):0) <= (sizeof(field_cond->name2)-1)");
  check_reports(st.from, reports);
  Slot &w = refill(st.m, st.m.num++);
  w.table = cut(lwr, 18), w.name = cut(name, 18), w.table2 = cut(lwr2, 18);
  w.name2 = cut(name2, 18), w.op = like_rule(st.op, name), w.is_field = true;
}

/* The case-insensitive mark of the last condition. */
void not_sensitive(Step &st) {
  const int status = sql__utils_set_ascii_cond_not_sensitive(&st.s);
  if (st.refused_gate) {
    FUZZ_CHECK(status == SQL_ERR_INTERNAL);
    check_reports(st.from, {});
  } else if (st.m.num < 1 || st.m.num > 20) {
    FUZZ_CHECK(status == SQL_ERR_INTERNAL);
    FUZZ_CHECK(support::log_since(st.from).size() == 1 &&
               support::count_since(st.from, GDBL_SIGNAL) == 1);
  } else {
    FUZZ_CHECK(status == SQL_OK);
    check_reports(st.from, {});
    st.m.slots[st.m.num - 1].not_sensitive = true;
  }
}

/* A copy onto the other search. */
void copy(Step &st) {
  sql_search &to = st.all.s[1 - st.i];
  FUZZ_CHECK(sql__utils_copy_search(&st.s, &to) == SQL_OK);
  check_reports(st.from, {});
  Search copied;
  for (int k = 0; k < st.m.num; k++) copied.slots[k] = st.m.slots[k];
  copied.num = st.m.num > 0 ? st.m.num : 0;
  st.all.m[1 - st.i] = copied;
  check_search(to, copied);
}

/* Emptying: the count only. */
void empty(Step &st) {
  FUZZ_CHECK(sql__utils_free_search(&st.s) == SQL_OK);
  check_reports(st.from, {});
  st.m.num = 0;
}

/* A count at an edge: full, empty or negative. */
void edge_count(Step &st) {
  const int counts[] = {20, 0, -1, -20, (int)0x80000000};
  st.m.num = st.s.num_conds = counts[st.in.range(0, 4)];
}

/* A search copied onto itself: its conditions kept, a count below 0 read as 0. */
void copy_onto_itself(Step &st) {
  FUZZ_CHECK(sql__utils_copy_search(&st.s, &st.s) == SQL_OK);
  check_reports(st.from, {});
  st.m.num = st.m.num > 0 ? st.m.num : 0;
  for (int k = st.m.num; k < ULMORA_SQL_MAX_CONDS; k++) st.m.slots[k] = Slot();
}

void (*const kOps[])(Step &) = {ascii_cond, field_cond, not_sensitive,   copy,
                                empty,      edge_count, copy_onto_itself};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_one(data, size, [](FuzzInput &in) {
    Searches all;
    fuzz_steps(in, 48, kOps, [&](void (*op)(Step &)) {
      const int i = in.range(0, 1);
      const bool refused_gate = in.range(0, 15) == 0;
      gdbl_set_gate(!refused_gate);
      const int from = gdbl_event_count();
      const bool room = (unsigned)all.m[i].num <= 19;
      const uint8_t opb = in.byte();
      const int code = (opb & 0x80) ? in.int32() : (int)(opb & 0x0f) - 3;
      Step st{in, all, i, all.s[i], all.m[i], refused_gate, room, code, from};
      op(st);
      gdbl_set_gate(true);
      check_search(st.s, st.m);
    });
  });
}
