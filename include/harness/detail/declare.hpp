#pragma once
// What the declaration macros of harness.hpp expand to: the entry a declaration builds at compile
// time and, where the compiler cannot place it in a named section, its registration. Not for use
// by tests themselves.
//
// Where the compiler can place data in a named section (GCC and clang, ELF and PE), a declaration
// adds nothing but its entry, constant data placed in the section "harness_tests", which the linker
// gathers from every translation unit into one array. No code runs at start-up for it and no
// pointer per test is stored (in a position-independent executable each would cost a relocation).
// Elsewhere each declaration links a node into a list while statics are initialised. A table test
// (HARNESS_TEST_EACH) and a typed test (HARNESS_TEST_TYPES) always register a node, whose rows or
// types become entries when the table is first read.

#include <cstddef>
#if !defined(__clang__)
#include <source_location>
#endif
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/options.hpp"
#include "harness/rows.hpp"
#include "harness/test_entry.hpp"
#include "harness/type_name.hpp"

namespace harness {

namespace detail {

// Where the declaration writes the test's name, as declared_entry takes it last.
//
// GCC has no column but std::source_location, and reading it costs the compiler most when written
// out in the declaration's arguments: as declared_entry's default argument the same read costs
// about a quarter of that. It is read at the declaration, where GCC places a macro's expansion at
// its first character, so the name follows "HARNESS_TEST(". Clang's declaration passes the name's
// column itself (see harness.hpp).
#if defined(__clang__)
using NameAt = unsigned;
#define HARNESS_DETAIL_NAME_AT_DEFAULT
constexpr unsigned name_column(unsigned column) { return column; }
#else
using NameAt = std::source_location;
#define HARNESS_DETAIL_NAME_AT_DEFAULT = ::std::source_location::current()
constexpr unsigned name_column(std::source_location macro) {
  return macro.column() + static_cast<unsigned>(sizeof("HARNESS_TEST(") - 1);
}
#endif

// The entry of the test `function`, named `name` (`name_size` bytes), declared at `line` of
// `file` (`file_size` bytes) with its name at `at`, without options. Plain functions, not
// templates: the compiler's cost of a declaration is mostly what it evaluates and instantiates,
// for every test. Lengths come from the declaration's literals, so no string is measured while
// compiling.
constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  const unsigned column = name_column(at);
  return TestEntry{.name = std::string_view(name, name_size),
                   .source_file = std::string_view(file, file_size),
                   .start_line = line,
                   .start_col = column,
                   .end_line = line,
                   .end_col = column + static_cast<unsigned>(name_size),
                   .function = function};
}

// The entry with one option, `option`, which must outlive the run when it gives labels (the entry
// views them there).
constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   const TestOption& option, NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  const unsigned column = name_column(at);
  const bool ignores = option.sets == TestOption::Sets::ignore;
  const bool panics = option.sets == TestOption::Sets::should_panic;
  const bool excludes = option.sets == TestOption::Sets::exclusive;
  return TestEntry{.name = std::string_view(name, name_size),
                   .ignore = ignores,
                   .has_ignore_message = ignores && option.has_text,
                   .ignore_message = ignores ? option.text : std::string_view(),
                   .source_file = std::string_view(file, file_size),
                   .start_line = line,
                   .start_col = column,
                   .end_line = line,
                   .end_col = column + static_cast<unsigned>(name_size),
                   .should_panic = option.should_panic,
                   .expected_panic_message = panics ? option.text : std::string_view(),
                   .kind = option.sets == TestOption::Sets::kind ? option.kind : TestKind::unknown,
                   .function = function,
                   .exclusive = excludes ? option.text : std::string_view(),
                   .serial = option.sets == TestOption::Sets::serial,
                   .isolated = option.sets == TestOption::Sets::isolated,
                   .timeout_ms = option.milliseconds,
                   .retries = option.count,
                   .expected_end = option.end,
                   .labels = option.sets == TestOption::Sets::labels
                                 ? std::span<const std::string_view>(option.labels, option.label_count)
                                 : std::span<const std::string_view>()};
}

// A further option, applied over those before it. A label option's labels are viewed where
// `option` is, which must outlive the run.
constexpr TestEntry with_option(TestEntry entry, const TestOption& option) {
  switch (option.sets) {
    case TestOption::Sets::kind:
      entry.kind = option.kind;
      break;
    case TestOption::Sets::ignore:
      entry.ignore = true;
      entry.has_ignore_message = option.has_text;
      entry.ignore_message = option.text;
      break;
    case TestOption::Sets::should_panic:
      entry.should_panic = option.should_panic;
      entry.expected_panic_message = option.text;
      break;
    case TestOption::Sets::exclusive:
      entry.exclusive = option.text;
      break;
    case TestOption::Sets::serial:
      entry.serial = true;
      break;
    case TestOption::Sets::isolated:
      entry.isolated = true;
      if (option.milliseconds != 0) entry.timeout_ms = option.milliseconds;
      if (option.end.by != ExpectedEnd::By::outcome) entry.expected_end = option.end;
      break;
    case TestOption::Sets::retries:
      entry.retries = option.count;
      break;
    case TestOption::Sets::labels:
      entry.labels = std::span<const std::string_view>(option.labels, option.label_count);
      break;
  }
  return entry;
}

// The entry of a declaration with options: `options` (`count` of them, the declaration's own
// static array, which the entry's labels view) applied in order. One loop over one array, whatever
// the number of options: no overload per count, and no limit.
constexpr TestEntry declared_entry(const char* name, std::size_t name_size, const char* file,
                                   std::size_t file_size, unsigned line, void (*function)(),
                                   const TestOption* options, std::size_t count,
                                   NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  // The first option as the one-option entry takes it: for the usual declaration, with one option,
  // the compiler evaluates no loop and no copy of the entry.
  TestEntry entry = declared_entry(name, name_size, file, file_size, line, function, options[0], at);
  for (std::size_t i = 1; i < count; ++i) entry = with_option(entry, options[i]);
  return entry;
}

// The options of a typed test, read from its declaration's `new harness::types<...>, options...`
// (the one way to take the list of types from the arguments before the options as an expression);
// the list is deleted at once. Kept in a static of the declaration, which the entry's labels view.
template <std::size_t N>
struct TypedOptions {
  TestOption options[N == 0 ? 1 : N];
  std::size_t count;
};
template <class... Ts, class... Options>
constexpr TypedOptions<sizeof...(Options)> typed_options(types<Ts...>* list, const Options&... options) {
  delete list;
  return {{options...}, sizeof...(Options)};
}

// The entry of a typed test: as declared_entry's, without a function, with `count` options.
constexpr TestEntry declared_typed_entry(const char* name, std::size_t name_size, const char* file,
                                         std::size_t file_size, unsigned line, const TestOption* options,
                                         std::size_t count, NameAt at HARNESS_DETAIL_NAME_AT_DEFAULT) {
  if (count == 0) return declared_entry(name, name_size, file, file_size, line, nullptr, at);
  return declared_entry(name, name_size, file, file_size, line, nullptr, options, count, at);
}

#undef HARNESS_DETAIL_NAME_AT_DEFAULT

// `entry` named `name` (`size` bytes), its source position left as it was: HARNESS_TEST_NAMED's
// position is its function's identifier.
constexpr TestEntry renamed(TestEntry entry, const char* name, std::size_t size) {
  entry.name = std::string_view(name, size);
  return entry;
}

// `entry` with its name's columns moved by `shift`: for the declarations whose name does not
// follow the parenthesis (HARNESS_TEST_F, HARNESS_TEST_EACH).
constexpr TestEntry name_shifted(TestEntry entry, unsigned shift) {
  entry.start_col += shift;
  entry.end_col += shift;
  return entry;
}

}  // namespace detail

// One declared test, or the rows of one table test, registered while statics are initialised.
// `entry` must outlive the program's run (a static).
class TestRegistration {
 public:
  explicit TestRegistration(const TestEntry& entry) noexcept;
  // A table test: `rows()` gives its entries, made when the table is first read (after every
  // static is initialised), and kept for the program's run.
  explicit TestRegistration(std::span<const TestEntry> (*rows)()) noexcept;
  TestRegistration(const TestRegistration&) = delete;
  TestRegistration& operator=(const TestRegistration&) = delete;

 private:
  friend struct RegistrationList;
  const TestEntry* entry_ = nullptr;
  std::span<const TestEntry> (*rows_)() = nullptr;
  const TestRegistration* next_ = nullptr;
};

namespace detail {

// The entries of a table test: `declared` once per row, named "{declared name}::{label}", each
// calling `run` with its row's index. Interned for the program's run.
std::span<const TestEntry> table_rows(const TestEntry& declared, std::size_t count,
                                      std::string (*label)(std::size_t), void (*run)(std::size_t));

// The entries of a typed test: `declared` once per type, named "{declared name}::{type}", each
// calling `run` with its type's index. The types are named as the declaration's arguments
// (`arguments_text`, its argument `list_at` from 0) write them when they write the list
// `harness::types<...>` itself, else by `type_names`. Interned for the program's run.
std::span<const TestEntry> typed_rows(const TestEntry& declared, std::string_view arguments_text,
                                      std::size_t list_at, std::span<const std::string_view> type_names,
                                      void (*run)(std::size_t));

// Rows that can be read by index: an array, or a container with size() and operator[].
template <class Rows>
concept indexed_rows = std::is_array_v<Rows> || requires(const Rows& rows) {
  rows.size();
  rows[std::size_t{0}];
};

template <class Rows>
struct RowType {
  using type = std::remove_cvref_t<decltype(*std::begin(std::declval<const Rows&>()))>;
};
template <indexed_rows Rows>
struct RowType<Rows> {
  using type = std::remove_cvref_t<decltype(std::declval<const Rows&>()[0])>;
};

// The type of the rows of `Rows`: an array, a container with operator[], or any range.
template <class Rows>
using RowOf = typename RowType<std::remove_cvref_t<Rows>>::type;

template <class T, std::size_t N>
constexpr std::size_t row_count(const T (&)[N]) {
  return N;
}
template <class Rows>
  requires requires(const Rows& rows) { rows.size(); }
constexpr std::size_t row_count(const Rows& rows) {
  return static_cast<std::size_t>(rows.size());
}

// The rows of a table test, from the expression the declaration gives (`Expr` is its
// decltype((rows))), held from when the table is first read to the end of the program's run: an
// lvalue (a global) is read where it is, rows a function returns are kept here.
template <class Expr>
class IndexedRows {
 public:
  using Rows = std::remove_reference_t<Expr>;

  explicit IndexedRows(Expr rows) : rows_(static_cast<Expr&&>(rows)) {}
  IndexedRows(const IndexedRows&) = delete;
  IndexedRows& operator=(const IndexedRows&) = delete;

  std::size_t size() const { return row_count(rows_); }
  // The row itself, or the value that an operator[] making its rows as it goes returns.
  decltype(auto) operator[](std::size_t index) const { return rows_[index]; }

 private:
  std::conditional_t<std::is_lvalue_reference_v<Expr>, Expr, const Rows> rows_;
};

// As IndexedRows, for a range without an index: its rows are reached through the addresses of its
// elements, or of copies where the range makes its elements as it goes. A class of its own, so
// that a table over an array instantiates no vector.
template <class Expr>
class RangeRows {
 public:
  using Rows = std::remove_reference_t<Expr>;
  using Row = RowOf<Rows>;

  explicit RangeRows(Expr rows) : rows_(static_cast<Expr&&>(rows)) {
    for (const auto& row : rows_) {
      if constexpr (std::is_lvalue_reference_v<decltype(*std::begin(rows_))>) {
        rows_at_.push_back(&row);
      } else {
        copies_.push_back(row);
      }
    }
    for (const Row& row : copies_) rows_at_.push_back(&row);
  }
  RangeRows(const RangeRows&) = delete;
  RangeRows& operator=(const RangeRows&) = delete;

  std::size_t size() const { return rows_at_.size(); }
  const Row& operator[](std::size_t index) const { return *rows_at_[index]; }

 private:
  std::conditional_t<std::is_lvalue_reference_v<Expr>, Expr, const Rows> rows_;
  std::vector<const Row*> rows_at_;
  std::vector<Row> copies_;
};

template <class Expr>
using HeldRows =
    std::conditional_t<indexed_rows<std::remove_cvref_t<Expr>>, IndexedRows<Expr>, RangeRows<Expr>>;

// Runs the typed test `Test` for the type `index` of Ts.
template <template <class> class Test, class... Ts>
void run_typed(types<Ts...>*, std::size_t index) {
  static constexpr void (*const runs[])() = {&Test<Ts>::harness_run...};
  runs[index]();
}

// The entries of the typed test `Test` over Ts (see typed_rows above).
template <template <class> class Test, class... Ts>
std::span<const TestEntry> typed_rows_of(const TestEntry& declared, std::string_view arguments_text,
                                         std::size_t list_at, types<Ts...>*) {
  static_assert(sizeof...(Ts) > 0, "a typed test needs at least one type");
  static constexpr std::string_view names[] = {type_name<Ts>()...};
  return typed_rows(declared, arguments_text, list_at, names,
                    [](std::size_t index) { run_typed<Test>(static_cast<types<Ts...>*>(nullptr), index); });
}

// The list of types a typed test declaration names, read from `new list, options...` unevaluated.
template <class... Ts, class... Options>
types<Ts...>* listed_types(types<Ts...>*, const Options&...);

}  // namespace detail

}  // namespace harness
