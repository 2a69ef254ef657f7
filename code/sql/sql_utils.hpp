/**
** @file sql_utils.hpp
** @brief The C++ layer of the Ulmora SQL module: owners, views, typed results and
** error codes over the C interface of sql_utils.h, header-only, for C++17 and later.
**
** Include it as <sql_utils.hpp>, from the same include directory as <sql_utils.h>
** and sql_where.h (the WHERE renderer, which it wraps). It adds nothing to the
** module: every function here is inline and calls the exported C functions. As it
** allocates through the low-level services, a program links both modules, as the
** CMake target UlmoraSQL::SQL and "pkg-config --cflags --libs ulmora-sql" each do.
**
** The layer keeps the module's rules. It allocates only through the low-level
** services, never with new, malloc or std::string; its answers are views into the
** records' own buffers or small fixed buffers. Nothing here is constructed before
** main: the one static object, the error category, is a function-local static that
** is initialised as a constant. No function throws, except check(), which a caller
** asks for; without exceptions (-fno-exceptions) check() is not declared.
**
** Statuses: every call that can fail answers a ulmora::sql::status (or a result<T>,
** a status with a value), marked [[nodiscard]]. A status converts to std::error_code
** of the module's category(), whose value is the module's code (SQL_ERR_*), so a
** caller may compare it with an errc or turn it into a std::system_error.
*/
#ifndef ULMORA_SQL_UTILS_HPP
#define ULMORA_SQL_UTILS_HPP

#include "sql_utils.h"
#include "sql_where.h"
#include "sql_results.h"
#include "gen_lowlevel.h"

#if !(__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))
#error "sql_utils.hpp needs C++17 or later; from C, and from C++11 and C++14, use sql_utils.h"
#endif

#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

/** @brief 1 where the compiler is set to allow exceptions, so that check() is declared;
** 0 otherwise (e.g. -fno-exceptions). */
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
#define ULMORA_SQL_CPP_EXCEPTIONS 1
#else
#define ULMORA_SQL_CPP_EXCEPTIONS 0
#endif

/** @brief The framework's namespace. */
namespace ulmora {
/** @brief The C++ layer of the SQL module. */
namespace sql {

/** @defgroup cpp_status Statuses and errors
** @brief The module's status codes as C++ types: status, result<T>, errc and the
** std::error_code category.
** @{ */

/** @brief The module's status codes (SQL_OK, SQL_ERR_*) as an enumeration, which
** converts to std::error_code of category(). */
enum class errc : int {
  ok = SQL_OK,                           /**< success (SQL_OK) */
  strdup = SQL_ERR_STRDUP,               /**< a copy of a string could not be made */
  not_available = SQL_ERR_NOT_AVAILABLE, /**< the database interface is not available */
  internal = SQL_ERR_INTERNAL,           /**< the trace gate refused, or a check failed */
  no_memory = SQL_ERR_NO_MEMORY,         /**< an allocation or reallocation failed */
  no_type = SQL_ERR_NO_TYPE,             /**< no type name for the dialect and type code */
  no_op = SQL_ERR_NO_OP,                 /**< no operator text for the code */
  bad_id = SQL_ERR_BAD_ID,               /**< the SQL identifier was refused */
};

/** @brief Implementation details of the layer; not for callers. */
namespace detail {

/** @brief The error category of the module's codes. Its constructor is constexpr, so
** the one object of it is initialised as a constant: nothing runs before main. */
class category_impl final : public std::error_category {
 public:
  /** @brief A constant-initialised category. */
  constexpr category_impl() noexcept = default;
  /** @brief The category's name, "ulmora.sql".
  ** @return a constant text */
  const char *name() const noexcept override { return "ulmora.sql"; }
  /** @brief The text of a code: sql_status_text's. std::error_category's interface
  ** answers a std::string, which the caller asks for by calling this.
  ** @param code a status code
  ** @return the text */
  std::string message(int code) const override { return sql_status_text(code); }
  /** @brief The portable condition of a code: std::errc::not_enough_memory for
  ** SQL_ERR_NO_MEMORY, the code in this category for every other.
  ** @param code a status code
  ** @return the condition */
  std::error_condition default_error_condition(int code) const noexcept override {
    if (code == SQL_ERR_NO_MEMORY)
      return std::make_error_condition(std::errc::not_enough_memory);
    return std::error_condition(code, *this);
  }
};

}  // namespace detail

/** @brief The std::error_category of the module's codes, named "ulmora.sql".
** @return the one category object; every call answers the same */
inline const std::error_category &category() noexcept {
  static const detail::category_impl instance;
  return instance;
}

/** @brief A std::error_code for a code of the module (found by argument-dependent
** lookup, so that errc converts to std::error_code).
** @param code the code
** @return the error code, of category() */
inline std::error_code make_error_code(errc code) noexcept {
  return std::error_code(static_cast<int>(code), category());
}

/** @brief The status of a call: one of the module's codes, SQL_OK for success.
**
** [[nodiscard]]: a status left unread is a warning. It converts to std::error_code;
** check() throws it as std::system_error for a caller who wants exceptions. */
class [[nodiscard]] status {
 public:
  /** @brief Success. */
  constexpr status() noexcept = default;
  /** @brief The status of a code that a C function of the module returned.
  ** @param code SQL_OK or an SQL_ERR_* code */
  constexpr explicit status(int code) noexcept : code_(code) {}
  /** @brief The status of a code and its reason, a constant text or null.
  ** @param code SQL_OK or an SQL_ERR_* code
  ** @param reason why the call failed */
  constexpr status(int code, const char *reason) noexcept : code_(code), reason_(reason) {}
  /** @brief The status of an errc.
  ** @param code the code */
  constexpr status(errc code) noexcept : code_(static_cast<int>(code)) {}
  /** @brief The module's code.
  ** @return SQL_OK or an SQL_ERR_* code */
  constexpr int code() const noexcept { return code_; }
  /** @brief Whether the call succeeded.
  ** @return true for SQL_OK */
  constexpr bool ok() const noexcept { return code_ == SQL_OK; }
  /** @brief A short constant text for the code (sql_status_text).
  ** @return the text, never to be freed */
  const char *text() const noexcept { return sql_status_text(code_); }
  /** @brief Why the call failed: the reason it was given, or text() when it has none.
  ** @return a constant text, never to be freed */
  const char *reason() const noexcept { return reason_ ? reason_ : text(); }
  /** @brief The code as a std::error_code of category(); SQL_OK gives the value 0,
  ** which std::error_code reads as no error.
  ** @return the error code */
  std::error_code error_code() const noexcept { return std::error_code(code_, category()); }
  /** @brief The same, as a conversion.
  ** @return the error code */
  operator std::error_code() const noexcept { return error_code(); }
#if ULMORA_SQL_CPP_EXCEPTIONS
  /** @brief Throws std::system_error with error_code() unless the status is SQL_OK:
  ** the one function of the layer that throws, for a caller who asks for it. */
  void check() const {
    if (!ok()) throw std::system_error(error_code());
  }
#endif
  /** @brief Two statuses of the same code.
  ** @param a a status
  ** @param b a status
  ** @return true when the codes are equal */
  friend constexpr bool operator==(status a, status b) noexcept { return a.code_ == b.code_; }
  /** @brief Two statuses of different codes.
  ** @param a a status
  ** @param b a status
  ** @return true when the codes differ */
  friend constexpr bool operator!=(status a, status b) noexcept { return a.code_ != b.code_; }

 private:
  int code_ = SQL_OK;
  const char *reason_ = nullptr;
};

/** @brief A value and the status of the call that made it. A failed call holds the
** value type's default, so value() is always safe to read.
** @tparam T the value's type, default-constructible */
template <class T>
class [[nodiscard]] result {
 public:
  /** @brief Success with a value.
  ** @param value the value */
  constexpr result(T value) noexcept : value_(value) {}
  /** @brief A failure, or success with the default value.
  ** @param st the status */
  constexpr result(sql::status st) noexcept : status_(st) {}
  /** @brief A failure of a code.
  ** @param code the code */
  constexpr result(errc code) noexcept : status_(code) {}
  /** @brief Whether the call succeeded.
  ** @return true for SQL_OK */
  constexpr bool ok() const noexcept { return status_.ok(); }
  /** @brief The call's status.
  ** @return the status */
  constexpr sql::status status() const noexcept { return status_; }
  /** @brief The value; after a failure the type's default.
  ** @return the value */
  constexpr const T &value() const noexcept { return value_; }
  /** @brief The value, or another one after a failure.
  ** @param other the answer after a failure
  ** @return the value or other */
  constexpr T value_or(T other) const noexcept { return ok() ? value_ : other; }
  /** @brief The value, as with a pointer.
  ** @return the value */
  constexpr const T &operator*() const noexcept { return value_; }
  /** @brief A member of the value.
  ** @return the value's address */
  constexpr const T *operator->() const noexcept { return &value_; }
#if ULMORA_SQL_CPP_EXCEPTIONS
  /** @brief The value, or std::system_error thrown with the status after a failure.
  ** @return the value */
  const T &check() const {
    status_.check();
    return value_;
  }
#endif

 private:
  sql::status status_;
  T value_{};
};

/** @} */

/** @defgroup cpp_codes Codes
** @brief The command, column type and operator codes, and the two dialects of the
** type names, as enum class types over the header's numbers.
** @{ */

/** @brief A statement keyword's code (SQL_CMD_*); none is the answer of a text that
** starts with no keyword. */
enum class command : int {
  none = -1,                                 /**< no keyword */
  select = SQL_CMD_SELECT,                   /**< keyword "SELECT " */
  update = SQL_CMD_UPDATE,                   /**< keyword "UPDATE " */
  insert_into = SQL_CMD_INSERT,              /**< keyword "INSERT INTO " */
  delete_from = SQL_CMD_DELETE,              /**< keyword "DELETE FROM " */
  create_table = SQL_CMD_CREATE_TABLE,       /**< keyword "CREATE TABLE " */
  alter_table = SQL_CMD_ALTER_TABLE,         /**< keyword "ALTER TABLE " */
  database = SQL_CMD_DATABASE,               /**< keyword "DATABASE " */
  close_database = SQL_CMD_CLOSE_DATABASE,   /**< keyword "CLOSE DATABASE" */
  create_database = SQL_CMD_CREATE_DATABASE, /**< keyword "CREATE DATABASE " */
  drop_table = SQL_CMD_DROP_TABLE,           /**< keyword "DROP TABLE " */
  begin_work = SQL_CMD_BEGIN_WORK,           /**< keyword "BEGIN WORK" */
  commit_work = SQL_CMD_COMMIT_WORK,         /**< keyword "COMMIT WORK" */
  rollback_work = SQL_CMD_ROLLBACK_WORK,     /**< keyword "ROLLBACK WORK" */
  next = SQL_CMD_NEXT,                       /**< keyword "NEXT" */
  cleanup = SQL_CMD_CLEANUP,                 /**< keyword "CLEANUP" */
};

/** @brief A column type code (SQL_TYPE_*), which decides a cell's layout. */
enum class column_type : int {
  character = SQL_TYPE_CHAR,      /**< 65 bytes of character data: up to 64 characters */
  floating = SQL_TYPE_FLOAT,      /**< a double */
  integer = SQL_TYPE_INT,         /**< an int */
  long_text = SQL_TYPE_LONG,      /**< an sql_raw: a text in a buffer of its own */
  integer_alt = SQL_TYPE_INT_ALT, /**< an int, a kind of its own beside integer */
};

/** @brief A comparison operator's code (SQL_OP_*); none is the answer of a text that
** starts with no operator. */
enum class op : int {
  none = -1,                /**< no operator */
  eq = SQL_OP_EQ,           /**< text "=" */
  like = SQL_OP_LIKE,       /**< text "LIKE" */
  ne = SQL_OP_NE,           /**< text "!=" and "<>" */
  lt = SQL_OP_LT,           /**< text "<" */
  le = SQL_OP_LE,           /**< text "<=" */
  gt = SQL_OP_GT,           /**< text ">" */
  ge = SQL_OP_GE,           /**< text ">=" */
  is_null = SQL_OP_IS_NULL, /**< text "IS NULL" */
};

/** @brief The two sets of SQL type names of the type table (the C interface's bare
** dialect numbers 0 and 1). */
enum class dialect : int {
  classic = 0,  /**< names "VARCHAR2", "NUMBER(16,8)", "NUMBER", "LONG", "NUMBER" */
  portable = 1, /**< names "VARCHAR", "FLOAT", "INT", "TEXT", "INT": names that SQLite and
                     PostgreSQL both accept */
};

/** @brief How the WHERE renderer writes the place of a value (SQL_WHERE_*). */
enum class placeholder : int {
  dollar = SQL_WHERE_DOLLAR,     /**< numbered `$1`, `$2`, ...: PostgreSQL, SQLite */
  question = SQL_WHERE_QUESTION, /**< `?`, bound by position: SQLite, ODBC */
  colon = SQL_WHERE_COLON,       /**< numbered `:1`, `:2`, ...: SQLite and others */
};

/** @brief The number of a code, for the C functions.
** @tparam E command, column_type, op or dialect
** @param code the code
** @return its number */
template <class E>
constexpr int code_of(E code) noexcept {
  static_assert(std::is_enum_v<E>, "a code of the layer");
  return static_cast<int>(code);
}

/** @} */

/** @defgroup cpp_text Fixed texts and identifiers
** @brief The answers of the reverse lookups and of the identifier check, held in
** small fixed buffers.
** @{ */

namespace detail {
struct fixed_access;
}  // namespace detail

/** @brief A text of at most N - 1 characters in a buffer of its own, always
** terminated: what the reverse lookups and the identifier check answer.
** @tparam N the buffer's bytes, terminator included */
template <std::size_t N>
class fixed_string {
 public:
  static_assert(N > 0, "room for the terminator");
  /** @brief The most characters it holds. */
  static constexpr std::size_t capacity = N - 1;
  /** @brief The empty text. */
  constexpr fixed_string() noexcept = default;
  /** @brief The terminated text.
  ** @return the text, valid as long as this object */
  constexpr const char *c_str() const noexcept { return text_; }
  /** @brief The text as a view.
  ** @return a view of size() characters */
  constexpr std::string_view view() const noexcept { return std::string_view(text_, size_); }
  /** @brief The same, as a conversion.
  ** @return the view */
  constexpr operator std::string_view() const noexcept { return view(); }
  /** @brief The number of characters.
  ** @return the length */
  constexpr std::size_t size() const noexcept { return size_; }
  /** @brief Whether it holds no character.
  ** @return true when empty */
  constexpr bool empty() const noexcept { return size_ == 0; }
  /** @brief Equality with a text.
  ** @param a the fixed text
  ** @param b a text
  ** @return true when the characters are the same */
  friend constexpr bool operator==(const fixed_string &a, std::string_view b) noexcept {
    return a.view() == b;
  }
  /** @brief Inequality with a text.
  ** @param a the fixed text
  ** @param b a text
  ** @return true when the characters differ */
  friend constexpr bool operator!=(const fixed_string &a, std::string_view b) noexcept {
    return a.view() != b;
  }

 private:
  friend struct detail::fixed_access;
  char text_[N] = {};
  std::size_t size_ = 0;
};

/** @brief The keyword of a command, trailing blank included ("SELECT "). */
using command_string = fixed_string<ULMORA_SQL_ASC_COMMAND_SIZE>;
/** @brief An SQL type name ("NUMBER(16,8)"). */
using type_string = fixed_string<ULMORA_SQL_ASC_TYPE_SIZE>;
/** @brief The text of an operator ("<="). */
using op_string = fixed_string<ULMORA_SQL_ASC_OP_SIZE>;

/** @brief An SQL identifier accepted by the module, in its normal form (trimmed,
** lowered, 1 to 18 letters, digits or "_"). Only check_identifier() makes a
** non-empty one, so a name of this type has passed the check; the search builders
** take names of this type only. */
class identifier : public fixed_string<ULMORA_SQL_ID_MAX_LEN + 1> {
 public:
  /** @brief The empty name, which no builder accepts. */
  constexpr identifier() noexcept = default;

 private:
  friend struct detail::fixed_access;
};

namespace detail {

/** @brief Fills the fixed texts; only the layer makes them. */
struct fixed_access {
  /** @brief Copies a terminated text of at most N - 1 characters (a C function's
  ** answer in a buffer of N bytes) into a fixed text.
  ** @tparam Fixed a fixed_string or an identifier
  ** @param text the terminated text
  ** @return the fixed text */
  template <class Fixed>
  static Fixed from(const char *text) noexcept {
    Fixed out;
    std::size_t n = 0;
    while (n < Fixed::capacity && text[n] != '\0') n++;
    std::memcpy(out.text_, text, n);
    out.text_[n] = '\0';
    out.size_ = n;
    return out;
  }
};

/** @brief The most characters of a view that a fixed buffer of cap bytes takes with
** its terminator, copied and terminated: the part of a view that a lookup needs.
** @param text the view
** @param buf the buffer
** @param cap its bytes */
inline void copy_prefix(std::string_view text, char *buf, std::size_t cap) noexcept {
  const std::size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
  if (n) std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

/** @brief A count of a record within 0 and the slots it has.
** @param count the record's count
** @param slots its slots
** @return the count, 0 for a negative one, slots for a larger one */
constexpr int bounded(int count, int slots) noexcept {
  return count < 0 ? 0 : (count > slots ? slots : count);
}

/** @brief Whether a view holds a terminator, which the C functions would take for the
** end of the text.
** @param text the view
** @return true when it holds a '\0' */
inline bool holds_nul(std::string_view text) noexcept {
  return !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr;
}

}  // namespace detail

/** @} */

/** @defgroup cpp_memory Buffers from the low-level services
** @brief Blocks for records filled by hand, which the module frees through the
** services: allocated there, judged by the pointer rule (an answer of 1000 or less is
** a failure, not only null).
** @{ */

/** @brief A block of bytes from gen__mem_malloc.
** @param bytes its size; 0 asks for one byte
** @return the block, or null when the services fail (an answer of 1000 or less) */
inline void *allocate(std::size_t bytes) noexcept {
  void *block = gen__mem_malloc(static_cast<ullong>(bytes ? bytes : 1), 1, __FILE__, __LINE__);
  return sql_ptr_ok(block) ? block : nullptr;
}

/** @brief A block grown or shrunk by gen__mem_realloc, contents kept.
** @param block the block, or null for a new one
** @param bytes the new size; 0 asks for one byte
** @return the block, or null when the services fail, block then still valid */
inline void *reallocate(void *block, std::size_t bytes) noexcept {
  void *grown =
      gen__mem_realloc(block, static_cast<ullong>(bytes ? bytes : 1), 1, __FILE__, __LINE__);
  return sql_ptr_ok(grown) ? grown : nullptr;
}

/** @brief Gives a block back to the services.
** @param block a block of allocate(), reallocate() or duplicate(), or null */
inline void deallocate(void *block) noexcept {
  if (block) gen__mem_free(block, 1, __FILE__, __LINE__);
}

/** @brief A terminated copy of a text in a block of its own, from the services: what
** a long cell or a record value owns.
** @param text the characters, which need no terminator
** @return the copy (size() + 1 bytes), or null when the services fail */
inline char *duplicate(std::string_view text) noexcept {
  char *copy = static_cast<char *>(allocate(text.size() + 1));
  if (!copy) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

/** @brief A move-only owner of a block from the services, which it gives back when it
** ends. */
class buffer {
 public:
  /** @brief No block. */
  buffer() noexcept = default;
  /** @brief Takes a block of the services; the buffer frees it.
  ** @param block the block, or null
  ** @param bytes its size */
  buffer(void *block, std::size_t bytes) noexcept : block_(block), size_(block ? bytes : 0) {}
  /** @brief A new block.
  ** @param bytes its size
  ** @return the owner, empty (get() null) when the services fail */
  static buffer make(std::size_t bytes) noexcept { return buffer(allocate(bytes), bytes); }
  buffer(const buffer &) = delete;
  buffer &operator=(const buffer &) = delete;
  /** @brief Takes the other's block.
  ** @param other left empty */
  buffer(buffer &&other) noexcept : block_(other.block_), size_(other.size_) {
    other.block_ = nullptr;
    other.size_ = 0;
  }
  /** @brief Frees its block and takes the other's.
  ** @param other left empty
  ** @return this */
  buffer &operator=(buffer &&other) noexcept {
    if (this != &other) {
      deallocate(block_);
      block_ = other.block_;
      size_ = other.size_;
      other.block_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  /** @brief Frees the block. */
  ~buffer() { deallocate(block_); }
  /** @brief The block.
  ** @return it, or null */
  void *get() const noexcept { return block_; }
  /** @brief Its size.
  ** @return the bytes, 0 without a block */
  std::size_t size() const noexcept { return size_; }
  /** @brief Whether there is a block.
  ** @return true with a block */
  explicit operator bool() const noexcept { return block_ != nullptr; }
  /** @brief Hands the block over, to a record that will own it.
  ** @return the block, which the buffer no longer frees */
  void *release() noexcept {
    void *block = block_;
    block_ = nullptr;
    size_ = 0;
    return block;
  }

 private:
  void *block_ = nullptr;
  std::size_t size_ = 0;
};

/** @} */

/** @defgroup cpp_lookups Keywords, type names, operators and identifiers
** @brief The lookups of the keyword tables and the identifier check, on views: a view
** need not be terminated, and may be of any length.
** @{ */

/** @brief Prepares the lookups (sql__utils_init), which answer the same without it.
** @return SQL_OK */
inline status init() noexcept { return status(sql__utils_init()); }

/** @brief What a text starts with, as lookup_command() finds it. */
struct command_match {
  command code = command::none; /**< the keyword's code, none without one */
  std::size_t length = 0;       /**< the keyword's characters at the text's start */
  bool flag = false;            /**< the keyword table's mark (0 for "DATABASE " and
                                     "CREATE DATABASE "), handed on as it is */
};

/** @brief The statement keyword at the start of a text (sql__utils_get_command):
** letters compared without regard to case, blanks significant.
** @param text the text; only its first characters, as many as the longest keyword
** has, are read
** @return the match (code none when there is no keyword); SQL_ERR_INTERNAL when the
** trace gate refuses */
inline result<command_match> lookup_command(std::string_view text) noexcept {
  char buf[ULMORA_SQL_ASC_COMMAND_SIZE];
  detail::copy_prefix(text, buf, sizeof buf);
  int code = -1, len = 0;
  unsigned char flag = 0;
  const status st(sql__utils_get_command(buf, &code, &len, &flag));
  if (!st.ok()) return st;
  return command_match{static_cast<command>(code), static_cast<std::size_t>(len), flag != 0};
}

/** @brief What a text starts with, as lookup_op() finds it. */
struct op_match {
  op code = op::none;     /**< the operator's code, none without one */
  std::size_t length = 0; /**< the operator's characters at the text's start */
};

/** @brief The comparison operator at the start of a text (sql__utils_get_op): "<="
** before "<", letters compared without regard to case, blanks significant.
** @param text the text; only its first characters, as many as the longest operator
** has, are read
** @return the match (code none when there is no operator); SQL_ERR_INTERNAL when
** the trace gate refuses */
inline result<op_match> lookup_op(std::string_view text) noexcept {
  char buf[ULMORA_SQL_ASC_OP_SIZE];
  detail::copy_prefix(text, buf, sizeof buf);
  int code = -1;
  const char *next = buf;
  const status st(sql__utils_get_op(buf, &code, &next));
  if (!st.ok()) return st;
  return op_match{static_cast<op>(code), static_cast<std::size_t>(next - buf)};
}

/** @brief The keyword of a command (sql__utils_get_asc_command), trailing blank
** included.
** @param code the command
** @return the keyword; SQL_ERR_INTERNAL for a code of no keyword or when the trace
** gate refuses */
inline result<command_string> command_text(command code) noexcept {
  char buf[ULMORA_SQL_ASC_COMMAND_SIZE] = "";
  const status st(sql__utils_get_asc_command(code_of(code), buf));
  if (!st.ok()) return st;
  return detail::fixed_access::from<command_string>(buf);
}

/** @brief The SQL type name of a column type in a dialect (sql__utils_get_asc_type).
** @param names the dialect
** @param type the column type
** @return the name; SQL_ERR_NO_TYPE for a pair of no name; SQL_ERR_INTERNAL when the
** trace gate refuses */
inline result<type_string> type_text(dialect names, column_type type) noexcept {
  char buf[ULMORA_SQL_ASC_TYPE_SIZE] = "";
  const status st(sql__utils_get_asc_type(code_of(names), code_of(type), buf));
  if (!st.ok()) return st;
  return detail::fixed_access::from<type_string>(buf);
}

/** @brief The text of an operator (sql__utils_get_asc_op); op::ne gives "!=".
** @param code the operator
** @return the text; SQL_ERR_NO_OP for a code of no operator; SQL_ERR_INTERNAL when
** the trace gate refuses */
inline result<op_string> op_text(op code) noexcept {
  char buf[ULMORA_SQL_ASC_OP_SIZE] = "";
  const status st(sql__utils_get_asc_op(code_of(code), buf));
  if (!st.ok()) return st;
  return detail::fixed_access::from<op_string>(buf);
}

/** @brief Checks an SQL identifier (sql__utils_val_sql_id) on a copy and answers its
** normal form: trimmed, lowered, 1 to 18 letters, digits or "_". The view is not
** changed and need not be terminated. A refusal writes the module's "ERROR" line
** naming the label. A name that holds a terminator is refused with SQL_ERR_BAD_ID
** and no log line: the C check would read only the part before it.
** @param name the name as given
** @param label what the name is, for the message ("table", "column")
** @return the identifier; SQL_ERR_BAD_ID; SQL_ERR_NO_MEMORY when a name of 64
** characters or more cannot be copied (the copy of a long name comes from the
** services) */
inline result<identifier> check_identifier(std::string_view name, const char *label) noexcept {
  if (detail::holds_nul(name)) return errc::bad_id;
  char local[64];
  buffer long_copy;
  char *text = local;
  if (name.size() >= sizeof local) {
    long_copy = buffer::make(name.size() + 1);
    if (!long_copy) return errc::no_memory;
    text = static_cast<char *>(long_copy.get());
  }
  if (!name.empty()) std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  const status st(sql__utils_val_sql_id(text, label));
  if (!st.ok()) return st;
  return detail::fixed_access::from<identifier>(text);
}

/** @} */

/** @defgroup cpp_owners Owners of the module's records
** @brief Move-only owners of sql_str, sql_search, sql_results, sql_fetch and sql_rec
** that release their record when they end, with the record at hand for the C
** functions.
** @{ */

namespace detail {

/** @brief The release of each record. */
struct str_release {
  /** @brief sql__utils_free_str. @param r the record @return the status */
  static int release(sql_str *r) noexcept { return sql__utils_free_str(r); }
};
/** @brief The release of a search. */
struct search_release {
  /** @brief sql__utils_free_search. @param r the record @return the status */
  static int release(sql_search *r) noexcept { return sql__utils_free_search(r); }
};
/** @brief The release of a result set. */
struct results_release {
  /** @brief sql__utils_free_results. @param r the record @return the status */
  static int release(sql_results *r) noexcept { return sql__utils_free_results(r); }
};
/** @brief The release of a fetch list. */
struct fetch_release {
  /** @brief sql__utils_free_fetch. @param r the record @return the status */
  static int release(sql_fetch *r) noexcept { return sql__utils_free_fetch(r); }
};
/** @brief The release of a record value list. */
struct rec_release {
  /** @brief sql__utils_free_rec. @param r the record @return the status */
  static int release(sql_rec *r) noexcept { return sql__utils_free_rec(r); }
};

/** @brief What every owner is: a record of the module, all zero when empty, released
** by Release when the owner ends or is reset.
** @tparam Rec the record
** @tparam Release its release */
template <class Rec, class Release>
class owner {
 public:
  /** @brief An empty record. */
  owner() noexcept = default;
  /** @brief Takes what a record filled elsewhere holds; the record is left all zero,
  ** and the owner releases what it held.
  ** @param rec the record */
  explicit owner(Rec &&rec) noexcept : rec_(rec) { rec = Rec{}; }
  owner(const owner &) = delete;
  owner &operator=(const owner &) = delete;
  /** @brief Takes the other's record.
  ** @param other left empty */
  owner(owner &&other) noexcept : rec_(other.rec_) { other.rec_ = Rec{}; }
  /** @brief Releases its record and takes the other's.
  ** @param other left empty
  ** @return this */
  owner &operator=(owner &&other) noexcept {
    if (this != &other) {
      (void)Release::release(&rec_);
      rec_ = other.rec_;
      other.rec_ = Rec{};
    }
    return *this;
  }
  /** @brief Releases the record. */
  ~owner() { (void)Release::release(&rec_); }
  /** @brief The record, for the C functions.
  ** @return its address */
  Rec *get() noexcept { return &rec_; }
  /** @brief The record, for the C functions that only read.
  ** @return its address */
  const Rec *get() const noexcept { return &rec_; }
  /** @brief Releases the record now; the owner is then empty.
  ** @return the release's status */
  status reset() noexcept { return status(Release::release(&rec_)); }
  /** @brief Hands the record over: the caller releases it from now on.
  ** @return the record; the owner is left empty */
  Rec release() noexcept {
    Rec rec = rec_;
    rec_ = Rec{};
    return rec;
  }

 protected:
  Rec rec_{}; /**< the record */
};

}  // namespace detail

class search;
class where_values;

/** @brief An SQL text buffer (sql_str) that frees its block when it ends. */
class str : public detail::owner<sql_str, detail::str_release> {
 public:
  using owner::owner;
  /** @brief The text.
  ** @return a view of it, empty without a block; valid until the next change */
  std::string_view view() const noexcept {
    return rec_.s ? std::string_view(rec_.s, static_cast<std::size_t>(rec_.len))
                  : std::string_view();
  }
  /** @brief The terminated text.
  ** @return the text, "" without a block; valid until the next change */
  const char *c_str() const noexcept { return rec_.s ? rec_.s : ""; }
  /** @brief The number of characters.
  ** @return the length */
  std::size_t size() const noexcept { return static_cast<std::size_t>(rec_.len); }
  /** @brief Whether it holds no character.
  ** @return true when empty */
  bool empty() const noexcept { return rec_.len == 0; }
  /** @brief Appends the characters of a view (sql__utils_add_str with its length).
  ** An empty view appends nothing and calls nothing: the C function would take a
  ** length of 0 as "to the terminator". The view may lie in the buffer's own text.
  ** @param text the characters, which need no terminator
  ** @return SQL_OK; SQL_ERR_NO_MEMORY when the block cannot grow, or the view has
  ** more characters than an int counts (refused, not cut); SQL_ERR_INTERNAL for a
  ** view that holds a terminator, which the copy would stop at. After a failure the
  ** text is as it was. */
  status append(std::string_view text) noexcept {
    if (text.empty()) return status();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return errc::no_memory;
    if (detail::holds_nul(text)) return errc::internal;
    return status(sql__utils_add_str(&rec_, text.data(), static_cast<int>(text.size())));
  }
  /** @brief Empties the text, keeping the block (sql__utils_clear_str).
  ** @return SQL_OK; SQL_ERR_NO_MEMORY when a first block cannot be had */
  status clear() noexcept { return status(sql__utils_clear_str(&rec_)); }
  /** @brief Writes the text as one "SQL" log line (sql__utils_print_str).
  ** @return SQL_OK; SQL_ERR_STRDUP when a text over 5000 characters cannot be cut on a
  ** copy */
  status print() const noexcept { return status(sql__utils_print_str(&rec_)); }
  /** @brief Makes another buffer a copy of this one (sql__utils_copy_str), releasing
  ** what it held first. A buffer without a block is copied as one without a block.
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_STRDUP when the copy cannot be made (to is then empty) */
  status copy_to(str &to) const noexcept {
    if (&to == this) return status();
    (void)to.reset();
    if (!rec_.s) return status();
    return status(sql__utils_copy_str(&rec_, &to.rec_));
  }
  /** @brief Appends a checked name between double quotes (sql_where_add_name), as
  ** the names of a statement around its WHERE clause are written.
  ** @param name the name
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name; SQL_ERR_NO_MEMORY. After a
  ** failure the text is as it was. */
  status append_name(const identifier &name) noexcept {
    return status(sql_where_add_name(&rec_, name.c_str()));
  }
  /** @brief Appends one placeholder (sql_where_add_placeholder), for the values of
  ** a statement that the caller writes itself, such as those of an INSERT.
  ** @param style the placeholder style
  ** @param number its number, 1 or more (not written for placeholder::question)
  ** @return SQL_OK; SQL_ERR_INTERNAL for a number below 1; SQL_ERR_NO_MEMORY */
  status append_placeholder(placeholder style, int number) noexcept {
    return status(sql_where_add_placeholder(&rec_, code_of(style), number));
  }
  /** @brief Appends the WHERE clause of a search (sql_where_append): " WHERE " and
  ** its conditions joined by " AND ", names quoted, each value a placeholder whose
  ** text goes to values, never into the statement. Nothing for an empty search.
  ** @param conditions the search
  ** @param style the placeholder style
  ** @param first the number of the first placeholder, 1 or more
  ** @param values receives the values to bind, in placeholder order
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name in a condition; SQL_ERR_NO_OP;
  ** SQL_ERR_NO_MEMORY; SQL_ERR_INTERNAL for a bad first number. After a failure the
  ** text is as it was and values holds none. */
  inline status append_where(const search &conditions, placeholder style, int first,
                             where_values &values) noexcept;
};

/** @brief A search (sql_search): up to 20 conditions, built from checked names. It
** owns no memory; its release empties it. */
class search : public detail::owner<sql_search, detail::search_release> {
 public:
  using owner::owner;
  /** @brief The number of conditions, never more than the 20 slots (a record adopted
  ** from elsewhere may count more).
  ** @return 0 to 20 */
  int size() const noexcept { return detail::bounded(rec_.num_conds, ULMORA_SQL_MAX_CONDS); }
  /** @brief Whether it has no condition.
  ** @return true when empty */
  bool empty() const noexcept { return size() == 0; }
  /** @brief A condition.
  ** @param index 0 to size() - 1
  ** @return the condition */
  const sql_cond &operator[](int index) const noexcept { return rec_.conds[index]; }
  /** @brief The first condition.
  ** @return its address */
  const sql_cond *begin() const noexcept { return rec_.conds; }
  /** @brief Past the last condition.
  ** @return its address */
  const sql_cond *end() const noexcept { return rec_.conds + size(); }
  /** @brief Adds a column-to-value condition (sql__utils_build_ascii_cond): op::like
  ** with a value without "*" is stored as op::eq, "*" being the one wildcard.
  ** @param table the table
  ** @param column the column
  ** @param code the comparison
  ** @param value the value (none needed for op::is_null), up to 64 characters, which
  ** need no terminator
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name; SQL_ERR_INTERNAL for a value of
  ** more than 64 characters or holding a terminator (refused, not cut), a full
  ** search, or when the trace gate refuses */
  status add(const identifier &table, const identifier &column, op code,
             std::string_view value = std::string_view()) noexcept {
    if (table.empty() || column.empty()) return errc::bad_id;
    if (value.size() > ULMORA_SQL_VALUE_MAX_LEN || detail::holds_nul(value))
      return errc::internal;
    char text[ULMORA_SQL_VALUE_MAX_LEN + 1];
    detail::copy_prefix(value, text, sizeof text);
    return status(
        sql__utils_build_ascii_cond(table.c_str(), column.c_str(), text, code_of(code), &rec_));
  }
  /** @brief Adds a column-to-column condition (sql__utils_build_field_cond).
  ** @param table the first table
  ** @param column its column
  ** @param code the comparison
  ** @param table2 the second table
  ** @param column2 its column
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name; SQL_ERR_INTERNAL for a full
  ** search or when the trace gate refuses */
  status add_columns(const identifier &table, const identifier &column, op code,
                     const identifier &table2, const identifier &column2) noexcept {
    if (table.empty() || column.empty() || table2.empty() || column2.empty())
      return errc::bad_id;
    return status(sql__utils_build_field_cond(table.c_str(), column.c_str(), code_of(code),
                                              table2.c_str(), column2.c_str(), &rec_));
  }
  /** @brief Makes the last condition added case-insensitive
  ** (sql__utils_set_ascii_cond_not_sensitive).
  ** @return SQL_OK; SQL_ERR_INTERNAL for an empty search or when the trace gate refuses */
  status ignore_case() noexcept {
    return status(sql__utils_set_ascii_cond_not_sensitive(&rec_));
  }
  /** @brief Makes another search a copy of this one (sql__utils_copy_search).
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_INTERNAL for a count above 20 in a record adopted from
  ** elsewhere */
  status copy_to(search &to) const noexcept {
    return status(sql__utils_copy_search(&rec_, &to.rec_));
  }
};

/** @brief The values that a WHERE clause binds, in placeholder order (sql_where):
** each a terminated text of the record's own, a LIKE value as its pattern. It holds
** no pointer and owns no block, so it may be copied and kept after the search
** changes. */
class where_values {
 public:
  /** @brief No values. */
  where_values() noexcept = default;
  /** @brief The number of values, never more than the record's 20.
  ** @return 0 to 20 */
  int size() const noexcept { return detail::bounded(rec_.num_values, ULMORA_SQL_MAX_CONDS); }
  /** @brief Whether there is no value.
  ** @return true when none */
  bool empty() const noexcept { return size() == 0; }
  /** @brief A value, for an interface that binds terminated texts.
  ** @param index 0 to size() - 1, the value of the index-th placeholder
  ** @return the text */
  const char *c_str(int index) const noexcept { return rec_.values[index]; }
  /** @brief A value as a view.
  ** @param index 0 to size() - 1
  ** @return the view */
  std::string_view operator[](int index) const noexcept { return rec_.values[index]; }
  /** @brief One value's text in the record. */
  using value_text = char[ULMORA_SQL_WHERE_VALUE_SIZE];
  /** @brief The first value, for range-for (each converts to std::string_view).
  ** @return its address */
  const value_text *begin() const noexcept { return rec_.values; }
  /** @brief Past the last value.
  ** @return its address */
  const value_text *end() const noexcept { return rec_.values + size(); }
  /** @brief The record, for the C functions.
  ** @return its address */
  sql_where *get() noexcept { return &rec_; }
  /** @brief The record, to read.
  ** @return its address */
  const sql_where *get() const noexcept { return &rec_; }

 private:
  sql_where rec_{};
};

inline status str::append_where(const search &conditions, placeholder style, int first,
                                where_values &values) noexcept {
  return status(sql_where_append(&rec_, conditions.get(), code_of(style), first, values.get()));
}

/** @brief A fetch attribute list (sql_fetch) that frees its array when it ends. */
class fetch : public detail::owner<sql_fetch, detail::fetch_release> {
 public:
  using owner::owner;
  /** @brief The number of attributes.
  ** @return 0 or more */
  int size() const noexcept { return rec_.num_attrs > 0 ? rec_.num_attrs : 0; }
  /** @brief An attribute.
  ** @param index 0 to size() - 1
  ** @return the attribute */
  const sql_fetch_attr &operator[](int index) const noexcept { return rec_.attrs[index]; }
  /** @brief The first attribute.
  ** @return its address, or null without attributes */
  const sql_fetch_attr *begin() const noexcept { return rec_.attrs; }
  /** @brief Past the last attribute.
  ** @return its address */
  const sql_fetch_attr *end() const noexcept {
    return rec_.attrs ? rec_.attrs + size() : nullptr;
  }
  /** @brief Makes another list a copy of this one with an array of its own
  ** (sql__utils_copy_fetch), releasing what it held first.
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (to is then empty); SQL_ERR_INTERNAL when the
  ** trace gate refuses */
  status copy_to(fetch &to) const noexcept {
    if (&to == this) return status();
    (void)to.reset();
    return status(sql__utils_copy_fetch(&rec_, &to.rec_));
  }
};

/** @brief A record value list (sql_rec) that frees its entries' long buffers and its
** array when it ends. */
class rec : public detail::owner<sql_rec, detail::rec_release> {
 public:
  using owner::owner;
  /** @brief The number of entries.
  ** @return 0 or more */
  int size() const noexcept { return rec_.num_vals > 0 ? rec_.num_vals : 0; }
  /** @brief An entry.
  ** @param index 0 to size() - 1
  ** @return the entry */
  const sql_rec_val &operator[](int index) const noexcept { return rec_.vals[index]; }
  /** @brief The first entry.
  ** @return its address, or null without entries */
  const sql_rec_val *begin() const noexcept { return rec_.vals; }
  /** @brief Past the last entry.
  ** @return its address */
  const sql_rec_val *end() const noexcept { return rec_.vals ? rec_.vals + size() : nullptr; }
};

/** @} */

/** @defgroup cpp_results Result sets
** @brief A result set (sql_results) built column by column and then row by row, with
** typed cells, null flags, rows to range over, and merges.
** @{ */

namespace detail {

/** @brief Where a C function's `_why` form writes its reason: passed as the last
** argument, then called with the code the function returned, it answers the status
** with that reason. */
struct why_sink {
  const char *text = nullptr; /**< the reason, or null */
  /** @brief The place for the reason. @return its address */
  operator const char **() noexcept { return &text; }
  /** @brief The status of a code, with the reason. @param code the code @return it */
  status operator()(int code) const noexcept { return status(code, text); }
};

}  // namespace detail

class results;

/** @brief One row of a result set, to read. Valid while the set is not changed. */
class row_view {
 public:
  /** @brief A row of a set.
  ** @param set the set
  ** @param index the row */
  row_view(const results &set, int index) noexcept : set_(&set), index_(index) {}
  /** @brief The row's number.
  ** @return 0 to num_rows() - 1 */
  int index() const noexcept { return index_; }
  /** @brief Whether a cell of the row is null (see results::is_null()).
  ** @param col the column
  ** @return true for a null cell or a column that does not exist */
  inline bool is_null(int col) const noexcept;
  /** @brief A cell's value (see results::get()).
  ** @tparam T int, double or std::string_view
  ** @param col the column
  ** @return the value, or nothing */
  template <class T>
  std::optional<T> get(int col) const noexcept;

 private:
  const results *set_;
  int index_;
};

/** @brief Steps through the rows of a result set, for range-for. */
class row_iterator {
 public:
  using iterator_category = std::forward_iterator_tag; /**< a forward iterator */
  using value_type = row_view;                         /**< what it yields */
  using difference_type = std::ptrdiff_t;              /**< distances in rows */
  using pointer = void;                                /**< no pointer to a row */
  using reference = row_view;                          /**< a row, by value */
  /** @brief At a row of a set.
  ** @param set the set
  ** @param index the row */
  row_iterator(const results &set, int index) noexcept : set_(&set), index_(index) {}
  /** @brief The row.
  ** @return its view */
  row_view operator*() const noexcept { return row_view(*set_, index_); }
  /** @brief The next row.
  ** @return this */
  row_iterator &operator++() noexcept {
    index_++;
    return *this;
  }
  /** @brief The next row, answering this one.
  ** @return the iterator before the step */
  row_iterator operator++(int) noexcept {
    row_iterator before = *this;
    index_++;
    return before;
  }
  /** @brief At the same row.
  ** @param a an iterator
  ** @param b an iterator
  ** @return true when equal */
  friend bool operator==(const row_iterator &a, const row_iterator &b) noexcept {
    return a.set_ == b.set_ && a.index_ == b.index_;
  }
  /** @brief At different rows.
  ** @param a an iterator
  ** @param b an iterator
  ** @return true when they differ */
  friend bool operator!=(const row_iterator &a, const row_iterator &b) noexcept {
    return !(a == b);
  }

 private:
  const results *set_;
  int index_;
};

/** @brief A result set (sql_results) that frees what it owns when it ends: its columns'
** flags and cells, the texts of its long cells, its column array.
**
** The C builder of sql_results.h, as an owner: columns first (add_column(),
** add_columns()), then rows (add_row(), each row all null until its cells are set).
** Cells are typed: int in integer and integer_alt columns, double in floating ones,
** text in character (up to 64 bytes) and long_text ones; a value of another type is
** refused. Every refusal carries the builder's reason (status::reason()). Its
** buffers come from the services, so the module's merge and release work on it. */
class results : public detail::owner<sql_results, detail::results_release> {
 public:
  using owner::get; /* the record, beside the cells' get<T>() */
  using owner::owner;
  /** @brief The number of columns.
  ** @return 0 or more */
  int num_columns() const noexcept { return rec_.num_cols > 0 ? rec_.num_cols : 0; }
  /** @brief The number of rows.
  ** @return 0 or more */
  int num_rows() const noexcept { return rec_.num_rows > 0 ? rec_.num_rows : 0; }
  /** @brief The type of a column.
  ** @param col the column
  ** @return its type, or nothing for a column that does not exist */
  std::optional<column_type> type(int col) const noexcept {
    if (col < 0 || col >= num_columns() || !rec_.cols) return std::nullopt;
    return static_cast<column_type>(rec_.cols[col].type);
  }
  /** @brief Adds a column with no rows (sql_results_add_column); only before the first
  ** row. In a set with room for rows (reserve()) the column gets its buffers for them.
  ** @param type the column's type
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (the set is as it was); SQL_ERR_INTERNAL once
  ** the set has rows, for a code of no type, or for a damaged set */
  status add_column(column_type type) noexcept {
    detail::why_sink why;
    return why(sql_results_add_column_why(&rec_, code_of(type), why));
  }
  /** @brief Adds one column per attribute of a fetch list, of its type
  ** (sql_results_add_columns): all or nothing.
  ** @param list the attributes
  ** @return as add_column(); SQL_ERR_INTERNAL also for an attribute of no type */
  status add_columns(const fetch &list) noexcept {
    detail::why_sink why;
    return why(sql_results_add_columns_why(&rec_, list.get(), why));
  }
  /** @brief Gives every column room for a number of rows, so that rows up to it are
  ** added without a reallocation (sql_results_reserve).
  ** @param rows the rows to make room for
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (the set still holds its rows; columns before
  ** the failing one may have more room than they need); SQL_ERR_INTERNAL for a
  ** damaged set */
  status reserve(int rows) noexcept {
    detail::why_sink why;
    return why(sql_results_reserve_why(&rec_, rows, why));
  }
  /** @brief Adds a row, null in every column; its number is num_rows() - 1. The room
  ** doubles as rows are added (sql_results_add_row).
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (the set as it was); SQL_ERR_INTERNAL for a set
  ** of INT_MAX rows or a damaged set */
  status add_row() noexcept {
    detail::why_sink why;
    return why(sql_results_add_row_why(&rec_, why));
  }
  /** @brief Sets an int cell of an integer or integer_alt column.
  ** @param row the row
  ** @param col the column
  ** @param value the value
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist or a column of
  ** another type */
  status set(int row, int col, int value) noexcept {
    detail::why_sink why;
    return why(sql_results_set_int_why(&rec_, row, col, value, why));
  }
  /** @brief Sets a double cell of a floating column.
  ** @param row the row
  ** @param col the column
  ** @param value the value
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist or a column of
  ** another type */
  status set(int row, int col, double value) noexcept {
    detail::why_sink why;
    return why(sql_results_set_double_why(&rec_, row, col, value, why));
  }
  /** @brief Sets a text cell (sql_results_set_text): a character column takes up to 64
  ** bytes, a long_text column a copy of any length in a buffer of its own (from the
  ** services), which replaces the text it held.
  ** @param row the row
  ** @param col the column
  ** @param text the characters, which need no terminator
  ** @return SQL_OK; SQL_ERR_NO_MEMORY when the copy cannot be made; SQL_ERR_INTERNAL
  ** for a cell that does not exist, a column of another type, a text that holds a
  ** zero byte or is longer than the cell takes (refused, not cut). After a failure
  ** the cell is as it was. */
  status set(int row, int col, std::string_view text) noexcept {
    detail::why_sink why;
    return why(sql_results_set_text_why(&rec_, row, col, text.data(), text.size(), why));
  }
  /** @brief Makes a cell null, freeing the text of a long_text cell.
  ** @param row the row
  ** @param col the column
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist */
  status set_null(int row, int col) noexcept {
    detail::why_sink why;
    return why(sql_results_set_null_why(&rec_, row, col, why));
  }
  /** @brief Whether a cell is null: its flag is set or, in a long_text column, it has
  ** no text (which a merge also copies as null).
  ** @param row the row
  ** @param col the column
  ** @return true for a null cell, and for a cell that does not exist */
  bool is_null(int row, int col) const noexcept {
    return sql_results_is_null(&rec_, row, col) != 0;
  }
  /** @brief A cell's value: int from an integer or integer_alt column, double from a
  ** floating one, std::string_view from a character or long_text one (a view of the
  ** cell's own characters, valid while the set is not changed).
  ** @tparam T int, double or std::string_view
  ** @param row the row
  ** @param col the column
  ** @return the value; nothing for a null cell, a cell that does not exist, or a
  ** column of another type */
  template <class T>
  std::optional<T> get(int row, int col) const noexcept {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, double> ||
                      std::is_same_v<T, std::string_view>,
                  "a cell is read as int, double or std::string_view");
    if constexpr (std::is_same_v<T, std::string_view>) {
      const char *text;
      std::size_t len;
      if (sql_results_get_text(&rec_, row, col, &text, &len) != SQL_OK || !text)
        return std::nullopt;
      return std::string_view(text, len);
    } else {
      T value;
      int code;
      if constexpr (std::is_same_v<T, int>)
        code = sql_results_get_int(&rec_, row, col, &value);
      else
        code = sql_results_get_double(&rec_, row, col, &value);
      /* A null cell reads as 0: only a 0 needs the second look. */
      if (code != SQL_OK || (value == T(0) && is_null(row, col))) return std::nullopt;
      return value;
    }
  }
  /** @brief Appends the rows of another set with the same columns
  ** (sql__utils_merge_results): cells and flags copied, long texts duplicated, so the
  ** two share nothing. The other set may be this one.
  ** @param from the rows to append
  ** @return SQL_OK; SQL_ERR_INTERNAL when the columns differ; SQL_ERR_NO_MEMORY;
  ** SQL_ERR_STRDUP. After a failure this set holds exactly its old rows. */
  status merge(const results &from) noexcept {
    return status(sql__utils_merge_results(&rec_, &from.rec_));
  }
  /** @brief A row.
  ** @param index the row
  ** @return its view */
  row_view row(int index) const noexcept { return row_view(*this, index); }
  /** @brief The first row, for range-for.
  ** @return the iterator */
  row_iterator begin() const noexcept { return row_iterator(*this, 0); }
  /** @brief Past the last row.
  ** @return the iterator */
  row_iterator end() const noexcept { return row_iterator(*this, num_rows()); }
};

inline bool row_view::is_null(int col) const noexcept { return set_->is_null(index_, col); }

template <class T>
std::optional<T> row_view::get(int col) const noexcept {
  return set_->template get<T>(index_, col);
}

/** @} */

}  // namespace sql
}  // namespace ulmora

namespace std {
/** @brief errc is an error code enumeration: it converts to std::error_code. */
template <>
struct is_error_code_enum<ulmora::sql::errc> : true_type {};
}  // namespace std

#endif /* ULMORA_SQL_UTILS_HPP */
