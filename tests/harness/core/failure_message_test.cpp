// A message streamed after HARNESS_CHECK, in a file without <ostream>, reads as a real stream
// writes the same values (failure_message_streams.cpp streams them).
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/harness/core/failure_message_cases.hpp"

namespace failure_message_cases {

// shown_one is written as "Shown(1)", not as a bare 1, so a message that fell back to the
// enumerator's number would fail the comparison. The cast to int is needed: streaming the Shown
// itself would call this operator again without end.
std::ostream& operator<<(std::ostream& out, Shown shown) { return out << "Shown(" << static_cast<int>(shown) << ")"; }
std::ostream& operator<<(std::ostream& out, Scoped scoped) { return out << "Scoped(" << static_cast<int>(scoped) << ")"; }
// Named{42} comes out as "Named{42}"; the value_text case depends on the same text.
std::ostream& operator<<(std::ostream& out, const Named& named) { return out << "Named{" << named.value << "}"; }

namespace {

// The counterpart of streamed(): a fresh stream for each case, so no formatting flag or error
// state carries over from one to the next.
template <class Write>
std::string written(Write write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

TEST(FailureMessage, WritesEveryValueAsAStreamDoes) {
  // Labels and order must follow the list in streamed_without_ostream(), since the two are
  // compared index by index. A new case goes into both, at the same place.
  const Streamed expected[] = {
      {"bool", written([](std::ostream& o) { o << true << ' ' << false; })},
      {"characters", written([](std::ostream& o) { o << 'x' << static_cast<signed char>('y') << static_cast<unsigned char>('z'); })},
      {"signed integers", written([](std::ostream& o) { o << short{-3} << ' ' << -70000 << ' ' << -5L << ' ' << LLONG_MIN; })},
      {"unsigned integers", written([](std::ostream& o) { o << static_cast<unsigned short>(65535) << ' ' << 4000000000u << ' ' << ULLONG_MAX; })},
      {"floating point", written([](std::ostream& o) { o << 0.1f << ' ' << 0.1 + 0.2 << ' ' << 1e300 << ' ' << 2.5L; })},
      {"text", written([](std::ostream& o) { o << "literal " << std::string("string ") << "view " << "changeable"; })},
      {"a null C string stops the message", written([](std::ostream& o) { o << "before " << static_cast<const char*>(nullptr) << "after"; })},
      {"addresses", written([](std::ostream& o) {
         // SOME_INT and SOME_INTS are inline variables, so both source files see the same
         // addresses and the texts can be equal. The casts state what is expected of typed
         // pointers and arrays: the plain address.
         o << static_cast<const void*>(&SOME_INT) << ' ' << static_cast<const void*>(&SOME_INT) << ' ' << static_cast<const void*>(SOME_INTS);
       })},
      {"function and member pointers", written([](std::ostream& o) { o << true << ' ' << true << ' ' << false; })},
      {"nullptr", written([](std::ostream& o) { o << nullptr; })},
      {"enumerations", written([](std::ostream& o) { o << plain_two << ' ' << wide_top << ' ' << shown_one << ' ' << Scoped::shown; })},
      {"a type's own operator<<", written([](std::ostream& o) { o << Named{42}; })},
      {"nothing streamed", ""},
      {"value_text of a type's own operator<<", written([](std::ostream& o) { o << Named{7} << ' ' << shown_one; })},
  };
  const std::vector<Streamed> streamed = streamed_without_ostream();
  // An assertion, because the loop indexes expected by the size of streamed.
  ASSERT_EQ(streamed.size(), std::size(expected));
  for (std::size_t i = 0; i < streamed.size(); ++i) {
    // Compares the characters of the labels, not their pointers. A mismatch means the lists have
    // slipped out of step, so the test stops rather than compare unrelated texts.
    ASSERT_STREQ(streamed[i].what, expected[i].what);
    EXPECT_EQ(streamed[i].text, expected[i].text) << expected[i].what;
  }
}

}  // namespace

}  // namespace failure_message_cases
