#pragma once
// The values that failure_message_streams.cpp streams into a check's message without <ostream>,
// and the types whose operator<< failure_message_test.cpp defines, as a library's header declares
// them (<iosfwd> only).

#include <climits>
#include <iosfwd>
#include <string>
#include <vector>

namespace failure_message_cases {

struct Streamed {
  const char* what;
  std::string text;
};

// Each case's message, streamed where the stream is only declared.
std::vector<Streamed> streamed_without_ostream();

inline int SOME_INT = 0;
inline int SOME_INTS[2] = {};

enum Plain { plain_two = 2 };
enum Wide : unsigned long long { wide_top = ~0ull };
enum Shown { shown_one = 1 };
enum class Scoped { shown = 3 };
std::ostream& operator<<(std::ostream& out, Shown shown);
std::ostream& operator<<(std::ostream& out, Scoped scoped);

struct Named {
  int value;
};
std::ostream& operator<<(std::ostream& out, const Named& named);

}  // namespace failure_message_cases
