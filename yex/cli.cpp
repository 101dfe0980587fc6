/*
 * Picks the action from the first argument and returns the exit status. Requested help goes to
 * `out` with status 0, while a missing or unknown command goes through usage_error to `err`.
 * Everything after `new-alarm` is left to run_new_alarm, along with both streams and `now`.
 */
#include "yex/cli.hpp"

#include <string_view>

#include "yex/diagnostics.hpp"
#include "yex/new_alarm.hpp"

namespace yex {
namespace {

// Shared by the full help and usage_error, so the two cannot disagree on the syntax.
constexpr std::string_view SYNOPSIS =
    "Usage: yex new-alarm ID WHEN [--message-file PATH] [--] [BODY]\n"
    "       yex --help\n";

// Returns the status as well as printing, so that run_cli can end with a single return.
int usage_error(std::ostream& err, const std::string& problem) {
  err << "yex: " << problem << "\n" << SYNOPSIS << "Run 'yex --help' for details.\n";
  return EXIT_USAGE;
}

}  // namespace

std::string usage_text() {
  return std::string(SYNOPSIS) +
         "\n"
         "Schedule a reminder.\n"
         "\n"
         "  ID      1-64 characters from A-Z a-z 0-9 . _ -, starting with a letter or digit\n"
         "  WHEN    +N followed by s, m, h or d (+90s, +30m, +1h, +2d),\n"
         "          or a future UTC time such as 2026-12-31T09:30:00Z\n"
         "  BODY    the reminder text; without BODY and --message-file it is read\n"
         "          from standard input\n"
         "\n"
         "Options:\n"
         "  --message-file PATH  read the body from the file PATH\n"
         "  --                   end of options: the next argument is the body,\n"
         "                       even if it starts with '-'\n"
         "  -h, --help           show this help\n"
         "\n"
         "Alarms are stored as $KVR_HOME/alarms/ID.json (default KVR_HOME: $HOME/.kvr).\n"
         "Exit status: 0 scheduled, 1 refused or not stored, 2 usage error or a body\n"
         "that the MSYS shell turned into a path.\n";
}

int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
            std::int64_t now) {
  // Must come before front(), which is undefined on an empty span.
  if (args.empty()) return usage_error(err, "missing command");
  const std::string& command = args.front();
  if (command == "-h" || command == "--help") {
    out << usage_text();
    return EXIT_OK;
  }
  // subspan(1) drops the command name; a help option after it is handled by run_new_alarm, which
  // prints the same usage_text().
  if (command == "new-alarm") return run_new_alarm(args.subspan(1), out, err, now);
  // Only the wording differs from the last case: "-x" is called an option, "x" a command, and both
  // return EXIT_USAGE.
  if (command.starts_with('-')) {
    return usage_error(err, "unknown option " + quote_for_diagnostic(command));
  }
  return usage_error(err, "unknown command " + quote_for_diagnostic(command));
}

}  // namespace yex
