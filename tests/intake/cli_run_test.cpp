// How the suite shows a CLI's output stream in a failure message: the decoded text, or why the
// bytes are missing; and that the message takes the stream's bytes rather than copying them.

#include "cli_run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "harness/core/text.hpp"
#include "platform/error.hpp"

namespace {

using platform::OutputBytes;
using platform::OutputCut;

TEST(CliText, FailureMessageShowsTheTextOrWhyItIsMissing) {
  const std::error_code read_error(EIO, std::system_category());
  const struct {
    const char* name;
    OutputBytes bytes;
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
    EXPECT_EQ(std::string("stderr=" + intake::CliText(c.bytes, c.cut)), "stderr=" + c.shown) << c.name;
    EXPECT_EQ(std::string(std::string("status=1 stderr=") + intake::CliText(c.bytes, c.cut)),
              "status=1 stderr=" + c.shown)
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

// A message that shows two long streams, decoded a megabyte at a time: with each offset of the
// pattern, the cut between pieces falls inside characters of two to four bytes and inside invalid
// sequences in turn, and the message reads as the whole streams decoded at once.
TEST(CliMessage, LongStreamsReadAsDecodedWhole) {
  const std::string_view pattern = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82\n";
  for (std::size_t offset = 0; offset < pattern.size(); ++offset) {
    std::string out(offset, 'a');
    while (out.size() < (std::size_t{9} << 17)) out += pattern;
    const std::string err = out.substr(1);
    const std::string message = "status=1 stdout=" + intake::CliText(OutputBytes(out), std::nullopt) + " stderr=" +
                                intake::CliText(OutputBytes(err), std::nullopt);
    EXPECT_TRUE(message == "status=1 stdout=" + harness::decode_utf8_lossy(out) +
                               " stderr=" + harness::decode_utf8_lossy(err))
        << "offset " << offset;
  }
}

}  // namespace
