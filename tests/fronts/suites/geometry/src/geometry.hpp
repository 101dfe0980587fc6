// geometry: points, polygons and a few measures over them, the library under test of a suite
// written for Catch2 3 (<catch2/...> headers, linked with Catch2WithMain).
#pragma once

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace geometry {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& p) { return out << '(' << p.x << ", " << p.y << ')'; }
};

inline double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A polygon's vertices in order; at least three for a measure, else std::invalid_argument.
class Polygon {
 public:
  Polygon() = default;
  explicit Polygon(std::vector<Point> vertices) : vertices_(std::move(vertices)) {}
  const std::vector<Point>& vertices() const { return vertices_; }
  // The area by the shoelace formula, positive whatever the winding.
  double area() const;
  double perimeter() const;
  // The polygon moved by (dx, dy).
  Polygon translated(double dx, double dy) const;

 private:
  void require_measurable() const;
  std::vector<Point> vertices_;
};

Polygon regular_polygon(int sides, double radius);

template <class T>
T clamp_to_unit(T value) {
  return value < T(0) ? T(0) : (value > T(1) ? T(1) : value);
}

}  // namespace geometry
