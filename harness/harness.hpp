#pragma once
// The harness for test authors: declare tests with HARNESS_TEST, fail them with the checks of
// check.hpp, and run them with the harness::main library (or call harness::harness_main).
//
//     #include <harness/harness.hpp>
//
//     HARNESS_TEST(adds_two_numbers) { harness::check_eq(1 + 1, 2); }
//     HARNESS_TEST(talks_to_the_cli, harness::kind::integration) { ... }
//     HARNESS_TEST(needs_a_network, harness::ignore("no network in CI")) { ... }
//     HARNESS_TEST(rejects_empty_input, harness::should_panic("empty")) { ... }
//
// A declaration defines `static void name()` and adds the test `name` to the executable's table;
// the tests of every file of the executable form one table in name order, and two tests of the
// same name stop the executable before anything runs. Options after the name give the kind
// (harness::kind::unit, integration or doc_example), an ignore with or without its reason, and the
// should-panic mode with or without its expected text.
//
// The test's source position is where its name is written: the file as the compiler names it (the
// build makes it relative to the project root), and the line and column of the name, for a
// declaration written on one line with the name right after the parenthesis, as clang-format
// writes it.

#include <string_view>

#include "harness/core/check.hpp"
#include "harness/core/test_entry.hpp"
#include "harness/core/test_registry.hpp"
#include "harness/harness_main.hpp"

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
#define HARNESS_DETAIL_NAME_AT(arguments_text) , (__builtin_COLUMN() - (sizeof(arguments_text) - 1))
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
