/*
** layer_check.cpp: every part of the C++ layer, as a caller's translation unit
** compiles it: each function called and each template instantiated once, so that the
** strict warnings see all of it, and its promises about types held as static
** assertions. Compiling is the check; nothing here runs.
*/
#include "sql_utils.hpp"

#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace sql = ulmora::sql;

/* Owners are move-only, and moving them cannot fail. */
template <class Owner>
constexpr bool move_only() {
  // All four traits must hold: an owner that could be copied, or whose move might throw, makes the
  // function false and stops the build at the assertion below.
  return !std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner> &&
         std::is_nothrow_move_constructible_v<Owner> &&
         std::is_nothrow_move_assignable_v<Owner>;
}
static_assert(move_only<sql::str>() && move_only<sql::search>() && move_only<sql::results>() &&
                  move_only<sql::fetch>() && move_only<sql::rec>() && move_only<sql::buffer>(),
              "owners are move-only");
static_assert(std::is_error_code_enum_v<sql::errc>, "errc converts to std::error_code");
static_assert(sql::status().ok() && !sql::status(sql::errc::no_memory).ok(),
              "constexpr status");
// A status built from a raw C code compares equal to the enumerator, so both spellings of a
// failure can be mixed in one caller.
static_assert(sql::status(SQL_ERR_BAD_ID) == sql::errc::bad_id, "codes are the module's");
// One enumerator of each enum is held against the C header; the other enumerators are not compared
// here.
static_assert(sql::code_of(sql::command::rollback_work) == SQL_CMD_ROLLBACK_WORK &&
                  sql::code_of(sql::column_type::integer_alt) == SQL_TYPE_INT_ALT &&
                  sql::code_of(sql::op::is_null) == SQL_OP_IS_NULL &&
                  sql::code_of(sql::dialect::portable) == 1,
              "the codes of the C header");
// The identifier limit counts characters only, while the command size macro includes the
// terminator, hence the + 1 on one side alone.
static_assert(sql::identifier::capacity == ULMORA_SQL_ID_MAX_LEN &&
                  sql::command_string::capacity + 1 == ULMORA_SQL_ASC_COMMAND_SIZE,
              "fixed texts hold the longest answer");
/* No view of a temporary: a fixed text gives a view (and converts to one) only as an
** lvalue, and a temporary result answers its value itself, so that
** `op_text(op::le).value().view()` and `std::string_view v = command_text(c).check();`
** do not compile, and `const auto &n = check_identifier(...).check();` holds a value. */
template <class T, class = void>
struct has_view : std::false_type {};
// Chosen only where view() can be called on a T. The value category comes from T itself: declval
// gives an rvalue for a plain type and an lvalue for T&, so has_view<X> and has_view<X &> ask
// different questions.
template <class T>
struct has_view<T, std::void_t<decltype(std::declval<T>().view())>> : std::true_type {};
template <class T, class = void>
struct has_arrow : std::false_type {};
template <class T>
struct has_arrow<T, std::void_t<decltype(std::declval<T>().operator->())>> : std::true_type {};
// decltype of a call keeps a returned reference, so the alias tells a value (X) from a reference
// (const X &).
template <class T>
using value_of = decltype(std::declval<T>().value());
template <class T>
using star_of = decltype(*std::declval<T>());

// The const rvalue is tested as well, because it would bind to an overload qualified with const &
// if nothing else refused it.
static_assert(has_view<const sql::op_string &>::value && has_view<sql::identifier &>::value &&
                  !has_view<sql::op_string>::value &&
                  !has_view<const sql::identifier &&>::value,
              "a view of a fixed text only as an lvalue");
static_assert(std::is_convertible_v<sql::command_string &, std::string_view> &&
                  !std::is_convertible_v<sql::command_string, std::string_view> &&
                  !std::is_convertible_v<sql::identifier &&, std::string_view>,
              "no conversion of a temporary fixed text to a view");
// The exact type matters: a result returning op_string && would fail here, since such a reference
// would dangle once the temporary result ended, while a returned value has its lifetime extended
// by a const reference.
static_assert(std::is_same_v<value_of<sql::result<sql::op_string>>, sql::op_string> &&
                  std::is_same_v<star_of<sql::result<sql::identifier>>, sql::identifier> &&
                  !has_view<value_of<sql::result<sql::op_string>>>::value,
              "a temporary result answers its value");
// Even a non-const result gives a const reference, so a caller reads the value without a copy and
// cannot change it in place.
static_assert(
    std::is_same_v<value_of<const sql::result<sql::op_string> &>, const sql::op_string &> &&
        std::is_same_v<star_of<sql::result<sql::identifier> &>, const sql::identifier &>,
    "a result that lives answers a reference to its value");
static_assert(has_arrow<const sql::result<sql::op_match> &>::value &&
                  !has_arrow<sql::result<sql::op_match>>::value,
              "no member of a temporary result's value through ->");
#if ULMORA_SQL_CPP_EXCEPTIONS
template <class T>
using check_of = decltype(std::declval<T>().check());
static_assert(
    std::is_same_v<check_of<sql::result<sql::identifier>>, sql::identifier> &&
        std::is_same_v<check_of<sql::result<sql::identifier> &>, const sql::identifier &>,
    "check() of a temporary answers the value");
#endif
// Two pointers are 16 bytes on a 64-bit target, the most that the System V x86-64 convention
// returns in registers, and only for a trivially copyable type.
static_assert(sizeof(sql::status) <= 2 * sizeof(void *) &&
                  std::is_trivially_copyable_v<sql::status>,
              "a status is returned in registers");

#ifdef LAYER_NO_EXCEPTIONS
// The build that turns exceptions off defines LAYER_NO_EXCEPTIONS; the header has to reach the
// same answer through its own macro.
static_assert(ULMORA_SQL_CPP_EXCEPTIONS == 0, "no check() without exceptions");
#else
static_assert(ULMORA_SQL_CPP_EXCEPTIONS == 1, "check() with exceptions");
#endif

/* A use of every function; the sum only keeps each answer read. */
std::size_t layer_check();
// The separate declaration above satisfies warnings about external functions without a prototype,
// and external linkage keeps the unused function from being reported.
std::size_t layer_check() {
  std::size_t sum = 0;
  sql::status st = sql::init();
  // Copy initialisation works only while the conversion from status to std::error_code stays
  // implicit.
  const std::error_code ec = st;
  sum += static_cast<std::size_t>(ec.value()) + std::string_view(st.text()).size();
  sum += sql::category().message(SQL_OK).size();
  sum += std::error_code(sql::errc::no_memory) == std::errc::not_enough_memory;

  const auto command = sql::lookup_command("SELECT ");
  const auto op = sql::lookup_op("<=");
  sum += command->length + op->length + command.value_or(sql::command_match()).length;
  // The result is named because ne->view() below needs an lvalue; the temporaries beside it are
  // asked only for size(), which leaves no view behind.
  const auto ne = sql::op_text(sql::op::ne);
  sum += sql::command_text(sql::command::select).value().size() +
         sql::type_text(sql::dialect::classic, sql::column_type::floating).value().size() +
         ne->view().size();
  const auto id = sql::check_identifier(" Orders ", "table");
  sum += id->size() + (*id == "orders");

  sql::str text;
  st = text.append(id->view());
  st = text.clear();
  st = text.print();
  sql::str copy;
  st = text.copy_to(copy);
  sum +=
      copy.view().size() + copy.size() + std::string_view(copy.c_str()).size() + copy.empty();

  sql::search search;
  st = search.add(*id, *id, sql::op::like, "*a*");
  st = search.add_columns(*id, *id, sql::op::lt, *id, *id);
  st = search.ignore_case();
  sql::where_values values;
  st = text.append_name(*id);
  st = text.append_placeholder(sql::placeholder::colon, 1);
  st = text.append_where(search, sql::placeholder::dollar, 2, values);
  for (std::string_view value : values) sum += value.size();
  sum += static_cast<std::size_t>(values.size()) + values.empty() + values[0].size() +
         std::string_view(values.c_str(0)).size() + (values.get() != nullptr);
  sql::search search2;
  st = search.copy_to(search2);
  for (const sql_cond &cond : search2) sum += static_cast<std::size_t>(cond.op);
  sum += static_cast<std::size_t>(search2.size() + search2[0].op) + search2.empty();

  sql::results set;
  // The order of these four calls fixes the column numbers used below: 0 is text, 1 a double, 2 an
  // int and 3 the long text set to null. Each set() and get<T>() must match it.
  st = set.add_column(sql::column_type::character);
  st = set.add_column(sql::column_type::floating);
  st = set.add_column(sql::column_type::integer);
  st = set.add_column(sql::column_type::long_text);
  st = set.reserve(4);
  st = set.add_row();
  st = set.set(0, 0, std::string_view("Anna"));
  st = set.set(0, 1, 420.5);
  st = set.set(0, 2, 600);
  st = set.set_null(0, 3);
  st = set.merge(set);
  for (const sql::row_view row : set)
    sum += static_cast<std::size_t>(row.index() + row.get<int>(2).value_or(0)) +
           row.get<std::string_view>(0).value_or("").size() +
           static_cast<std::size_t>(row.get<double>(1).value_or(0)) + row.is_null(3);
  sum += static_cast<std::size_t>(set.num_columns() + set.num_rows()) + set.is_null(0, 0) +
         (set.type(0) == sql::column_type::character) + set.row(0).is_null(1) +
         static_cast<std::size_t>(set.get<int>(0, 2).value_or(0));
  // The pair covers both moves: construction from set, then assignment back into the moved-from
  // object.
  sql::results moved(std::move(set));
  set = std::move(moved);

  sql::fetch attrs, attrs2;
  st = attrs.copy_to(attrs2);
  for (const sql_fetch_attr &attr : attrs2) sum += static_cast<std::size_t>(attr.len);
  sql::rec rec_values;
  for (const sql_rec_val &val : rec_values) sum += static_cast<std::size_t>(val.type);
  sum += static_cast<std::size_t>(attrs.size() + rec_values.size());
  st = text.append_columns(attrs);
  st = text.append_rec_columns(rec_values);
  st = text.append_rec_values(rec_values, sql::placeholder::question, 1);
  st = text.append_rec_assignments(rec_values, sql::placeholder::dollar, 2);
  st = rec_values.reset();
  // Ownership passes from rec_values to the plain C struct and then to adopted; std::move marks
  // the second step, after which raw is no longer the owner.
  sql_rec raw = rec_values.release();
  sql::rec adopted(std::move(raw));

  sql::buffer block = sql::buffer::make(16);
  sum += block.size() + (block.get() != nullptr) + static_cast<bool>(block);
  // release() comes first so that the buffer gives up its block; otherwise its destructor would
  // free the same block again.
  sql::deallocate(block.release());
  char *dup = sql::duplicate("text");
  // The block that reallocate returns is the one freed; dup is not used again, as the call may
  // have moved it.
  sql::deallocate(sql::reallocate(dup, 8));
  sql::deallocate(sql::allocate(4));
#ifndef LAYER_NO_EXCEPTIONS
  st.check();
  sum += sql::check_identifier("x", "column").check().size();
#endif
  // Returning the sum together with the last status keeps both variables read, so no warning of a
  // value set but unused arises.
  return sum + static_cast<std::size_t>(st.code());
}
