#pragma once
// A value or the reason there is none.

#include <string>
#include <utility>
#include <variant>

namespace yex {

// Holds either a T (success) or a one-line, human-readable error message (failure).
template <typename T>
class Result {
 public:
  // A successful result holding `value`.
  static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  // A failed result; `message` says what was wrong, without a trailing line end.
  static Result failure(std::string message) {
    return Result(std::in_place_index<1>, std::move(message));
  }

  // True when the result holds a value.
  bool ok() const { return state_.index() == 0; }
  // The value; only valid when ok().
  const T& value() const { return std::get<0>(state_); }
  // The error message; only valid when !ok().
  const std::string& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I, typename V>
  Result(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}

  std::variant<T, std::string> state_;
};

}  // namespace yex
