#pragma once
// The harness for test authors: one include gives all of it.
//
//     #include <harness/harness.hpp>
//
//     HARNESS_TEST(adds_two_numbers) { harness::check_eq(1 + 1, 2); }
//     HARNESS_TEST(talks_to_the_cli, harness::kind::integration) { ... }
//     HARNESS_TEST(needs_a_network, harness::ignore("no network in CI")) { ... }
//     HARNESS_TEST_NAMED(parses_dotted, "parser: reads a dotted.name", harness::labels("parser")) { ... }
//
//     struct Store { Store() { ... } ~Store() { ... } kv::Db db; };
//     HARNESS_TEST_F(Store, keeps_a_value) { db.put("a", "1"); harness::check_eq(db.get("a"), "1"); }
//
//     struct Case { const char* name; const char* in; double want; };
//     constexpr Case cases[] = {{"integer", "2", 2.0}, {"fraction", "1.5", 1.5}};
//     HARNESS_TEST_EACH(parses, cases, c) { harness::expect_near(parse(c.in), c.want, 1e-9); }
//
//     HARNESS_TEST_TYPES(sorts, harness::types<int, std::string>) { check_sorts(std::vector<T>(3)); }
//
// HARNESS_TEST(name [, options...]) defines `static void name()` and adds the test `name` to the
// executable's table; the tests of every file of the executable form one table in name order, and
// two tests of the same name stop the executable before anything runs. The options (options.hpp)
// give the kind, an ignore, the should-panic mode, whether the test must not overlap others, and
// its labels.
//
// HARNESS_TEST_F(Fixture, name [, options...]) { body }: a fresh Fixture for each run of the test,
// constructed before the body and destroyed after it on the test's thread; the body is a member
// function of a class derived from Fixture, so the fixture's members are in scope. A constructor
// that throws or fails a check fails the test (a destructor records failures with expect_*).
//
// HARNESS_TEST_EACH(name, rows, row [, options...]) { body }: one test per element of `rows`,
// named "name::{label}". `rows` is an expression evaluated once, when the table is first read
// (after every static is initialised), and held for the program's run: a global array, container
// or any range with begin() and end() (a std::map gives std::pair rows), or a call that makes the
// rows (`make_rows()`). The label is the user's label_of(row) (rows.hpp says how to provide one),
// else the row's `name` member, else a pair's key when it is text or a number, else the index
// from 0; any text, spaces and dots included. The body sees the row as `const Row& row`. Each row
// is a test like any other: listed, filtered, sharded, shuffled, run on a thread of its own and
// reported on its own.
//
// HARNESS_TEST_EACH_F(Fixture, name, rows, row [, options...]) { body }: a table test whose every
// row has a fresh Fixture, the body a member as in HARNESS_TEST_F.
//
// HARNESS_TEST_TYPES(name, harness::types<A, B...> [, options...]) { body }: one test per type,
// the body a template seeing the type as `T`, named "name::{type}": the type as the declaration
// writes it inside harness::types<...> (split at its top-level commas, so "std::string" with g++
// and clang alike), or type_name<T>() when the list is an alias. Each is a test of its own, as a
// table test's rows are.
//
// HARNESS_TEST_TYPES_F(Fixture, name, harness::types<...> [, options...]) { body }: `Fixture` is a
// class template, made fresh as Fixture<T> for each run; the body is a member of a class derived
// from it. The base depends on T, so its members are named through `this->` (`this->items`).
//
// HARNESS_TEST_NAMED(identifier, "any name text" [, options...]) { body }: as HARNESS_TEST, with
// `static void identifier()` as the test's function and the literal's text, whatever it holds
// ("parses a dotted.name", "Suite.Name", "a/b", non-ASCII UTF-8), as the test's name: the name
// that is listed, filtered, reported and registered with CTest. Its source position is the
// identifier's.
//
// The test's source position is where its name is written: the file as the compiler names it, and
// the line and column of the name, for a declaration written on one line with the name right after
// the parenthesis (after "Fixture, " for the _F forms), as clang-format writes it. Every type and
// row of a declaration has the declaration's position.
//
// Checks: check.hpp; checks that show their expression, HARNESS_CHECK and HARNESS_EXPECT:
// expression.hpp; exceptions: exception_check.hpp; check_that and the matchers: matchers.hpp;
// context for failures: context.hpp; sections of a test: section.hpp; the running test's name and
// run-time skips: current_test.hpp; one object for the whole run: shared.hpp; main(): link
// harness::main, or call harness_main (harness_main.hpp). Threads of a test: include
// <harness/thread.hpp> as well, which this header leaves out so that a file of tests that starts no
// thread does not compile <thread>.

#include <string_view>

#include "harness/check.hpp"
#include "harness/context.hpp"
#include "harness/current_test.hpp"
#include "harness/detail/declare.hpp"
#include "harness/exception_check.hpp"
#include "harness/expression.hpp"
#include "harness/harness_main.hpp"
#include "harness/matcher.hpp"
#include "harness/matchers.hpp"
#include "harness/options.hpp"
#include "harness/rows.hpp"
#include "harness/section.hpp"
#include "harness/shared.hpp"
#include "harness/test_entry.hpp"

#define HARNESS_DETAIL_CAT2(a, b) a##b
#define HARNESS_DETAIL_CAT(a, b) HARNESS_DETAIL_CAT2(a, b)
#define HARNESS_DETAIL_STR2(x) #x
#define HARNESS_DETAIL_STR(x) HARNESS_DETAIL_STR2(x)
#define HARNESS_DETAIL_FIRST(first, ...) first
#define HARNESS_DETAIL_REST(first, ...) __VA_ARGS__

// The column of the name, as the declaration's last argument. Clang gives a macro's expansion the
// position of its closing parenthesis: from there the name is found by the length of the
// declaration's text. GCC reads it in declared_entry's default argument (see test_registry.hpp).
#if defined(__clang__)
#define HARNESS_DETAIL_NAME_AT(arguments_text) \
  , static_cast<unsigned>(__builtin_COLUMN() - (sizeof(arguments_text) - 1))
#else
#define HARNESS_DETAIL_NAME_AT(arguments_text)
#endif

// Where the entry goes. With named sections (GCC and clang, ELF and PE) the entry itself is placed
// in the section that the registry reads as one array of entries: nothing runs at start-up and the
// executable holds no pointer per test. The entry's own alignment, stated, keeps the compiler from
// aligning a large object further (which would leave gaps between entries). Elsewhere each
// declaration links a node into a list while statics are initialised.
#if defined(__GNUC__) && defined(__ELF__)
#define HARNESS_DETAIL_PLACED alignas(::harness::TestEntry) [[gnu::used, gnu::section("harness_tests")]]
#define HARNESS_DETAIL_REGISTER(name, entry)
#elif defined(__GNUC__) && defined(_WIN32)
#define HARNESS_DETAIL_PLACED alignas(::harness::TestEntry) [[gnu::used, gnu::section("harness_tests$m")]]
#define HARNESS_DETAIL_REGISTER(name, entry)
#else
#define HARNESS_DETAIL_PLACED
#define HARNESS_DETAIL_REGISTER(name, entry)                                                            \
  static const ::harness::TestRegistration HARNESS_DETAIL_CAT(harness_declared_, name){entry};
#endif

// A declaration's options, when it has any, are one static array that its entry is made from and
// whose label options the entry's labels view; a declaration without options adds nothing.
#define HARNESS_DETAIL_OPTIONS(test_name, ...)                                                          \
  __VA_OPT__(static constexpr ::harness::TestOption HARNESS_DETAIL_CAT(harness_options_, test_name)[] = {__VA_ARGS__};)
#define HARNESS_DETAIL_OPTIONS_GIVEN(test_name, ...)                                                    \
  __VA_OPT__(, HARNESS_DETAIL_CAT(harness_options_, test_name),                                         \
             sizeof(HARNESS_DETAIL_CAT(harness_options_, test_name)) / sizeof(::harness::TestOption))

// A declaration defines the test function, its entry (constant data) and, without named sections,
// its registration. The entry is one call of a plain constexpr function with the literals' lengths
// given: what the compiler spends on each of 10,000 declarations in a file adds up.
#define HARNESS_DETAIL_TEST(test_name, arguments_text, ...)                                              \
  static void test_name();                                                                              \
  HARNESS_DETAIL_OPTIONS(test_name, __VA_ARGS__)                                                        \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) = \
      ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                                \
                                        sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,         \
                                        sizeof(__FILE__) - 1, __LINE__, &test_name                    \
                                        HARNESS_DETAIL_OPTIONS_GIVEN(test_name, __VA_ARGS__)          \
                                        HARNESS_DETAIL_NAME_AT(arguments_text));                        \
  HARNESS_DETAIL_REGISTER(test_name, HARNESS_DETAIL_CAT(harness_entry_, test_name))                     \
  static void test_name()

// HARNESS_TEST(name [, options...]) { body }: see the top of this file.
#define HARNESS_TEST(...)                                                                               \
  HARNESS_DETAIL_TEST(HARNESS_DETAIL_FIRST(__VA_ARGS__, ~), #__VA_ARGS__, HARNESS_DETAIL_REST(__VA_ARGS__))

// HARNESS_TEST_NAMED(identifier, "name text" [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_NAMED(...)                                                                         \
  HARNESS_DETAIL_TEST_NAMED(#__VA_ARGS__, __VA_ARGS__)

// How far a name stands from where HARNESS_TEST's would, for a declaration macro whose name does not
// follow its parenthesis: `before` is the length of the text between the parenthesis and the name,
// `macro_extra` how much longer the macro's own name is than "HARNESS_TEST" (GCC counts from the
// macro's first character, clang from its arguments).
#if defined(__clang__)
#define HARNESS_DETAIL_SHIFT(macro_extra, before) (before)
#else
#define HARNESS_DETAIL_SHIFT(macro_extra, before) ((macro_extra) + (before))
#endif

#define HARNESS_DETAIL_TEST_F(arguments_text, fixture, test_name, ...)                                  \
  namespace {                                                                                           \
  struct HARNESS_DETAIL_CAT(harness_fixture_, test_name) : fixture {                                    \
    void harness_body();                                                                                \
  };                                                                                                    \
  }                                                                                                     \
  static void test_name() { HARNESS_DETAIL_CAT(harness_fixture_, test_name)().harness_body(); }         \
  HARNESS_DETAIL_OPTIONS(test_name, __VA_ARGS__)                                                        \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) = \
      ::harness::detail::name_shifted(                                                                  \
          ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                              \
                                            sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,       \
                                            sizeof(__FILE__) - 1, __LINE__, &test_name                  \
                                            HARNESS_DETAIL_OPTIONS_GIVEN(test_name, __VA_ARGS__)        \
                                            HARNESS_DETAIL_NAME_AT(arguments_text)),                    \
          HARNESS_DETAIL_SHIFT(2, sizeof(#fixture) - 1 + 2));                                           \
  HARNESS_DETAIL_REGISTER(test_name, HARNESS_DETAIL_CAT(harness_entry_, test_name))                     \
  void HARNESS_DETAIL_CAT(harness_fixture_, test_name)::harness_body()

#define HARNESS_DETAIL_TEST_NAMED(arguments_text, test_name, name_text, ...)                            \
  static_assert(sizeof(name_text) > 1, "a test's name is not empty");                                 \
  static void test_name();                                                                              \
  HARNESS_DETAIL_OPTIONS(test_name, __VA_ARGS__)                                                        \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) = \
      ::harness::detail::renamed(                                                                       \
          ::harness::detail::name_shifted(                                                              \
              ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                          \
                                                sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,   \
                                                sizeof(__FILE__) - 1, __LINE__, &test_name              \
                                                HARNESS_DETAIL_OPTIONS_GIVEN(test_name, __VA_ARGS__)    \
                                                HARNESS_DETAIL_NAME_AT(arguments_text)),                \
              HARNESS_DETAIL_SHIFT(6, 0)),                                                              \
          name_text, sizeof(name_text) - 1);                                                            \
  HARNESS_DETAIL_REGISTER(test_name, HARNESS_DETAIL_CAT(harness_entry_, test_name))                     \
  static void test_name()

// HARNESS_TEST_F(Fixture, name [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_F(...) HARNESS_DETAIL_TEST_F(#__VA_ARGS__, __VA_ARGS__)

// The rest of a table test's declaration, after its function `test_name(const Row&)` is declared:
// the entry, the rows (the expression `rows` evaluated once, when the table is first read, and
// held from then on), and the node that makes an entry of each row.
#define HARNESS_DETAIL_TABLE(arguments_text, shift, test_name, rows, ...)                                \
  HARNESS_DETAIL_OPTIONS(test_name, __VA_ARGS__)                                                        \
  static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) =                 \
      ::harness::detail::name_shifted(                                                                  \
          ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                              \
                                            sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,       \
                                            sizeof(__FILE__) - 1, __LINE__, nullptr                     \
                                            HARNESS_DETAIL_OPTIONS_GIVEN(test_name, __VA_ARGS__)        \
                                            HARNESS_DETAIL_NAME_AT(arguments_text)),                    \
          shift);                                                                                       \
  static const auto& HARNESS_DETAIL_CAT(harness_held_, test_name)() {                                   \
    static const ::harness::detail::HeldRows<decltype((rows))> held(rows);                              \
    return held;                                                                                        \
  }                                                                                                     \
  static ::std::span<const ::harness::TestEntry> HARNESS_DETAIL_CAT(harness_rows_, test_name)() {       \
    return ::harness::detail::table_rows(                                                               \
        HARNESS_DETAIL_CAT(harness_entry_, test_name), HARNESS_DETAIL_CAT(harness_held_, test_name)().size(), \
        [](::std::size_t i) {                                                                           \
          return ::harness::detail::row_label(HARNESS_DETAIL_CAT(harness_held_, test_name)()[i], i);    \
        },                                                                                              \
        [](::std::size_t i) { test_name(HARNESS_DETAIL_CAT(harness_held_, test_name)()[i]); });         \
  }                                                                                                     \
  static const ::harness::TestRegistration HARNESS_DETAIL_CAT(harness_declared_, test_name){            \
      &HARNESS_DETAIL_CAT(harness_rows_, test_name)};

#define HARNESS_DETAIL_TEST_EACH(arguments_text, test_name, rows, row, ...)                              \
  static void test_name(const ::harness::detail::RowOf<decltype(rows)>& row);                           \
  HARNESS_DETAIL_TABLE(arguments_text, HARNESS_DETAIL_SHIFT(5, 0), test_name, rows __VA_OPT__(, ) __VA_ARGS__) \
  static void test_name([[maybe_unused]] const ::harness::detail::RowOf<decltype(rows)>& row)

// HARNESS_TEST_EACH(name, rows, row [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_EACH(...) HARNESS_DETAIL_TEST_EACH(#__VA_ARGS__, __VA_ARGS__)

#define HARNESS_DETAIL_TEST_EACH_F(arguments_text, fixture, test_name, rows, row, ...)                   \
  namespace {                                                                                           \
  struct HARNESS_DETAIL_CAT(harness_fixture_, test_name) : fixture {                                    \
    void harness_body(const ::harness::detail::RowOf<decltype(rows)>& row);                             \
  };                                                                                                    \
  }                                                                                                     \
  static void test_name(const ::harness::detail::RowOf<decltype(rows)>& row) {                          \
    HARNESS_DETAIL_CAT(harness_fixture_, test_name)().harness_body(row);                                \
  }                                                                                                     \
  HARNESS_DETAIL_TABLE(arguments_text, HARNESS_DETAIL_SHIFT(7, sizeof(#fixture) - 1 + 2), test_name,     \
                       rows __VA_OPT__(, ) __VA_ARGS__)                                                 \
  void HARNESS_DETAIL_CAT(harness_fixture_, test_name)::harness_body(                                   \
      [[maybe_unused]] const ::harness::detail::RowOf<decltype(rows)>& row)

// HARNESS_TEST_EACH_F(Fixture, name, rows, row [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_EACH_F(...) HARNESS_DETAIL_TEST_EACH_F(#__VA_ARGS__, __VA_ARGS__)

// The rest of a typed test's declaration, after its class template harness_typed_<name> with
// `static void harness_run()` is declared. `list_and_options` is the list of types (a type)
// and the options (expressions): `new` makes an expression of the first, so that the whole is one
// list of arguments, read unevaluated for the types and in a constant expression for the entry.
#define HARNESS_DETAIL_TYPED(arguments_text, shift, list_at, test_name, ...)                             \
  static constexpr auto HARNESS_DETAIL_CAT(harness_options_, test_name) =                               \
      ::harness::detail::typed_options(new __VA_ARGS__);                                                \
  static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) =                 \
      ::harness::detail::name_shifted(                                                                  \
          ::harness::detail::declared_typed_entry(HARNESS_DETAIL_STR(test_name),                        \
                                                  sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__, \
                                                  sizeof(__FILE__) - 1, __LINE__,                       \
                                                  HARNESS_DETAIL_CAT(harness_options_, test_name).options, \
                                                  HARNESS_DETAIL_CAT(harness_options_, test_name).count  \
                                                  HARNESS_DETAIL_NAME_AT(arguments_text)),              \
          shift);                                                                                       \
  static ::std::span<const ::harness::TestEntry> HARNESS_DETAIL_CAT(harness_rows_, test_name)() {       \
    return ::harness::detail::typed_rows_of<HARNESS_DETAIL_CAT(harness_typed_, test_name)>(             \
        HARNESS_DETAIL_CAT(harness_entry_, test_name), arguments_text, list_at,                        \
        static_cast<decltype(::harness::detail::listed_types(new __VA_ARGS__))>(nullptr));              \
  }                                                                                                     \
  static const ::harness::TestRegistration HARNESS_DETAIL_CAT(harness_declared_, test_name){            \
      &HARNESS_DETAIL_CAT(harness_rows_, test_name)};

#define HARNESS_DETAIL_TEST_TYPES(arguments_text, test_name, ...)                                        \
  namespace {                                                                                           \
  template <class T>                                                                                    \
  struct HARNESS_DETAIL_CAT(harness_typed_, test_name) {                                                \
    static void harness_run();                                                                          \
  };                                                                                                    \
  }                                                                                                     \
  HARNESS_DETAIL_TYPED(arguments_text, HARNESS_DETAIL_SHIFT(6, 0), 1, test_name, __VA_ARGS__)           \
  template <class T>                                                                                    \
  void HARNESS_DETAIL_CAT(harness_typed_, test_name)<T>::harness_run()

// HARNESS_TEST_TYPES(name, harness::types<...> [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_TYPES(...) HARNESS_DETAIL_TEST_TYPES(#__VA_ARGS__, __VA_ARGS__)

#define HARNESS_DETAIL_TEST_TYPES_F(arguments_text, fixture, test_name, ...)                             \
  namespace {                                                                                           \
  template <class T>                                                                                    \
  struct HARNESS_DETAIL_CAT(harness_typed_, test_name) : fixture<T> {                                   \
    void harness_body();                                                                                \
    static void harness_run() { HARNESS_DETAIL_CAT(harness_typed_, test_name)().harness_body(); }       \
  };                                                                                                    \
  }                                                                                                     \
  HARNESS_DETAIL_TYPED(arguments_text, HARNESS_DETAIL_SHIFT(8, sizeof(#fixture) - 1 + 2), 2, test_name, \
                       __VA_ARGS__)                                                                     \
  template <class T>                                                                                    \
  void HARNESS_DETAIL_CAT(harness_typed_, test_name)<T>::harness_body()

// HARNESS_TEST_TYPES_F(Fixture, name, harness::types<...> [, options...]) { body }: see the top of
// this file.
#define HARNESS_TEST_TYPES_F(...) HARNESS_DETAIL_TEST_TYPES_F(#__VA_ARGS__, __VA_ARGS__)
