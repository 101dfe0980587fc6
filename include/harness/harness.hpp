#pragma once
// The harness for test authors: one include gives all of it.
//
//     #include <harness/harness.hpp>
//
//     HARNESS_TEST(adds_two_numbers) { harness::check_eq(1 + 1, 2); }
//     HARNESS_TEST(talks_to_the_cli, harness::kind::integration) { ... }
//     HARNESS_TEST(needs_a_network, harness::ignore("no network in CI")) { ... }
//
//     struct Store { Store() { ... } ~Store() { ... } kv::Db db; };
//     HARNESS_TEST_F(Store, keeps_a_value) { db.put("a", "1"); harness::check_eq(db.get("a"), "1"); }
//
//     struct Case { const char* name; const char* in; double want; };
//     constexpr Case cases[] = {{"integer", "2", 2.0}, {"fraction", "1.5", 1.5}};
//     HARNESS_TEST_EACH(parses, cases, c) { harness::expect_near(parse(c.in), c.want, 1e-9); }
//
// HARNESS_TEST(name [, options...]) defines `static void name()` and adds the test `name` to the
// executable's table; the tests of every file of the executable form one table in name order, and
// two tests of the same name stop the executable before anything runs. The options (options.hpp)
// give the kind, an ignore, the should-panic mode, and whether the test must not overlap others.
//
// HARNESS_TEST_F(Fixture, name [, options...]) { body }: a fresh Fixture for each run of the test,
// constructed before the body and destroyed after it on the test's thread; the body is a member
// function of a class derived from Fixture, so the fixture's members are in scope. A constructor
// that throws or fails a check fails the test (a destructor records failures with expect_*).
//
// HARNESS_TEST_EACH(name, rows, row [, options...]) { body }: one test per element of `rows` (an
// array, or a container with size() and operator[], alive when main() starts), named
// "name::{label}": the row's `name` member where it has one, else its index from 0. The body sees
// the row as `const Row& row`. Each row is a test like any other: listed, filtered, sharded,
// shuffled, run on a thread of its own and reported on its own.
//
// The test's source position is where its name is written: the file as the compiler names it, and
// the line and column of the name, for a declaration written on one line with the name right after
// the parenthesis (after "Fixture, " for HARNESS_TEST_F), as clang-format writes it.
//
// Checks: check.hpp; checks that show their expression, HARNESS_CHECK and HARNESS_EXPECT:
// expression.hpp; context for failures: context.hpp; the running test's name and run-time
// skips: current_test.hpp; one object for the whole run: shared.hpp; threads of a test:
// thread.hpp; main(): link harness::main, or call harness_main (harness_main.hpp).

#include <string_view>

#include "harness/check.hpp"
#include "harness/context.hpp"
#include "harness/current_test.hpp"
#include "harness/detail/declare.hpp"
#include "harness/expression.hpp"
#include "harness/harness_main.hpp"
#include "harness/matcher.hpp"
#include "harness/options.hpp"
#include "harness/shared.hpp"
#include "harness/test_entry.hpp"
#include "harness/thread.hpp"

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

// A declaration defines the test function, its entry (constant data) and, without named sections,
// its registration. The entry is one call of a plain constexpr function with the literals' lengths
// given: what the compiler spends on each of 10,000 declarations in a file adds up.
#define HARNESS_DETAIL_TEST(test_name, arguments_text, ...)                                              \
  static void test_name();                                                                              \
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) = \
      ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                                \
                                        sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,         \
                                        sizeof(__FILE__) - 1, __LINE__, &test_name __VA_OPT__(, )     \
                                        __VA_ARGS__ HARNESS_DETAIL_NAME_AT(arguments_text));            \
  HARNESS_DETAIL_REGISTER(test_name, HARNESS_DETAIL_CAT(harness_entry_, test_name))                     \
  static void test_name()

// HARNESS_TEST(name [, options...]) { body }: see the top of this file.
#define HARNESS_TEST(...)                                                                               \
  HARNESS_DETAIL_TEST(HARNESS_DETAIL_FIRST(__VA_ARGS__, ~), #__VA_ARGS__, HARNESS_DETAIL_REST(__VA_ARGS__))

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
  HARNESS_DETAIL_PLACED static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) = \
      ::harness::detail::name_shifted(                                                                  \
          ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                              \
                                            sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,       \
                                            sizeof(__FILE__) - 1, __LINE__, &test_name __VA_OPT__(, )   \
                                            __VA_ARGS__ HARNESS_DETAIL_NAME_AT(arguments_text)),        \
          HARNESS_DETAIL_SHIFT(2, sizeof(#fixture) - 1 + 2));                                           \
  HARNESS_DETAIL_REGISTER(test_name, HARNESS_DETAIL_CAT(harness_entry_, test_name))                     \
  void HARNESS_DETAIL_CAT(harness_fixture_, test_name)::harness_body()

// HARNESS_TEST_F(Fixture, name [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_F(...) HARNESS_DETAIL_TEST_F(#__VA_ARGS__, __VA_ARGS__)

#define HARNESS_DETAIL_TEST_EACH(arguments_text, test_name, rows, row, ...)                              \
  static void test_name(const ::harness::detail::RowOf<decltype(rows)>& row);                           \
  static constexpr ::harness::TestEntry HARNESS_DETAIL_CAT(harness_entry_, test_name) =                 \
      ::harness::detail::name_shifted(                                                                  \
          ::harness::detail::declared_entry(HARNESS_DETAIL_STR(test_name),                              \
                                            sizeof(HARNESS_DETAIL_STR(test_name)) - 1, __FILE__,       \
                                            sizeof(__FILE__) - 1, __LINE__, nullptr __VA_OPT__(, )      \
                                            __VA_ARGS__ HARNESS_DETAIL_NAME_AT(arguments_text)),        \
          HARNESS_DETAIL_SHIFT(5, 0));                                                                  \
  static ::std::span<const ::harness::TestEntry> HARNESS_DETAIL_CAT(harness_rows_, test_name)() {       \
    return ::harness::detail::table_rows(                                                               \
        HARNESS_DETAIL_CAT(harness_entry_, test_name), ::harness::detail::row_count(rows),              \
        [](::std::size_t i) { return ::harness::detail::row_label(rows[i], i); },                       \
        [](::std::size_t i) { test_name(rows[i]); });                                                   \
  }                                                                                                     \
  static const ::harness::TestRegistration HARNESS_DETAIL_CAT(harness_declared_, test_name){            \
      &HARNESS_DETAIL_CAT(harness_rows_, test_name)};                                                   \
  static void test_name([[maybe_unused]] const ::harness::detail::RowOf<decltype(rows)>& row)

// HARNESS_TEST_EACH(name, rows, row [, options...]) { body }: see the top of this file.
#define HARNESS_TEST_EACH(...) HARNESS_DETAIL_TEST_EACH(#__VA_ARGS__, __VA_ARGS__)
