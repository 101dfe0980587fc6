// yex's argument parsing: the input is split at NUL bytes into the arguments after `new-alarm`.
// Whatever they hold, parsing ends with a result whose parts agree with the arguments, and the
// WHEN and ID checks hold their promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "yex/alarm_id.hpp"
#include "yex/arguments.hpp"
#include "yex/civil_time.hpp"
#include "yex/when.hpp"

namespace {

constexpr std::int64_t NOW = 1'800'000'000;  // a fixed "now" keeps runs reproducible

bool contains(const std::vector<std::string>& args, const std::string& value) {
  return std::find(args.begin(), args.end(), value) != args.end();
}

void check_when(std::string_view text) {
  const auto due = yex::parse_when(text, NOW);
  if (!due.ok()) {
    FUZZ_CHECK(!due.error().empty());
    FUZZ_CHECK(due.error().find('\n') == std::string::npos);
    return;
  }
  FUZZ_CHECK(due.value() > NOW);
  FUZZ_CHECK(due.value() <= yex::LATEST_UNIX_SECONDS);
  // An absolute time reads back as itself.
  if (text.size() == 20 && text.back() == 'Z') FUZZ_CHECK(yex::format_utc(due.value()) == text);
}

void check_id(std::string_view id) {
  if (yex::alarm_id_problem(id)) return;
  FUZZ_CHECK(!id.empty() && id.size() <= yex::MAX_ALARM_ID_LENGTH);
  FUZZ_CHECK(id.find('/') == std::string_view::npos && id.find('\\') == std::string_view::npos);
  FUZZ_CHECK(id != "." && id != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t nul; (nul = input.find('\0', start)) != std::string_view::npos; start = nul + 1) {
    args.emplace_back(input.substr(start, nul - start));
  }
  args.emplace_back(input.substr(start));

  const auto parsed = yex::parse_new_alarm_args(args);
  if (!parsed.ok()) {
    FUZZ_CHECK(!parsed.error().empty());
  } else if (!parsed.value().help_requested) {
    const yex::NewAlarmArgs& a = parsed.value();
    FUZZ_CHECK(!(a.body && a.message_file));
    FUZZ_CHECK(contains(args, a.id) && contains(args, a.when));
    if (a.body) FUZZ_CHECK(contains(args, *a.body));
    if (a.message_file) FUZZ_CHECK(!a.message_file->empty());
  }
  for (const std::string& arg : args) {
    check_when(arg);
    check_id(arg);
  }
  return 0;
}
