#pragma once
// The new-alarm command.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace yex {

// Runs `new-alarm` with `args` (those after the command name) at Unix time `now`.
// Success: the alarm is stored, "NEW-ALARM-SCHEDULED id=ID due=TIME" goes to `err`, returns 0.
// A refused request ("yex: NEW-ALARM-INVALID: ...") or a storage failure
// ("yex: NEW-ALARM-FAILED: ...") is one line on `err` and returns 1; a positional body that the
// MSYS shell turned into a path gets a diagnostic whose first line holds "MSYS-mangled" and
// returns 2. Nothing is stored unless 0 is returned. `-h`/`--help` writes the help to `out`.
int run_new_alarm(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  std::int64_t now);

}  // namespace yex
