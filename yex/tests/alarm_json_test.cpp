/*
 * Compares whole output strings byte for byte, for alarms written as JSON and for user text quoted
 * in diagnostics, which follow different escaping rules.
 */
#include "yex/alarm_json.hpp"

#include <gtest/gtest.h>

#include "yex/diagnostics.hpp"

namespace yex {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(json_string("plain"), "\"plain\"");
  EXPECT_EQ(json_string("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
  EXPECT_EQ(json_string("a\nb\tc\rd\be\ff"), "\"a\\nb\\tc\\rd\\be\\ff\"");
  // DEL (0x7F) passes through as it is: JSON demands escapes only for control characters below
  // 0x20.
  EXPECT_EQ(json_string(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\x7F\"");
  // The explicit length keeps the text after the NUL: 3 + 1 + 3 = 7 bytes.
  EXPECT_EQ(json_string(std::string("nul\0end", 7)), "\"nul\\u0000end\"");
  EXPECT_EQ(json_string("caf\xC3\xA9 \xF0\x9F\x94\x94 /"), "\"caf\xC3\xA9 \xF0\x9F\x94\x94 /\"");
}

TEST(AlarmToJson, WritesOneLineObjectWithUtcTimes) {
  // Times go in as Unix seconds, and the body's newline must come out escaped, so that the one
  // ending the object is the only raw newline.
  const Alarm alarm{"test-id", 1798709400, 1772366400, "line one\nline \"two\""};
  EXPECT_EQ(alarm_to_json(alarm),
            "{\"id\":\"test-id\",\"due\":\"2026-12-31T09:30:00Z\","
            "\"created\":\"2026-03-01T12:00:00Z\",\"body\":\"line one\\nline \\\"two\\\"\"}\n");
}

TEST(QuoteForDiagnostic, KeepsUserTextOnOneLine) {
  EXPECT_EQ(quote_for_diagnostic("C:/Program Files"), "'C:/Program Files'");
  EXPECT_EQ(quote_for_diagnostic("a\nb\tc\rd"), "'a\\nb\\tc\\x0Dd'");
  EXPECT_EQ(quote_for_diagnostic("it's \\"), "'it\\'s \\\\'");
  EXPECT_EQ(quote_for_diagnostic("caf\xC3\xA9\xFF"), "'caf\xC3\xA9\\xFF'");
  const std::string shown = quote_for_diagnostic(std::string(200, 'x'));
  EXPECT_EQ(shown, "'" + std::string(80, 'x') + "'...");
}

}  // namespace
}  // namespace yex
