// Approx: Catch2's and doctest's rules for numbers close enough to count as equal.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "harness_front/engine.hpp"

namespace harness::front {

bool ApproxValue::equals(double other) const {
  if (rule_ == Rule::doctest) {
    return std::fabs(other - value_) < epsilon_ * (scale_ + std::max(std::fabs(other), std::fabs(value_)));
  }
  // Written as two sums, so that equal infinities are within any margin.
  const auto within = [](double a, double b, double margin) { return a + margin >= b && b + margin >= a; };
  return within(value_, other, margin_) ||
         within(value_, other, epsilon_ * (scale_ + std::fabs(std::isinf(value_) ? 0 : value_)));
}

std::string ApproxValue::text() const { return "Approx( " + value_text(value_) + " )"; }

void ApproxValue::set_epsilon(double epsilon) {
  if (!(epsilon >= 0 && epsilon <= 1)) {
    throw std::domain_error("an Approx's epsilon must lie in [0, 1], not " + value_text(epsilon));
  }
  epsilon_ = epsilon;
}

void ApproxValue::set_margin(double margin) {
  if (!(margin >= 0 && std::isfinite(margin))) {
    throw std::domain_error("an Approx's margin must be a finite number of 0 or more, not " + value_text(margin));
  }
  margin_ = margin;
}

}  // namespace harness::front
