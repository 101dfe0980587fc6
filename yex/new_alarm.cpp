#include "yex/new_alarm.hpp"

#include <optional>

#include "yex/alarm_id.hpp"
#include "yex/alarm_store.hpp"
#include "yex/arguments.hpp"
#include "yex/body.hpp"
#include "yex/civil_time.hpp"
#include "yex/cli.hpp"
#include "yex/diagnostics.hpp"
#include "yex/store.hpp"
#include "yex/when.hpp"

namespace yex {
namespace {

int refuse(std::ostream& err, const std::string& problem) {
  err << "yex: NEW-ALARM-INVALID: " << problem << "\n";
  return EXIT_REFUSED;
}

int fail(std::ostream& err, const std::string& problem) {
  err << "yex: NEW-ALARM-FAILED: " << problem << "\n";
  return EXIT_REFUSED;
}

// The MSYS shell of Git for Windows rewrites an argument such as "/note" into
// "C:/Program Files/Git/note" before yex sees it, so the text the user typed is lost.
int refuse_mangled(std::ostream& err, const std::string& body) {
  err << "yex: MSYS-mangled body " << quote_for_diagnostic(body)
      << ": the body looks like a Windows path; nothing was scheduled\n"
      << "yex: the MSYS shell (Git Bash) rewrites an argument that starts with '/' into a Windows"
         " path before yex sees it\n"
      << "yex: pass the body on standard input, with --message-file PATH, or turn the rewriting"
         " off with MSYS_NO_PATHCONV=1\n";
  return EXIT_USAGE;
}

// The body as read from its one source, before it is checked.
Result<std::string> read_raw_body(const NewAlarmArgs& args) {
  // One byte over the limit is enough to tell that a body is too long.
  constexpr std::size_t READ_LIMIT = MAX_BODY_BYTES + 1;
  if (args.body) return Result<std::string>::success(*args.body);
  if (args.message_file) {
    Result<std::string> data = read_file(*args.message_file, READ_LIMIT);
    if (data.ok()) return data;
    return Result<std::string>::failure(
        "cannot read message file " +
        quote_for_diagnostic(*args.message_file, args.message_file->size()) + ": " + data.error());
  }
  Result<std::string> data = read_standard_input(READ_LIMIT);
  if (data.ok()) return data;
  return Result<std::string>::failure("cannot read standard input: " + data.error());
}

}  // namespace

int run_new_alarm(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  std::int64_t now) {
  const Result<NewAlarmArgs> parsed = parse_new_alarm_args(args);
  if (!parsed.ok()) return refuse(err, parsed.error());
  const NewAlarmArgs& request = parsed.value();
  if (request.help_requested) {
    out << usage_text();
    return EXIT_OK;
  }

  if (std::optional<std::string> problem = alarm_id_problem(request.id)) {
    return refuse(err, *problem);
  }
  const Result<std::int64_t> due = parse_when(request.when, now);
  if (!due.ok()) return refuse(err, due.error());

  // Only a positional body passes through the shell; file and standard-input bodies are taken
  // as they are.
  if (request.body && looks_msys_mangled(*request.body)) return refuse_mangled(err, *request.body);
  const Result<std::string> raw = read_raw_body(request);
  if (!raw.ok()) return refuse(err, raw.error());
  const Result<std::string> body = normalize_body(raw.value());
  if (!body.ok()) return refuse(err, body.error());

  const Result<std::filesystem::path> root =
      store_root_from(environment_variable("KVR_HOME"), environment_variable("HOME"));
  if (!root.ok()) return fail(err, root.error());

  const Alarm alarm{request.id, due.value(), now, body.value()};
  const StoreOutcome stored = store_alarm(root.value(), alarm);
  switch (stored.status) {
    case StoreStatus::stored:
      break;
    case StoreStatus::duplicate_id:
      return refuse(err, "an alarm with id " + quote_for_diagnostic(alarm.id) + " already exists");
    case StoreStatus::failed:
      return fail(err, stored.error);
  }
  err << "NEW-ALARM-SCHEDULED id=" << alarm.id << " due=" << format_utc(alarm.due) << "\n";
  return EXIT_OK;
}

}  // namespace yex
