// Runs the yex binary with requests it must refuse and checks that each is refused with the
// right status and diagnostic, and that nothing reaches the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "yex_process.hpp"

namespace yex_test {
namespace {

using test_support::write_file;

// One row of the table, run as its own test. The name becomes part of the gtest test name, so it
// must be unique and made of letters, digits and underscores.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;  // "{msg}" stands for the path of the message file
  std::string input;              // standard input
  // No value means that the file is not created, while an empty string creates an empty file.
  // "missing_message_file" needs the first and "empty_message_file" the second.
  std::optional<std::string> message_file;
  // 2 for a missing or unknown command, an unknown global option or a mangled body, 1 for an
  // invalid new-alarm request.
  int exit_code;
  // Text that must occur in the first line of standard error; more may follow it on that line.
  std::string diagnostic;
};

// The literal "\x9B" "2J" is split because a hex escape takes every hex digit that follows, so
// "\x9B2J" would read the 2 as part of the number. The expected diagnostics show such control and
// bidi bytes as visible text, for example \xC2\x9B, and never raw.
std::vector<RefusalCase> refusal_cases() {
  // Starts the diagnostic of every row with status 1; the rows with status 2 have only "yex: " in
  // front.
  const std::string invalid = "yex: NEW-ALARM-INVALID: ";
  // Some rows fix a choice between rules. An empty BODY argument is still the body, so
  // "empty_positional_body" is refused even though standard input has text. The amount with twenty
  // nines is larger than a 64-bit integer can hold and must be reported as too far ahead, not wrap
  // round to a small number. 2099 is not a leap year, so February 30 is two days past the end of
  // the month.
  return {
      {"no_command", {}, "", {}, 2, "yex: missing command"},
      {"unknown_command", {"frob"}, "", {}, 2, "yex: unknown command 'frob'"},
      {"unknown_global_option", {"--frob"}, "", {}, 2, "yex: unknown option '--frob'"},
      {"c1_control_in_unknown_command",
       {"frob\xC2\x9B" "2J"},
       "",
       {},
       2,
       "yex: unknown command 'frob\\xC2\\x9B2J'"},
      {"missing_id_and_when", {"new-alarm"}, "", {}, 1, invalid + "missing ID and WHEN"},
      {"missing_when", {"new-alarm", "test-id"}, "body", {}, 1, invalid + "missing WHEN"},
      {"extra_argument",
       {"new-alarm", "test-id", "+1h", "two", "words"},
       "",
       {},
       1,
       invalid + "unexpected extra argument 'words'"},
      {"unknown_option",
       {"new-alarm", "test-id", "+1h", "--bogus", "x"},
       "",
       {},
       1,
       invalid + "unknown option '--bogus'"},
      {"bidi_override_in_unknown_option",
       {"new-alarm", "test-id", "+1h", "--x\xE2\x80\xAEy"},
       "",
       {},
       1,
       invalid + "unknown option '--x\\xE2\\x80\\xAEy'"},
      {"dash_body_without_double_dash",
       {"new-alarm", "test-id", "+1h", "-x"},
       "",
       {},
       1,
       invalid + "unknown option '-x'"},
      {"message_file_without_path",
       {"new-alarm", "test-id", "+1h", "--message-file"},
       "",
       {},
       1,
       invalid + "option --message-file needs a PATH"},
      {"two_body_sources",
       {"new-alarm", "test-id", "+1h", "--message-file", "{msg}", "body"},
       "",
       "from file\n",
       1,
       invalid + "the body is given both as an argument and with --message-file"},
      {"missing_message_file",
       {"new-alarm", "test-id", "+1h", "--message-file", "{msg}"},
       "",
       {},
       1,
       invalid + "cannot read message file"},
      {"message_file_is_directory",
       {"new-alarm", "test-id", "+1h", "--message-file=/"},
       "",
       {},
       1,
       invalid + "cannot read message file '/': Is a directory"},
      {"empty_message_file",
       {"new-alarm", "test-id", "+1h", "--message-file", "{msg}"},
       "",
       "",
       1,
       invalid + "body is empty"},
      {"empty_positional_body",
       {"new-alarm", "test-id", "+1h", ""},
       "stdin is not read",
       {},
       1,
       invalid + "body is empty"},
      {"empty_stdin", {"new-alarm", "test-id", "+1h"}, "", {}, 1, invalid + "body is empty"},
      {"blank_stdin",
       {"new-alarm", "test-id", "+1h"},
       " \t\r\n",
       {},
       1,
       invalid + "body is empty (only white space)"},
      {"invalid_utf8_stdin",
       {"new-alarm", "test-id", "+1h"},
       "bad \xC3(",
       {},
       1,
       invalid + "body is not valid UTF-8"},
      {"invalid_utf8_positional",
       {"new-alarm", "test-id", "+1h", "caf\xE9"},
       "",
       {},
       1,
       invalid + "body is not valid UTF-8"},
      {"invalid_utf8_message_file",
       {"new-alarm", "test-id", "+1h", "--message-file", "{msg}"},
       "",
       "\xED\xA0\x80\n",
       1,
       invalid + "body is not valid UTF-8"},
      {"oversized_stdin",
       {"new-alarm", "test-id", "+1h"},
       std::string(200 * 1024, 'a'),
       {},
       1,
       invalid + "body is too long"},
      {"id_escaping_the_store",
       {"new-alarm", "../escape", "+1h", "body"},
       "",
       {},
       1,
       invalid + "invalid id '../escape'"},
      {"id_with_slash",
       {"new-alarm", "a/b", "+1h", "body"},
       "",
       {},
       1,
       invalid + "invalid id 'a/b'"},
      {"hidden_id",
       {"new-alarm", ".hidden", "+1h", "body"},
       "",
       {},
       1,
       invalid + "invalid id '.hidden'"},
      {"bad_relative_unit",
       {"new-alarm", "test-id", "+1w", "body"},
       "",
       {},
       1,
       invalid + "invalid WHEN '+1w'"},
      {"zero_relative_amount",
       {"new-alarm", "test-id", "+0m", "body"},
       "",
       {},
       1,
       invalid + "invalid WHEN '+0m': the amount must be at least 1"},
      {"overflowing_relative_amount",
       {"new-alarm", "test-id", "+99999999999999999999s", "body"},
       "",
       {},
       1,
       invalid + "invalid WHEN '+99999999999999999999s': too far in the future"},
      {"impossible_date",
       {"new-alarm", "test-id", "2099-02-30T09:00:00Z", "body"},
       "",
       {},
       1,
       invalid + "invalid WHEN '2099-02-30T09:00:00Z': no such date"},
      {"past_time",
       {"new-alarm", "test-id", "2001-01-01T00:00:00Z", "body"},
       "",
       {},
       1,
       invalid + "invalid WHEN '2001-01-01T00:00:00Z': the time is not in the future"},
      {"mangled_body_after_double_dash",
       {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"},
       "",
       {},
       2,
       "yex: MSYS-mangled body 'C:/Program Files/Git/gsd-plan-phase 19'"},
      {"mangled_body_lower_case_drive",
       {"new-alarm", "test-id", "+1h", "d:/Program Files/y"},
       "",
       {},
       2,
       "yex: MSYS-mangled body 'd:/Program Files/y'"},
  };
}

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Carries only the parameter; the home is made in the test body, after the rows that do not apply
// have been skipped.
class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ExitsWithItsStatusAndDiagnosticAndStoresNothing) {
  const RefusalCase& c = GetParam();
#ifdef _WIN32
  // The name is a const char*, so it is turned into a std::string to compare the text and not the
  // pointers.
  if (c.name == std::string("invalid_utf8_positional")) {
    GTEST_SKIP() << "Windows passes arguments as UTF-16, so invalid UTF-8 cannot reach yex";
  }
  if (c.name == std::string("message_file_is_directory")) {
    GTEST_SKIP() << "the diagnostic ends with the system's own error text, which differs here";
  }
#endif
  // Made anew for each row, since the last check expects no stored file at all.
  const YexHome home;
  // The path is set even when no file is written there. The file lies in the home directory, yet
  // stored_files() must still be empty at the end, so it must not count msg.txt.
  const std::string msg = (home.dir() / "msg.txt").string();
  if (c.message_file) write_file(msg, *c.message_file);
  std::vector<std::string> args = c.args;
  // Replaces whole arguments only: "{msg}" as an argument of its own becomes the path, but
  // "--message-file={msg}" would be passed on as it stands.
  std::replace(args.begin(), args.end(), std::string("{msg}"), msg);

  const YexRun run = home.run(args, c.input);

  EXPECT_EQ(run.status, c.exit_code) << run.err;
  // Without a newline find() gives npos, and substr() then takes all of the text.
  const std::string first_line = run.err.substr(0, run.err.find('\n'));
  EXPECT_NE(first_line.find(c.diagnostic), std::string::npos) << run.err;
  // An invalid request gets exactly one line. Status 2 is left out because a mangled body is
  // answered with further advice, which the MangledBody test looks for.
  if (c.exit_code == 1) {
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(run.out, "");
  // The success line goes to standard error too, so its absence has to be checked there.
  EXPECT_EQ(run.err.find("NEW-ALARM-SCHEDULED"), std::string::npos) << run.err;
  EXPECT_TRUE(home.stored_files().empty());
}

// The lambda replaces gtest's numeric suffix with the row's name, so a single row can be picked
// with a filter such as "*empty_stdin".
INSTANTIATE_TEST_SUITE_P(Yex, Refusal, testing::ValuesIn(refusal_cases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MangledBody, DiagnosticExplainsTheRewriteAndTheSafeWays) {
  const YexHome home;
  const YexRun run = home.run({"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/x"});
  EXPECT_EQ(run.status, 2);
  // The hints are searched for in all of standard error, not just in its first line.
  for (const char* hint : {"MSYS shell", "starts with '/'", "standard input", "--message-file",
                           "MSYS_NO_PATHCONV=1"}) {
    EXPECT_NE(run.err.find(hint), std::string::npos) << hint << " missing from:\n" << run.err;
  }
}

// The same text is only a body, not a shell-rewritten argument, when it comes from a file or
// from standard input, so it is stored.
TEST(MangledBody, SameTextFromFileOrStandardInputIsStored) {
  // Both runs share this home, so they need different ids; a repeated id would be refused as a
  // duplicate.
  const YexHome home;
  const std::string msg = (home.dir() / "msg.txt").string();
  write_file(msg, "C:/Program Files/Git/gsd-plan-phase 19\n");
  const YexRun from_file = home.run({"new-alarm", "from-file", "+1h", "--message-file", msg});
  EXPECT_EQ(from_file.status, 0) << from_file.err;
  // With neither BODY nor --message-file the body is read from standard input.
  const YexRun from_stdin =
      home.run({"new-alarm", "from-stdin", "+1h"}, "C:/Program Files/Git/gsd-plan-phase 19");
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(home.stored_files().size(), 2u);
}

TEST(Help, PrintsUsageOnStandardOutput) {
  const YexHome home;
  // The first element names its type because the type of the list is deduced from it; the others
  // can then be plain braces. "new-alarm --help" has no ID or WHEN, and help must win over the
  // complaint about them.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"new-alarm", "--help"}}) {
    const YexRun run = home.run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: yex new-alarm ID WHEN [--message-file PATH] [--] [BODY]"),
              std::string::npos)
        << run.out;
    // Requested help is a success, so nothing may appear on standard error.
    EXPECT_EQ(run.err, "");
  }
  EXPECT_TRUE(home.stored_files().empty());
}

}  // namespace
}  // namespace yex_test
