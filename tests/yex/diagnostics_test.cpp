// Quoting user text in diagnostics: what is escaped, what is kept, and where long text is cut.
#include "yex/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace yex {
namespace {

TEST(QuoteForDiagnostic, KeepsUserTextOnOneLine) {
  EXPECT_EQ(quote_for_diagnostic("C:/Program Files"), "'C:/Program Files'");
  EXPECT_EQ(quote_for_diagnostic("a\nb\tc\rd"), "'a\\nb\\tc\\x0Dd'");
  EXPECT_EQ(quote_for_diagnostic("it's \\"), "'it\\'s \\\\'");
  EXPECT_EQ(quote_for_diagnostic("caf\xC3\xA9\xFF"), "'caf\xC3\xA9\\xFF'");
  const std::string shown = quote_for_diagnostic(std::string(200, 'x'));
  EXPECT_EQ(shown, "'" + std::string(80, 'x') + "'...");
}

struct QuoteCase {
  const char* what;
  std::string text;
  std::string quoted;
};

// Characters a terminal acts on rather than shows are escaped byte by byte, as ESC is; the
// characters just outside each range, and ordinary non-ASCII text, are shown as they are.
TEST(QuoteForDiagnostic, EscapesTerminalControlsButNotOrdinaryText) {
  const QuoteCase cases[] = {
      {"ESC", "\x1B[31m", "'\\x1B[31m'"},
      {"DEL", "\x7F", "'\\x7F'"},
      {"U+0080, first C1 control", "\xC2\x80", "'\\xC2\\x80'"},
      {"U+009B, CSI", "a\xC2\x9B" "31mb", "'a\\xC2\\x9B31mb'"},
      {"U+009F, last C1 control", "\xC2\x9F", "'\\xC2\\x9F'"},
      {"lone byte 0x9B, not UTF-8", "\x9B", "'\\x9B'"},
      {"U+00A0 after the C1 range", "\xC2\xA0", "'\xC2\xA0'"},
      {"U+202A, first embedding", "\xE2\x80\xAA", "'\\xE2\\x80\\xAA'"},
      {"U+202C, pop", "\xE2\x80\xAC", "'\\xE2\\x80\\xAC'"},
      {"U+202E, right-to-left override", "txt.\xE2\x80\xAEgpj",
       "'txt.\\xE2\\x80\\xAEgpj'"},
      {"U+2029 before the overrides", "\xE2\x80\xA9", "'\xE2\x80\xA9'"},
      {"U+202F after the overrides", "\xE2\x80\xAF", "'\xE2\x80\xAF'"},
      {"U+2066, first isolate", "\xE2\x81\xA6", "'\\xE2\\x81\\xA6'"},
      {"U+2068, first strong isolate", "\xE2\x81\xA8", "'\\xE2\\x81\\xA8'"},
      {"U+2069, pop isolate", "\xE2\x81\xA9", "'\\xE2\\x81\\xA9'"},
      {"U+2065 before the isolates", "\xE2\x81\xA5", "'\xE2\x81\xA5'"},
      {"U+2070 after the isolates", "\xE2\x81\xB0", "'\xE2\x81\xB0'"},
      {"ordinary non-ASCII", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x94\x94",
       "'caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x94\x94'"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(quote_for_diagnostic(c.text), c.quoted) << c.what;
  }
}

// An escaped character is escaped whole: the cut never splits its bytes.
TEST(QuoteForDiagnostic, CutsLongTextOnlyBetweenCharacters) {
  EXPECT_EQ(quote_for_diagnostic("ab\xE2\x80\xAE" "cd", 3), "'ab\\xE2\\x80\\xAE'...");
  EXPECT_EQ(quote_for_diagnostic("ab\xC2\x85" "cd", 3), "'ab\\xC2\\x85'...");
}

}  // namespace
}  // namespace yex
