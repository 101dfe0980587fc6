/*
 * Turns the command-line arguments for a new alarm into a NewAlarmArgs or an error message. One
 * pass separates options from positional arguments; the positionals are counted and assigned to
 * ID, WHEN and body only after it, so a bad option is reported before a missing or extra argument.
 */
#include "yex/arguments.hpp"

#include <string_view>
#include <vector>

#include "yex/diagnostics.hpp"

namespace yex {
namespace {

constexpr std::string_view MESSAGE_FILE = "--message-file";

}  // namespace

Result<NewAlarmArgs> parse_new_alarm_args(std::span<const std::string> args) {
  using R = Result<NewAlarmArgs>;
  NewAlarmArgs parsed;
  std::vector<std::string> positionals;
  bool options_ended = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || !arg.starts_with('-')) {
      positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Help ends parsing at once, so missing or later wrong arguments don't matter; a bad option
    // before it is still reported.
    if (arg == "-h" || arg == "--help") {
      parsed.help_requested = true;
      return R::success(std::move(parsed));
    }

    std::string path;
    if (arg == MESSAGE_FILE) {
      if (i + 1 == args.size()) return R::failure("option --message-file needs a PATH");
      // The next argument is taken as the path whatever it looks like, even -- or -h; ++i keeps
      // the loop from reading it again.
      path = args[++i];
    } else if (arg.starts_with(std::string(MESSAGE_FILE) + "=")) {
      // The extra 1 skips the '='. With nothing after it the path is empty and is refused below.
      path = arg.substr(MESSAGE_FILE.size() + 1);
    } else {
      return R::failure("unknown option " + quote_for_diagnostic(arg) +
                        " (use -- before a body that starts with '-')");
    }
    if (parsed.message_file) return R::failure("option --message-file is given more than once");
    if (path.empty()) return R::failure("option --message-file needs a non-empty PATH");
    parsed.message_file = std::move(path);
  }

  if (positionals.empty()) return R::failure("missing ID and WHEN");
  if (positionals.size() == 1) return R::failure("missing WHEN");
  if (positionals.size() > 3) {
    return R::failure("unexpected extra argument " + quote_for_diagnostic(positionals[3]) +
                      " (quote a body that has spaces)");
  }
  if (positionals.size() == 3 && parsed.message_file) {
    return R::failure("the body is given both as an argument and with --message-file");
  }
  parsed.id = std::move(positionals[0]);
  parsed.when = std::move(positionals[1]);
  if (positionals.size() == 3) parsed.body = std::move(positionals[2]);
  return R::success(std::move(parsed));
}

}  // namespace yex
