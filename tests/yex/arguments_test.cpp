/*
 * Exercises the splitting of new-alarm arguments and the check of alarm ids directly, without
 * starting a process. The parser returns a Result, so the tests assert ok() before they read
 * value(), and its absence before they compare error(). The id check works the other way round: it
 * returns nothing for a good id and the problem text for a bad one. Refusals are matched by a
 * fragment of the message, so the words around it may change.
 */
#include "yex/arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yex/alarm_id.hpp"

namespace yex {
namespace {

using Args = std::vector<std::string>;

TEST(ParseNewAlarmArgs, SplitsPositionalsAndOptionsInAnyOrder) {
  const Result<NewAlarmArgs> plain = parse_new_alarm_args(Args{"test-id", "+1h"});
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value().id, "test-id");
  EXPECT_EQ(plain.value().when, "+1h");
  EXPECT_FALSE(plain.value().body);
  EXPECT_FALSE(plain.value().message_file);

  // The option comes last, first and between the positionals, the last time with its path joined
  // by '='.
  for (const Args& args : {Args{"id", "+1h", "--message-file", "/tmp/m"},
                           Args{"--message-file", "/tmp/m", "id", "+1h"},
                           Args{"id", "--message-file=/tmp/m", "+1h"}}) {
    const Result<NewAlarmArgs> parsed = parse_new_alarm_args(args);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed.value().id, "id");
    EXPECT_EQ(parsed.value().when, "+1h");
    EXPECT_EQ(parsed.value().message_file, "/tmp/m");
    EXPECT_FALSE(parsed.value().body);
  }
}

TEST(ParseNewAlarmArgs, DoubleDashMakesEverythingAfterItPositional) {
  // The third positional is the body, so "--help" lands there once "--" has ended the options.
  const Result<NewAlarmArgs> parsed = parse_new_alarm_args(Args{"id", "+1h", "--", "--help"});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_FALSE(parsed.value().help_requested);
  EXPECT_EQ(parsed.value().body, "--help");

  const Result<NewAlarmArgs> spaced =
      parse_new_alarm_args(Args{"id", "+1h", "--", "C:/Program Files/Git/x 19"});
  ASSERT_TRUE(spaced.ok());
  EXPECT_EQ(spaced.value().body, "C:/Program Files/Git/x 19");
}

TEST(ParseNewAlarmArgs, HelpOptionStopsParsing) {
  // Four words follow the option, one more than the three positionals allowed, so ok() shows that
  // they are not counted.
  const Result<NewAlarmArgs> parsed =
      parse_new_alarm_args(Args{"--help", "extra", "args", "x", "y"});
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed.value().help_requested);
}

struct RefusedArgs {
  Args args;
  const char* reason;
};

TEST(ParseNewAlarmArgs, RefusesMalformedArgumentLists) {
  // Both spellings of --message-file count towards "more than once", and "--message" is not taken
  // as its abbreviation.
  const RefusedArgs cases[] = {
      {{}, "missing ID and WHEN"},
      {{"id"}, "missing WHEN"},
      {{"id", "+1h", "body", "more"}, "unexpected extra argument 'more'"},
      {{"id", "+1h", "--", "a", "b"}, "unexpected extra argument 'b'"},
      {{"id", "+1h", "-x"}, "unknown option '-x'"},
      {{"id", "+1h", "--message"}, "unknown option '--message'"},
      {{"id", "+1h", "--message-file"}, "needs a PATH"},
      {{"id", "+1h", "--message-file="}, "needs a non-empty PATH"},
      {{"id", "+1h", "--message-file", "a", "--message-file=b"}, "more than once"},
      {{"id", "+1h", "body", "--message-file", "m"}, "both as an argument and with --message-file"},
  };
  for (const RefusedArgs& c : cases) {
    const Result<NewAlarmArgs> parsed = parse_new_alarm_args(c.args);
    ASSERT_FALSE(parsed.ok()) << testing::PrintToString(c.args);
    EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << parsed.error();
  }
}

TEST(AlarmId, AcceptsPlainPortableNames) {
  // "console" and "com10" only begin like device names, and the last id has exactly the greatest
  // length allowed.
  for (const std::string& id :
       std::vector<std::string>{"test-id", "a", "0", "Daily.Standup_2", "x..y", "x-", "console",
                                "com10", std::string(MAX_ALARM_ID_LENGTH, 'z')}) {
    EXPECT_EQ(alarm_id_problem(id), std::nullopt) << id;
  }
}

TEST(AlarmId, RefusesNamesThatCouldLeaveOrMisnameTheStore) {
  // Device names are refused in either case and with an extension. For "../evil" the expected
  // reason is the slash's character rule, although the id also starts with a dot.
  const std::pair<std::string, const char*> cases[] = {
      {"", "empty"},
      {".", "start with a letter or a digit"},
      {"..", "start with a letter or a digit"},
      {"../evil", "only A-Z"},
      {"a/b", "only A-Z"},
      {"a\\b", "only A-Z"},
      {".hidden", "start with a letter or a digit"},
      {"-rf", "start with a letter or a digit"},
      {"_x", "start with a letter or a digit"},
      {"has space", "only A-Z"},
      {"caf\xC3\xA9", "only A-Z"},
      {"a:b", "only A-Z"},
      {std::string("nul\0x", 5), "only A-Z"},
      {std::string(MAX_ALARM_ID_LENGTH + 1, 'z'), "longer than 64"},
      {"CON", "device name"},
      {"nul.json", "device name"},
      {"Com1", "device name"},
      {"lpt9.x", "device name"},
  };
  for (const auto& [id, reason] : cases) {
    const std::optional<std::string> problem = alarm_id_problem(id);
    ASSERT_TRUE(problem) << testing::PrintToString(id);
    EXPECT_NE(problem->find(reason), std::string::npos) << *problem;
    // The problem text ends up in a diagnostic that must stay on one line.
    EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
  }
}

}  // namespace
}  // namespace yex
