#pragma once
// What typed tests and table tests are declared over: the list of types of a typed test, and how
// a table test names its rows.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/value_text.hpp"

namespace harness {

// The types a typed test runs for, in order: HARNESS_TEST_TYPES(sorts, harness::types<int,
// std::string>) declares `sorts::int` and `sorts::std::string`. May be named by an alias
// (`using Numbers = harness::types<int, long>;`); the tests are then named by type_name<T>().
template <class... Ts>
struct types {};

// A row of a table test as a user's label_of receives it: converts to `const Row&`. A label is
// provided by a non-template function `label_of(const Row&)` returning text (anything a
// std::string is made from), declared before the table test either in the row type's own
// namespace or in namespace harness (for rows of types that are not the user's own, as std::pair
// or int). The call passes a RowView, whose namespace is harness, so that argument-dependent
// lookup finds both, however late after this header they are declared.
template <class Row>
class RowView {
 public:
  explicit RowView(const Row& row) noexcept : row_(row) {}
  operator const Row&() const noexcept { return row_; }

 private:
  const Row& row_;
};

namespace detail {

template <class Row>
concept has_label_of = requires(const Row& row) { std::string(label_of(RowView<Row>(row))); };

template <class Key>
concept text_key = std::is_convertible_v<const Key&, std::string_view>;

template <class Key>
concept number_key = std::is_arithmetic_v<Key> && !std::is_same_v<Key, bool> && !std::is_same_v<Key, char>;

template <class Row>
concept keyed_pair = requires(const Row& row) {
  row.first;
  row.second;
} && (text_key<std::remove_cvref_t<decltype(std::declval<const Row&>().first)>> ||
      number_key<std::remove_cvref_t<decltype(std::declval<const Row&>().first)>> ||
      std::is_same_v<std::remove_cvref_t<decltype(std::declval<const Row&>().first)>, char>);

// The label of the row `index` (from 0) of a table test, the test being named "name::{label}":
// the user's label_of(row) when there is one (see RowView); else the row's `name` member; else,
// for a pair (a std::map's rows), its key when that is text (as it is, without quotes), a char
// or a number (as a failed check shows it: 3, -1, 0.5); else the index. Throws what label_of
// throws, and std::bad_alloc.
template <class Row>
std::string row_label(const Row& row, std::size_t index) {
  if constexpr (detail::has_label_of<Row>) {
    return std::string(label_of(RowView<Row>(row)));
  } else if constexpr (requires { std::string_view(row.name); }) {
    return std::string(std::string_view(row.name));
  } else if constexpr (detail::keyed_pair<Row>) {
    using Key = std::remove_cvref_t<decltype(row.first)>;
    if constexpr (std::is_same_v<Key, char>) {
      return std::string(1, row.first);
    } else if constexpr (detail::text_key<Key>) {
      return std::string(std::string_view(row.first));
    } else {
      return ::harness::value_text(row.first);
    }
  } else {
    return std::to_string(index);
  }
}

}  // namespace detail

}  // namespace harness
