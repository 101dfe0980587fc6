// Messages streamed after HARNESS_CHECK in a file that, as most files of tests do, includes the
// harness and not <ostream>: each kind of value the stream writes itself goes through the
// message's own out-of-line writers. failure_message_test.cpp compares them with a real stream.
#include "harness/harness.hpp"

// With libstdc++ the headers say whether they were read: the public header must leave out
// <ostream> and <thread>, which most files of tests never use.
#if defined(_GLIBCXX_OSTREAM) || defined(_GLIBCXX_THREAD)
#error "harness/harness.hpp includes <ostream> or <thread>"
#endif

#include <string>
#include <vector>

#include "tests/harness/core/failure_message_cases.hpp"

namespace failure_message_cases {

namespace {

using harness::detail::FailureMessage;

template <class Write>
std::string streamed(Write write) {
  FailureMessage message;
  write(message);
  return message.text();
}

void a_function() {}

}  // namespace

std::vector<Streamed> streamed_without_ostream() {
  return {
      {"bool", streamed([](FailureMessage& m) { m << true << ' ' << false; })},
      {"characters", streamed([](FailureMessage& m) { m << 'x' << static_cast<signed char>('y') << static_cast<unsigned char>('z'); })},
      {"signed integers", streamed([](FailureMessage& m) { m << short{-3} << ' ' << -70000 << ' ' << -5L << ' ' << LLONG_MIN; })},
      {"unsigned integers", streamed([](FailureMessage& m) { m << static_cast<unsigned short>(65535) << ' ' << 4000000000u << ' ' << ULLONG_MAX; })},
      {"floating point", streamed([](FailureMessage& m) { m << 0.1f << ' ' << 0.1 + 0.2 << ' ' << 1e300 << ' ' << 2.5L; })},
      {"text", streamed([](FailureMessage& m) {
         char changeable[] = "changeable";
         m << "literal " << std::string("string ") << std::string_view("view ") << static_cast<char*>(changeable);
       })},
      {"a null C string stops the message", streamed([](FailureMessage& m) { m << "before " << static_cast<const char*>(nullptr) << "after"; })},
      {"addresses", streamed([](FailureMessage& m) { m << &SOME_INT << ' ' << static_cast<const void*>(&SOME_INT) << ' ' << SOME_INTS; })},
      {"function and member pointers", streamed([](FailureMessage& m) {
         m << &a_function << ' ' << &Named::value << ' ' << static_cast<int Named::*>(nullptr);
       })},
      {"nullptr", streamed([](FailureMessage& m) { m << nullptr; })},
      {"enumerations", streamed([](FailureMessage& m) { m << plain_two << ' ' << wide_top << ' ' << shown_one << ' ' << Scoped::shown; })},
      {"a type's own operator<<", streamed([](FailureMessage& m) { m << Named{42}; })},
      {"nothing streamed", streamed([](FailureMessage&) {})},
      // A failed check's values, shown through the same operators.
      {"value_text of a type's own operator<<", harness::value_text(Named{7}) + " " + harness::value_text(shown_one)},
  };
}

}  // namespace failure_message_cases
