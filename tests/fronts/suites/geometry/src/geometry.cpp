// geometry's measures.
#include "geometry.hpp"

#include <numbers>
#include <string>

namespace geometry {

void Polygon::require_measurable() const {
  if (vertices_.size() < 3) {
    throw std::invalid_argument("a polygon needs 3 vertices, not " + std::to_string(vertices_.size()));
  }
}

// Sums the cross products of neighbouring vertices, which is twice the signed area. The unit
// square gives 0 + 1 + 1 + 0 = 2, so 1; a clockwise order gives a negative sum, hence the
// std::abs.
double Polygon::area() const {
  require_measurable();
  double twice = 0;
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const Point& a = vertices_[i];
    const Point& b = vertices_[(i + 1) % vertices_.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

double Polygon::perimeter() const {
  require_measurable();
  double sum = 0;
  // The modulo pairs the last vertex with the first, so the closing edge is counted.
  for (std::size_t i = 0; i < vertices_.size(); ++i) sum += distance(vertices_[i], vertices_[(i + 1) % vertices_.size()]);
  return sum;
}

// Takes any number of vertices, since nothing is measured.
Polygon Polygon::translated(double dx, double dy) const {
  std::vector<Point> moved;
  for (const Point& p : vertices_) moved.push_back({p.x + dx, p.y + dy});
  return Polygon(std::move(moved));
}

Polygon regular_polygon(int sides, double radius) {
  if (sides < 3) throw std::invalid_argument("a regular polygon needs 3 sides");
  std::vector<Point> vertices;
  for (int i = 0; i < sides; ++i) {
    // The product with pi is formed first, so the division by sides is in double and does not
    // truncate.
    const double angle = 2 * std::numbers::pi * i / sides;
    vertices.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return Polygon(std::move(vertices));
}

}  // namespace geometry
