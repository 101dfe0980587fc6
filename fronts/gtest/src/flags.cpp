// GoogleTest's flags and variables, read by InitGoogleTest and turned by RUN_ALL_TESTS into the
// harness's options, its test table and what the runner asks: the run is then the harness's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fronts/gtest/src/front_state.hpp"
#include "harness/cli/gate.hpp"
#include "harness/cli/option_table.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/test_registry.hpp"
#include "harness/front_main.hpp"
#include "platform/system.hpp"

namespace testing {
namespace {

// What the run takes of GoogleTest's flags (FLAGS_gtest_*), read when RUN_ALL_TESTS starts: each
// set to anything but its default, or absent.
struct Flags {
  std::optional<std::string> filter;
  bool list_tests = false;
  std::optional<std::string> output;
  std::optional<std::string> repeat;
  bool shuffle = false;
  std::optional<std::string> random_seed;
  bool also_run_disabled_tests = false;
  bool fail_fast = false;
  bool brief = false;
  std::optional<std::string> color;
};

struct Given {
  Flags flags;
  std::vector<std::string> arguments;  // the harness's: the program path first
  bool initialised = false;
  bool fronts_main = false;
  std::vector<std::string> argvs;  // as InitGoogleTest was given them
  ::harness::ReportWriter* observer = nullptr;  // the listeners' and the counts'
};

Given& given() {
  static Given state;
  return state;
}

// Read, and accepted without effect: GoogleTest's flags of no meaning here.
constexpr std::string_view WITHOUT_EFFECT[] = {"stack_trace_depth", "print_utf8", "death_test_use_fork"};

// GoogleTest's reading of a boolean flag: absent value, or anything but 0, f, F, false, is true.
bool flag_true(std::optional<std::string_view> value) {
  if (!value) return true;
  return !(*value == "0" || *value == "f" || *value == "F" || *value == "false" || *value == "FALSE");
}

[[noreturn]] void refuse(const std::string& what) { ::harness::exit_with_error(what); }

std::optional<int> signed_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The variables whose values are not numbers, refused when the run starts: they are read before
// main, where no usage error can be given.
std::vector<std::string>& unreadable_variables() {
  static std::vector<std::string> named;
  return named;
}

std::optional<std::string> variable(std::string_view name) {
  std::string variable = "GTEST_";
  for (const char c : name) variable += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return platform::get_env(variable);
}
std::string text_variable(std::string_view name, const char* otherwise) {
  return variable(name).value_or(otherwise);
}
bool bool_variable(std::string_view name, bool otherwise) {
  const std::optional<std::string> value = variable(name);
  return value ? flag_true(*value) : otherwise;
}
int int_variable(std::string_view name, int otherwise) {
  const std::optional<std::string> value = variable(name);
  if (!value) return otherwise;
  const std::optional<int> number = signed_number(*value);
  if (!number) unreadable_variables().push_back("GTEST_" + std::string(name) + "=" + *value);
  return number.value_or(otherwise);
}

}  // namespace

std::string FLAGS_gtest_filter = text_variable("filter", "*");
bool FLAGS_gtest_list_tests = bool_variable("list_tests", false);
std::string FLAGS_gtest_output = text_variable("output", "");
int FLAGS_gtest_repeat = int_variable("repeat", 1);
bool FLAGS_gtest_shuffle = bool_variable("shuffle", false);
int FLAGS_gtest_random_seed = int_variable("random_seed", 0);
bool FLAGS_gtest_also_run_disabled_tests = bool_variable("also_run_disabled_tests", false);
bool FLAGS_gtest_fail_fast = bool_variable("fail_fast", false);
bool FLAGS_gtest_brief = bool_variable("brief", false);
std::string FLAGS_gtest_color = text_variable("color", "auto");
std::atomic<bool> FLAGS_gtest_catch_exceptions = true;
std::atomic<bool> FLAGS_gtest_break_on_failure = false;
std::atomic<bool> FLAGS_gtest_print_time = true;
detail::SharedFlagText FLAGS_gtest_death_test_style("threadsafe");

detail::SharedFlagText& detail::SharedFlagText::operator=(std::string_view value) {
  static std::mutex mutex;
  static std::deque<std::string> kept;  // a deque: what it holds never moves
  const std::lock_guard lock(mutex);
  const auto found = std::find(kept.begin(), kept.end(), value);
  const std::string& text = found != kept.end() ? *found : kept.emplace_back(value);
  value_.store(text.c_str(), std::memory_order_release);
  return *this;
}

namespace {

// Takes one flag of the command line, its name after "gtest_"; refuses a flag it does not know.
void take(std::string_view name, std::optional<std::string_view> value) {
  const auto text = [&]() -> std::string {
    if (!value) refuse("--gtest_" + std::string(name) + " needs a value (--gtest_" + std::string(name) + "=...)");
    return std::string(*value);
  };
  const auto number = [&](const char* what) {
    const std::string given = text();
    const std::optional<int> parsed = signed_number(given);
    if (!parsed) refuse("--gtest_" + std::string(name) + "=" + given + ": " + what);
    return *parsed;
  };
  if (name == "filter") {
    FLAGS_gtest_filter = text();
  } else if (name == "list_tests") {
    FLAGS_gtest_list_tests = flag_true(value);
  } else if (name == "output") {
    FLAGS_gtest_output = text();
  } else if (name == "repeat") {
    FLAGS_gtest_repeat = number("a number of rounds from 1 to 100000");
  } else if (name == "shuffle") {
    FLAGS_gtest_shuffle = flag_true(value);
  } else if (name == "random_seed") {
    FLAGS_gtest_random_seed = number("not a number");
  } else if (name == "also_run_disabled_tests") {
    FLAGS_gtest_also_run_disabled_tests = flag_true(value);
  } else if (name == "fail_fast") {
    FLAGS_gtest_fail_fast = flag_true(value);
  } else if (name == "brief") {
    FLAGS_gtest_brief = flag_true(value);
  } else if (name == "color") {
    FLAGS_gtest_color = text();
  } else if (name == "catch_exceptions") {
    FLAGS_gtest_catch_exceptions = flag_true(value);
  } else if (name == "break_on_failure") {
    FLAGS_gtest_break_on_failure = flag_true(value);
  } else if (name == "print_time") {
    FLAGS_gtest_print_time = flag_true(value);
  } else if (name == "death_test_style") {
    FLAGS_gtest_death_test_style = text();
  } else {
    for (const std::string_view accepted : WITHOUT_EFFECT) {
      if (name == accepted) return;
    }
    refuse("unknown GoogleTest flag --gtest_" + std::string(name) +
           "; this executable reads --gtest_filter, --gtest_list_tests, --gtest_output, --gtest_repeat, "
           "--gtest_shuffle, --gtest_random_seed, --gtest_also_run_disabled_tests, --gtest_fail_fast, "
           "--gtest_brief and --gtest_color beside the harness's own options (--help)");
  }
}

// The flags as they are when the run starts.
Flags flags_now() {
  if (!unreadable_variables().empty()) refuse(unreadable_variables().front() + " is not a number");
  Flags flags;
  if (FLAGS_gtest_filter != "*") flags.filter = FLAGS_gtest_filter;
  flags.list_tests = FLAGS_gtest_list_tests;
  if (!FLAGS_gtest_output.empty()) flags.output = FLAGS_gtest_output;
  if (FLAGS_gtest_repeat != 1) flags.repeat = std::to_string(FLAGS_gtest_repeat);
  flags.shuffle = FLAGS_gtest_shuffle;
  if (FLAGS_gtest_random_seed != 0) flags.random_seed = std::to_string(FLAGS_gtest_random_seed);
  flags.also_run_disabled_tests = FLAGS_gtest_also_run_disabled_tests;
  flags.fail_fast = FLAGS_gtest_fail_fast;
  flags.brief = FLAGS_gtest_brief;
  if (FLAGS_gtest_color != "auto") flags.color = FLAGS_gtest_color;
  return flags;
}

// GoogleTest's pattern: '*' any run of characters, '?' any one.
bool glob_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool any_matches(std::string_view patterns, std::string_view name) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    const std::size_t end = std::min(patterns.find(':', start), patterns.size());
    if (glob_matches(patterns.substr(start, end - start), name)) return true;
    start = end + 1;
  }
  return false;
}

// GoogleTest's filter: positive patterns, then '-' and negative ones, each list split by ':'.
bool filter_matches(std::string_view filter, std::string_view name) {
  const std::size_t minus = filter.find('-');
  std::string_view positive = filter.substr(0, minus);
  const std::string_view negative = minus == std::string_view::npos ? std::string_view() : filter.substr(minus + 1);
  if (positive.empty()) positive = "*";
  return any_matches(positive, name) && (negative.empty() || !any_matches(negative, name));
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// --gtest_repeat=N: how many rounds the run makes. GoogleTest's "forever" (a negative count) is
// refused: a run here always ends.
unsigned repeat_count(const Flags& flags) {
  if (!flags.repeat) return 1;
  const std::optional<std::uint64_t> count = number(*flags.repeat);
  if (!count || *count == 0 || *count > 100000) {
    refuse("--gtest_repeat=" + *flags.repeat + ": a number of rounds from 1 to 100000");
  }
  return static_cast<unsigned>(*count);
}

// "Suite.\n  Name\n", GoogleTest's listing: each suite's name with its dot, its tests under it; a
// typed suite's type after its name ("  # TypeParam = int"), a value-parameterised test's value
// after its name ("  # GetParam() = 1").
void list(const std::vector<const ::harness::TestEntry*>& tests) {
  std::string text;
  std::string_view suite;
  for (const ::harness::TestEntry* entry : tests) {
    const std::size_t dot = entry->name.find('.');
    const std::string_view its_suite = entry->name.substr(0, dot == std::string_view::npos ? 0 : dot);
    const detail::Parameter* parameter = detail::parameter_of(entry->name);
    if (its_suite != suite || text.empty()) {
      suite = its_suite;
      text.append(suite).append(".");
      if (parameter != nullptr && parameter->is_type) text.append("  # TypeParam = ").append(parameter->text);
      text.append("\n");
    }
    text.append("  ").append(entry->name.substr(dot == std::string_view::npos ? 0 : dot + 1));
    if (parameter != nullptr && !parameter->is_type) text.append("  # GetParam() = ").append(parameter->text);
    text.append("\n");
  }
  (void)platform::write_stdout(text);
}

// --gtest_output=xml[:path] as the file the harness writes its JUnit document to: "xml" alone is
// test_detail.xml, a path ending in a separator a file named after the executable there.
std::optional<std::string> xml_file(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  const std::string_view value = *output;
  if (value != "xml" && !value.starts_with("xml:")) {
    refuse("--gtest_output=" + *output + ": only xml[:path] is written (the harness's JUnit document); "
           "for JSON use the harness's --format json");
  }
  if (value == "xml" || value == "xml:") return std::string("test_detail.xml");
  std::string path(value.substr(4));
  if (path.back() == '/' || path.back() == '\\') {
    std::string executable = platform::path_bytes(platform::current_executable().stem());
    path += executable + ".xml";
  }
  return path;
}

// What the runner's variables of GoogleTest's name ask, where Bazel's own are not set.
void adjust_runner(::harness::RunnerRequests& runner) {
  const Flags& flags = given().flags;
  runner.observer = given().observer;
  if (std::optional<std::string> file = xml_file(flags.output)) runner.junit_file = std::move(file);
  if (runner.shard) return;
  const std::optional<std::string> total = platform::get_env("GTEST_TOTAL_SHARDS");
  const std::optional<std::string> index = platform::get_env("GTEST_SHARD_INDEX");
  if (!total && !index) return;
  const std::optional<std::uint64_t> total_number = total ? number(*total) : std::nullopt;
  const std::optional<std::uint64_t> index_number = index ? number(*index) : std::nullopt;
  if (!total_number || !index_number || *total_number == 0 || *index_number >= *total_number) {
    refuse("GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX must both be set, to numbers with 0 <= index < total (got " +
           total.value_or("unset") + " and " + index.value_or("unset") + ")");
  }
  runner.shard = ::harness::Shard{*index_number, *total_number};
  if (!runner.shard_status_file) runner.shard_status_file = platform::get_env_bytes("GTEST_SHARD_STATUS_FILE");
}

// `arguments` without the options that the harness does not know, which a suite's own main()
// reads (--verbose, --data=dir): GoogleTest leaves them to it, and so does the run. Positional
// arguments stay the harness's name filters; a value of an unknown option given as a separate
// argument is one of them too.
std::vector<std::string> without_projects_options(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i == 0 || argument.size() < 2 || argument[0] != '-') {
      kept.push_back(argument);
      continue;
    }
    if (argument == "--") {
      kept.insert(kept.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    const bool long_name = argument[1] == '-';
    const std::string_view name = long_name ? std::string_view(argument).substr(2, argument.find('=') - 2)
                                            : std::string_view(argument).substr(1, 1);
    const ::harness::OptionSpec* option = long_name ? ::harness::find_long_option(name)
                                                    : ::harness::find_letter_option(name);
    if (option == nullptr) continue;
    kept.push_back(argument);
    const bool value_joined = long_name ? argument.find('=') != std::string::npos : argument.size() > 2;
    if (option->takes_value && !value_joined && i + 1 < arguments.size()) kept.push_back(arguments[++i]);
  }
  return kept;
}

// The harness's arguments for the flags; the gated ones open the gate, as GoogleTest's flags are
// stable ones.
std::vector<std::string> harness_arguments(const Flags& flags, std::vector<std::string> arguments) {
  if (!given().fronts_main) arguments = without_projects_options(arguments);
  bool gated = false;
  if (flags.also_run_disabled_tests) arguments.push_back("--include-ignored");
  if (flags.shuffle) {
    gated = true;
    if (flags.random_seed && *flags.random_seed != "0") {
      if (!number(*flags.random_seed)) refuse("--gtest_random_seed=" + *flags.random_seed + " is not a number");
      arguments.insert(arguments.end(), {"--shuffle-seed", *flags.random_seed});
    } else {
      arguments.push_back("--shuffle");
    }
  }
  if (flags.fail_fast) {
    gated = true;
    arguments.push_back("--fail-fast");
  }
  if (flags.brief) arguments.push_back("--quiet");
  if (flags.color) {
    const std::string& color = *flags.color;
    if (color == "yes" || color == "true" || color == "t" || color == "1") {
      arguments.insert(arguments.end(), {"--color", "always"});
    } else if (color == "no" || color == "false" || color == "f" || color == "0") {
      arguments.insert(arguments.end(), {"--color", "never"});
    } else if (color == "auto") {
      arguments.insert(arguments.end(), {"--color", "auto"});
    } else {
      refuse("--gtest_color=" + color + ": yes, no or auto");
    }
  }
  if (gated) ::harness::open_gate_for_executable();
  return arguments;
}

}  // namespace

namespace detail {
void main_is_the_fronts() { given().fronts_main = true; }
}  // namespace detail

void InitGoogleTest(int* argc, char** argv) {
  Given& state = given();
  state.initialised = true;
  state.arguments.clear();
  state.argvs.assign(argv, argv + *argc);
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    std::string_view argument = argv[i];
    std::string_view flag = argument;
    if (i > 0 && (flag.starts_with("--gtest_") || flag.starts_with("-gtest_") || flag.starts_with("/gtest_"))) {
      flag.remove_prefix(flag.find('g') + 6);
      const std::size_t equals = flag.find('=');
      const std::string_view name = flag.substr(0, equals);
      std::optional<std::string_view> value;
      if (equals != std::string_view::npos) value = flag.substr(equals + 1);
      take(name, value);
      continue;
    }
    state.arguments.emplace_back(argument);
    argv[kept++] = argv[i];
  }
  if (kept < *argc) argv[kept] = nullptr;
  *argc = kept;
}

std::vector<std::string> internal::GetArgvs() { return given().argvs; }

void InitGoogleTest() {
  char name[] = "test";
  char* arguments[] = {name, nullptr};
  int count = 1;
  InitGoogleTest(&count, arguments);
  given().arguments.clear();
}

}  // namespace testing

int RUN_ALL_TESTS() {
  using namespace testing;
  detail::run_if_death_child();
  Given& state = given();
  if (!state.initialised) InitGoogleTest();
  state.flags = flags_now();
  const ::harness::TestTable declared = ::harness::declared_tests();
  const std::optional<std::string> serial = platform::get_env("HARNESS_SERIAL_TESTS");
  // What the run takes of each declared test: left out by the filter, marked ignored (DISABLED_,
  // read here once rather than by the compiler for each test), marked serial (tests not safe
  // beside others, named without editing their files), or as it is.
  const auto changed = [&](const ::harness::TestEntry& entry) {
    return (state.flags.filter && !filter_matches(*state.flags.filter, entry.name)) ||
           (!entry.ignore && detail::disabled(entry.name)) || (serial && filter_matches(*serial, entry.name));
  };
  bool any_changed = false;
  for (const ::harness::TestEntry& entry : declared) any_changed = any_changed || changed(entry);
  (void)UnitTest::GetInstance()->original_working_dir();
  if (!any_changed && !state.flags.list_tests && ::harness::strictly_ordered(declared)) {
    // The usual run: the declared entries where they are, as harness_main runs them.
    state.observer = &detail::run_about_to_start(declared.size(), repeat_count(state.flags));
    if (state.arguments.empty()) state.arguments.emplace_back("test");
    ::harness::front_main(0, nullptr, harness_arguments(state.flags, state.arguments), declared, &adjust_runner,
                          repeat_count(state.flags));
  }
  static std::deque<::harness::TestEntry> marked;
  std::vector<const ::harness::TestEntry*> tests;
  for (const ::harness::TestEntry& entry : declared) {
    if (state.flags.filter && !filter_matches(*state.flags.filter, entry.name)) continue;
    const bool disabled = !entry.ignore && detail::disabled(entry.name);
    const bool alone = serial && filter_matches(*serial, entry.name);
    if (!disabled && !alone) {
      tests.push_back(&entry);
      continue;
    }
    ::harness::TestEntry& copy = marked.emplace_back(entry);
    copy.ignore = copy.ignore || disabled;
    copy.serial = copy.serial || alone;
    tests.push_back(&copy);
  }
  ::harness::order_tests(tests);
  if (state.flags.list_tests) {
    list(tests);
    std::exit(0);
  }
  state.observer = &detail::run_about_to_start(tests.size(), repeat_count(state.flags));
  if (state.arguments.empty()) state.arguments.emplace_back("test");
  const std::vector<std::string> arguments = harness_arguments(state.flags, state.arguments);
  ::harness::front_main(0, nullptr, arguments, tests, &adjust_runner, repeat_count(state.flags));
}
