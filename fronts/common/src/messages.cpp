// INFO's streamed text, CAPTURE's line and UNSCOPED_INFO's messages.

#include <memory>
#include <sstream>
#include <vector>

#include "harness_front/checks.hpp"
#include "harness_front/engine.hpp"

namespace harness::front {
namespace {

// Made by a thread's first UNSCOPED_INFO and dropped when the check after it is over: a
// thread_local object with a destructor crashed at the exit of a worker thread under MinGW and
// Wine.
thread_local std::vector<std::string>* unscoped_messages = nullptr;

void drop_unscoped() noexcept {
  delete unscoped_messages;
  unscoped_messages = nullptr;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The names of CAPTURE(a, f(b, c), "x,y"): split at the commas outside brackets and quotes.
std::vector<std::string_view> split_names(std::string_view names) {
  std::vector<std::string_view> parts;
  int depth = 0;
  char quote = '\0';
  std::size_t start = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char c = names[i];
    if (quote != '\0') {
      if (c == '\\') ++i;
      else if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.push_back(trimmed(names.substr(start, i - start)));
      start = i + 1;
    }
  }
  parts.push_back(trimmed(names.substr(start)));
  return parts;
}

}  // namespace

MessageStream::~MessageStream() { delete stream_; }

std::ostream& MessageStream::stream() {
  if (stream_ == nullptr) {
    // From the first value that is not text on, everything goes through the stream, in order.
    auto* stream = new std::ostringstream();
    *stream << text_;
    stream_ = stream;
  }
  return *stream_;
}

std::string MessageStream::text() {
  return stream_ == nullptr ? text_ : static_cast<std::ostringstream*>(stream_)->str();
}

std::string captured_text(std::string_view names, const std::string* values, std::size_t count) {
  const std::vector<std::string_view> parts = split_names(names);
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) line.append(", ");
    line.append(i < parts.size() ? parts[i] : std::string_view("?")).append(" = ").append(values[i]);
  }
  return line;
}

void add_unscoped(std::string message) {
  if (unscoped_messages == nullptr) unscoped_messages = new std::vector<std::string>;
  unscoped_messages->push_back(std::move(message));
}

struct UnscopedScope::Lines {
  std::vector<std::unique_ptr<context>> lines;
  ~Lines() {
    // Innermost first, as contexts end.
    while (!lines.empty()) lines.pop_back();
  }
};

UnscopedScope::UnscopedScope() {
  if (unscoped_messages == nullptr) return;
  lines_ = new Lines();
  for (const std::string& message : *unscoped_messages) lines_->lines.push_back(std::make_unique<context>(message));
}

UnscopedScope::~UnscopedScope() {
  delete lines_;
  drop_unscoped();
}

void expression_failed(bool fatal, const char* heading, const detail::ExpressionResult& result,
                       SourceLocation location) {
  const UnscopedScope unscoped;
  detail::ExpressionFailure(fatal, heading, result, location) = detail::FailureMessage();
}

void check_done() noexcept {
  if (unscoped_messages != nullptr) drop_unscoped();
}

}  // namespace harness::front
