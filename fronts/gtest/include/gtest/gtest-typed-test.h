#pragma once
// Typed tests of GoogleTest's interface: TYPED_TEST_SUITE/TYPED_TEST, and the type-parameterised
// TYPED_TEST_SUITE_P/TYPED_TEST_P/REGISTER_TYPED_TEST_SUITE_P/INSTANTIATE_TYPED_TEST_SUITE_P.
//
//     template <class T> class Stack : public testing::Test {};
//     using Kinds = testing::Types<int, long>;
//     TYPED_TEST_SUITE(Stack, Kinds);
//     TYPED_TEST(Stack, StartsEmpty) { EXPECT_TRUE(TypeParam{} == 0); }
//
// A typed test runs once per type, named "Suite/label.Name"; an instantiated type-parameterised
// one "Prefix/Suite/label.Name". The label is the type's index from 0, or what the name
// generator's `template <class T> static std::string GetName(int index)` gives. Included by
// gtest/gtest.h.
#pragma GCC system_header

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace testing {

// The types of a typed suite.
template <class... Ts>
struct Types {};

namespace detail {

// Types<...> as it is, any other type as the list of that one type.
template <class T>
struct TypeList {
  using type = Types<T>;
};
template <class... Ts>
struct TypeList<Types<Ts...>> {
  using type = Types<Ts...>;
};

struct DefaultTypeNames {
  template <class T>
  static std::string GetName(int index) {
    return std::to_string(index);
  }
};
template <class... Generator>
struct TypeNames {
  using type = DefaultTypeNames;
};
template <class Generator>
struct TypeNames<Generator> {
  using type = Generator;
};

// The tests of a type-parameterised suite, as REGISTER_TYPED_TEST_SUITE_P lists them.
template <template <class> class... Tests>
struct Templates {};

// The entries of `runs` (one function per test and type, test by test) named
// "prefix/suite/label.test", tests named by `test_names` ("A, B, C" for a registered list), each
// running `run` with its row; kept for the program's run.
// `types` are the types' names, which TestInfo::type_param() and the listing give.
std::span<const ::harness::TestEntry> typed_rows(const char* prefix, const char* suite, const char* test_names,
                                                 const char* file, int line, std::span<const std::string> labels,
                                                 std::span<const std::string_view> types, std::size_t tests,
                                                 void (*run)(std::size_t));

template <class Names, class... Ts>
std::vector<std::string> type_labels(Types<Ts...>*) {
  int index = 0;
  return std::vector<std::string>{Names::template GetName<Ts>(index++)...};
}

// The runs of Test over every type of Ts.
template <template <class> class Test, class... Ts>
struct RunsOver {
  static constexpr void (*runs[])() = {&run_test<typename Test<Ts>::TestFixture, Test<Ts>>...};
};

template <template <class> class Test, class List, class Names>
struct TypedTest;
template <template <class> class Test, class... Ts, class Names>
struct TypedTest<Test, Types<Ts...>, Names> {
  static std::span<const ::harness::TestEntry> rows(const char* suite, const char* name, const char* file, int line) {
    const std::vector<std::string> labels = type_labels<Names>(static_cast<Types<Ts...>*>(nullptr));
    static constexpr std::string_view types[] = {::harness::type_name<Ts>()...};
    return typed_rows(nullptr, suite, name, file, line, labels, types, 1,
                      [](std::size_t row) { RunsOver<Test, Ts...>::runs[row](); });
  }
};

template <class Registered, class List, class Names>
struct TypedSuite;
template <template <class> class... Tests, class... Ts, class Names>
struct TypedSuite<Templates<Tests...>, Types<Ts...>, Names> {
  static constexpr void (*const* runs[])() = {RunsOver<Tests, Ts...>::runs...};
  static std::span<const ::harness::TestEntry> rows(const char* prefix, const char* suite, const char* names,
                                                    const char* file, int line) {
    const std::vector<std::string> labels = type_labels<Names>(static_cast<Types<Ts...>*>(nullptr));
    static constexpr std::string_view types[] = {::harness::type_name<Ts>()...};
    return typed_rows(prefix, suite, names, file, line, labels, types, sizeof...(Tests),
                      [](std::size_t row) { runs[row / sizeof...(Ts)][row % sizeof...(Ts)](); });
  }
};

}  // namespace detail

}  // namespace testing

#define TYPED_TEST_SUITE(suite, types, ...)                                               \
  using gtest_types_##suite##_ = ::testing::detail::TypeList<types>::type;                 \
  using gtest_type_names_##suite##_ = ::testing::detail::TypeNames<__VA_ARGS__>::type
#define TYPED_TEST_CASE(suite, ...) TYPED_TEST_SUITE(suite, __VA_ARGS__)

#define GTEST_DETAIL_TYPED_CLASS_(class_name, suite)        \
  template <class gtest_TypeParam_>                         \
  class class_name : public suite<gtest_TypeParam_> {       \
    GTEST_DETAIL_SUITE_CALLS_(suite<gtest_TypeParam_>)      \
   public:                                                  \
    using TestFixture = suite<gtest_TypeParam_>;            \
    using TypeParam = gtest_TypeParam_;                     \
                                                            \
   private:                                                 \
    void TestBody() override;                               \
  }

#define TYPED_TEST(suite, name)                                                                               \
  GTEST_DETAIL_TYPED_CLASS_(suite##_##name##_Test, suite);                                                    \
  static const ::harness::TestRegistration gtest_typed_##suite##_##name(+[] {                                \
    return ::testing::detail::TypedTest<suite##_##name##_Test, gtest_types_##suite##_,                        \
                                        gtest_type_names_##suite##_>::rows(#suite, #name, __FILE__, __LINE__); \
  });                                                                                                         \
  template <class gtest_TypeParam_>                                                                           \
  void suite##_##name##_Test<gtest_TypeParam_>::TestBody()

#define TYPED_TEST_SUITE_P(suite) \
  namespace gtest_suite_##suite##_ {} \
  static_assert(true, "")
#define TYPED_TEST_CASE_P(suite) TYPED_TEST_SUITE_P(suite)

#define TYPED_TEST_P(suite, name)                         \
  namespace gtest_suite_##suite##_ {                      \
  GTEST_DETAIL_TYPED_CLASS_(name, suite);                 \
  }                                                       \
  template <class gtest_TypeParam_>                       \
  void gtest_suite_##suite##_::name<gtest_TypeParam_>::TestBody()

#define REGISTER_TYPED_TEST_SUITE_P(suite, ...)                                  \
  namespace gtest_suite_##suite##_ {                                             \
  using gtest_registered_ = ::testing::detail::Templates<__VA_ARGS__>;           \
  inline constexpr const char gtest_registered_names_[] = #__VA_ARGS__;          \
  }                                                                              \
  static_assert(true, "")
#define REGISTER_TYPED_TEST_CASE_P(suite, ...) REGISTER_TYPED_TEST_SUITE_P(suite, __VA_ARGS__)

#define INSTANTIATE_TYPED_TEST_SUITE_P(prefix, suite, types, ...)                                        \
  static const ::harness::TestRegistration gtest_typed_##prefix##_##suite(+[] {                         \
    return ::testing::detail::TypedSuite<gtest_suite_##suite##_::gtest_registered_,                      \
                                         ::testing::detail::TypeList<types>::type,                       \
                                         ::testing::detail::TypeNames<__VA_ARGS__>::type>::rows(         \
        #prefix, #suite, gtest_suite_##suite##_::gtest_registered_names_, __FILE__, __LINE__);           \
  })
#define INSTANTIATE_TYPED_TEST_CASE_P(prefix, suite, ...) INSTANTIATE_TYPED_TEST_SUITE_P(prefix, suite, __VA_ARGS__)
