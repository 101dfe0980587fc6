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
  unsigned failures = 0;                   // failed checks counted, over all the body's runs
};

// Calls the body of `entry` on the calling thread and tells how it ended. A non-zero
// termination status counts as a failure whose text is written nowhere; harness::skip as a skip.
BodyEnd invoke_body(const TestEntry& entry);


// The readable name of the type of the exception held by `error` ("int", "std::runtime_error").
std::string exception_type_name(const std::exception_ptr& error);

// An exception as reports name it.
struct ThrownException {
  std::string type;                 // its type's name; empty when no type can be found
  std::optional<std::string> text;  // what() of a std::exception, a thrown std::string or C string
  bool is_std_exception = false;    // derived from std::exception: `text` is its what()
};

// What `error` holds: its type named as exception_type_name names it, but "std::string" for a
// std::string; no type for an empty `error` (what std::current_exception gives for an exception
// of another language) or one whose type the runtime cannot tell.
ThrownException thrown_exception(const std::exception_ptr& error);

// The report of an exception that escaped where it should not, from `thrown`:
// "unexpected exception of type {type}: {text}", without ": {text}" for an exception that carries
// no text, and "unexpected exception of unknown type" where no type can be found.
std::string unexpected_exception_text(const ThrownException& thrown);

// Turns an exception that escaped the body of `entry` (its fixture's constructor or destructor
// included) into a failure: a std::exception is a failure whose value is the text of what(), a
// thrown std::string or C string is a failure whose value is that text; anything else is a
// failure value that is not a text, named by its type ("unknown" where none can be found). Writes
// the failure report for it, placed at the test function, as a failed check would, with the
// message of unexpected_exception_text; with BACKTRACE set the stack shown is where the exception
// was thrown (backtrace_part).
BodyEnd foreign_failure(const TestEntry& entry, const std::exception_ptr& error);

}  // namespace harness
