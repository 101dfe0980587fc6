/*
 * Compares whole output strings of json_string and alarm_to_json, so a change in escaping, key
 * order, time format or the final newline makes a test fail.
 */
#include "yex/alarm_json.hpp"

#include <gtest/gtest.h>

namespace yex {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(json_string("plain"), "\"plain\"");
  EXPECT_EQ(json_string("say \"hi\" \\ bye"), "\"say \\\"hi\\\" \\\\ bye\"");
  EXPECT_EQ(json_string("a\nb\tc\rd\be\ff"), "\"a\\nb\\tc\\rd\\be\\ff\"");
  EXPECT_EQ(json_string(std::string("\x01\x1F\x7F", 3)), "\"\\u0001\\u001F\x7F\"");
  // The explicit length 7 keeps the bytes after the NUL; without it the string would end at "nul".
  EXPECT_EQ(json_string(std::string("nul\0end", 7)), "\"nul\\u0000end\"");
  EXPECT_EQ(json_string("caf\xC3\xA9 \xF0\x9F\x94\x94 /"), "\"caf\xC3\xA9 \xF0\x9F\x94\x94 /\"");
}

TEST(AlarmToJson, WritesOneLineObjectWithUtcTimes) {
  const Alarm alarm{"test-id", 1798709400, 1772366400, "line one\nline \"two\""};
  EXPECT_EQ(alarm_to_json(alarm),
            "{\"id\":\"test-id\",\"due\":\"2026-12-31T09:30:00Z\","
            "\"created\":\"2026-03-01T12:00:00Z\",\"body\":\"line one\\nline \\\"two\\\"\"}\n");
}

}  // namespace
}  // namespace yex
