#pragma once
// The words of GoogleTest's interface: Message, which the << of an assertion builds,
// AssertionResult, which a predicate-formatter returns, and how values are printed in failures
// (PrintTo(value, std::ostream*) next to the type, else as the harness shows values). Included by
// gtest/gtest.h.
#pragma GCC system_header

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <harness/value_text.hpp>

namespace testing {

// Text built with <<, as the messages of assertions take it: strings as they are, numbers in
// decimal, bool as true/false, other values as their operator<< writes them (or as failure
// reports show them, for a type without one).
class Message {
 public:
  Message() = default;
  template <class T>
  Message& operator<<(const T& value);
  // std::endl and the like.
  Message& operator<<(std::ostream& (*manipulator)(std::ostream&));
  Message& operator<<(const Message& other) {
    text_ += other.text_;
    return *this;
  }
  // The text so far.
  std::string GetString() const { return text_; }

 private:
  std::string text_;
};

// The outcome of an assertion, with the words of a failure: what a predicate-formatter returns
// (EXPECT_PRED_FORMAT*) and what EXPECT_TRUE shows after "Actual: false".
class AssertionResult {
 public:
  // Success when `success`, as a condition, holds.
  template <class T, std::enable_if_t<!std::is_convertible_v<T, AssertionResult>, int> = 0>
  explicit AssertionResult(const T& success) : success_(static_cast<bool>(success)) {}
  AssertionResult(const AssertionResult&) = default;
  AssertionResult& operator=(const AssertionResult&) = default;
  AssertionResult(AssertionResult&&) = default;
  AssertionResult& operator=(AssertionResult&&) = default;

  explicit operator bool() const { return success_; }
  // The opposite outcome, with the same message.
  AssertionResult operator!() const {
    AssertionResult negated(!success_);
    negated.message_ = message_;
    return negated;
  }
  // What was streamed into the result ("" for none).
  const char* message() const { return message_.c_str(); }
  const char* failure_message() const { return message(); }

  // Appends `value` to the message, as Message does.
  template <class T>
  AssertionResult& operator<<(const T& value) {
    message_ += (Message() << value).GetString();
    return *this;
  }
  AssertionResult& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    message_ += (Message() << manipulator).GetString();
    return *this;
  }

 private:
  bool success_;
  std::string message_;
};

// A success, and a failure (with `message`), to stream words into.
AssertionResult AssertionSuccess();
AssertionResult AssertionFailure();
AssertionResult AssertionFailure(const Message& message);

namespace detail {

// Out of line: Message's pieces.
void append_text(std::string& text, std::string_view piece);
void append_signed(std::string& text, long long value);
void append_unsigned(std::string& text, unsigned long long value);
void append_manipulator(std::string& text, std::ostream& (*manipulator)(std::ostream&));

template <class T>
concept print_to_able = requires(const T& value, std::ostream* out) { PrintTo(value, out); };

// A std::variant, known without <variant>: visit is found by argument-dependent lookup.
template <class T>
concept variant_like = requires(const T& value) {
  { value.index() } -> std::same_as<std::size_t>;
  { value.valueless_by_exception() } -> std::same_as<bool>;
};

// `value` as GoogleTest prints values in failures: by the user's PrintTo(value, std::ostream*)
// found next to its type, else as the harness shows values (operator<< included); a variant as
// its alternative's number and value.
template <class T>
std::string print(const T& value) {
  if constexpr (print_to_able<T>) {
    return ::harness::detail::streamed_text(
        [](std::ostream& out, const void* shown) { PrintTo(*static_cast<const T*>(shown), &out); },
        __builtin_addressof(value));
  } else if constexpr (variant_like<T> && !::harness::detail::streamable<T>) {
    if (value.valueless_by_exception()) return "(valueless variant)";
    return visit(
        [&](const auto& held) {
          return "(alternative #" + std::to_string(value.index()) + " with value " + ::testing::detail::print(held) + ")";
        },
        value);
  } else {
    return ::harness::value_text(value);
  }
}

template <class T>
concept smart_pointer = requires(const T& value) {
  typename T::element_type;
  { value.get() } -> std::same_as<typename T::element_type*>;
};
template <class T>
concept tuple_like = requires { std::tuple_size<T>::value; } && !::harness::detail::range<T>;

template <class T>
std::string compared(const T& value);
template <class T, std::size_t... I>
std::string tuple_text(const T& value, std::index_sequence<I...>) {
  using std::get;
  std::string text = "(";
  ((text += (I == 0 ? "" : ", ") + ::testing::detail::compared(get<I>(value))), ...);
  return text + ")";
}

// Not one whose elements are of its own type (std::filesystem::path), which would print forever.
template <class T>
concept container = ::harness::detail::range<T> && !::harness::detail::string_text<T> && requires {
  typename T::const_iterator;
} && !std::is_same_v<std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>, T>;

// The words of a comparison's operand (EXPECT_EQ and the relations), as GoogleTest prints them: a
// null pointer as NULL, nullptr as (nullptr), a smart pointer as (ptr = ..., value = ...), a
// container as { a, b } (32 elements, then ...), a pair or tuple as (a, b), an optional as (value) or
// (nullopt), an unscoped enumeration as its number; the user's PrintTo first, everything else as
// ::testing::detail::print() gives it.
template <class T>
std::string compared(const T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (print_to_able<U>) {
    return ::testing::detail::print(value);
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    return "(nullptr)";
  } else if constexpr (std::is_pointer_v<U> || std::is_member_pointer_v<U>) {
    return value == nullptr ? "NULL" : ::testing::detail::print(value);
  } else if constexpr (smart_pointer<U>) {
    if (value.get() == nullptr) return "(nullptr)";
    std::string text = "(ptr = " + ::harness::value_text(static_cast<const void*>(value.get()));
    if constexpr (!std::is_void_v<typename U::element_type>) text += ", value = " + ::testing::detail::compared(*value.get());
    return text + ")";
  } else if constexpr (::harness::detail::is_optional<U>) {
    return value ? "(" + ::testing::detail::compared(*value) + ")" : std::string("(nullopt)");
  } else if constexpr (::harness::detail::is_pair<U>) {
    return "(" + ::testing::detail::compared(value.first) + ", " + ::testing::detail::compared(value.second) + ")";
  } else if constexpr (tuple_like<U>) {
    return tuple_text(value, std::make_index_sequence<std::tuple_size<U>::value>());
  } else if constexpr (container<U>) {
    std::string text = "{";
    std::size_t shown = 0;
    for (const auto& element : value) {
      if (shown != 0) text += ',';
      if (shown == ::harness::detail::RANGE_ELEMENTS_SHOWN) {
        text += " ...";
        break;
      }
      text += ' ';
      text += ::testing::detail::compared(element);
      ++shown;
    }
    return text + (shown == 0 ? "}" : " }");
  } else if constexpr (std::is_enum_v<U> && std::is_convertible_v<U, long long> &&
                       !::harness::detail::own_inserter<U>) {
    if constexpr (std::is_signed_v<std::underlying_type_t<U>>) {
      return ::harness::value_text(static_cast<long long>(value));
    } else {
      return ::harness::value_text(static_cast<unsigned long long>(value));
    }
  } else {
    return ::testing::detail::print(value);
  }
}

template <class T>
void append_value(std::string& text, const T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    append_text(text, value ? "true" : "false");
  } else if constexpr (std::is_same_v<U, char>) {
    text += value;
  } else if constexpr (std::is_pointer_v<std::decay_t<U>> &&
                       std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<U>>>, char>) {
    const char* chars = value;
    append_text(text, chars == nullptr ? "(null)" : chars);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    append_text(text, std::string_view(value));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    append_signed(text, value);
  } else if constexpr (std::is_integral_v<U>) {
    append_unsigned(text, value);
  } else if constexpr (::harness::detail::streamable<U>) {
    text += ::harness::detail::streamed_text(
        [](std::ostream& out, const void* shown) { out << *static_cast<const U*>(shown); },
        __builtin_addressof(value));
  } else {
    text += ::testing::detail::print(value);
  }
}

}  // namespace detail

template <class T>
Message& Message::operator<<(const T& value) {
  detail::append_value(text_, value);
  return *this;
}

// The value printed as GoogleTest prints it: as EXPECT_EQ's operands are (containers as
// "{ 1, 2 }", pairs and tuples as "(1, 2)", the user's PrintTo first).
template <class T>
std::string PrintToString(const T& value) {
  return detail::compared(value);
}

}  // namespace testing
