// Quoting user text in diagnostics.
#include "yex/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace yex {
namespace {

TEST(QuoteForDiagnostic, KeepsUserTextOnOneLine) {
  EXPECT_EQ(quote_for_diagnostic("C:/Program Files"), "'C:/Program Files'");
  EXPECT_EQ(quote_for_diagnostic("a\nb\tc\rd"), "'a\\nb\\tc\\x0Dd'");
  EXPECT_EQ(quote_for_diagnostic("it's \\"), "'it\\'s \\\\'");
  // 0xFF cannot occur in UTF-8, so it is escaped, while the valid two-byte character before it
  // stays.
  EXPECT_EQ(quote_for_diagnostic("caf\xC3\xA9\xFF"), "'caf\xC3\xA9\\xFF'");
  // The limit applies to the text alone: 80 of the 200 characters stay, and the dots follow the
  // closing quote.
  const std::string shown = quote_for_diagnostic(std::string(200, 'x'));
  EXPECT_EQ(shown, "'" + std::string(80, 'x') + "'...");
}

}  // namespace
}  // namespace yex
