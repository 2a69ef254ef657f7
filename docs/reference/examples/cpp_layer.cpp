// The C++ layer as the reference shows it: each block between two marks is the example
// of one class's page.
#include <sql_utils.hpp>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace sql = ulmora::sql;

namespace {

int failures = 0;
void expect(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "cpp_layer: %s\n", what);
    failures++;
  }
}

void c_records() {
  // [c_records]
  sql_str sql{};  // all zero, as = {0} is in C
  sql_search search{};
  sql_results set{};
  int status = sql__utils_add_str(&sql, "SELECT 1", 0);
  if (status == SQL_OK)
    status = sql__utils_build_ascii_cond("trips", "city", "Bern", SQL_OP_EQ, &search);
  if (status == SQL_OK) status = sql_results_add_column(&set, SQL_TYPE_INT);
  sql__utils_free_results(&set);
  sql__utils_free_str(&sql);
  // [c_records]
  expect(status == SQL_OK && search.num_conds == 1, "c_records");
}

void status_and_result() {
  // [status]
  sql::result<sql::identifier> table = sql::check_identifier(" Trips ", "table");
  sql::status st = table.status();
  if (st.ok())
    std::printf("table \"%s\"\n", table->c_str());  // table "trips"
  else
    std::fprintf(stderr, "%s\n", st.reason());  // why it was refused
  if (st == sql::errc::bad_id) std::fputs("not a name\n", stderr);
  // [status]
  expect(st.ok() && *table == "trips", "status");
}

void result_value() {
  // [result]
  sql::result<sql::type_string> type =
      sql::type_text(sql::dialect::portable, sql::column_type::floating);
  std::string_view name = type.ok() ? type->view() : "?";  // "FLOAT"
  sql::result<sql::op_match> op = sql::lookup_op("<= 100");
  bool at_most = op.value().code == sql::op::le;  // op.value().length is 2
  // [result]
  expect(name == "FLOAT" && at_most && op.value().length == 2, "result");
}

void text_buffer() {
  // [str]
  sql::str text;  // frees its block when it ends
  sql::status st = text.append("SELECT * FROM ");
  if (st.ok()) st = text.append_name(sql::check_identifier("trips", "table").value());
  if (st.ok()) std::puts(text.c_str());  // SELECT * FROM "trips"
  sql::str kept;
  if (st.ok()) st = text.copy_to(kept);
  // [str]
  expect(st.ok() && kept.view() == "SELECT * FROM \"trips\"", "str");
}

void search_and_where() {
  // [search]
  sql::identifier trips = sql::check_identifier("trips", "table").value();
  sql::identifier city = sql::check_identifier("city", "column").value();
  sql::search conditions;  // up to 20 conditions of checked names
  sql::status st = conditions.add(trips, city, sql::op::like, "Ber*");
  if (st.ok()) st = conditions.ignore_case();
  sql::str text;
  sql::where_values values;  // the texts to bind, in placeholder order
  if (st.ok()) st = text.append("SELECT * FROM \"trips\"");
  if (st.ok()) st = text.append_where(conditions, sql::placeholder::dollar, 1, values);
  // ... WHERE lower("trips"."city") LIKE lower($1) ESCAPE '!'; values[0] is "Ber%"
  // [search]
  expect(st.ok() && values.size() == 1 && values[0] == "Ber%", "search");
}

void fetch_and_rec() {
  // [fetch]
  sql_fetch raw{};  // C++: {} where C writes = {0}, warning-free in both
  raw.attrs = static_cast<sql_fetch_attr *>(sql::allocate(sizeof(sql_fetch_attr)));
  if (raw.attrs) {
    *raw.attrs = sql_fetch_attr{"trips", "city", SQL_TYPE_CHAR, 65};
    raw.num_attrs = 1;
  }
  sql::fetch attrs(std::move(raw));  // raw is all zero again; attrs frees the array
  sql::fetch copy;
  sql::status st = attrs.copy_to(copy);
  for (const sql_fetch_attr &a : copy) std::printf("%s.%s\n", a.table, a.name);
  // [fetch]
  expect(st.ok() && copy.size() == 1 && raw.attrs == nullptr, "fetch");
}

void rec_list() {
  // [rec]
  sql_rec raw{};
  raw.vals = static_cast<sql_rec_val *>(sql::allocate(sizeof(sql_rec_val)));
  if (raw.vals) {
    *raw.vals = sql_rec_val{"note", SQL_TYPE_LONG, "", 0.0, 0, sql::duplicate("a note"), 6};
    raw.num_vals = raw.max_vals = 1;
  }
  sql::rec entries(std::move(raw));  // frees the text and the array when it ends
  sql::str text;
  sql::status st = text.append_rec_columns(entries);  // "note"
  // [rec]
  expect(st.ok() && text.view() == "\"note\"", "rec");
}

void block() {
  // [buffer]
  sql::buffer block = sql::buffer::make(64);  // from gen__mem_malloc, freed when it ends
  if (block) std::memcpy(block.get(), "a note", 7);
  char *copy = sql::duplicate("a long note");  // what a long cell or entry owns
  sql::deallocate(copy);                       // or handed to a record, which frees it
  // [buffer]
  expect(block && block.size() == 64, "buffer");
}

void result_set() {
  // [results]
  sql::results set;  // columns first, then rows
  sql::status st = set.add_column(sql::column_type::integer);
  if (st.ok()) st = set.add_column(sql::column_type::long_text);
  for (int id = 1; st.ok() && id <= 3; id++) {
    st = set.add_row();
    if (st.ok()) st = set.set(id - 1, 0, id);
    if (st.ok() && id != 2) st = set.set(id - 1, 1, std::string_view("a note"));
  }
  for (sql::row_view row : set)  // rows 0 to 2; row 1's note is null
    std::printf("%d %s\n", row.get<int>(0).value_or(0), row.is_null(1) ? "-" : "note");
  // [results]
  expect(st.ok() && set.num_rows() == 3 && set.is_null(1, 1), "results");
}

void merge_sets() {
  sql::results all, page;
  sql::status st = all.add_column(sql::column_type::integer);
  if (st.ok()) st = page.add_column(sql::column_type::integer);
  if (st.ok()) st = page.add_row();
  if (st.ok()) st = page.set(0, 0, 7);
  // [merge]
  // all holds copies of page's rows
  if (st.ok()) st = all.merge(page);
  std::optional<int> first = all.get<int>(0, 0);  // 7; nothing for a null cell
  // [merge]
  expect(st.ok() && first == 7, "merge");
}

#if ULMORA_SQL_CPP_EXCEPTIONS
void with_exceptions() {
  // [check]
  try {
    sql::str text;
    // each check() throws std::system_error on a failure
    text.append("SELECT 1").check();
    sql::identifier t = sql::check_identifier("a-b", "table").check();  // throws
    (void)t;
  } catch (const std::system_error &e) {
    std::fprintf(stderr, "%s (%d)\n", e.what(), e.code().value());  // SQL_ERR_BAD_ID
  }
  // [check]
}
#endif

}  // namespace

int main() {
  c_records();
  status_and_result();
  result_value();
  text_buffer();
  search_and_where();
  fetch_and_rec();
  rec_list();
  block();
  result_set();
  merge_sets();
#if ULMORA_SQL_CPP_EXCEPTIONS
  with_exceptions();
#endif
  return failures ? 1 : 0;
}
