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
**
** @par Example
** The examples of the layer's pages write `sql::` for `ulmora::sql::`, as after
** `namespace sql = ulmora::sql;`.
** @snippet cpp_layer.cpp search
** A whole program is `examples/sql_example.cpp` in the documentation directory.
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
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

/** @brief 1 where the compiler is set to allow exceptions, so that check() is declared;
** 0 otherwise (e.g. -fno-exceptions). */
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
#define ULMORA_SQL_CPP_EXCEPTIONS 1
#else
#define ULMORA_SQL_CPP_EXCEPTIONS 0
#endif

/** @cond */
/* Keeps a function out of line: the long path of a short call, so that the short
** path needs no frame of its own. */
#if defined(_MSC_VER)
#define ULMORA_SQL_CPP_OUT_OF_LINE __declspec(noinline)
#else
#define ULMORA_SQL_CPP_OUT_OF_LINE __attribute__((noinline))
#endif
/** @endcond */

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
  database = SQL_ERR_DATABASE,           /**< the database failed the call (the bridges) */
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

/** @brief The status of a call: one of the module's codes, SQL_OK for success, and for
** a failure the reason, a short constant text that names the argument and the rule
** ("a value longer than 64 bytes").
**
** [[nodiscard]]: a status left unread is a warning. It converts to std::error_code;
** check() throws it as std::system_error, the reason in what(), for a caller who
** wants exceptions. Two statuses compare by their codes alone.
** @par Example
** @snippet cpp_layer.cpp status */
class [[nodiscard]] status {
 public:
  /** Success. */
  constexpr status() noexcept = default;
  /** The status of a code that a C function of the module returned, with no reason. */
  constexpr explicit status(int code) noexcept : code_(code) {}
  /** The status of a code and the reason of a failure, a constant text or null (a
  ** success keeps none, so that a call may give the reason of its failure either way). */
  constexpr status(int code, const char *reason) noexcept : code_(code), reason_(reason) {}
  /** The status of an errc, with no reason. */
  constexpr status(errc code) noexcept : code_(static_cast<int>(code)) {}
  /** The module's code: SQL_OK or an SQL_ERR_* code. */
  constexpr int code() const noexcept { return code_; }
  /** Whether the call succeeded (SQL_OK). */
  constexpr bool ok() const noexcept { return code_ == SQL_OK; }
  /** The code's short constant text (sql_status_text). */
  const char *text() const noexcept { return sql_status_text(code_); }
  /** Why the call failed: the reason it was given, or text() when it has none or
  ** succeeded; a constant, never to be freed. */
  const char *reason() const noexcept { return reason_ && code_ != SQL_OK ? reason_ : text(); }
  /** The code as a std::error_code of category(); SQL_OK gives the value 0, which
  ** std::error_code reads as no error. */
  std::error_code error_code() const noexcept { return std::error_code(code_, category()); }
  /** The same, as a conversion. */
  operator std::error_code() const noexcept { return error_code(); }
#if ULMORA_SQL_CPP_EXCEPTIONS
  /** Throws std::system_error with error_code() and the reason unless the status is
  ** SQL_OK: the one function of the layer that throws, for a caller who asks for it.
  ** @par Example
  ** @snippet cpp_layer.cpp check */
  void check() const {
    if (!ok()) throw std::system_error(error_code(), reason());
  }
#endif
  /** Two statuses of the same code, whatever their reasons. */
  friend constexpr bool operator==(status a, status b) noexcept { return a.code_ == b.code_; }
  /** Two statuses of different codes. */
  friend constexpr bool operator!=(status a, status b) noexcept { return a.code_ != b.code_; }

 private:
  int code_ = SQL_OK;
  const char *reason_ = nullptr;
};

/** @brief A value and the status of the call that made it. A failed call holds the
** value type's default, so value() is always safe to read. Read from a temporary
** result, value(), operator* and check() answer the value itself, moved out of it,
** and operator-> is not offered: nothing of a temporary outlives it.
** @tparam T the value's type, default-constructible
** @par Example
** @snippet cpp_layer.cpp result */
template <class T>
class [[nodiscard]] result {
 public:
  /** Success with a value. */
  constexpr result(T value) noexcept : value_(std::move(value)) {}
  /** A failure (or success with the default value), its reason included. */
  constexpr result(sql::status st) noexcept : status_(st) {}
  /** A failure of a code, with no reason. */
  constexpr result(errc code) noexcept : status_(code) {}
  /** Whether the call succeeded (SQL_OK). */
  constexpr bool ok() const noexcept { return status_.ok(); }
  /** The call's status, with the reason of a failure. */
  constexpr sql::status status() const noexcept { return status_; }
  /** The value; after a failure the type's default. */
  constexpr const T &value() const &noexcept { return value_; }
  /** The value of a temporary, moved out of it. */
  constexpr T value() &&noexcept { return std::move(value_); }
  /** The value, or other after a failure. */
  constexpr T value_or(T other) const &noexcept { return ok() ? value_ : other; }
  /** The value of a temporary, or other after a failure. */
  constexpr T value_or(T other) &&noexcept { return ok() ? std::move(value_) : other; }
  /** The value, as with a pointer. */
  constexpr const T &operator*() const &noexcept { return value_; }
  /** The value of a temporary, moved out of it. */
  constexpr T operator*() &&noexcept { return std::move(value_); }
  /** A member of the value. */
  constexpr const T *operator->() const &noexcept { return &value_; }
  /** No member of a temporary's value: read it through value(). */
  const T *operator->() const && = delete;
#if ULMORA_SQL_CPP_EXCEPTIONS
  /** The value, or std::system_error thrown with the status after a failure. */
  const T &check() const & {
    status_.check();
    return value_;
  }
  /** The value of a temporary, moved out of it, or std::system_error thrown with the
  ** status after a failure. */
  T check() && {
    status_.check();
    return std::move(value_);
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
** terminated: what the reverse lookups and the identifier check answer. It offers no
** view of a temporary (view() and the conversion are deleted for one), so that no view
** outlives the text it shows.
** @tparam N the buffer's bytes, terminator included
** @par Example
** @snippet cpp_layer.cpp result */
template <std::size_t N>
class fixed_string {
 public:
  static_assert(N > 0, "room for the terminator");
  /** The most characters it holds. */
  static constexpr std::size_t capacity = N - 1;
  /** The empty text. */
  constexpr fixed_string() noexcept = default;
  /** The terminated text, valid as long as this object. */
  constexpr const char *c_str() const noexcept { return text_; }
  /** The text as a view of size() characters, valid as long as this object. */
  constexpr std::string_view view() const &noexcept { return std::string_view(text_, size_); }
  /** No view of a temporary, which would end before the view. */
  std::string_view view() const && = delete;
  /** The text as a view, as a conversion. */
  constexpr operator std::string_view() const &noexcept { return view(); }
  /** No view of a temporary, which would end before the view. */
  operator std::string_view() const && = delete;
  /** The number of characters. */
  constexpr std::size_t size() const noexcept { return size_; }
  /** Whether it holds no character. */
  constexpr bool empty() const noexcept { return size_ == 0; }
  /** Equality with a text. */
  friend constexpr bool operator==(const fixed_string &a, std::string_view b) noexcept {
    return a.view() == b;
  }
  /** Inequality with a text. */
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
** take names of this type only.
** @par Example
** @snippet cpp_layer.cpp status */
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

/* The reasons that more than one refusal gives. */
inline constexpr char gate_refused[] = "the trace gate refused";
inline constexpr char could_not_grow[] = "the text could not grow";
inline constexpr char empty_name[] = "an empty name";

/* Calls a C function's _why form (the renderer's, the builder's) with args and a
** place for its reason: the status of the code it answers, with the reason of a
** refusal (none on success). */
template <class Call, class... Args>
status with_reason(Call call, Args... args) noexcept {
  const char *why = nullptr;
  const int code = call(args..., &why);
  return status(code, why);
}

/* Copies n characters, fewer than 16, in at most two fixed-size copies that may
** overlap, so that the compiler writes neither a call nor a byte loop. */
inline void copy_short(char *to, const char *from, std::size_t n) noexcept {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

/* The text that a lookup of a table whose longest entry has Size - 1 characters
** reads: the view itself when it is at least that long, for the C lookups read no
** further; else a terminated copy of it in buf. */
template <std::size_t Size>
inline const char *lookup_text(std::string_view text, char (&buf)[Size]) noexcept {
  static_assert(Size <= 17, "copy_short copies fewer than 16 characters");
  if (text.size() >= Size - 1) return text.data();
  copy_short(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  return buf;
}

/** @brief A count of a record within 0 and the slots it has.
** @param count the record's count
** @param slots its slots
** @return the count, 0 for a negative one, slots for a larger one */
constexpr int bounded(int count, int slots) noexcept {
  return count < 0 ? 0 : (count > slots ? slots : count);
}

/* A word of a text, and the bits of it that mark a zero byte once masked by highs():
** for each byte, its top bit is set in (w - ones) & ~w when the byte is zero, and is
** set for no byte of a word that has none. */
template <class Word>
inline Word zero_marks(const char *at) noexcept {
  constexpr Word ones = static_cast<Word>(~Word(0)) / 0xff;
  Word w;
  std::memcpy(&w, at, sizeof w);
  return (w - ones) & ~w;
}
template <class Word>
constexpr Word highs() noexcept {
  return static_cast<Word>(static_cast<Word>(~Word(0)) / 0xff << 7);
}

/* The longest view that holds_nul() reads in words; a longer one goes to memchr. */
constexpr std::size_t word_scan_max = 64;

/** @brief Whether a view holds a terminator, which the C functions would take for the
** end of the text. A view of up to word_scan_max characters is read in words, the
** last of which may overlap the one before, with no call.
** @param text the view
** @return true when it holds a '\0' */
inline bool holds_nul(std::string_view text) noexcept {
  const char *p = text.data();
  const std::size_t n = text.size();
  if (n > word_scan_max) return std::memchr(p, '\0', n) != nullptr;
  if (n >= 8) {
    std::uint64_t marks = zero_marks<std::uint64_t>(p + n - 8);
    for (std::size_t i = 0; i + 8 < n; i += 8) marks |= zero_marks<std::uint64_t>(p + i);
    return (marks & highs<std::uint64_t>()) != 0;
  }
  if (n >= 4)
    return ((zero_marks<std::uint32_t>(p) | zero_marks<std::uint32_t>(p + n - 4)) &
            highs<std::uint32_t>()) != 0;
  return n > 0 && (p[0] == '\0' || p[n / 2] == '\0' || p[n - 1] == '\0');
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
** ends.
** @par Example
** @snippet cpp_layer.cpp buffer */
class buffer {
 public:
  /** No block. */
  buffer() noexcept = default;
  /** Takes a block of the services, of bytes bytes, or null; the buffer frees it. */
  buffer(void *block, std::size_t bytes) noexcept : block_(block), size_(block ? bytes : 0) {}
  /** A new block of bytes bytes; an empty owner (get() null) when the services fail. */
  static buffer make(std::size_t bytes) noexcept { return buffer(allocate(bytes), bytes); }
  buffer(const buffer &) = delete;
  buffer &operator=(const buffer &) = delete;
  /** Takes the other's block, leaving it empty. */
  buffer(buffer &&other) noexcept : block_(other.block_), size_(other.size_) {
    other.block_ = nullptr;
    other.size_ = 0;
  }
  /** Frees its block and takes the other's, leaving it empty. */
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
  /** Frees the block. */
  ~buffer() { deallocate(block_); }
  /** The block, or null. */
  void *get() const noexcept { return block_; }
  /** Its size in bytes, 0 without a block. */
  std::size_t size() const noexcept { return size_; }
  /** Whether there is a block. */
  explicit operator bool() const noexcept { return block_ != nullptr; }
  /** Hands the block over, to a record that will own it: the buffer no longer frees it. */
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
** letters compared without regard to case, blanks significant. A view of 16
** characters or more, the longest keyword's, is passed as it is, since the module
** reads no further; a shorter one is copied and terminated first.
** @param text the text, of any length
** @return the match (code none when there is no keyword); SQL_ERR_INTERNAL when the
** trace gate refuses, the match then the default one */
inline result<command_match> lookup_command(std::string_view text) noexcept {
  char buf[ULMORA_SQL_ASC_COMMAND_SIZE];
  int code = -1, len = 0;
  unsigned char flag = 0;
  const status st =
      status(sql__utils_get_command(detail::lookup_text(text, buf), &code, &len, &flag),
             detail::gate_refused);
  if (!st.ok()) return st;
  return command_match{static_cast<command>(code), static_cast<std::size_t>(len), flag != 0};
}

/** @brief What a text starts with, as lookup_op() finds it. */
struct op_match {
  op code = op::none;     /**< the operator's code, none without one */
  std::size_t length = 0; /**< the operator's characters at the text's start */
};

/** @brief The comparison operator at the start of a text (sql__utils_get_op): "<="
** before "<", letters compared without regard to case, blanks significant. A view of
** 7 characters or more, the longest operator's, is passed as it is, since the module
** reads no further; a shorter one is copied and terminated first.
** @param text the text, of any length
** @return the match (code none when there is no operator); SQL_ERR_INTERNAL when
** the trace gate refuses, the match then the default one */
inline result<op_match> lookup_op(std::string_view text) noexcept {
  char buf[ULMORA_SQL_ASC_OP_SIZE];
  const char *at = detail::lookup_text(text, buf);
  int code = -1;
  const char *next = at;
  const status st = status(sql__utils_get_op(at, &code, &next), detail::gate_refused);
  if (!st.ok()) return st;
  return op_match{static_cast<op>(code), static_cast<std::size_t>(next - at)};
}

/** @brief The keyword of a command (sql__utils_get_asc_command), trailing blank
** included.
** @param code the command
** @return the keyword; SQL_ERR_INTERNAL for a code of no keyword or when the trace
** gate refuses */
inline result<command_string> command_text(command code) noexcept {
  char buf[ULMORA_SQL_ASC_COMMAND_SIZE] = "";
  const status st = status(sql__utils_get_asc_command(code_of(code), buf),
                           "a command of no keyword, or the trace gate refused");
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
  const int code = sql__utils_get_asc_type(code_of(names), code_of(type), buf);
  const status st = status(
      code, code == SQL_ERR_NO_TYPE ? "a dialect and type of no name" : detail::gate_refused);
  if (!st.ok()) return st;
  return detail::fixed_access::from<type_string>(buf);
}

/** @brief The text of an operator (sql__utils_get_asc_op); op::ne gives "!=".
** @param code the operator
** @return the text; SQL_ERR_NO_OP for a code of no operator; SQL_ERR_INTERNAL when
** the trace gate refuses */
inline result<op_string> op_text(op code) noexcept {
  char buf[ULMORA_SQL_ASC_OP_SIZE] = "";
  const int st_code = sql__utils_get_asc_op(code_of(code), buf);
  const status st = status(
      st_code, st_code == SQL_ERR_NO_OP ? "an operator of no text" : detail::gate_refused);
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
  if (detail::holds_nul(name)) return status(SQL_ERR_BAD_ID, "a name holding a zero byte");
  char local[64];
  buffer long_copy;
  char *text = local;
  if (name.size() >= sizeof local) {
    long_copy = buffer::make(name.size() + 1);
    if (!long_copy)
      return status(SQL_ERR_NO_MEMORY, "the copy of a long name could not be made");
    text = static_cast<char *>(long_copy.get());
  }
  if (!name.empty()) std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  const status st =
      status(sql__utils_val_sql_id(text, label), "a name not of 1 to 18 letters, digits or _");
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

/* The release of each record, which the owner of its type calls. */
inline int free_record(sql_str *r) noexcept { return sql__utils_free_str(r); }
inline int free_record(sql_search *r) noexcept { return sql__utils_free_search(r); }
inline int free_record(sql_results *r) noexcept { return sql__utils_free_results(r); }
inline int free_record(sql_fetch *r) noexcept { return sql__utils_free_fetch(r); }
inline int free_record(sql_rec *r) noexcept { return sql__utils_free_rec(r); }

/** @brief What every owner is: a record of the module, all zero when empty, released
** by the module's release of its type when the owner ends or is reset.
** @tparam Rec the record */
template <class Rec>
class owner {
 public:
  /** An empty record. */
  owner() noexcept = default;
  /** Takes what a record filled elsewhere holds; the record is left all zero, and the
  ** owner releases what it held. */
  explicit owner(Rec &&rec) noexcept : rec_(rec) { rec = Rec{}; }
  owner(const owner &) = delete;
  owner &operator=(const owner &) = delete;
  /** Takes the other's record, leaving it empty. */
  owner(owner &&other) noexcept : rec_(other.rec_) { other.rec_ = Rec{}; }
  /** Releases its record and takes the other's, leaving it empty. */
  owner &operator=(owner &&other) noexcept {
    if (this != &other) {
      (void)free_record(&rec_);
      rec_ = other.rec_;
      other.rec_ = Rec{};
    }
    return *this;
  }
  /** Releases the record. */
  ~owner() { (void)free_record(&rec_); }
  /** The record, for the C functions. */
  Rec *get() noexcept { return &rec_; }
  /** The record, for the C functions that only read. */
  const Rec *get() const noexcept { return &rec_; }
  /** Releases the record now; the owner is then empty. */
  status reset() noexcept { return status(free_record(&rec_)); }
  /** Hands the record over, leaving the owner empty: the caller releases it from now on. */
  Rec release() noexcept {
    Rec rec = rec_;
    rec_ = Rec{};
    return rec;
  }

 protected:
  Rec rec_{}; /**< the record */
};

/** @brief The owner of a list record: an array of entries and their count, read as
** none when negative.
** @tparam Rec the record
** @tparam Entry an entry
** @tparam Array the record's array
** @tparam Count the record's count */
template <class Rec, class Entry, Entry *Rec::*Array, int Rec::*Count>
class list : public owner<Rec> {
 public:
  using owner<Rec>::owner;
  /** The number of entries, 0 for a negative count. */
  int size() const noexcept { return bounded(this->rec_.*Count, INT_MAX); }
  /** Whether it has no entry. */
  bool empty() const noexcept { return size() == 0; }
  /** An entry, index 0 to size() - 1. */
  const Entry &operator[](int index) const noexcept { return (this->rec_.*Array)[index]; }
  /** The first entry, null without an array. */
  const Entry *begin() const noexcept { return this->rec_.*Array; }
  /** Past the last entry, null without an array. */
  const Entry *end() const noexcept {
    return this->rec_.*Array ? this->rec_.*Array + size() : nullptr;
  }
};

}  // namespace detail

class search;
class where_values;
class fetch;
class rec;

/** @brief An SQL text buffer (sql_str) that frees its block when it ends.
** @par Example
** @snippet cpp_layer.cpp str */
class str : public detail::owner<sql_str> {
 public:
  using owner::owner;
  /** The text, empty without a block; valid until the next change. */
  std::string_view view() const noexcept {
    return rec_.s ? std::string_view(rec_.s, static_cast<std::size_t>(rec_.len))
                  : std::string_view();
  }
  /** The terminated text, "" without a block; valid until the next change. */
  const char *c_str() const noexcept { return rec_.s ? rec_.s : ""; }
  /** The number of characters. */
  std::size_t size() const noexcept { return static_cast<std::size_t>(rec_.len); }
  /** Whether it holds no character. */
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
    if (text.size() > detail::word_scan_max) return append_long(text);
    return append_checked(text);
  }
  /** @brief Empties the text, keeping the block (sql__utils_clear_str).
  ** @return SQL_OK; SQL_ERR_NO_MEMORY when a first block cannot be had */
  status clear() noexcept {
    return status(sql__utils_clear_str(&rec_), "no first block for the text");
  }
  /** @brief Writes the text as one "SQL" log line (sql__utils_print_str).
  ** @return SQL_OK; SQL_ERR_STRDUP when a text over 5000 characters cannot be cut on a
  ** copy */
  status print() const noexcept {
    return status(sql__utils_print_str(&rec_), "no copy to cut the long text on");
  }
  /** @brief Makes another buffer a copy of this one (sql__utils_copy_str), releasing
  ** what it held first. A buffer without a block is copied as one without a block.
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_STRDUP when the copy cannot be made (to is then empty) */
  status copy_to(str &to) const noexcept {
    if (&to == this) return status();
    (void)to.reset();
    if (!rec_.s) return status();
    return status(sql__utils_copy_str(&rec_, &to.rec_), "the copy could not be made");
  }
  /** @brief Appends a checked name between double quotes (sql_where_add_name), as
  ** the names of a statement around its WHERE clause are written.
  ** @param name the name
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name; SQL_ERR_NO_MEMORY; the reason
  ** of a failure the renderer's. After a failure the text is as it was. */
  status append_name(const identifier &name) noexcept {
    return detail::with_reason(sql_where_add_name_why, &rec_, name.c_str());
  }
  /** @brief Appends one placeholder (sql_where_add_placeholder), for the values of
  ** a statement that the caller writes itself, such as those of an INSERT.
  ** @param style the placeholder style
  ** @param number its number, 1 or more (not written for placeholder::question)
  ** @return SQL_OK; SQL_ERR_INTERNAL for an unknown style or a number below 1;
  ** SQL_ERR_NO_MEMORY; the reason of a failure the renderer's */
  status append_placeholder(placeholder style, int number) noexcept {
    return detail::with_reason(sql_where_add_placeholder_why, &rec_, code_of(style), number);
  }
  /** @brief Appends the WHERE clause of a search (sql_where_append): " WHERE " and
  ** its conditions joined by " AND ", names quoted, each value a placeholder whose
  ** text goes to values, never into the statement. Nothing for an empty search.
  ** @param conditions the search
  ** @param style the placeholder style
  ** @param first the number of the first placeholder, 1 or more
  ** @param values receives the values to bind, in placeholder order
  ** @return SQL_OK; SQL_ERR_BAD_ID for an empty name in a condition; SQL_ERR_NO_OP;
  ** SQL_ERR_NO_MEMORY; SQL_ERR_INTERNAL for an unknown style, a bad first number or a
  ** search counting fewer than 0 or more than 20 conditions; the reason of a failure
  ** the renderer's. After a failure the text is as it was and values holds none. */
  inline status append_where(const search &conditions, placeholder style, int first,
                             where_values &values) noexcept;
  /** The column list of a SELECT, as sql_where_add_columns() writes it. */
  inline status append_columns(const fetch &attrs) noexcept;
  /** The column list of an INSERT, as sql_where_add_rec_columns() writes it. */
  inline status append_rec_columns(const rec &entries) noexcept;
  /** The VALUES list of an INSERT, as sql_where_add_rec_values() writes it. */
  inline status append_rec_values(const rec &entries, placeholder style, int first) noexcept;
  /** The SET list of an UPDATE, as sql_where_add_rec_assignments() writes it. */
  inline status append_rec_assignments(const rec &entries, placeholder style,
                                       int first) noexcept;

 private:
  /* The checks and the append of a view that is not empty. */
  status append_checked(std::string_view text) noexcept {
    if (text.size() > static_cast<std::size_t>(INT_MAX))
      return status(SQL_ERR_NO_MEMORY, "a text longer than an int counts");
    if (detail::holds_nul(text)) return status(SQL_ERR_INTERNAL, "a text holding a zero byte");
    return status(sql__utils_add_str(&rec_, text.data(), static_cast<int>(text.size())),
                  detail::could_not_grow);
  }
  /* The same for a view that holds_nul() scans with a call: out of line, so that the
  ** short views' path keeps nothing across one. */
  ULMORA_SQL_CPP_OUT_OF_LINE status append_long(std::string_view text) noexcept {
    return append_checked(text);
  }
};

/** @brief A search (sql_search): up to 20 conditions, built from checked names. It
** owns no memory; its release empties it.
** @par Example
** @snippet cpp_layer.cpp search */
class search : public detail::owner<sql_search> {
 public:
  using owner::owner;
  /** The number of conditions: 0 for a negative count, never more than the 20 slots
  ** (a record adopted from elsewhere may count more). */
  int size() const noexcept { return detail::bounded(rec_.num_conds, ULMORA_SQL_MAX_CONDS); }
  /** Whether it has no condition. */
  bool empty() const noexcept { return size() == 0; }
  /** A condition, index 0 to size() - 1. */
  const sql_cond &operator[](int index) const noexcept { return rec_.conds[index]; }
  /** The first condition. */
  const sql_cond *begin() const noexcept { return rec_.conds; }
  /** Past the last condition. */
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
    if (table.empty() || column.empty()) return status(SQL_ERR_BAD_ID, detail::empty_name);
    if (value.size() > ULMORA_SQL_VALUE_MAX_LEN)
      return status(SQL_ERR_INTERNAL, "a value longer than 64 bytes");
    if (detail::holds_nul(value))
      return status(SQL_ERR_INTERNAL, "a value holding a zero byte");
    char text[ULMORA_SQL_VALUE_MAX_LEN + 1];
    if (!value.empty()) std::memcpy(text, value.data(), value.size());
    text[value.size()] = '\0';
    return added(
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
      return status(SQL_ERR_BAD_ID, detail::empty_name);
    return added(sql__utils_build_field_cond(table.c_str(), column.c_str(), code_of(code),
                                             table2.c_str(), column2.c_str(), &rec_));
  }
  /** @brief Makes the last condition added case-insensitive
  ** (sql__utils_set_ascii_cond_not_sensitive).
  ** @return SQL_OK; SQL_ERR_INTERNAL for an empty search or when the trace gate refuses */
  status ignore_case() noexcept {
    return status(sql__utils_set_ascii_cond_not_sensitive(&rec_),
                  rec_.num_conds > 0 ? detail::gate_refused : "an empty search");
  }
  /** @brief Makes another search a copy of this one (sql__utils_copy_search).
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_INTERNAL for a count above 20 in a record adopted from
  ** elsewhere */
  status copy_to(search &to) const noexcept {
    return status(sql__utils_copy_search(&rec_, &to.rec_), "more than 20 conditions");
  }

 private:
  /* The status of a builder, which refuses a full search and a refusing gate alike. */
  status added(int code) const noexcept {
    return status(
        code, rec_.num_conds >= ULMORA_SQL_MAX_CONDS ? "a full search" : detail::gate_refused);
  }
};

/** @brief The values that a WHERE clause binds, in placeholder order (sql_where):
** each a terminated text of the record's own, a LIKE value as its pattern. It holds
** no pointer and owns no block, so it may be copied and kept after the search
** changes.
** @par Example
** @snippet cpp_layer.cpp search */
class where_values {
 public:
  /** No values. */
  where_values() noexcept = default;
  /** The number of values: 0 for a negative count, never more than the record's 20. */
  int size() const noexcept { return detail::bounded(rec_.num_values, ULMORA_SQL_MAX_CONDS); }
  /** Whether there is no value. */
  bool empty() const noexcept { return size() == 0; }
  /** A value, index 0 to size() - 1 (the index-th placeholder's), for an interface that
  ** binds terminated texts. */
  const char *c_str(int index) const noexcept { return rec_.values[index]; }
  /** A value as a view, index 0 to size() - 1. */
  std::string_view operator[](int index) const noexcept { return rec_.values[index]; }
  /** One value's text in the record. */
  using value_text = char[ULMORA_SQL_WHERE_VALUE_SIZE];
  /** The first value, for range-for (each converts to std::string_view). */
  const value_text *begin() const noexcept { return rec_.values; }
  /** Past the last value. */
  const value_text *end() const noexcept { return rec_.values + size(); }
  /** The record, for the C functions. */
  sql_where *get() noexcept { return &rec_; }
  /** The record, to read. */
  const sql_where *get() const noexcept { return &rec_; }

 private:
  sql_where rec_{};
};

inline status str::append_where(const search &conditions, placeholder style, int first,
                                where_values &values) noexcept {
  return detail::with_reason(sql_where_append_why, &rec_, conditions.get(), code_of(style),
                             first, values.get());
}

/** @brief A fetch attribute list (sql_fetch) that frees its array when it ends.
** @par Example
** @snippet cpp_layer.cpp fetch */
class fetch
    : public detail::list<sql_fetch, sql_fetch_attr, &sql_fetch::attrs, &sql_fetch::num_attrs> {
 public:
  using list::list;
  /** @brief Makes another list a copy of this one with an array of its own
  ** (sql__utils_copy_fetch), releasing what it held first.
  ** @param to the copy
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (to is then empty); SQL_ERR_INTERNAL when the
  ** trace gate refuses */
  status copy_to(fetch &to) const noexcept {
    if (&to == this) return status();
    (void)to.reset();
    const int code = sql__utils_copy_fetch(&rec_, &to.rec_);
    return status(
        code, code == SQL_ERR_NO_MEMORY ? "the copy could not be made" : detail::gate_refused);
  }
};

/** @brief A record value list (sql_rec) that frees its entries' long buffers and its
** array when it ends.
** @par Example
** @snippet cpp_layer.cpp rec */
class rec : public detail::list<sql_rec, sql_rec_val, &sql_rec::vals, &sql_rec::num_vals> {
 public:
  using list::list;
};

inline status str::append_columns(const fetch &attrs) noexcept {
  return detail::with_reason(sql_where_add_columns_why, &rec_, attrs.get());
}
inline status str::append_rec_columns(const rec &entries) noexcept {
  return detail::with_reason(sql_where_add_rec_columns_why, &rec_, entries.get());
}
inline status str::append_rec_values(const rec &entries, placeholder style,
                                     int first) noexcept {
  return detail::with_reason(sql_where_add_rec_values_why, &rec_, entries.get(), code_of(style),
                             first);
}
inline status str::append_rec_assignments(const rec &entries, placeholder style,
                                          int first) noexcept {
  return detail::with_reason(sql_where_add_rec_assignments_why, &rec_, entries.get(),
                             code_of(style), first);
}

/** @} */

/** @defgroup cpp_results Result sets
** @brief A result set (sql_results) built column by column and then row by row, with
** typed cells, null flags, rows to range over, and merges.
** @{ */

class results;

/** @brief One row of a result set, to read. Valid while the set is not changed.
** @par Example
** @snippet cpp_layer.cpp results */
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

/** @brief Steps through the rows of a result set, for range-for.
** @par Example
** @snippet cpp_layer.cpp results */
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
** buffers come from the services, so the module's merge and release work on it.
** @par Example
** @snippet cpp_layer.cpp results
** @snippet cpp_layer.cpp merge */
class results : public detail::owner<sql_results> {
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
    return detail::with_reason(sql_results_add_column_why, &rec_, code_of(type));
  }
  /** @brief Adds one column per attribute of a fetch list, of its type
  ** (sql_results_add_columns): all or nothing.
  ** @param list the attributes
  ** @return as add_column(); SQL_ERR_INTERNAL also for an attribute of no type */
  status add_columns(const fetch &list) noexcept {
    return detail::with_reason(sql_results_add_columns_why, &rec_, list.get());
  }
  /** @brief Gives every column room for a number of rows, so that rows up to it are
  ** added without a reallocation (sql_results_reserve).
  ** @param rows the rows to make room for
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (the set still holds its rows; columns before
  ** the failing one may have more room than they need); SQL_ERR_INTERNAL for a
  ** damaged set */
  status reserve(int rows) noexcept {
    return detail::with_reason(sql_results_reserve_why, &rec_, rows);
  }
  /** @brief Adds a row, null in every column; its number is num_rows() - 1. The room
  ** doubles as rows are added (sql_results_add_row).
  ** @return SQL_OK; SQL_ERR_NO_MEMORY (the set as it was); SQL_ERR_INTERNAL for a set
  ** of INT_MAX rows or a damaged set */
  status add_row() noexcept { return detail::with_reason(sql_results_add_row_why, &rec_); }
  /** @brief Sets an int cell of an integer or integer_alt column.
  ** @param row the row
  ** @param col the column
  ** @param value the value
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist or a column of
  ** another type */
  status set(int row, int col, int value) noexcept {
    return detail::with_reason(sql_results_set_int_why, &rec_, row, col, value);
  }
  /** @brief Sets a double cell of a floating column.
  ** @param row the row
  ** @param col the column
  ** @param value the value
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist or a column of
  ** another type */
  status set(int row, int col, double value) noexcept {
    return detail::with_reason(sql_results_set_double_why, &rec_, row, col, value);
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
    return detail::with_reason(sql_results_set_text_why, &rec_, row, col, text.data(),
                               text.size());
  }
  /** @brief Makes a cell null, freeing the text of a long_text cell.
  ** @param row the row
  ** @param col the column
  ** @return SQL_OK; SQL_ERR_INTERNAL for a cell that does not exist */
  status set_null(int row, int col) noexcept {
    return detail::with_reason(sql_results_set_null_why, &rec_, row, col);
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
