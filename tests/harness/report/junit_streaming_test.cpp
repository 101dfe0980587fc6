// The JUnit document of tests with long outputs: the same bytes as the writer that built the
// document whole gave (a golden file it wrote), written to its stream in bounded pieces, and the
// same bytes again in the file that XML_OUTPUT_FILE names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "harness/check.hpp"
#include "harness/detail/shared_text.hpp"
#include "harness/report/junit_file.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/output.hpp"
#include "harness/report/xml_builder.hpp"
#include "harness/run/execution.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/report_checks.hpp"
#include "tests/support/synthetic.hpp"

namespace harness {
namespace {

using namespace std::chrono_literals;
using harness_test::named_entry;

// `size` bytes or a little more, drawn from what makes the character data hard to write: the
// sequences that split a CDATA section, line feeds, characters of one to four bytes, bytes that
// are not UTF-8 (a lone lead, a cut sequence, runs of continuation bytes) and characters XML does
// not allow. Wherever a writer cuts the bytes into pieces, some of these straddle the cut.
std::string awkward_bytes(std::size_t size, std::uint32_t seed) {
  static const std::string_view tokens[] = {
      "]]>", "]]", ">", "<?", "<", "?", "\n", "\n\n", "\xC3\xA9", "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\x80\x80\x80\x80\x80\x80", "\x01", "\xEF\xBF\xBE", "\r\t",
      std::string_view("\0", 1)};
  std::string bytes;
  bytes.reserve(size + 16);
  while (bytes.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t draw = seed >> 16;
    bytes += draw % 2 == 0 ? std::string_view("plain text ") : tokens[draw / 2 % std::size(tokens)];
  }
  return bytes;
}

// Remembers every write: the bytes in order and the longest single write.
class RecordingStream final : public OutputStream {
 public:
  void write(std::string_view bytes) override {
    text_.append(bytes);
    longest_ = std::max(longest_, bytes.size());
  }
  const std::string& text() const { return text_; }
  std::size_t longest() const { return longest_; }

 private:
  std::string text_;
  std::size_t longest_ = 0;
};

// With a sink, the builder writes in bounded pieces what it would have returned, wherever the cuts
// between the pieces of character data fall: inside runs of characters of two, three and four
// bytes, of continuation bytes and of cut sequences, with each offset a character can start at.
TEST(XmlBuilderWithSink, WritesTheBytesItWouldReturn) {
  const std::string_view runs[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82",
                                   "\xF0\x9F\x98", "]]>\xF0\x9F\x98\x80<?", "\n\xC3"};
  for (const std::string_view run : runs) {
    for (std::size_t offset = 0; offset < 4; ++offset) {
      std::string bytes(offset, 'a');
      while (bytes.size() < 3 * XmlBuilder::CDATA_PIECE_BYTES + 7) bytes += run;
      const std::string_view pieces[] = {"head ", bytes, " tail"};
      RecordingStream sink;
      XmlBuilder streamed(sink);
      streamed.open("out").cdata(pieces);
      EXPECT_EQ(streamed.finish(), "");
      EXPECT_EQ(sink.text(), XmlBuilder().open("out").cdata(pieces).finish()) << "offset " << offset;
      // What was held, and one piece of character data escaped: 17 bytes at most for each byte.
      EXPECT_LE(sink.longest(), XmlBuilder::SPILL_BYTES + 17 * XmlBuilder::CDATA_PIECE_BYTES);
    }
  }
}

// A failing test whose failure message is shared with its output, as harness::fail leaves a long
// one; a flaky test with a long output of its own; a failure with a message attribute and a long
// output; and a timeout with its tries. `scale` sizes the outputs.
void feed_long_results(ReportWriter& writer, std::size_t scale) {
  RunTally tally;
  writer.run_start(4, std::nullopt);

  detail::SharedText message(awkward_bytes(3 * scale, 7));
  message.share();
  CapturedOutput shared;
  shared.append("printed first\n");
  ASSERT_TRUE(shared.append_shared("thread 'fails' failed at x.cpp:3:5:\n", message, "\nprinted after\n"));
  writer.test_result(FinishedTest{named_entry("fails"), TestOutcome::failed(), 2s, std::move(shared)}, tally);

  FinishedTest flaky{named_entry("flaky", TestKind::unit), TestOutcome::ok(), 1500ms, awkward_bytes(2 * scale, 11)};
  flaky.tries = 2;
  writer.test_result(flaky, tally);

  writer.test_result(FinishedTest{named_entry("said_why"), TestOutcome::failed_with_message(awkward_bytes(1000, 13)),
                                  12us, awkward_bytes(scale, 17)},
                     tally);

  FinishedTest slow{named_entry("slow"), TestOutcome::time_limit_exceeded(), 3s, awkward_bytes(scale, 19)};
  slow.tries = 3;
  writer.test_result(slow, tally);

  tally.total = 4;
  tally.passed = 1;
  tally.failed = 3;
  EXPECT_FALSE(writer.run_finish(tally, RunResults{}));
}

// The outputs run from 10 to 30 KiB (about 2.5 times that written): the longer ones cross the cuts
// between the pieces of 16 KiB that the writer takes at a time, the document those between writes.
constexpr std::size_t MODEST = 10 * 1024;

TEST(JunitLongOutputs, DocumentIsTheSameBytesAsWhenBuiltWhole) {
  auto stream = std::make_unique<RecordingStream>();
  const RecordingStream& out = *stream;
  JunitReportWriter writer(std::move(stream));
  feed_long_results(writer, MODEST);
  EXPECT_TRUE(golden::matches("junit/long_outputs.xml", out.text()));
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::well_formed_xml(out.text()));
}

// Outputs of megabytes go out in pieces no longer than the builder holds: the document is written
// as it is built, never whole.
TEST(JunitLongOutputs, DocumentIsWrittenInBoundedPieces) {
  auto stream = std::make_unique<RecordingStream>();
  const RecordingStream& out = *stream;
  JunitReportWriter writer(std::move(stream));
  feed_long_results(writer, std::size_t{1} << 20);
  EXPECT_GT(out.text().size(), std::size_t{7} << 20);
  EXPECT_LE(out.longest(), XmlBuilder::SPILL_BYTES + 17 * XmlBuilder::CDATA_PIECE_BYTES);
}

// The file that XML_OUTPUT_FILE names gets the document standard output gets, and nothing is left
// beside it.
TEST(JunitLongOutputs, TheFileHasTheSameBytes) {
  const platform::TempDir dir = platform::TempDir::create("junit_file");
  const std::filesystem::path file = dir.path() / "report.xml";
  auto stream = std::make_unique<RecordingStream>();
  const RecordingStream& out = *stream;
  const auto writer = with_junit_file(std::make_unique<JunitReportWriter>(std::move(stream)), file.string(), false);
  feed_long_results(*writer, MODEST);
  EXPECT_EQ(test_support::read_file(file), out.text());
  EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"report.xml"});
}

// A test that prints much and fails: its output, kept by a writer (as the JUnit writer keeps each
// result) and by the run's list of failures, is held once between them.
void prints_much_then_fails() {
  std::cout << awkward_bytes(3 * CapturedOutput::SHARE_BYTES, 23);
  fail("after printing");
}

class CopyingWriter final : public ReportWriter {
 public:
  void test_result(const FinishedTest& finished, const RunTally&) override { kept.push_back(finished.captured_output); }
  bool run_finish(const RunTally& tally, const RunResults& results) override {
    failures = results.failures;
    return tally.failed == 0;
  }
  std::vector<CapturedOutput> kept;
  std::vector<TestOutputPair> failures;
};

TEST(JunitLongOutputs, AKeptOutputSharesItsBytesWithTheRun) {
  const TestEntry table[] = {harness_test::make_entry("prints_much_then_fails", test_body<&prints_much_then_fails>)};
  CopyingWriter writer;
  EXPECT_FALSE(run_tests(RunOptions{}, table, writer, 1));
  ASSERT_EQ(writer.kept.size(), 1u);
  ASSERT_EQ(writer.failures.size(), 1u);
  const auto longest = [](const CapturedOutput& output) {
    std::string_view longest;
    for (const std::string_view piece : output.pieces()) longest = piece.size() > longest.size() ? piece : longest;
    return longest;
  };
  const std::string_view kept = longest(writer.kept[0]);
  EXPECT_GE(kept.size(), 3 * CapturedOutput::SHARE_BYTES);
  EXPECT_EQ(kept.data(), longest(writer.failures[0].second).data());
  EXPECT_TRUE(writer.kept[0].str().starts_with(awkward_bytes(3 * CapturedOutput::SHARE_BYTES, 23)));
}

}  // namespace
}  // namespace harness
