#pragma once
// Catch2's GENERATE on the harness's sections: each value a generator gives is a section of its
// own that holds the rest of its scope, so the test's body runs once per value (and per leaf
// section after it), as Catch2 runs it. Included by catch2.hpp.
//
//     TEST_CASE("squares") {
//       const int n = GENERATE(1, 2, range(5, 8));   // 1, 2, 5, 6, 7
//       SECTION("positive") { CHECK(n * n > 0); }
//     }
//
// A generator's values are made whole on each run (random ones from the run's seed, so the same
// on every run): values, range, from_range, table, take, filter, map, repeat, random. A failure
// report names the value as a section: `with section "GENERATE #2: 5"`.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness_front/engine.hpp"

namespace harness::front {
template <class T>
struct Generated;
}  // namespace harness::front

namespace Catch::Generators {

// A generator of the test's own: get() is its current value, next() moves to the next one and
// says whether there is one. GENERATE takes its values, from the first, until next() says none.
template <class T>
class IGenerator {
 public:
  virtual ~IGenerator() = default;
  virtual const T& get() const = 0;
  virtual bool next() = 0;
};

// The values of values(), range(), ... as a generator.
template <class T>
class ValuesGenerator : public IGenerator<T> {
 public:
  explicit ValuesGenerator(std::vector<T> values) : values_(std::move(values)) {}
  const T& get() const override { return values_[at_]; }
  bool next() override { return ++at_ < values_.size(); }

 private:
  std::vector<T> values_;
  std::size_t at_ = 0;
};

// A generator of the test's own as GENERATE and the adapters take it; a function may also return
// values(), range(), ... as one.
template <class T>
class GeneratorWrapper {
 public:
  GeneratorWrapper(IGenerator<T>* generator) : generator_(generator) {}
  GeneratorWrapper(std::unique_ptr<IGenerator<T>> generator) : generator_(std::move(generator)) {}
  GeneratorWrapper(::harness::front::Generated<T> given)
      : generator_(std::make_unique<ValuesGenerator<T>>(std::move(given.values))) {}
  const T& get() const { return generator_->get(); }
  bool next() { return generator_->next(); }
  // Its values from the current one, at most `count` of them; the generator has moved past them.
  std::vector<T> harness_front_take(std::size_t count) const {
    std::vector<T> values;
    if (count == 0) return values;
    values.push_back(generator_->get());
    while (values.size() < count && generator_->next()) values.push_back(generator_->get());
    return values;
  }

 private:
  std::unique_ptr<IGenerator<T>> generator_;
};

// Catch2 2's and 3's helpers for making a GeneratorWrapper's generator.
namespace pf {
template <class T, class... Args>
std::unique_ptr<T> make_unique(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}
}  // namespace pf

}  // namespace Catch::Generators

namespace Catch::Detail {
template <class T>
using unique_ptr = std::unique_ptr<T>;
using Generators::pf::make_unique;
}  // namespace Catch::Detail

namespace harness::front {

// What a generator gives: its values, in order.
template <class T>
struct Generated {
  std::vector<T> values;
};

template <class T>
struct is_generated : std::false_type {};
template <class T>
struct is_generated<Generated<T>> : std::true_type {};

// An unbounded random generator: one value alone, `n` of them under take(n, ...).
template <class T>
struct RandomValues {
  T low, high;
};

// A value from the run's seed (--rng-seed, else a fixed one): the `index`th draw of the generator
// at `site` in [low, high].
std::int64_t random_integer(std::int64_t low, std::int64_t high, std::uint64_t site, std::uint64_t index);
double random_real(double low, double high, std::uint64_t site, std::uint64_t index);

template <class T>
std::vector<T> draw(const RandomValues<T>& random, std::size_t count) {
  // The site is the bounds: two generators of the same bounds draw the same values, on every run.
  const std::uint64_t site = static_cast<std::uint64_t>(static_cast<std::int64_t>(random.low) * 31 +
                                                        static_cast<std::int64_t>(random.high));
  std::vector<T> values;
  for (std::size_t i = 0; i < count; ++i) {
    if constexpr (std::is_floating_point_v<T>) {
      values.push_back(static_cast<T>(random_real(random.low, random.high, site, i)));
    } else {
      values.push_back(static_cast<T>(random_integer(static_cast<std::int64_t>(random.low),
                                                     static_cast<std::int64_t>(random.high), site, i)));
    }
  }
  return values;
}

template <class T>
Generated<T> as_generated(const Generated<T>& given) {
  return given;
}
template <class T>
Generated<T> as_generated(const RandomValues<T>& random) {
  return Generated<T>{draw(random, 1)};
}
template <class T>
Generated<T> as_generated(const Catch::Generators::GeneratorWrapper<T>& generator) {
  return Generated<T>{generator.harness_front_take(static_cast<std::size_t>(-1))};
}

// GENERATE(as<std::string>{}, "a", "b"): the values' type, given first.
template <class T>
struct As {};

// The type a GENERATE of these arguments gives: the first's (a value, or a generator's values).
template <class T>
struct GeneratedType {
  using type = std::decay_t<T>;
};
template <class T>
struct GeneratedType<Generated<T>> {
  using type = T;
};
template <class T>
struct GeneratedType<RandomValues<T>> {
  using type = T;
};
template <class T>
struct GeneratedType<As<T>> {
  using type = T;
};
template <class T>
struct GeneratedType<Catch::Generators::GeneratorWrapper<T>> {
  using type = T;
};
template <class T>
struct is_as : std::false_type {};
template <class T>
struct is_as<As<T>> : std::true_type {};

template <class T, class A>
void append(std::vector<T>& values, const A& given) {
  using D = std::decay_t<A>;
  if constexpr (is_as<D>::value) {
    return;
  } else if constexpr (is_generated<D>::value) {
    for (const auto& value : given.values) values.push_back(static_cast<T>(value));
  } else if constexpr (requires { given.low; given.high; } || requires { given.harness_front_take(1); }) {
    for (const auto& value : as_generated(given).values) values.push_back(static_cast<T>(value));
  } else {
    values.push_back(static_cast<T>(given));
  }
}

// The name of the section of a value: "GENERATE #2: 5" for a number or a text, "GENERATE #2" for
// anything else, whose text (bytes of a std::string within a tuple) could differ from run to run
// and must not, as the sections' tree knows a section by its name.
template <class T>
std::string generated_name(std::size_t index, const T& value) {
  std::string name = "GENERATE #" + std::to_string(index + 1);
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_convertible_v<const T&, std::string_view>) {
    name.append(": ").append(value_text(value));
  }
  return name;
}

// The values of GENERATE(first, rest...), in order.
template <class First, class... Rest>
auto generated_values(const First& first, const Rest&... rest) {
  using T = typename GeneratedType<std::decay_t<First>>::type;
  std::vector<T> values;
  append(values, first);
  (append(values, rest), ...);
  return values;
}

// The value of `values` this run takes, each a section of its own (open_generator).
template <class T>
T generate(SourceLocation at, const std::vector<T>& values) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < values.size(); ++i) names.push_back(generated_name(i, values[i]));
  if (values.empty()) fail("GENERATE has no values", at);
  return values[open_generator(values.size(), names, at)];
}

}  // namespace harness::front

namespace Catch::Generators {

template <class T>
using as = ::harness::front::As<T>;

template <class T>
::harness::front::Generated<T> values(std::initializer_list<T> given) {
  return {std::vector<T>(given)};
}
template <class T>
::harness::front::Generated<T> value(T given) {
  return {std::vector<T>{std::move(given)}};
}
// From `start` up to, not including, `end`, by `step`.
template <class T>
::harness::front::Generated<T> range(T start, T end, T step) {
  std::vector<T> out;
  if (step > T(0)) {
    for (T v = start; v < end; v += step) out.push_back(v);
  } else if (step < T(0)) {
    for (T v = start; v > end; v += step) out.push_back(v);
  }
  return {std::move(out)};
}
template <class T>
::harness::front::Generated<T> range(T start, T end) {
  return range(start, end, start <= end ? T(1) : T(-1));
}
template <class Range>
auto from_range(const Range& given) {
  using T = std::remove_cvref_t<decltype(*std::begin(given))>;
  return ::harness::front::Generated<T>{std::vector<T>(std::begin(given), std::end(given))};
}
template <class Iterator>
auto from_range(Iterator begin, Iterator end) {
  using T = std::remove_cvref_t<decltype(*begin)>;
  return ::harness::front::Generated<T>{std::vector<T>(begin, end)};
}
template <class... Ts>
::harness::front::Generated<std::tuple<Ts...>> table(std::initializer_list<std::tuple<Ts...>> rows) {
  return {std::vector<std::tuple<Ts...>>(rows)};
}
template <class T>
::harness::front::Generated<T> take(std::size_t count, const ::harness::front::Generated<T>& given) {
  std::vector<T> out;
  for (std::size_t i = 0; i < count && i < given.values.size(); ++i) out.push_back(given.values[i]);
  return {std::move(out)};
}
template <class T>
::harness::front::Generated<T> take(std::size_t count, const ::harness::front::RandomValues<T>& random) {
  return {::harness::front::draw(random, count)};
}
template <class T, class P>
::harness::front::Generated<T> filter(P&& predicate, const ::harness::front::Generated<T>& given) {
  std::vector<T> out;
  for (const T& v : given.values) {
    if (predicate(v)) out.push_back(v);
  }
  return {std::move(out)};
}
template <class U, class F, class T>
::harness::front::Generated<U> map(F&& function, const ::harness::front::Generated<T>& given) {
  std::vector<U> out;
  for (const T& v : given.values) out.push_back(static_cast<U>(function(v)));
  return {std::move(out)};
}
template <class F, class T>
auto map(F&& function, const ::harness::front::Generated<T>& given) {
  return map<std::decay_t<decltype(function(std::declval<const T&>()))>>(std::forward<F>(function), given);
}
template <class T>
::harness::front::Generated<T> repeat(std::size_t times, const ::harness::front::Generated<T>& given) {
  std::vector<T> out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), given.values.begin(), given.values.end());
  return {std::move(out)};
}
// The adapters over a generator of the test's own take its values first.
template <class T>
::harness::front::Generated<T> take(std::size_t count, const GeneratorWrapper<T>& given) {
  return {given.harness_front_take(count)};
}
template <class T, class P>
::harness::front::Generated<T> filter(P&& predicate, const GeneratorWrapper<T>& given) {
  return filter(std::forward<P>(predicate), ::harness::front::as_generated(given));
}
template <class U, class F, class T>
::harness::front::Generated<U> map(F&& function, const GeneratorWrapper<T>& given) {
  return map<U>(std::forward<F>(function), ::harness::front::as_generated(given));
}
template <class F, class T>
auto map(F&& function, const GeneratorWrapper<T>& given) {
  return map(std::forward<F>(function), ::harness::front::as_generated(given));
}
template <class T>
::harness::front::Generated<T> repeat(std::size_t times, const GeneratorWrapper<T>& given) {
  return repeat(times, ::harness::front::as_generated(given));
}
// The values in vectors of `size` (the last one dropped when shorter).
template <class T>
::harness::front::Generated<std::vector<T>> chunk(std::size_t size, const ::harness::front::Generated<T>& given) {
  std::vector<std::vector<T>> out;
  for (std::size_t at = 0; size != 0 && at + size <= given.values.size(); at += size) {
    out.emplace_back(given.values.begin() + static_cast<std::ptrdiff_t>(at),
                     given.values.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return {std::move(out)};
}
template <class T>
::harness::front::Generated<std::vector<T>> chunk(std::size_t size, const GeneratorWrapper<T>& given) {
  return chunk(size, ::harness::front::as_generated(given));
}

template <class T>
  requires(std::is_arithmetic_v<T>)
::harness::front::RandomValues<T> random(T low, T high) {
  return {low, high};
}

}  // namespace Catch::Generators

namespace Catch {
using namespace Generators;
}  // namespace Catch
