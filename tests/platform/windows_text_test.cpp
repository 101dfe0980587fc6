// Text conversions for the Windows API: argument quoting and UTF-16. Pure functions, so they are
// checked on every platform; the Windows tests show the quoting against a real child.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/arg_quote.hpp"
#include "platform/error.hpp"
#include "platform/utf16.hpp"
#include "platform/utf8.hpp"

namespace {

TEST(QuoteWindowsArgument, FollowsTheCRuntimeSplittingRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {R"(C:\dir\file)", R"(C:\dir\file)"},      // backslashes alone are literal
      {R"(\\server\share\)", R"(\\server\share\)"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"v\vt", "\"v\vt\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},                  // backslash before a quote: doubled, quote escaped
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {R"(dir with space\)", R"("dir with space\\")"},  // trailing backslash before the closing quote
      {R"(x y\\)", R"("x y\\\\")"},
      {R"(a\b c)", R"("a\b c")"},                  // inner backslashes stay single
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(platform::quote_windows_argument(argument), quoted) << platform::debug_quote(argument);
  }
}

TEST(WindowsCommandLine, QuotesTheProgramWithoutEscapesAndRefusesAQuoteInIt) {
  EXPECT_EQ(platform::windows_command_line(R"(C:\Program Files\yex.exe)", {"new-alarm", "a b", ""}),
            R"("C:\Program Files\yex.exe" new-alarm "a b" "")");
  EXPECT_EQ(platform::windows_command_line(R"(C:\tools\)", {}), R"("C:\tools\")");
  EXPECT_EQ(platform::windows_command_line(R"(bad"name)", {"x"}), "");
}

TEST(Utf16, ConvertsBothWaysAndKeepsUnpairedSurrogatesApart) {
  const std::pair<std::string, std::u16string> round_trips[] = {
      {"", u""},
      {"ascii", u"ascii"},
      {"caf\xc3\xa9 \xe2\x9c\x93", u"caf\u00e9 \u2713"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},                         // a surrogate pair
      {"a\xed\xa0\x80" "b", std::u16string(u"a") + char16_t(0xD800) + u"b"},  // lone high
      {"\xed\xbf\xbf", std::u16string(1, char16_t(0xDFFF))},        // lone low
  };
  for (const auto& [utf8, utf16] : round_trips) {
    EXPECT_EQ(platform::utf16_to_wtf8(utf16), utf8) << platform::debug_quote(utf8);
    EXPECT_EQ(platform::utf8_to_utf16(utf8), utf16) << platform::debug_quote(utf8);
  }
  // Text with an unpaired surrogate never passes as valid UTF-8.
  EXPECT_FALSE(platform::is_valid_utf8(platform::utf16_to_wtf8(std::u16string(1, char16_t(0xD83D)))));
  // A low surrogate followed by a high one is two unpaired surrogates, not a pair.
  EXPECT_EQ(platform::utf16_to_wtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}),
            "\xed\xb0\x80\xed\xa0\x80");
  // Other invalid bytes become U+FFFD, one each.
  EXPECT_EQ(platform::utf8_to_utf16("a\xff\xc3"), u"a\uFFFD\uFFFD");
}

}  // namespace
