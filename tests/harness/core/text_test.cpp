#include "harness/core/text.hpp"

#include <gtest/gtest.h>

namespace {

constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", std::string("a") + R + "b"},
      {"\xC3\x28", std::string(R) + "("},                      // lead byte without continuation
      {"\xE2\x82", R},                                         // truncated at the end
      {"\xF0\x9F\x98", R},                                     // truncated 4-byte sequence
      {"\xC0\xAF", std::string(R) + R},                        // overlong: two bad bytes
      {"\xED\xA0\x80", std::string(R) + R + R},                // surrogate
      {"\xF4\x90\x80\x80", std::string(R) + R + R + R},        // above U+10FFFF
      {"\x80\x80", std::string(R) + R},                        // stray continuations
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(harness::decode_utf8_lossy(c.bytes), c.text) << c.bytes;
    // The in-place forms agree with it: the size found beforehand and the text added after a prefix.
    EXPECT_EQ(harness::utf8_lossy_size(c.bytes), c.text.size()) << c.bytes;
    std::string appended = "prefix\xC3";
    harness::append_utf8_lossy(appended, c.bytes);
    EXPECT_EQ(appended, "prefix\xC3" + c.text) << c.bytes;
  }
}

}  // namespace
