// parse_run_options: the input's first byte chooses which environment variables are set, the
// rest is split at NUL bytes into those variables' values and then the arguments. Whatever they
// hold, parsing ends in exactly one result, a usage error is one non-empty line (unless it quotes
// an argument with a line break), and parsed options agree with the arguments that asked for them.
//
// The variables whose malformed values end the process (the shuffle seed and the time
// thresholds) only ever get well-formed values built from the input, so every exit path the fuzzer
// can reach is a returned result; the free-form variables get the raw bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"
#include "harness/cli/command_line.hpp"

namespace {

// Splits `input` at NUL bytes; the pieces hold no NUL, as arguments and environment values can't.
std::vector<std::string> split_at_nul(std::string_view input) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    pieces.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// A number built from the piece's bytes, so the variable always holds a valid value.
std::uint64_t number_from(const std::string& piece) {
  std::uint64_t value = 0;
  for (const char c : piece) value = value * 131 + static_cast<unsigned char>(c);
  return value;
}

void set_or_unset(const char* name, bool set, const std::string& value) {
  if (set) {
    ::setenv(name, value.c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Whether some argument may stand for the option `long_name` (without "--"), in any spelling
// the reader could accept: "--name", "--name=...", an abbreviation, or a group of short options
// holding `short_name` (when it has one). Generous on purpose: the check is that parsed flags
// never appear without such an argument.
bool option_given(const std::vector<std::string>& arguments, std::string_view long_name, char short_name) {
  const std::string full = "--" + std::string(long_name);
  return std::any_of(arguments.begin() + 1, arguments.end(), [&](const std::string& a) {
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      const std::string_view spelled = std::string_view(a).substr(0, a.find('='));
      return spelled.size() > 2 && full.compare(0, spelled.size(), spelled) == 0;
    }
    return short_name != 0 && a.size() > 1 && a[0] == '-' && a.find(short_name) != std::string::npos;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned env_bits = data[0];
  std::vector<std::string> pieces =
      split_at_nul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::size_t next = 0;
  auto take = [&]() -> std::string { return next < pieces.size() ? pieces[next++] : std::string(); };

  set_or_unset("TOOLCHAIN_BOOTSTRAP", (env_bits & 1u) != 0, take());
  set_or_unset("TEST_SHUFFLE", (env_bits & 2u) != 0, take());
  set_or_unset("TEST_NOCAPTURE", (env_bits & 4u) != 0, take());
  set_or_unset("TEST_SHUFFLE_SEED", (env_bits & 8u) != 0, std::to_string(number_from(take())));
  const std::uint64_t warn = number_from(take()) % 100000;
  const std::string thresholds = std::to_string(warn) + "," + std::to_string(warn + env_bits);
  set_or_unset("TEST_TIME_UNIT", (env_bits & 16u) != 0, thresholds);
  set_or_unset("TEST_TIME_INTEGRATION", (env_bits & 32u) != 0, thresholds);
  set_or_unset("TEST_TIME_DOCTEST", (env_bits & 64u) != 0, thresholds);

  std::vector<std::string> arguments{"fuzzed_harness"};
  arguments.insert(arguments.end(), pieces.begin() + static_cast<std::ptrdiff_t>(std::min(next, pieces.size())),
                   pieces.end());

  const harness::ParseResult result = harness::parse_run_options(arguments);
  if (const auto* error = std::get_if<harness::UsageError>(&result)) {
    FUZZ_CHECK(!error->message.empty());
    // One line, unless it quotes an argument that holds a line break itself.
    const bool quoted_break = std::any_of(arguments.begin() + 1, arguments.end(),
                                          [](const std::string& a) { return a.find('\n') != std::string::npos; });
    if (!quoted_break) FUZZ_CHECK(error->message.find('\n') == std::string::npos);
  } else if (const auto* options = std::get_if<harness::RunOptions>(&result)) {
    // Flags that parsing accepted must have been given (or come from their variable).
    if (options->fail_fast) FUZZ_CHECK(option_given(arguments, "fail-fast", 0));
    if (options->list) FUZZ_CHECK(option_given(arguments, "list", 0));
    if (options->test_threads) FUZZ_CHECK(*options->test_threads > 0);
    if (options->format == harness::ReportFormat::json || options->format == harness::ReportFormat::junit) {
      FUZZ_CHECK(::getenv("TOOLCHAIN_BOOTSTRAP") != nullptr);
    }
    for (const std::string& filter : options->filters) FUZZ_CHECK(filter.find('\0') == std::string::npos);
  } else {
    FUZZ_CHECK(option_given(arguments, "help", 'h'));
  }
  return 0;
}
