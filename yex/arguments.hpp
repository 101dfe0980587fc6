#pragma once
// The arguments of `yex new-alarm`.

#include <optional>
#include <span>
#include <string>

#include "yex/result.hpp"

namespace yex {

// What `new-alarm ID WHEN [--message-file PATH] [--] [BODY]` was given, not yet validated
// beyond its shape.
struct NewAlarmArgs {
  bool help_requested = false;  // -h or --help came before any problem
  std::string id;
  std::string when;
  std::optional<std::string> body;          // the positional BODY, when given
  std::optional<std::string> message_file;  // PATH of --message-file, when given
};

// Splits the arguments that follow `new-alarm`. Options (--message-file PATH,
// --message-file=PATH, -h, --help) may appear anywhere before `--`; after `--` every argument is
// positional. Refused: an unknown option, --message-file without a path or given twice, fewer
// than two or more than three positional arguments, and a positional BODY together with
// --message-file. The failure message says which.
Result<NewAlarmArgs> parse_new_alarm_args(std::span<const std::string> args);

}  // namespace yex
