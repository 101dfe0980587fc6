// textkit: small text utilities (splitting, trimming, numbers, versions) and a fixed-size ring
// buffer, the library under test of a Catch2 2 suite that vendored its catch.hpp.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace textkit {

// `text` cut at each `separator`; empty pieces kept.
std::vector<std::string> split(std::string_view text, char separator);
// `text` without the blanks at either end.
std::string trim(std::string_view text);
// The pieces joined with `glue` between them.
std::string join(const std::vector<std::string>& pieces, std::string_view glue);
// A decimal integer; throws std::invalid_argument for text that is not one, std::out_of_range for
// one that does not fit an int.
int parse_int(std::string_view text);
// The mean of the values; throws std::domain_error for none.
double mean(const std::vector<double>& values);

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
  friend bool operator==(const Version&, const Version&) = default;
  friend auto operator<=>(const Version&, const Version&) = default;
};
// "1.2.3"; throws std::invalid_argument naming what does not read.
Version parse_version(std::string_view text);

// A ring buffer of at most N values: push drops the oldest when full.
template <class T, std::size_t N>
class RingBuffer {
 public:
  void push(T value) {
    slots_[(first_ + size_) % N] = std::move(value);
    if (size_ < N) {
      ++size_;
    } else {
      first_ = (first_ + 1) % N;
    }
  }
  // The oldest value; throws std::out_of_range when empty.
  T pop() {
    if (size_ == 0) throw std::out_of_range("pop from an empty ring buffer");
    T value = std::move(slots_[first_]);
    first_ = (first_ + 1) % N;
    --size_;
    return value;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  static constexpr std::size_t capacity() { return N; }

 private:
  T slots_[N]{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace textkit
