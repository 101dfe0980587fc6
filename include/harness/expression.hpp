#pragma once
// Checks that record their expression: HARNESS_CHECK(expr) ends the test when `expr` is false,
// HARNESS_EXPECT(expr) records the failure and lets the test go on, as check() and expect() do.
//
//     HARNESS_EXPECT(f(x) == 3);
//     HARNESS_CHECK(reply.has_value()) << "no reply to " << request;
//
// The report shows the expression as written and, for a comparison `a OP b` (==, !=, <, <=, >,
// >=), both operands; for anything else, the value the expression had:
//
//     HARNESS_EXPECT failed: f(x) == 3          HARNESS_CHECK failed: reply.has_value()
//       left: 2                                  value: false
//      right: 3                                 no reply to ping
//
// each value shown by value_text() (value_text.hpp), then the message streamed after the macro
// (if any) on its own line, then the live contexts' lines (context.hpp). A comparison follows
// check_eq's rules: integers by value whatever their signedness (`-1 < 0u` holds), two C strings
// as text. Arithmetic and shifts on either side are computed first, as the language computes
// them (`a + 1 == 2 * b`). A plain expression passes when it converts to true; its value is shown
// as it is (a pointer as its address or nullptr, an optional as nullopt); `a & b`, `a | b` and
// `a ^ b` are computed and their result shown as one value.
//
// `&&`, `||`, `?:` and a comparison of a comparison (`a == b == c`) stop the compile with a
// static_assert that says so: their operands cannot be captured without evaluating both sides
// of `&&` and `||`. Put the expression in parentheses to check its value as a whole,
// HARNESS_CHECK((p != nullptr && p->ok)), or check each part apart.
//
// The message is written by operator<< as an std::ostream writes it (text unquoted); numbers,
// text, characters, pointers and the manipulators are written out of line, so this header needs
// only <iosfwd>, and a value of another type through its own operator<< (whose definition includes
// <ostream>, as any does). When the
// check holds, neither the values nor the message are formatted: the stream is made only for a
// failure. A HARNESS_CHECK ends the test (by throwing TestFailure) once the whole message is
// collected. Either macro is one statement, safe in an unbraced if/else. On a harness::thread the
// failure is its test's; where no test runs, a HARNESS_EXPECT fails as fail() does.
//
// The report names the position of the macro's name. GCC gives it as it is; clang gives the end
// of the macro's text, from which the start is found back for a check written on one line with
// single spaces, as clang-format writes it.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "harness/check.hpp"
#include "harness/source_location.hpp"
#include "harness/value_text.hpp"

// Kept out of the code of each check: inlined, the failure path of 2,000 checks in a file tripled
// its compile time.
#if defined(__GNUC__)
#define HARNESS_DETAIL_NOINLINE [[gnu::noinline]]
#else
#define HARNESS_DETAIL_NOINLINE
#endif

namespace harness::detail {

template <class>
inline constexpr bool refused = false;

// What the decomposed expression came to: nothing when it held; when it did not, the value lines
// of the report ("\n  left: 2\n right: 3", or "\n value: false"), formatted while the operands
// are still alive and owned by the ExpressionFailure made from the result at once. Trivially
// destructible, so that a check that holds costs no clean-up where it is written.
class ExpressionResult {
 public:
  ExpressionResult() noexcept = default;
  // 1 when the expression did not hold, else 0: what the check's switch chooses by.
  int failed() const noexcept { return values_ == nullptr ? 0 : 1; }

 private:
  explicit ExpressionResult(std::string* values) noexcept : values_(values) {}
  friend ExpressionResult failed_comparison(std::string left, std::string right);
  friend ExpressionResult failed_value(std::string value);
  friend class ExpressionFailure;

  std::string* values_ = nullptr;
};

// A failed comparison's result, from the operands' texts.
ExpressionResult failed_comparison(std::string left, std::string right);
// A failed plain expression's result, from its value's text.
ExpressionResult failed_value(std::string value);

// Refusals shared by the pieces of a decomposed expression: what cannot be captured stops the
// compile with the reason, rather than with an error from inside the harness.
struct ExpressionPiece {
  template <class T>
  const ExpressionPiece& operator&&(const T&) const {
    static_assert(refused<T>,
                  "HARNESS_CHECK / HARNESS_EXPECT cannot capture the operands of &&: put the expression in "
                  "parentheses, HARNESS_CHECK((a && b)), or check each operand");
    return *this;
  }
  template <class T>
  const ExpressionPiece& operator||(const T&) const {
    static_assert(refused<T>,
                  "HARNESS_CHECK / HARNESS_EXPECT cannot capture the operands of ||: put the expression in "
                  "parentheses, HARNESS_CHECK((a || b))");
    return *this;
  }
  template <class T = void>
  explicit operator bool() const {
    static_assert(refused<T>,
                  "HARNESS_CHECK / HARNESS_EXPECT cannot capture the condition of ?: : put the expression in "
                  "parentheses, HARNESS_CHECK((c ? a : b))");
    return false;
  }
};

// `left OP right`, both operands held by reference until the end of the full expression.
template <Comparison C, class A, class B>
struct ExpressionComparison : ExpressionPiece {
  const A& left;
  const B& right;

  ExpressionComparison(const A& l, const B& r) noexcept : left(l), right(r) {}

  template <class T>
  const ExpressionComparison& chained(const T&) const {
    static_assert(refused<T>,
                  "HARNESS_CHECK / HARNESS_EXPECT compare two operands: a comparison of a comparison "
                  "(a == b == c, a < b < c) or a bitwise operator after one needs parentheses");
    return *this;
  }
  template <class T> const ExpressionComparison& operator==(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator!=(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator<(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator<=(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator>(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator>=(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator&(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator|(const T& t) const { return chained(t); }
  template <class T> const ExpressionComparison& operator^(const T& t) const { return chained(t); }
};

// The leftmost operand, or the value of a bitwise operation on it: `T` is `const X&` for an
// operand as written, a value type for a computed one.
template <class T>
struct ExpressionOperand : ExpressionPiece {
  T value;

  explicit ExpressionOperand(T v) : value(static_cast<T&&>(v)) {}

  using Value = std::remove_cvref_t<T>;
  // The operators that bind more tightly than a comparison: computed as the language computes
  // them, so that `a + 1 == b` compares `a + 1` with `b`.
  template <class B> auto operator*(const B& b) const { return ExpressionOperand<decltype(value * b)>(value * b); }
  template <class B> auto operator/(const B& b) const { return ExpressionOperand<decltype(value / b)>(value / b); }
  template <class B> auto operator%(const B& b) const { return ExpressionOperand<decltype(value % b)>(value % b); }
  template <class B> auto operator+(const B& b) const { return ExpressionOperand<decltype(value + b)>(value + b); }
  template <class B> auto operator-(const B& b) const { return ExpressionOperand<decltype(value - b)>(value - b); }
  template <class B> auto operator<<(const B& b) const { return ExpressionOperand<decltype(value << b)>(value << b); }
  template <class B> auto operator>>(const B& b) const { return ExpressionOperand<decltype(value >> b)>(value >> b); }
  template <class B> auto operator<=>(const B& b) const { return ExpressionOperand<decltype(value <=> b)>(value <=> b); }
  template <class B> ExpressionComparison<Comparison::eq, Value, B> operator==(const B& b) const { return {value, b}; }
  template <class B> ExpressionComparison<Comparison::ne, Value, B> operator!=(const B& b) const { return {value, b}; }
  template <class B> ExpressionComparison<Comparison::lt, Value, B> operator<(const B& b) const { return {value, b}; }
  template <class B> ExpressionComparison<Comparison::le, Value, B> operator<=(const B& b) const { return {value, b}; }
  template <class B> ExpressionComparison<Comparison::gt, Value, B> operator>(const B& b) const { return {value, b}; }
  template <class B> ExpressionComparison<Comparison::ge, Value, B> operator>=(const B& b) const { return {value, b}; }
  // The operators that bind more loosely than a comparison but more tightly than &&: computed in
  // the same way, their result checked as a plain value.
  template <class B> auto operator&(const B& b) const { return ExpressionOperand<decltype(value & b)>(value & b); }
  template <class B> auto operator|(const B& b) const { return ExpressionOperand<decltype(value | b)>(value | b); }
  template <class B> auto operator^(const B& b) const { return ExpressionOperand<decltype(value ^ b)>(value ^ b); }
  template <class B>
  const ExpressionOperand& operator=(const B&) const {
    static_assert(refused<B>, "HARNESS_CHECK / HARNESS_EXPECT take a condition, not an assignment: did you mean ==?");
    return *this;
  }
};

// The start of a decomposed expression: `ExpressionStart{} ->* a == b` is `(start ->* a) == b`,
// as ->* binds more tightly than every other binary operator, so the leftmost operand is taken
// first and the rest of the expression applies to it in the language's order. (Not `<=`, which
// would make GCC suggest parentheses around `(start <= a) == b` in every check.)
struct ExpressionStart {
  template <class T>
  ExpressionOperand<const T&> operator->*(const T& value) const noexcept {
    return ExpressionOperand<const T&>(value);
  }
};

// The failure paths, apart from evaluate(), so that a check that holds compiles to the
// comparison and a call.
template <class T>
HARNESS_DETAIL_NOINLINE ExpressionResult value_failed(const T& value) {
  return failed_value(value_text(value));
}
template <class A, class B>
HARNESS_DETAIL_NOINLINE ExpressionResult comparison_failed(const A& left, const B& right) {
  return failed_comparison(value_text(left), value_text(right));
}

// A plain expression: held when its value converts to true, else the result shows the value.
template <class T>
ExpressionResult evaluate(const ExpressionOperand<T>& operand) {
  using Value = typename ExpressionOperand<T>::Value;
  static_assert(std::is_constructible_v<bool, const Value&>,
                "HARNESS_CHECK / HARNESS_EXPECT take a comparison, or a value that converts to bool");
  return static_cast<bool>(operand.value) ? ExpressionResult() : value_failed(operand.value);
}

// A comparison: held by check_eq's rules (holds<C>), else the result shows both operands.
template <Comparison C, class A, class B>
ExpressionResult evaluate(const ExpressionComparison<C, A, B>& comparison) {
  return holds<C>(comparison.left, comparison.right) ? ExpressionResult()
                                                    : comparison_failed(comparison.left, comparison.right);
}

// What a refusal above returns: its static_assert has already said what is wrong.
inline ExpressionResult evaluate(const ExpressionPiece&) { return ExpressionResult(); }

// Anything else: an operand type whose own operators took the expression over, or the value of ?:.
template <class T>
ExpressionResult evaluate(const T&) {
  static_assert(refused<T>,
                "HARNESS_CHECK / HARNESS_EXPECT could not take this expression apart: put it in parentheses to "
                "check its value as a whole");
  return ExpressionResult();
}

// A comma at the top of the macro's argument: `HARNESS_CHECK(x, "why")`.
template <class... T>
  requires(sizeof...(T) != 1)
ExpressionResult evaluate(const T&...) {
  static_assert(refused<ExpressionResult(T...)>,
                "HARNESS_CHECK / HARNESS_EXPECT take one expression; stream a message after it: "
                "HARNESS_CHECK(a == b) << \"why\"");
  return ExpressionResult();
}

// The message streamed after a failed check. Its stream is made at the first operator<<, so a
// failure without a message makes none.
class FailureMessage {
 public:
  FailureMessage() noexcept = default;
  ~FailureMessage();
  FailureMessage(const FailureMessage&) = delete;
  FailureMessage& operator=(const FailureMessage&) = delete;

  // Writes `value` as `std::ostream << value` writes it.
  template <class T>
  FailureMessage& operator<<(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                  std::is_same_v<T, unsigned char>) {
      put(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      put(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
      put(static_cast<unsigned long long>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
      put(value);
    } else if constexpr (std::is_enum_v<T> && std::is_convertible_v<T, int> && !own_inserter<T>) {
      // An unscoped enumeration without an operator<< of its own: the number it converts to.
      if constexpr (std::is_signed_v<std::underlying_type_t<T>>) {
        put(static_cast<long long>(value));
      } else {
        put(static_cast<unsigned long long>(value));
      }
    } else if constexpr (std::is_member_pointer_v<T>) {
      put(value != nullptr);
    } else if constexpr (std::is_array_v<T> || std::is_pointer_v<T>) {
      using Element = std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>;
      if constexpr (std::is_same_v<Element, char>) {
        put_text(value);
      } else if constexpr (std::is_function_v<Element>) {
        put(value != nullptr);  // as the stream writes a function's address: as a bool
      } else {
        put(static_cast<const volatile void*>(value));
      }
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
      put(std::string_view(value));
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
      put(std::string_view("nullptr"));
    } else {
      stream() << value;
    }
    return *this;
  }
  // For std::endl, std::flush and the other manipulators that are function templates.
  FailureMessage& operator<<(std::ostream& (*manipulator)(std::ostream&));
  // What was streamed; empty when nothing was.
  std::string text() const;

 private:
  std::ostream& stream();
  // Out of line, so that this header needs no <ostream>: each writes as the stream does.
  void put(bool value);
  void put(char value);
  void put(signed char value);
  void put(unsigned char value);
  void put(long long value);
  void put(unsigned long long value);
  void put(float value);
  void put(double value);
  void put(long double value);
  void put(const volatile void* address);
  void put(std::string_view text);
  void put_text(const char* text);  // a null pointer as the stream takes it: nothing written

  std::ostream* stream_ = nullptr;
};

// The failure of a check: assigned the message, it writes the report through fail() (`fatal`) or
// record_failure() and, for fail(), ends the test by throwing TestFailure. Owns the value lines
// of the result it is made from.
class ExpressionFailure {
 public:
  ExpressionFailure(bool fatal, const char* heading, const ExpressionResult& result, SourceLocation location) noexcept
      : fatal_(fatal), heading_(heading), values_(result.values_), location_(location) {}
  ~ExpressionFailure();
  ExpressionFailure(const ExpressionFailure&) = delete;
  ExpressionFailure& operator=(const ExpressionFailure&) = delete;
  void operator=(const FailureMessage& message) const;

 private:
  bool fatal_;
  const char* heading_;
  std::string* values_;
  SourceLocation location_;
};

// Where a check's macro starts, on clang, from `end` (the position clang gives: the macro's
// closing parenthesis) and the length of the macro's text; `end` itself when the text cannot have
// been on its line as it stands.
constexpr SourceLocation macro_start(SourceLocation end, unsigned text_length) noexcept {
  if (end.column >= text_length) end.column -= text_length - 1;
  return end;
}

}  // namespace harness::detail

// The position of the macro's name (see the top of this header).
#if defined(__clang__)
#define HARNESS_DETAIL_EXPRESSION_AT(macro_text) \
  ::harness::detail::macro_start(::harness::SourceLocation::current(), sizeof(macro_text) - 1)
#else
#define HARNESS_DETAIL_EXPRESSION_AT(macro_text) ::harness::SourceLocation::current()
#endif

// Clang takes the shift that ExpressionOperand computes in `a << 2 == 8` for a stream's << and
// suggests parentheses; the language's own shift would draw no such warning.
#if defined(__clang__)
#define HARNESS_DETAIL_SHIFTS_BEGIN \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Woverloaded-shift-op-parentheses\"")
#define HARNESS_DETAIL_SHIFTS_END _Pragma("clang diagnostic pop")
#else
#define HARNESS_DETAIL_SHIFTS_BEGIN
#define HARNESS_DETAIL_SHIFTS_END
#endif

// One statement with no `if` in it, so that an `else` after the macro pairs with the caller's own
// `if` and no compiler warns of an ambiguous else. The result lives through the switch, where the
// failure takes the message streamed after the macro.
#define HARNESS_DETAIL_EXPRESSION(fatal, macro, text, ...)                                               \
  HARNESS_DETAIL_SHIFTS_BEGIN                                                                           \
  switch (const ::harness::detail::ExpressionResult harness_expression_result =                        \
              ::harness::detail::evaluate(::harness::detail::ExpressionStart{} ->* __VA_ARGS__);        \
          harness_expression_result.failed())                                                           \
  HARNESS_DETAIL_SHIFTS_END                                                                             \
  case 1:                                                                                               \
    ::harness::detail::ExpressionFailure(fatal, macro " failed: " text, harness_expression_result,          \
                                         HARNESS_DETAIL_EXPRESSION_AT(macro "(" text ")")) =           \
        ::harness::detail::FailureMessage()

// Ends the running test unless `expr` holds; the report shows `expr` and its operands or value,
// then the message streamed after it: HARNESS_CHECK(n == 3) << "row " << i;
// (The text is taken here, before another macro's expansion could replace a macro written in it.)
#define HARNESS_CHECK(...) HARNESS_DETAIL_EXPRESSION(true, "HARNESS_CHECK", #__VA_ARGS__, __VA_ARGS__)

// As HARNESS_CHECK, but the failure is recorded and the test goes on.
#define HARNESS_EXPECT(...) HARNESS_DETAIL_EXPRESSION(false, "HARNESS_EXPECT", #__VA_ARGS__, __VA_ARGS__)
