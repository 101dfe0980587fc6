/*
 * Turns run events and results into console text. The functions that return a string assemble one
 * line or header and leave the writing to their caller, while the `write_` functions send theirs
 * to a ConsoleOutput in order. Nothing is kept between calls, so the caller decides the sequence
 * of sections. Captured test output is decoded to UTF-8 on its way out, and the summary reuses the
 * colour and duration helpers.
 */
#include "harness/report/console_common.hpp"

#include <algorithm>
#include <cstdio>

#include "harness/core/text.hpp"
#include "platform/utf8.hpp"

namespace harness {
namespace {

// A captured output at least this long is written on its own in a failures section.
constexpr std::size_t LONG_OUTPUT = 64 * 1024;

}  // namespace

// The checks run in order and the first match wins, so an ignored test shows no mode even if it
// should also panic. With `expected_failures` at 3 and no earlier match, a test named a gives
// "test a - should fail 3 times ... ". The piece has no line end, which leaves room for the result
// on the same line.
std::string name_piece(const TestEntry& entry) {
  std::string_view mode;
  std::string expected;
  if (entry.ignore) {
    mode = {};
  } else if (entry.should_panic != ShouldPanicMode::no) {
    mode = "should panic";
  } else if (entry.may_fail) {
    mode = "may fail";
  } else if (entry.expected_failures != 0) {
    expected = "should fail " + std::to_string(entry.expected_failures) +
               (entry.expected_failures == 1 ? " time" : " times");
    // `mode` only views `expected`, which is therefore declared outside the branches and must stay
    // unchanged until the piece is built.
    mode = expected;
  } else if (entry.compile_fail) {
    mode = "compile fail";
  } else if (entry.no_run) {
    mode = "compile";
  }
  std::string piece = "test ";
  piece += entry.name;
  if (!mode.empty()) {
    piece += " - ";
    piece += mode;
  }
  piece += " ... ";
  return piece;
}

std::string run_header(std::uint64_t count, std::optional<std::uint64_t> seed) {
  std::string header = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
  if (seed) header += " (shuffle seed: " + std::to_string(*seed) + ")";
  header += '\n';
  return header;
}

std::string long_running_notice(const TestEntry& entry) {
  return "test " + std::string(entry.name) + " has been running for over " +
         std::to_string(TEST_WARN_SECONDS) + " seconds\n";
}

std::string listing_line(const TestEntry& entry, std::string_view kind) {
  return std::string(entry.name) + ": " + std::string(kind) + "\n";
}

// The reset follows the text at once, so the colour covers just this piece. Without `use_color`,
// neither colour call reaches `out`.
void write_colored(ConsoleOutput& out, std::string_view text, Color color, bool use_color) {
  if (!use_color) {
    out.write(text);
    return;
  }
  out.set_color(color);
  out.write(text);
  out.reset();
}

// Tests without output get no block but still appear in the name list. For the header "failures",
// b with output "x" and a with none, this writes the header, a blank line, "---- b stdout ----",
// "x", the header again, then a and b indented.
void write_section(ConsoleOutput& out, std::string_view header,
                   const std::vector<TestOutputPair>& pairs) {
  const std::string head = "\n" + std::string(header) + ":\n";
  out.write(head);
  // The blocks go out in one write, but a long output is written on its own, straight from where
  // the run's results hold it: gathered with the others it would be held twice, or three times while the
  // gathered text grows.
  std::string blocks;
  // Holds until the first test with output, so the blank line after the header appears once, and
  // not at all when every output is empty.
  bool first = true;
  for (const auto& [entry, output] : pairs) {
    if (output.empty()) continue;
    if (first) blocks += '\n';
    first = false;
    blocks += "---- ";
    blocks += entry.name;
    blocks += " stdout ----\n";
    // The pieces decode one by one as the whole does (CapturedOutput).
    if (output.size() < LONG_OUTPUT) {
      for (const std::string_view piece : output.pieces()) append_utf8_lossy(blocks, piece);
    } else {
      // The gathered text ends with this test's own "----" line, so it has to go out before the
      // output does.
      out.write(blocks);
      blocks.clear();
      for (const std::string_view piece : output.pieces()) {
        if (piece.empty()) continue;
        // A valid piece needs no decoding and is written without a copy; otherwise only that piece
        // is held decoded.
        if (platform::is_valid_utf8(piece)) {
          out.write(piece);
        } else {
          std::string text;
          text.reserve(utf8_lossy_size(piece));
          append_utf8_lossy(text, piece);
          out.write(text);
        }
      }
    }
    blocks += '\n';
  }
  // Empty only when no test had output, since each block leaves at least its closing line feed
  // here.
  if (!blocks.empty()) out.write(blocks);
  out.write(head);
  std::vector<std::string_view> names;
  names.reserve(pairs.size());
  for (const auto& pair : pairs) names.push_back(pair.first.name);
  std::sort(names.begin(), names.end());
  std::string list;
  for (auto name : names) {
    list += "    ";
    list += name;
    list += '\n';
  }
  out.write(list);
}

void write_flaky_section(ConsoleOutput& out, const RunResults& results) {
  if (results.flaky.empty()) return;
  std::vector<std::pair<std::string_view, unsigned>> tests;
  tests.reserve(results.flaky.size());
  for (const auto& [entry, tries] : results.flaky) tests.emplace_back(entry.name, tries);
  // Pairs compare by name first, then by number of tries, so tests that share a name still come
  // out in a fixed order.
  std::sort(tests.begin(), tests.end());
  std::string text = "\nflaky:\n";
  for (const auto& [name, tries] : tests) {
    text += "    ";
    text += name;
    text += " (passed on try " + std::to_string(tries) + ")\n";
  }
  out.write(text);
}

// The verdict depends on `failed` alone: a run of 0 tests is ok. Only the verdict word is
// coloured.
bool write_summary(ConsoleOutput& out, const RunTally& tally, bool use_color) {
  const bool success = tally.failed == 0;
  out.write("\ntest result: ");
  write_colored(out, success ? "ok" : "FAILED", success ? Color::green : Color::red, use_color);
  std::string rest = ". " + std::to_string(tally.passed) + " passed; " +
                     std::to_string(tally.failed) + " failed; " + std::to_string(tally.ignored) +
                     " ignored; " + std::to_string(tally.measured) + " measured; " +
                     std::to_string(tally.filtered_out) + " filtered out";
  if (tally.exec_time) rest += "; finished in " + format_seconds(*tally.exec_time, 2);
  rest += "\n\n";
  out.write(rest);
  return success;
}

// The count is taken as nanoseconds: 1234000000 with 2 decimals gives "1.23s".
std::string format_seconds(Duration d, int decimals) {
  const double seconds = static_cast<double>(d.count()) / 1e9;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*fs", decimals, seconds);
  return buffer;
}

}  // namespace harness
