#pragma once
// The name of a type as the compiler spells it, read at compile time from the signature of a
// function template. Needs neither RTTI nor a demangler, so it works the same with and without
// -fno-rtti and on every target the project builds for (g++ and clang, POSIX and MinGW).

#include <string_view>

namespace harness {

namespace detail {

// Returns `const char*` rather than a std::string_view so that g++ does not append the alias
// ("; std::string_view = ...") to the signature.
template <class T>
constexpr const char* signature_naming() {
  return __PRETTY_FUNCTION__;
}

// The value a signature gives a template parameter whose "X = " starts at `at`: the text up to the
// closing ']' ("" when there is none, or `at` is npos).
constexpr std::string_view signature_value(std::string_view signature, std::size_t at) {
  const std::size_t end = signature.rfind(']');
  if (at == std::string_view::npos || end == std::string_view::npos || end < at + 4) return {};
  return signature.substr(at + 4, end - at - 4);
}

// The part of a signature that names T: g++ writes "... [with T = int]", clang "... [T = int]".
constexpr std::string_view type_in_signature(std::string_view signature) {
  return signature_value(signature, signature.find("T = "));
}

}  // namespace detail

// The name of T, canonical (aliases resolved, cv-qualifiers kept), e.g. "int",
// "std::runtime_error". The spelling of some names differs between compilers: an anonymous
// namespace is "{anonymous}" in g++ and "(anonymous namespace)" in clang, and g++ shows
// libstdc++'s inline namespaces ("std::__cxx11::basic_string<char>").
template <class T>
constexpr std::string_view type_name() {
  return detail::type_in_signature(detail::signature_naming<T>());
}

static_assert(type_name<int>() == "int", "the compiler's function signatures are not understood");

}  // namespace harness
