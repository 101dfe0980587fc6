#pragma once
// Value-parameterised tests of GoogleTest's interface: TEST_P and INSTANTIATE_TEST_SUITE_P with
// the generators Values, ValuesIn, Range, Bool and Combine.
//
//     class Parses : public testing::TestWithParam<int> {};
//     TEST_P(Parses, Itself) { EXPECT_EQ(parse(std::to_string(GetParam())), GetParam()); }
//     INSTANTIATE_TEST_SUITE_P(Small, Parses, testing::Values(1, 2, 3));
//
// Each pattern of the suite runs once per value of each instantiation, named
// "Prefix/Suite.Name/label" (without "Prefix/" for an empty prefix): the label is the value's
// index from 0, or what the instantiation's name generator gives for TestParamInfo{value, index}.
// Rows are made when the test table is first read, after every static is initialised: patterns
// and instantiations may sit in different files. Included by gtest/gtest.h.
#pragma GCC system_header

#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace testing {

// What a parameterised fixture derives from besides Test (TestWithParam gives both).
template <class T>
class WithParamInterface {
 public:
  using ParamType = T;
  virtual ~WithParamInterface() = default;
  // The value of the running test.
  static const T& GetParam() { return *current_param; }
  // For the front: the value of the test being made on the calling thread.
  static inline thread_local const T* current_param = nullptr;
};

template <class T>
class TestWithParam : public Test, public WithParamInterface<T> {};

// What a name generator is given: the value and its index in the instantiation.
template <class T>
struct TestParamInfo {
  TestParamInfo(const T& a_param, std::size_t an_index) : param(a_param), index(an_index) {}
  T param;
  std::size_t index;
};

// The name generator that names each test by its value as PrintToString shows it.
struct PrintToStringParamName {
  template <class T>
  std::string operator()(const TestParamInfo<T>& info) const {
    return PrintToString(info.param);
  }
};

// The values of an instantiation, in order.
template <class T>
class ParamGenerator {
 public:
  using value_type = T;
  ParamGenerator() = default;
  explicit ParamGenerator(std::vector<T> values) : values_(std::move(values)) {}
  typename std::vector<T>::const_iterator begin() const { return values_.begin(); }
  typename std::vector<T>::const_iterator end() const { return values_.end(); }
  std::size_t size() const { return values_.size(); }

 private:
  std::vector<T> values_;
};

namespace detail {

// Values(...): converts to the generator of whatever type the suite takes. Held decayed: a string
// literal as its pointer.
template <class... Ts>
class ValueArray {
 public:
  explicit ValueArray(const Ts&... values) : values_(values...) {}
  template <class T>
  operator ParamGenerator<T>() const {
    return ParamGenerator<T>(
        std::apply([](const auto&... value) { return std::vector<T>{static_cast<T>(value)...}; }, values_));
  }

 private:
  std::tuple<Ts...> values_;
};

// Combine(...): every combination of its generators' values, the last varying fastest.
template <class... Generators>
class CartesianProduct {
 public:
  explicit CartesianProduct(const Generators&... generators) : generators_(generators...) {}
  template <class... Ts>
  operator ParamGenerator<std::tuple<Ts...>>() const {
    return make<Ts...>(std::index_sequence_for<Ts...>());
  }

 private:
  template <class... Ts, std::size_t... I>
  ParamGenerator<std::tuple<Ts...>> make(std::index_sequence<I...>) const {
    const std::tuple<ParamGenerator<Ts>...> each(static_cast<ParamGenerator<Ts>>(std::get<I>(generators_))...);
    std::vector<std::tuple<Ts...>> all;
    std::size_t count = (std::size_t{1} * ... * std::get<I>(each).size());
    for (std::size_t n = 0; n < count; ++n) {
      std::size_t rest = n;
      std::size_t place[sizeof...(Ts)] = {};
      // The last generator varies fastest: the digits of n in the mixed base of the sizes.
      for (std::size_t k = sizeof...(Ts); k-- > 0;) {
        const std::size_t sizes[] = {std::get<I>(each).size()...};
        place[k] = rest % sizes[k];
        rest /= sizes[k];
      }
      all.emplace_back(*std::next(std::get<I>(each).begin(), static_cast<std::ptrdiff_t>(place[I]))...);
    }
    return ParamGenerator<std::tuple<Ts...>>(std::move(all));
  }

  std::tuple<Generators...> generators_;
};

}  // namespace detail

// The values given, in order.
template <class... Ts>
detail::ValueArray<std::decay_t<const Ts>...> Values(const Ts&... values) {
  return detail::ValueArray<std::decay_t<const Ts>...>(values...);
}

// The values of a container, an array or an iterator range, copied.
template <class Container>
auto ValuesIn(const Container& container) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  return ParamGenerator<T>(std::vector<T>(std::begin(container), std::end(container)));
}
template <class Iterator>
auto ValuesIn(Iterator first, Iterator last) {
  using T = typename std::iterator_traits<Iterator>::value_type;
  return ParamGenerator<T>(std::vector<T>(first, last));
}

// start, start + step, ... while below end.
template <class T, class Step = T>
ParamGenerator<T> Range(T start, T end, Step step = 1) {
  std::vector<T> values;
  for (T value = start; value < end; value = static_cast<T>(value + step)) values.push_back(value);
  return ParamGenerator<T>(std::move(values));
}

// false, then true.
inline ParamGenerator<bool> Bool() { return ParamGenerator<bool>(std::vector<bool>{false, true}); }

// Every combination of the generators' values, as std::tuple values.
template <class... Generators>
detail::CartesianProduct<Generators...> Combine(const Generators&... generators) {
  return detail::CartesianProduct<Generators...>(generators...);
}

namespace detail {

// The patterns (TEST_P) of one parameterised suite, in the order they were registered.
struct ParamPattern {
  const char* name;
  const char* file;
  int line;
  void (*run)();
};
class ParamSuite {
 public:
  // Adds a pattern; returns true, for a static initialiser.
  bool add(ParamPattern pattern);
  const std::vector<ParamPattern>& patterns() const { return patterns_; }

 private:
  std::vector<ParamPattern> patterns_;
};

// The one ParamSuite of the fixture Suite.
template <class Suite>
ParamSuite& param_suite() {
  static ParamSuite suite;
  return suite;
}

// The entries of one instantiation: each pattern of `suite` once per label, named
// "prefix/suite_name.pattern/label", each running `run` with its row; kept for the program's run.
// `values` are the values as GoogleTest prints them (::testing::detail::compared()), which TestInfo::value_param() and the
// listing give.
std::span<const ::harness::TestEntry> instantiation_rows(const char* prefix, const char* suite_name,
                                                         const ParamSuite& suite,
                                                         const std::vector<std::string>& labels,
                                                         const std::vector<std::string>& values,
                                                         void (*run)(std::size_t));

// One INSTANTIATE_TEST_SUITE_P of the fixture Suite: its values are made with its rows.
template <class Suite>
class Instantiation {
 public:
  using Param = typename Suite::ParamType;
  Instantiation(const char* prefix, const char* suite_name, ParamGenerator<Param> (*generate)(),
                std::string (*label)(const TestParamInfo<Param>&))
      : prefix_(prefix), suite_name_(suite_name), generate_(generate), label_(label) {}

  std::span<const ::harness::TestEntry> rows(void (*run)(std::size_t)) const {
    const ParamGenerator<Param> generated = generate_();
    values_.assign(generated.begin(), generated.end());
    std::vector<std::string> labels;
    labels.reserve(values_.size());
    std::vector<std::string> texts;
    texts.reserve(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
      labels.push_back(label_(TestParamInfo<Param>(values_[i], i)));
      texts.push_back(::testing::detail::compared(values_[i]));
    }
    return instantiation_rows(prefix_, suite_name_, param_suite<Suite>(), labels, texts, run);
  }

  // Runs the row `row` of rows(): pattern row / values, value row % values.
  void run(std::size_t row) const {
    WithParamInterface<Param>::current_param = &values_[row % values_.size()];
    param_suite<Suite>().patterns()[row / values_.size()].run();
  }

 private:
  const char* prefix_;
  const char* suite_name_;
  ParamGenerator<Param> (*generate_)();
  std::string (*label_)(const TestParamInfo<Param>&);
  mutable std::vector<Param> values_;
};

template <class Param>
std::string param_label(const TestParamInfo<Param>& info) {
  return std::to_string(info.index);
}
template <class Param, class Generator>
std::string param_label(const TestParamInfo<Param>& info, const Generator& generator) {
  return generator(info);
}

}  // namespace detail

}  // namespace testing

#define TEST_P(suite, name)                                                                                 \
  class suite##_##name##_Test : public suite {                                                              \
    GTEST_DETAIL_SUITE_CALLS_(suite)                                                                        \
   public:                                                                                                  \
    suite##_##name##_Test() = default;                                                                      \
                                                                                                            \
   private:                                                                                                 \
    void TestBody() override;                                                                               \
  };                                                                                                        \
  [[maybe_unused]] static const bool gtest_pattern_##suite##_##name = ::testing::detail::param_suite<suite>().add( \
      {#name, __FILE__, __LINE__, &::testing::detail::run_test<suite, suite##_##name##_Test>});             \
  void suite##_##name##_Test::TestBody()

#define INSTANTIATE_TEST_SUITE_P(prefix, suite, generator, ...)                                             \
  static ::testing::ParamGenerator<suite::ParamType> gtest_generate_##prefix##_##suite() { return generator; } \
  static ::std::string gtest_label_##prefix##_##suite(const ::testing::TestParamInfo<suite::ParamType>& info) { \
    return ::testing::detail::param_label(info __VA_OPT__(, ) __VA_ARGS__);                                  \
  }                                                                                                         \
  static const ::testing::detail::Instantiation<suite> gtest_instantiation_##prefix##_##suite(             \
      #prefix, #suite, &gtest_generate_##prefix##_##suite, &gtest_label_##prefix##_##suite);               \
  static const ::harness::TestRegistration gtest_registration_##prefix##_##suite(+[] {                    \
    return gtest_instantiation_##prefix##_##suite.rows(                                                    \
        [](::std::size_t row) { gtest_instantiation_##prefix##_##suite.run(row); });                       \
  })
#define INSTANTIATE_TEST_CASE_P(prefix, suite, ...) INSTANTIATE_TEST_SUITE_P(prefix, suite, __VA_ARGS__)
// A suite of patterns left without an instantiation is no error here: nothing to allow.
#define GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(suite) static_assert(true, "")
