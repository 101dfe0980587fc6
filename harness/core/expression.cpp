// The out-of-line part of HARNESS_CHECK and HARNESS_EXPECT: the value lines, the message stream
// and the report, all on the failure path only.
#include "harness/expression.hpp"

#include <sstream>
#include <utility>

namespace harness::detail {

ExpressionResult failed_comparison(std::string left, std::string right) {
  auto* values = new std::string;
  values->reserve(left.size() + right.size() + 18);
  *values += "\n  left: ";
  *values += left;
  *values += "\n right: ";
  *values += right;
  return ExpressionResult(values);
}

ExpressionResult failed_value(std::string value) { return ExpressionResult(new std::string("\n value: " + value)); }

FailureMessage::~FailureMessage() { delete stream_; }

std::ostream& FailureMessage::stream() {
  if (stream_ == nullptr) stream_ = new std::ostringstream;
  return *stream_;
}

std::string FailureMessage::text() const {
  // The only stream made is the one stream() makes.
  return stream_ == nullptr ? std::string() : static_cast<const std::ostringstream*>(stream_)->str();
}

ExpressionFailure::~ExpressionFailure() { delete values_; }

void ExpressionFailure::operator=(const FailureMessage& message) const {
  std::string text = heading_;
  text += *values_;
  const std::string streamed = message.text();
  if (!streamed.empty()) text.append("\n").append(streamed);
  if (fatal_) fail(std::move(text), location_);
  record_failure(std::move(text), location_);
}

}  // namespace harness::detail
