// Shapes and a small fixed-size vector type: the library the shapes suite tests.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>

namespace shapes {

// Computes areas of simple shapes and provides a point, a fixed-size vector and a bounded stack.
// name_of and area switch over the same Kind values, so a new kind needs a case in both. Vec and
// Stack keep their elements inline in a std::array, with no heap allocation of their own.
constexpr double kPi = 3.14159265358979323846;

enum class Kind { circle, square, triangle };

inline const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::circle: return "circle";
    case Kind::square: return "square";
    case Kind::triangle: return "triangle";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// Area of a regular shape of the given size (radius or side).
inline double area(Kind kind, double size) {
  switch (kind) {
    case Kind::circle: return kPi * size * size;
    case Kind::square: return size * size;
    // The triangle is equilateral: side 2 gives sqrt(3), about 1.732.
    case Kind::triangle: return std::sqrt(3.0) / 4.0 * size * size;
  }
  return 0;
}

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
  friend std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }
};

template <class T, std::size_t N>
class Vec {
 public:
  // Value-initialises the elements, so numbers start at zero.
  Vec() : values_{} {}
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  static constexpr std::size_t size() { return N; }
  T dot(const Vec& other) const {
    T sum{};
    for (std::size_t i = 0; i < N; ++i) sum += values_[i] * other.values_[i];
    return sum;
  }
  Vec operator+(const Vec& other) const {
    Vec sum;
    for (std::size_t i = 0; i < N; ++i) sum[i] = values_[i] + other.values_[i];
    return sum;
  }

 private:
  std::array<T, N> values_;
};

// A growable stack, the container of the type-parameterised suite.
template <class T>
class Stack {
 public:
  using value_type = T;
  void push(const T& value) {
    // A push onto a full stack is dropped without a signal; a caller who must know compares size()
    // with capacity() first.
    if (size_ == values_.size()) return;
    values_[size_++] = value;
  }
  // Needs a non-empty stack, because size_ is decremented before the read.
  T pop() { return values_[--size_]; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  static constexpr std::size_t capacity() { return 8; }

 private:
  std::array<T, 8> values_{};
  std::size_t size_ = 0;
};

}  // namespace shapes
