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

FailureMessage& FailureMessage::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  stream() << manipulator;
  return *this;
}

void FailureMessage::put(bool value) { stream() << value; }
void FailureMessage::put(char value) { stream() << value; }
void FailureMessage::put(signed char value) { stream() << value; }
void FailureMessage::put(unsigned char value) { stream() << value; }
void FailureMessage::put(long long value) { stream() << value; }
void FailureMessage::put(unsigned long long value) { stream() << value; }
void FailureMessage::put(float value) { stream() << value; }
void FailureMessage::put(double value) { stream() << value; }
void FailureMessage::put(long double value) { stream() << value; }
void FailureMessage::put(const volatile void* address) { stream() << const_cast<const void*>(address); }
void FailureMessage::put(std::string_view text) { stream() << text; }

void FailureMessage::put_text(const char* text) {
  // A null char pointer sets the stream's badbit and writes nothing; a stream that has failed
  // writes nothing more, as it would have.
  if (text == nullptr) {
    stream().setstate(std::ios_base::badbit);
    return;
  }
  stream() << text;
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
