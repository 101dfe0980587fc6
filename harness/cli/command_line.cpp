#include "harness/cli/command_line.hpp"

#include <optional>

#include "harness/cli/argument_reader.hpp"
#include "harness/cli/gate.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/cli/help_text.hpp"
#include "harness/cli/option_table.hpp"
#include "harness/core/number.hpp"
#include "harness/cli/time_thresholds_env.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// The build that accepts unstable options, as every message names it, with the two ways to have it.
constexpr std::string_view CHANNEL =
    "the unstable channel (TOOLCHAIN_BOOTSTRAP set, or harness::unstable_options linked)";

// Set before main by harness::unstable_options; read once main runs.
constinit bool gate_opened_by_build = false;

// Whether an environment variable is set to something other than exactly "0". A value that is
// not valid UTF-8 counts as unset.
bool env_flag(const std::string& name) {
  const auto value = platform::get_env(name);
  return value && *value != "0";
}

// The refusal of a gated option, flag or format while the gate is closed.
UsageError gate_refusal(std::string_view name, std::string_view kind) {
  return {"The \"" + std::string(name) + "\" " + std::string(kind) + " is only accepted on " +
          std::string(CHANNEL) + " with -Z unstable-options"};
}

std::string number_failure(std::string_view prefix, NumberError error) {
  return std::string(prefix) + " (error: " + std::string(number_error_text(error)) + ")";
}

// Gives every option its meaning, checking in a fixed order; the first failing check decides
// the usage error.
ParseResult build_options(const ReadArguments& given) {
  bool gate_open = gate_open_for_executable();
  if (given.has("Z")) {
    // Set with any value opens the gate, bytes that are not UTF-8 too.
    if (!gate_open && !platform::get_env_bytes("TOOLCHAIN_BOOTSTRAP")) {
      return UsageError{"the option `Z` is only accepted on " + std::string(CHANNEL)};
    }
    if (*given.value("Z") != "unstable-options") return UsageError{"Unrecognized option to `Z`"};
    gate_open = true;
  }
  if (!gate_open) {
    // The first gated option given, in table order, is the one refused.
    for (const OptionSpec& option : option_table()) {
      if (option.gated && given.has(option.display_name())) {
        return gate_refusal(option.display_name(), option.takes_value ? "option" : "flag");
      }
    }
  }

  RunOptions options;
  options.force_run_in_process = given.has("force-run-in-process");
  options.exclude_should_panic = given.has("exclude-should-panic");
  options.fail_fast = given.has("fail-fast");
  if (given.has("report-time") || given.has("ensure-time")) {
    options.time_options = read_time_options(given.has("ensure-time"));
  }

  if (gate_open) {
    options.shuffle = given.has("shuffle") || env_flag("TEST_SHUFFLE");
    if (const std::string* value = given.value("shuffle-seed")) {
      const ParsedU64 seed = parse_u64(*value);
      if (!seed) return UsageError{number_failure("argument for --shuffle-seed must be a number", seed.error)};
      options.shuffle_seed = *seed;
    } else if (const auto variable = platform::get_env("TEST_SHUFFLE_SEED")) {
      const ParsedU64 seed = parse_u64(*variable);
      if (!seed) fatal_error("TEST_SHUFFLE_SEED is `" + *variable + "`, should be a number.");
      options.shuffle_seed = *seed;
    }
  }

  const bool quiet = given.has("quiet");
  options.exact = given.has("exact");
  options.list = given.has("list");
  options.skip = given.values("skip");
  options.run_benchmarks = given.has("bench");
  options.run_tests = !options.run_benchmarks || given.has("test");
  if (const std::string* path = given.value("logfile")) options.logfile = *path;

  if (given.has("include-ignored") && given.has("ignored")) {
    return UsageError{"the options --include-ignored and --ignored are mutually exclusive"};
  }
  if (given.has("include-ignored")) options.ignored_mode = IgnoredMode::include;
  if (given.has("ignored")) options.ignored_mode = IgnoredMode::only;

  options.filters = given.filters;
  options.no_capture =
      given.has("no-capture") || given.has("nocapture") || env_flag("TEST_NOCAPTURE");

  if (const std::string* value = given.value("test-threads")) {
    const ParsedU64 threads = parse_u64(*value);
    if (!threads) {
      return UsageError{number_failure("argument for --test-threads must be a number > 0", threads.error)};
    }
    if (*threads == 0) return UsageError{"argument for --test-threads must not be 0"};
    options.test_threads = *threads;
  }

  if (const std::string* value = given.value("color")) {
    if (*value == "auto") {
      options.color = ColorChoice::auto_;
    } else if (*value == "always") {
      options.color = ColorChoice::always;
    } else if (*value == "never") {
      options.color = ColorChoice::never;
    } else {
      return UsageError{"argument for --color must be auto, always, or never (was " + *value + ")"};
    }
  }

  options.format = quiet ? ReportFormat::terse : ReportFormat::pretty;
  if (const std::string* value = given.value("format")) {
    if (*value == "pretty") {
      options.format = ReportFormat::pretty;
    } else if (*value == "terse") {
      options.format = ReportFormat::terse;
    } else if (*value == "json" || *value == "junit") {
      if (!gate_open) return gate_refusal(*value, "format");
      options.format = *value == "json" ? ReportFormat::json : ReportFormat::junit;
    } else {
      return UsageError{"argument for --format must be pretty, terse, json or junit (was " + *value + ")"};
    }
  }

  options.show_output = given.has("show-output");
  options.list_kinds = env_flag("HARNESS_LIST_KINDS");
  return options;
}

}  // namespace

void open_gate_for_executable() noexcept { gate_opened_by_build = true; }

bool gate_open_for_executable() noexcept { return gate_opened_by_build; }

namespace {
bool warnings_quiet = false;
}  // namespace

void quiet_command_line_warnings() { warnings_quiet = true; }

ParseResult parse_run_options(const std::vector<std::string>& arguments) {
  auto read = read_arguments(arguments);
  if (auto* failure = std::get_if<ReadFailure>(&read)) return UsageError{std::move(failure->message)};
  const ReadArguments& given = std::get<ReadArguments>(read);

  if (given.has("help")) {
    // Help goes to standard output as asked; a closed standard output leaves nothing to report to.
    (void)platform::write_stdout(help_text(arguments.empty() ? std::string_view("...") : arguments[0]));
    return HelpShown{};
  }

  ParseResult result = build_options(given);
  if (auto* options = std::get_if<RunOptions>(&result); options && options->logfile && !warnings_quiet) {
    // Best effort, like the help: a failed warning must not turn a valid command line into an error.
    (void)platform::write_stderr("warning: `--logfile` is deprecated");
  }
  return result;
}

}  // namespace harness
