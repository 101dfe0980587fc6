#pragma once
// How a failed check shows a value: one line of text per value, built only when a check fails.
//
// Precedence, first match wins (cv-qualifiers ignored):
//   nullptr                     nullptr
//   bool                        true / false
//   char                        quoted and escaped: 'a', '\n', '\'', '\xFF'
//   strings                     std::string, std::string_view, char pointers and char arrays, in
//                               double quotes and escaped as platform::debug_quote does; a null
//                               char pointer is nullptr; a char array ends at its first NUL
//   other integers              decimal (signed char, unsigned char, std::uint8_t, wchar_t and
//                               the charN_t types included)
//   floating point              the shortest decimal that reads back as the same value: 0.1, 1,
//                               1e+300, inf, nan
//   std::optional               nullopt, or the value shown by these rules
//   pointers                    nullptr, or the address in lower-case hex: 0x7ffd5e8c
//                               (a function pointer that is not null: <function pointer>, a
//                               member pointer: <member pointer>)
//   arrays                      [a, b, c], as ranges below
//   printable with operator<<   what `out << value` writes, the operator found by ADL
//   enumerations                their underlying integer
//   std::pair                   (first, second)
//   ranges (begin()/end())      [a, b, c], elements shown by these rules; after 32 elements ", ..."
//   anything else               <unprintable value of type NAME, N bytes> (NAME as type_name())

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/core/type_name.hpp"

namespace harness {

template <class T>
std::string value_text(const T& value);

namespace detail {

// The most elements a range shows before ", ...".
inline constexpr std::size_t RANGE_ELEMENTS_SHOWN = 32;

// Out of line: the pieces that need more than the header includes.
std::string quoted_char(char c);
std::string quoted_string(std::string_view text);
std::string signed_text(long long value);
std::string unsigned_text(unsigned long long value);
std::string floating_text(float value);
std::string floating_text(double value);
std::string floating_text(long double value);
std::string address_text(const void* address);
std::string streamed_text(void (*write)(std::ostream& out, const void* value), const void* value);
std::string unprintable_text(std::string_view type, std::size_t size);

// A char pointer or a char array: text by the C convention.
template <class T>
concept c_string =
    (std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) ||
    (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>);

template <class T>
concept string_text = c_string<T> || std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

// The text of a C string, or nullopt for a null pointer. An array ends at its first NUL, or at
// its end when it holds none.
template <c_string T>
constexpr std::optional<std::string_view> c_string_text(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  } else {
    const std::string_view whole(value, std::extent_v<T>);
    return whole.substr(0, whole.find('\0'));
  }
}

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
inline constexpr bool is_pair = false;
template <class First, class Second>
inline constexpr bool is_pair<std::pair<First, Second>> = true;

template <class T>
concept streamable = requires(std::ostream& out, const T& value) { out << value; };

template <class T>
concept range = requires(const T& value) {
  value.begin();
  value.end();
};

template <class T>
std::string range_text(const T& values) {
  std::string text = "[";
  std::size_t shown = 0;
  for (const auto& element : values) {
    if (shown != 0) text += ", ";
    if (shown == RANGE_ELEMENTS_SHOWN) {
      text += "...";
      break;
    }
    text += value_text(element);
    ++shown;
  }
  text += ']';
  return text;
}

}  // namespace detail

// `value` as a failed check shows it, by the rules at the top of this header. Throws
// std::bad_alloc, and whatever a user's operator<< throws.
template <class T>
std::string value_text(const T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, std::nullptr_t>) {
    return "nullptr";
  } else if constexpr (std::is_same_v<U, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<U, char>) {
    return detail::quoted_char(value);
  } else if constexpr (detail::c_string<U>) {
    const std::optional<std::string_view> text = detail::c_string_text(value);
    return text ? detail::quoted_string(*text) : "nullptr";
  } else if constexpr (detail::string_text<U>) {
    return detail::quoted_string(value);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return detail::signed_text(value);
  } else if constexpr (std::is_integral_v<U>) {
    return detail::unsigned_text(value);
  } else if constexpr (std::is_floating_point_v<U>) {
    return detail::floating_text(value);
  } else if constexpr (std::is_same_v<U, std::nullopt_t>) {
    return "nullopt";
  } else if constexpr (detail::is_optional<U>) {
    return value ? value_text(*value) : "nullopt";
  } else if constexpr (std::is_pointer_v<U>) {
    if (value == nullptr) return "nullptr";
    if constexpr (std::is_function_v<std::remove_pointer_t<U>>) {
      return "<function pointer>";
    } else {
      return detail::address_text(const_cast<const void*>(static_cast<const volatile void*>(value)));
    }
  } else if constexpr (std::is_member_pointer_v<U>) {
    return value == nullptr ? "nullptr" : "<member pointer>";
  } else if constexpr (std::is_array_v<U>) {
    return detail::range_text(value);
  } else if constexpr (detail::streamable<U>) {
    // __builtin_addressof is std::addressof without <memory>, which every test file would parse.
    return detail::streamed_text(
        [](std::ostream& out, const void* shown) { out << *static_cast<const U*>(shown); },
        __builtin_addressof(value));
  } else if constexpr (std::is_enum_v<U>) {
    return value_text(static_cast<std::underlying_type_t<U>>(value));
  } else if constexpr (detail::is_pair<U>) {
    return "(" + value_text(value.first) + ", " + value_text(value.second) + ")";
  } else if constexpr (detail::range<U>) {
    return detail::range_text(value);
  } else {
    return detail::unprintable_text(type_name<U>(), sizeof(U));
  }
}

}  // namespace harness
