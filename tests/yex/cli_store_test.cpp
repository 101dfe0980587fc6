// Runs the yex binary with valid requests and checks what it stores and reports.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "yex/civil_time.hpp"
#include "yex_process.hpp"

namespace yex_test {
namespace {

using test_support::read_file;
using test_support::write_file;

// Whole seconds, like the stored times. With fractions kept, a start at 100.9 would seem later
// than an alarm created in the same second and stored as 100.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Unix time of "YYYY-MM-DDTHH:MM:SSZ".
std::int64_t unix_from_text(const std::string& text) {
  yex::CivilTime t;
  // "%4lld" writes a long long, so the year is read into one and then assigned to t.year, whose
  // own type need not match.
  long long year = 0;
  // Six conversions mean that every field was read. For times from an alarm file, parse_alarm_file
  // has already checked the exact layout.
  EXPECT_EQ(std::sscanf(text.c_str(), "%4lld-%2d-%2dT%2d:%2d:%2dZ", &year, &t.month, &t.day,
                        &t.hour, &t.minute, &t.second),
            6)
      << text;
  t.year = year;
  return yex::unix_from_civil(t);
}

// The fields of a stored alarm file, which must be exactly one JSON object of the stored form.
struct StoredAlarm {
  // The body stays JSON-escaped, as it stands in the file. All four are empty if the content did
  // not match.
  std::string id, due, created, body;
};

StoredAlarm parse_alarm_file(const std::string& content) {
  // Brings its own capture group, so the groups in FORM count as id 1, due 2, created 3 and body
  // 4. It must be defined before FORM, which is built from it.
  static const std::string TIME = R"re((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ))re";
  // In the body a backslash and the character after it are taken as a pair, so the \" in call
  // \"Bob\" does not end the string.
  static const std::regex FORM(R"re(\{"id":"([^"]*)","due":")re" + TIME + R"re(","created":")re" +
                               TIME + R"re(","body":"((?:[^"\\]|\\.)*)"\}\n)re");
  std::smatch m;
  // regex_match must cover the whole content, so a second object, a missing newline or text left
  // over from another write fails. ADD_FAILURE is used because the ASSERT macros cannot be used in
  // a function that returns a value.
  if (!std::regex_match(content, m, FORM)) {
    ADD_FAILURE() << "not an alarm file: " << content;
    return {};
  }
  return {m[1], m[2], m[3], m[4]};
}

// One way to hand over a body, with the text expected in the file. As in the refusal table, the
// name becomes part of the test name.
struct BodySource {
  const char* name;
  std::vector<std::string> extra_args;  // after "new-alarm test-id +1h"; "{msg}" is msg.txt
  std::string input;
  std::string stored_body;  // JSON-escaped
};

void PrintTo(const BodySource& c, std::ostream* os) { *os << c.name; }

class AcceptedBody : public testing::TestWithParam<BodySource> {};

TEST_P(AcceptedBody, IsStoredAndAnnounced) {
  const BodySource& c = GetParam();
  const YexHome home;
  const std::string msg = (home.dir() / "msg.txt").string();
  // Written for every row, including those that never name it.
  write_file(msg, "reminder from file\n");
  std::vector<std::string> args{"new-alarm", "test-id", "+1h"};
  for (const std::string& a : c.extra_args) args.push_back(a == "{msg}" ? msg : a);

  // The two clock readings enclose the run, so the creation time must lie between them, ends
  // included.
  const std::int64_t before = unix_now();
  const YexRun run = home.run(args, c.input);
  const std::int64_t after = unix_now();

  // Fatal, because without a stored alarm the checks below would only report follow-up errors.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Compares the complete list, so a leftover temporary file fails as well as a wrong path.
  ASSERT_EQ(home.stored_files(), std::vector{home.alarm_file("test-id")});
  const StoredAlarm stored = parse_alarm_file(read_file(home.alarm_file("test-id")));
  EXPECT_EQ(stored.id, "test-id");
  EXPECT_EQ(stored.body, c.stored_body);
  // The due time is taken from the file, so the announcement and the stored alarm must agree.
  EXPECT_EQ(run.err, "NEW-ALARM-SCHEDULED id=test-id due=" + stored.due + "\n");
  // Created while yex ran, and due one hour later.
  EXPECT_GE(unix_from_text(stored.created), before);
  EXPECT_LE(unix_from_text(stored.created), after);
  // Exact equality needs both times to rest on one clock reading; two readings on either side of a
  // second boundary would give 3601.
  EXPECT_EQ(unix_from_text(stored.due), unix_from_text(stored.created) + 3600);
}

// In "stdin_multi_line_crlf" the inner CRLF is kept and escaped while the final one is trimmed.
// The two "ignores_stdin" rows supply text that must not show up in the file. "C:\x" is stored
// because only a forward slash after the colon counts as mangled.
INSTANTIATE_TEST_SUITE_P(
    Yex, AcceptedBody,
    testing::Values(
        BodySource{"stdin", {}, "stdin reminder body", "stdin reminder body"},
        BodySource{"stdin_multi_line_crlf", {}, "line 1\r\nline 2\r\n", "line 1\\r\\nline 2"},
        BodySource{"message_file", {"--message-file", "{msg}"}, "", "reminder from file"},
        BodySource{"message_file_ignores_stdin",
                   {"--message-file", "{msg}"},
                   "not this",
                   "reminder from file"},
        BodySource{"positional", {"call \"Bob\" at 5"}, "", "call \\\"Bob\\\" at 5"},
        BodySource{"positional_after_double_dash",
                   {"--", "-starts with a dash"},
                   "",
                   "-starts with a dash"},
        BodySource{"positional_ignores_stdin", {"note: call me"}, "not this", "note: call me"},
        BodySource{"positional_backslash_path", {"--", "C:\\x"}, "", "C:\\\\x"}),
    [](const testing::TestParamInfo<BodySource>& info) { return std::string(info.param.name); });

TEST(StoredAlarm, HoldsTheEscapedBodyAndTheAbsoluteDueTime) {
  const YexHome home;
  // The space after \x01 also ends the hex escape; without it the "e" of "end" would be read as a
  // digit.
  const std::string body = "tab\there \"quoted\" back\\slash caf\xC3\xA9 \x01 end";
  const YexRun run = home.run({"new-alarm", "Weekly.Review_1", "2099-12-31T09:30:00Z", "--", body});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "NEW-ALARM-SCHEDULED id=Weekly.Review_1 due=2099-12-31T09:30:00Z\n");

  const std::string content = read_file(home.alarm_file("Weekly.Review_1"));
  const StoredAlarm stored = parse_alarm_file(content);
  EXPECT_EQ(content, "{\"id\":\"Weekly.Review_1\",\"due\":\"2099-12-31T09:30:00Z\",\"created\":\"" +
                         stored.created +
                         "\",\"body\":\"tab\\there \\\"quoted\\\" back\\\\slash caf\xC3\xA9 "
                         "\\u0001 end\"}\n");
}

TEST(StoredAlarm, RelativeUnitsSetTheDueTimeFromCreation) {
  const YexHome home;
  // Seconds per request, for example 2 * 86400 = 172800. "+90s" shows that an amount may exceed
  // the next larger unit.
  const std::pair<const char*, std::int64_t> units[] = {
      {"+90s", 90}, {"+30m", 1800}, {"+1h", 3600}, {"+2d", 172800}};
  for (const auto& [when, seconds] : units) {
    // Gives ids such as "unit1800", since all runs share one home and a repeated id would be
    // refused.
    const std::string id = std::string("unit") + std::to_string(seconds);
    const std::int64_t before = unix_now();
    const YexRun run = home.run({"new-alarm", id, when, "body"});
    const std::int64_t after = unix_now();
    ASSERT_EQ(run.status, 0) << run.err;
    const StoredAlarm stored = parse_alarm_file(read_file(home.alarm_file(id)));
    EXPECT_EQ(unix_from_text(stored.due), unix_from_text(stored.created) + seconds) << when;
    EXPECT_GE(unix_from_text(stored.created), before);
    EXPECT_LE(unix_from_text(stored.created), after);
  }
}

TEST(StoredAlarm, DuplicateIdIsRefusedAndTheFirstIsKept) {
  const YexHome home;
  ASSERT_EQ(home.run({"new-alarm", "test-id", "+1h", "first"}).status, 0);
  const std::string original = read_file(home.alarm_file("test-id"));

  // Time and body both differ from the first request, so an overwrite would change the file
  // compared below.
  const YexRun again = home.run({"new-alarm", "test-id", "+2h", "second"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "yex: NEW-ALARM-INVALID: an alarm with id 'test-id' already exists\n");
  EXPECT_EQ(read_file(home.alarm_file("test-id")), original);
  EXPECT_EQ(home.stored_files().size(), 1u);
}

TEST(StoredAlarm, DirectoriesAreCreatedForTheOwnerOnly) {
  const YexHome home;
  // Three levels that do not exist yet, so yex has to create the parents as well as the store.
  const std::filesystem::path nested = home.dir() / "deep" / "er" / "kvr";
  const YexRun run =
      run_yex({"new-alarm", "test-id", "+1h", "body"}, {{"KVR_HOME", nested.string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / "alarms" / "test-id.json"));
#ifndef _WIN32
  // Windows has no Unix permission bits to check.
  for (const std::filesystem::path& dir : {home.dir() / "deep", nested, nested / "alarms"}) {
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0) << dir;
    // The mask drops the file type bits. Each created level is checked, since a parent made with
    // default permissions would be open to other users under a common umask such as 022.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }
  struct stat info {};
  ASSERT_EQ(::stat((nested / "alarms" / "test-id.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

TEST(StoreLocation, FallsBackToDotKvrInHomeWhenKvrHomeIsUnsetOrEmpty) {
  // The first value leaves KVR_HOME unset and the second sets it to an empty string. The home is
  // made inside the loop, as "test-id" would be a duplicate in the second pass.
  for (const std::optional<std::string>& kvr_home : {std::optional<std::string>{}, {""}}) {
    const YexHome home;
    const YexRun run = run_yex({"new-alarm", "test-id", "+1h", "body"},
                               {{"HOME", home.dir().string()}, {"KVR_HOME", kvr_home}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(home.stored_files(), std::vector{home.dir() / ".kvr" / "alarms" / "test-id.json"});
  }
}

struct StoreFailure {
  const char* name;
  // No value unsets the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // "{dir}" is the home
  std::string diagnostic;                                               // "{dir}" is the home
};

// `text` with "{dir}" replaced by `dir`.
std::string in_dir(std::string text, const std::filesystem::path& dir) {
  // Replaces the first occurrence only, which is enough because no text in the table holds more
  // than one. The 5 is the length of "{dir}".
  if (const std::size_t at = text.find("{dir}"); at != std::string::npos) {
    text.replace(at, 5, dir.string());
  }
  return text;
}

void PrintTo(const StoreFailure& c, std::ostream* os) { *os << c.name; }

class UnusableStore : public testing::TestWithParam<StoreFailure> {};

TEST_P(UnusableStore, FailsWithTheReasonAndStoresNothing) {
#ifdef _WIN32
  if (GetParam().diagnostic.find("Not a directory") != std::string::npos) {
    GTEST_SKIP() << "the diagnostic ends with the system's own error text, which differs here";
  }
#endif
  const YexHome home;
  // One layout serves all rows: "file" blocks a store at or below it, and "kvr" is a real
  // directory whose "alarms" is a file. "kvr" has to exist before "alarms" can be written into it.
  write_file(home.dir() / "file", "not a directory");
  std::filesystem::create_directories(home.dir() / "kvr");
  write_file(home.dir() / "kvr" / "alarms", "not a directory either");
  EnvChanges env;
  // Copies each pair, because the value is rewritten and the parameter itself is const.
  for (auto [name, value] : GetParam().env) {
    if (value) value = in_dir(*value, home.dir());
    env.emplace_back(name, value);
  }
  const YexRun run = run_yex({"new-alarm", "test-id", "+1h", "body"}, env);
  EXPECT_EQ(run.status, 1);
  // The status is the same as for an invalid request; FAILED instead of INVALID tells a store
  // problem from a bad argument.
  EXPECT_NE(run.err.find("yex: NEW-ALARM-FAILED: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(in_dir(GetParam().diagnostic, home.dir())), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // Both paths lead through a regular file, for which exists() returns false and does not throw.
  EXPECT_FALSE(std::filesystem::exists(home.dir() / "kvr" / "alarms" / "test-id.json"));
  EXPECT_FALSE(std::filesystem::exists(home.dir() / "file" / "alarms"));
}

// For "kvr_home_below_a_file" the diagnostic names '{dir}/file' and not the full KVR_HOME, as
// creation stops at the first component that is not a directory.
INSTANTIATE_TEST_SUITE_P(
    Yex, UnusableStore,
    testing::Values(StoreFailure{"no_home_at_all",
                                 {{"KVR_HOME", std::nullopt}, {"HOME", ""}},
                                 "KVR_HOME and HOME are both unset or empty"},
                    StoreFailure{"kvr_home_is_a_file",
                                 {{"KVR_HOME", "{dir}/file"}},
                                 "cannot create directory '{dir}/file': Not a directory"},
                    StoreFailure{"kvr_home_below_a_file",
                                 {{"KVR_HOME", "{dir}/file/kvr"}},
                                 "cannot create directory '{dir}/file': Not a directory"},
                    StoreFailure{"alarms_is_a_file",
                                 {{"KVR_HOME", "{dir}/kvr"}},
                                 "cannot create directory '{dir}/kvr/alarms': Not a directory"}),
    [](const testing::TestParamInfo<StoreFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yex_test
