/*
 * Turns comma-separated lines into items, keeps a stock of items by name, and provides a separate
 * queue of bounded size. Text flows one way: parse_item cuts a line with split, which trims every
 * field, and then checks the fields one by one. Inventory knows nothing of text; callers hand it
 * finished items and it scans its vector on each lookup. RingBuffer shares no state with the rest.
 */
#pragma once
// The code the realistic test files of bench/run_header_bench.py test: a small inventory with
// parsing and a ring buffer, written as a library header would be, using what such code uses.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shop {

struct Item {
  std::string name;
  int quantity = 0;
  double price = 0.0;
};

inline std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Without this exit a blank text would go on to substr with npos as its start, which throws.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

inline std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(trim(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) return parts;
    // After a trailing separator start equals the text's size, which find and substr both accept,
    // so "a," gives "a" and an empty second field.
    start = at + 1;
  }
}

// A count of digits only, or nothing.
inline std::optional<int> parse_quantity(std::string_view text) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below needs no
  // overflow check.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "name, quantity, price"; throws std::invalid_argument on anything else.
inline Item parse_item(std::string_view line) {
  const auto parts = split(line, ',');
  if (parts.size() != 3 || parts[0].empty()) throw std::invalid_argument("bad item: " + std::string(line));
  const auto quantity = parse_quantity(parts[1]);
  if (!quantity) throw std::invalid_argument("bad quantity: " + parts[1]);
  std::size_t used = 0;
  const double price = std::stod(parts[2], &used);
  // "2kg" converts to 2 with used at 1 of 3 characters, so trailing text is caught here; text
  // without a number already throws inside std::stod.
  if (used != parts[2].size() || price < 0) throw std::invalid_argument("bad price: " + parts[2]);
  return {parts[0], *quantity, price};
}

class Inventory {
 public:
  void add(Item item) {
    for (auto& held : items_) {
      // A merge adds the quantity only: the price held first stays.
      if (held.name == item.name) {
        held.quantity += item.quantity;
        return;
      }
    }
    items_.push_back(std::move(item));
  }

  // Takes `quantity` of `name` out; false when there is not that much.
  bool take(std::string_view name, int quantity) {
    for (auto& held : items_) {
      if (held.name == name && held.quantity >= quantity) {
        // An item taken down to 0 stays in the list and is still found.
        held.quantity -= quantity;
        return true;
      }
    }
    return false;
  }

  std::optional<Item> find(std::string_view name) const {
    for (const auto& held : items_) {
      if (held.name == name) return held;
    }
    return std::nullopt;
  }

  double total_value() const {
    double total = 0;
    for (const auto& held : items_) total += held.quantity * held.price;
    return total;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& held : items_) names.push_back(held.name);
    return names;
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<Item> items_;
};

// A fixed-capacity queue that overwrites its oldest element when full.
template <class T>
class RingBuffer {
 public:
  // Every slot is built up front, so T must be default-constructible.
  explicit RingBuffer(std::size_t capacity) : slots_(capacity) {
    if (capacity == 0) throw std::length_error("ring buffer of capacity 0");
  }

  void push(T value) {
    // When full, first_ + size_ wraps round to first_, so the oldest value is overwritten and
    // first_ then moves on.
    slots_[(first_ + size_) % slots_.size()] = std::move(value);
    if (size_ < slots_.size()) {
      ++size_;
    } else {
      first_ = (first_ + 1) % slots_.size();
    }
  }

  T pop() {
    if (size_ == 0) throw std::out_of_range("pop from an empty ring buffer");
    T value = std::move(slots_[first_]);
    first_ = (first_ + 1) % slots_.size();
    --size_;
    return value;
  }

  const T& front() const { return slots_.at(first_); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return slots_.size(); }
  bool full() const { return size_ == slots_.size(); }

 private:
  std::vector<T> slots_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace shop
