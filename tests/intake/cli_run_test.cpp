// How the suite shows a CLI's output stream in a failure message: the decoded text, or why the
// bytes are missing; and that the message takes the stream's bytes rather than copying them.

#include "cli_run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/error.hpp"

namespace {

using platform::OutputBytes;
using platform::OutputCut;

// In the invalid row, 0xC3 opens a two-byte sequence that 0x28 cannot continue, so U+FFFD (EF BF
// BD) replaces 0xC3 alone and 0x28 stays as "(".
TEST(CliText, FailureMessageShowsTheTextOrWhyItIsMissing) {
  const std::error_code read_error(EIO, std::system_category());
  const struct {
    const char* name;
    OutputBytes bytes;
    // When set, its error and byte count are shown in place of the text, so 65536 gives "read
    // error after 65536 bytes".
    std::optional<OutputCut> cut;
    std::string shown;
  } cases[] = {
      {"valid", OutputBytes(std::string("NEW-ALARM-SCHEDULED\n")), std::nullopt, "NEW-ALARM-SCHEDULED\n"},
      {"invalid", OutputBytes(std::string("bad \xC3\x28")), std::nullopt, "bad \xEF\xBF\xBD("},
      {"empty", OutputBytes(), std::nullopt, ""},
      {"out of memory", OutputBytes(), OutputCut{std::make_error_code(std::errc::not_enough_memory), 1048576},
       "<not captured: out of memory after 1048576 bytes>"},
      {"read error", OutputBytes(), OutputCut{read_error, 65536},
       "<not captured: read error after 65536 bytes: " + platform::error_debug(read_error) + ">"},
  };
  for (const auto& c : cases) {
    // The left operand is a literal here and a std::string below; c is const, so the first message
    // cannot use up the row's bytes.
    EXPECT_EQ("stderr=" + intake::CliText(c.bytes, c.cut), "stderr=" + c.shown) << c.name;
    EXPECT_EQ(std::string("status=1 stderr=") + intake::CliText(c.bytes, c.cut), "status=1 stderr=" + c.shown)
        << c.name;
  }
}

TEST(CliText, MessageReleasesTheBytesItShows) {
  auto released = std::make_shared<bool>(false);
  static const char bytes[] = "some error";
  // The bytes are static, so the deleter frees nothing and only records that the last owner has
  // gone.
  std::shared_ptr<const void> owner(bytes, [released](const void*) { *released = true; });
  // Moving owner leaves no reference in the test that would hold the flag at false; the length is
  // 11 - 1 = 10, without the terminating NUL.
  intake::CliText text(OutputBytes(std::move(owner), bytes, sizeof bytes - 1), std::nullopt);
  EXPECT_TRUE(text.contains("error"));
  const std::string message = "stderr=" + std::move(text);
  EXPECT_EQ(message, "stderr=some error");
  // text is still in scope, so its destructor cannot be what set the flag.
  EXPECT_TRUE(*released) << "the text kept its bytes after the message took them";
}

}  // namespace
