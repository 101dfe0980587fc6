#pragma once
// Failures that did not come from a check: exceptions a test body let escape.

#include <exception>
#include <string>

#include "harness/run/outcome_rules.hpp"

namespace harness {

// The readable name of the type of the exception held by `error` ("int", "std::runtime_error").
std::string exception_type_name(const std::exception_ptr& error);

// Turns an exception that escaped the body of `entry` into a failure: a std::exception is a
// failure whose value is the text of what(), a thrown std::string or C string is a failure whose
// value is that text; anything else is a failure value that is not a text. Writes the failure report for it, placed at the test function, as a failed check would.
BodyEnd foreign_failure(const TestEntry& entry, const std::exception_ptr& error);

}  // namespace harness
