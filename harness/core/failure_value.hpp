#pragma once
// How a test body ends: normally, by a failed check, by a failure status, or by an exception it
// let escape, which becomes a failure too.

#include <exception>
#include <optional>
#include <string>

#include "harness/detail/shared_text.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// How a test body ended, before its ShouldPanicMode is considered.
struct BodyEnd {
  bool failed = false;                     // ended by a failed check (or a failure status)
  std::optional<detail::SharedText> text;  // the failure value when it is a text (shared when long)
  std::string type_name;                   // the failure value's type when it is not a text
  std::optional<std::string> skipped;      // ended by harness::skip, with its reason
};

// Calls the body of `entry` on the calling thread and tells how it ended. A non-zero
// termination status counts as a failure whose text is written nowhere; harness::skip as a skip.
BodyEnd invoke_body(const TestEntry& entry);


// The readable name of the type of the exception held by `error` ("int", "std::runtime_error").
std::string exception_type_name(const std::exception_ptr& error);

// Turns an exception that escaped the body of `entry` into a failure: a std::exception is a
// failure whose value is the text of what(), a thrown std::string or C string is a failure whose
// value is that text; anything else is a failure value that is not a text. Writes the failure report for it, placed at the test function, as a failed check would.
BodyEnd foreign_failure(const TestEntry& entry, const std::exception_ptr& error);

}  // namespace harness
