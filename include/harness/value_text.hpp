#pragma once
// How a failed check shows a value: one line of text per value, built only when a check fails.
//
// Precedence, first match wins (cv-qualifiers ignored):
//   a harness::printer<T>       what its print(out, value) writes: a printer a test adds for a
//                               type without touching it (see printer below)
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
//   enumerations                their type and enumerator with the value, kv::Color::green (1),
//                               or the type and the value for a value without a name found
//                               (names are looked for among the values -16 to 111):
//                               kv::Color(200)
//   std::pair                   (first, second)
//   ranges (begin()/end())      [a, b, c], elements shown by these rules; after 32 elements ", ..."
//   anything else               its type and bytes, so that different values look different:
//                               <unprintable value of type NAME, N bytes: 2a 00 00 00 ...>
//                               (NAME as type_name(); after 128 bytes " ...")

#include <cstddef>
#include <optional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/type_name.hpp"

namespace harness {

// Specialise to show values of T in failure reports, for a type whose own operator<< is missing
// or not the one wanted (this header declares std::ostream only: the file that writes a printer
// includes <ostream>, as one that defines an operator<< does):
//     template <> struct harness::printer<kv::Entry> {
//       static void print(std::ostream& out, const kv::Entry& e) { out << e.key << '=' << e.value; }
//     };
// The primary template prints nothing and is never used.
template <class T>
struct printer {
  using not_specialised = void;
};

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
std::string unprintable_text(std::string_view type, const void* bytes, std::size_t size);
std::string enum_text(std::string_view type, std::string_view name, long long value);
std::string enum_text(std::string_view type, std::string_view name, unsigned long long value);

template <class T>
concept has_printer = requires(std::ostream& out, const T& value) { printer<T>::print(out, value); };

// The enumerator of E whose value is V as the compiler's signature names it ("kv::Color::green",
// "kv::green"), or "" when no enumerator has that value (the signature then shows a cast).
template <class E, E V>
constexpr const char* enumerator_signature() {
  return __PRETTY_FUNCTION__;
}
constexpr std::string_view enumerator_in_signature(std::string_view signature) {
  // g++: "... [with E = kv::Color; E V = kv::Color::green]", clang: "... [E = kv::Color, V = kv::Color::green]".
  const std::string_view value = signature_value(signature, signature.rfind("V = "));
  if (value.empty() || value.front() == '(' || value.front() == '-' ||
      (value.front() >= '0' && value.front() <= '9')) {
    return {};
  }
  const std::size_t last = value.rfind("::");
  return last == std::string_view::npos ? value : value.substr(last + 2);
}

inline constexpr long long ENUM_NAMES_FROM = -16;
inline constexpr std::size_t ENUM_NAMES_COUNT = 128;

template <class E, std::size_t... I>
constexpr auto enumerator_names(std::index_sequence<I...>) {
  struct Names {
    std::string_view name[sizeof...(I)];
  };
  return Names{{enumerator_in_signature(
      enumerator_signature<E, static_cast<E>(ENUM_NAMES_FROM + static_cast<long long>(I))>())...}};
}

// The name of `value`'s enumerator, "" when it has none among the values looked at.
template <class E>
std::string_view enumerator_name(E value) {
  static constexpr auto names = enumerator_names<E>(std::make_index_sequence<ENUM_NAMES_COUNT>());
  const auto number = static_cast<std::underlying_type_t<E>>(value);
  long long index = 0;
  if constexpr (std::is_signed_v<decltype(number)>) {
    index = static_cast<long long>(number) - ENUM_NAMES_FROM;
    if (index < 0) return {};
  } else {
    if (number >= ENUM_NAMES_COUNT) return {};
    index = static_cast<long long>(number) - ENUM_NAMES_FROM;
  }
  if (index >= static_cast<long long>(ENUM_NAMES_COUNT)) return {};
  return names.name[index];
}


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

// An operator<< of its own, not the stream's members for the numbers it converts to: a call by
// name finds only free operators (the type's own by argument-dependent lookup).
template <class T>
concept own_inserter = requires(std::ostream& out, const T& value) { operator<<(out, value); };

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
  if constexpr (detail::has_printer<U>) {
    return detail::streamed_text(
        [](std::ostream& out, const void* shown) { printer<U>::print(out, *static_cast<const U*>(shown)); },
        __builtin_addressof(value));
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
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
  } else if constexpr (std::is_enum_v<U> && !detail::own_inserter<U>) {
    // Before operator<<: an unscoped enumeration would stream as the integer it converts to.
    using Number = std::conditional_t<std::is_signed_v<std::underlying_type_t<U>>, long long, unsigned long long>;
    return detail::enum_text(type_name<U>(), detail::enumerator_name(value), static_cast<Number>(value));
  } else if constexpr (detail::streamable<U>) {
    // __builtin_addressof is std::addressof without <memory>, which every test file would parse.
    return detail::streamed_text(
        [](std::ostream& out, const void* shown) { out << *static_cast<const U*>(shown); },
        __builtin_addressof(value));
  } else if constexpr (detail::is_pair<U>) {
    return "(" + value_text(value.first) + ", " + value_text(value.second) + ")";
  } else if constexpr (detail::range<U>) {
    return detail::range_text(value);
  } else {
    return detail::unprintable_text(type_name<U>(), __builtin_addressof(value), sizeof(U));
  }
}

}  // namespace harness
