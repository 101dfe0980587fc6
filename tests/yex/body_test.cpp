/*
 * Feeds literal byte strings to the body functions and checks what they accept, refuse or change.
 * The path shape test and the UTF-8 test are plain predicates, while normalize_body returns a
 * Result with either the trimmed text or a reason. Malformed UTF-8 is therefore tested twice, once
 * at the predicate and once as a refusal by normalize_body.
 */
#include "yex/body.hpp"

#include <gtest/gtest.h>

#include <string>

#include "yex/utf8.hpp"

namespace yex {
namespace {

TEST(MsysShape, DriveLetterColonSlashAtTheStartIsMangled) {
  for (const char* body : {"C:/x", "d:/Program Files/y", "C:/Program Files/Git/gsd-plan-phase 19",
                           "Z:/", "c:/Users/me/notes"}) {
    EXPECT_TRUE(looks_msys_mangled(body)) << body;
  }
}

TEST(MsysShape, OtherTextWithColonsOrSlashesIsNot) {
  // Near misses: the shape needs one ASCII letter, a colon and a forward slash at the very first
  // byte. A digit, two letters, a leading space or a backslash breaks it.
  for (const char* body : {"C:\\x", "note: call me", "http://x", "C:", "C:x/y", "1:/x", "/c/x",
                           " C:/x", "CD:/x", "\xC3\x84:/x", "call at 9:/ish", ""}) {
    EXPECT_FALSE(looks_msys_mangled(body)) << body;
  }
}

TEST(Utf8, AcceptsWellFormedText) {
  // The last three are edges of the valid range: U+FFFF, U+10FFFF and U+D7FF, the last code point
  // before the surrogates.
  for (const char* text : {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x94\x94",
                           "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"}) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
  }
}

TEST(Utf8, RefusesMalformedSequences) {
  const char* cases[] = {
      "\x80",              // stray continuation byte
      "caf\xC3",           // truncated at the end
      "\xC3(",             // missing continuation
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong '/', three bytes
      "\xF0\x80\x80\xAF",  // overlong '/', four bytes
      "\xED\xA0\x80",      // surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // invalid lead byte
      "\xFF",
      "\xE2\x82",  // truncated three-byte sequence
  };
  for (const char* text : cases) EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
}

struct Normalized {
  std::string raw;
  std::string stored;
};

TEST(NormalizeBody, TrimsByteOrderMarkAndTrailingLineEndsOnly) {
  // A whole run of line ends goes, so "\r\n\r\n" leaves nothing behind, but a carriage return
  // without a newline stays.
  const Normalized cases[] = {
      {"reminder from file\n", "reminder from file"},
      {"stdin reminder body", "stdin reminder body"},
      {"windows line\r\n\r\n", "windows line"},
      {"\xEF\xBB\xBFwith bom\n", "with bom"},
      {"  indented\nsecond line\n", "  indented\nsecond line"},
      {"trailing spaces  ", "trailing spaces  "},
      {"cr only\r", "cr only\r"},
      {"-starts with a dash", "-starts with a dash"},
  };
  for (const Normalized& c : cases) {
    const Result<std::string> body = normalize_body(c.raw);
    ASSERT_TRUE(body.ok()) << c.raw << ": " << body.error();
    EXPECT_EQ(body.value(), c.stored);
  }
}

struct Refused {
  std::string raw;
  const char* reason;
};

TEST(NormalizeBody, RefusesEmptyBlankMalformedAndOversizedBodies) {
  // " \t \n" still holds " \t " after trimming, which is why it gets the longer reason.
  const Refused cases[] = {
      {"", "body is empty"},
      {"\n", "body is empty"},
      {"\r\n\r\n", "body is empty"},
      {"\xEF\xBB\xBF", "body is empty"},
      {" \t \n", "body is empty (only white space)"},
      {"ok\xFF", "not valid UTF-8"},
      {std::string(MAX_BODY_BYTES + 1, 'a'), "too long"},
  };
  for (const Refused& c : cases) {
    const Result<std::string> body = normalize_body(c.raw);
    ASSERT_FALSE(body.ok()) << testing::PrintToString(c.raw);
    EXPECT_NE(body.error().find(c.reason), std::string::npos) << body.error();
  }
  // The limit is inclusive: MAX_BODY_BYTES passes and one byte more is refused above.
  EXPECT_TRUE(normalize_body(std::string(MAX_BODY_BYTES, 'a')).ok());
}

}  // namespace
}  // namespace yex
