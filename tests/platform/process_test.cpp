#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "platform/cleanup.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/files.hpp"

namespace {

using platform_test::child;
using platform_test::records;

TEST(CommandRun, EachArgumentArrivesExactly) {
  const std::vector<std::string> args = {
      "two words", "\"quoted\"", "'single'", R"(back\slash\)", R"(\\server\share\\)", "",
      "line\nbreak", "tab\there", "caf\xc3\xa9 \xe2\x9c\x93", "$HOME *? `x` ;|&", " lead",
      "trail ",
      R"(a\"b)", R"(\")", R"(ends\\)", "\"", R"(\\\"x\)", "vertical\vtab", "  ", "\t",
  };
  platform::Command command = child("echo-args");
  for (const auto& a : args) command.arg(a);
  const platform::ProcessResult result = command.run();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  EXPECT_EQ(records(result.out), args);
  EXPECT_EQ(result.err, "");
}

TEST(CommandRun, InputIsDeliveredWholeThenEndOfInput) {
  std::string input = std::string("first line\nsecond\0line\n", 23);
  input += std::string(3 * 1024 * 1024 + 7, 'q');  // more than a pipe holds
  const platform::ProcessResult result = child("cat").input(input).run();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  EXPECT_EQ(result.out.size(), input.size());
  EXPECT_TRUE(result.out == input);
}

TEST(CommandRun, OutputIsExactAtTheSizesWhereItsMemoryGrows) {
  // The output area starts at 64 KiB and doubles: sizes just below, at and above the steps.
  for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{196608}, std::size_t{196609}}) {
    std::string input(size, '\0');
    for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    platform::OutputBytes kept;
    {
      const platform::ProcessResult result = child("cat").input(input).run();
      ASSERT_TRUE(result.status.success()) << result.status.debug();
      kept = result.out;
    }
    // The copy still holds the bytes after the result is gone.
    ASSERT_EQ(kept.size(), size);
    EXPECT_TRUE(kept == input) << "size " << size;
  }
}

TEST(CommandRun, WithoutInputOrEmptyInputTheChildSeesEndAtOnce) {
  for (auto command : {child("cat"), child("cat").input("")}) {
    const platform::ProcessResult result = command.run();
    EXPECT_TRUE(result.status.success()) << result.status.debug();
    EXPECT_EQ(result.out, "");
  }
}

TEST(CommandRun, DrainsLargeOutputOnBothStreamsAtOnce) {
  constexpr std::size_t STREAM_SIZE = 64 * 1024 * 1024;
  const platform::ProcessResult result = child("emit-both").arg(std::to_string(STREAM_SIZE)).run();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  EXPECT_EQ(result.out.size(), STREAM_SIZE);
  EXPECT_EQ(result.err.size(), STREAM_SIZE);
  EXPECT_EQ(result.out.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(result.err.find_first_not_of('x'), std::string::npos);
}

TEST(CommandRun, ChildExitingWithoutReadingLargeInputDoesNotHurtTheCaller) {
  // SIGPIPE is left at its default here: a write to the closed pipe must not end this process.
  const platform::ProcessResult result =
      child("no-read-exit").input(std::string(8 * 1024 * 1024, 'i')).run();
  EXPECT_TRUE(result.status.success()) << result.status.debug();
}

TEST(CommandRun, ExitCodesPassThrough) {
  for (int code : {0, 1, 2, 101, 255}) {
    const platform::ProcessResult result = child("exit").arg(std::to_string(code)).run();
    ASSERT_TRUE(result.status.code.has_value()) << result.status.debug();
    EXPECT_EQ(*result.status.code, code);
    EXPECT_FALSE(result.status.signal.has_value());
    EXPECT_EQ(result.status.success(), code == 0);
  }
}

TEST(CommandRun, EnvironmentOverridesReplaceAndAddWhileTheRestIsInherited) {
  test_support::EnvGuard env;
  env.set("PLATFORM_TEST_KEPT", "kept value").set("PLATFORM_TEST_REPLACED", "old");
  platform::Command command = child("print-env");
  command.env("PLATFORM_TEST_REPLACED", "first").env("PLATFORM_TEST_ADDED", "a=b c");
  command.env("PLATFORM_TEST_REPLACED", "new");  // a later call for the same name wins
  ASSERT_EQ(command.env_overrides().size(), 2U);

  std::vector<std::string> expected;
  for (const auto& [name, value] : platform::environment()) {
    expected.push_back(name + "=" + (name == "PLATFORM_TEST_REPLACED" ? "new" : value));
  }
  expected.push_back("PLATFORM_TEST_ADDED=a=b c");
  const platform::ProcessResult result = command.run();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  std::vector<std::string> received = records(result.out);
#ifdef _WIN32
  // Windows hands the block over sorted by name.
  std::sort(expected.begin(), expected.end());
  std::sort(received.begin(), received.end());
#endif
  EXPECT_EQ(received, expected);
}

TEST(CommandRun, UnsetEnvRemovesInheritedVariablesAndTheLaterCallForANameWins) {
  const std::vector<std::string> names = {"PLATFORM_TEST_GONE", "PLATFORM_TEST_BACK",
                                          "PLATFORM_TEST_STAYS", "PLATFORM_TEST_SET_THEN_GONE",
                                          "PLATFORM_TEST_CASE"};
  test_support::EnvGuard env;
  for (const auto& name : names) env.set(name, "inherited");
  platform::Command command = child("print-env");
  for (const auto& name : names) command.arg(name);
  command.unset_env("PLATFORM_TEST_GONE").unset_env("PLATFORM_TEST_GONE");
  command.unset_env("PLATFORM_TEST_BACK").env("PLATFORM_TEST_BACK", "again");
  command.env("PLATFORM_TEST_SET_THEN_GONE", "v").unset_env("PLATFORM_TEST_SET_THEN_GONE");
  command.unset_env("platform_test_case");  // names compare as the system compares them
  EXPECT_EQ(command.env_overrides(),
            (std::vector<std::pair<std::string, std::string>>{{"PLATFORM_TEST_BACK", "again"}}));

  const platform::ProcessResult result = command.run();
  // Only the child's environment changes.
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_GONE"), "inherited");
  ASSERT_TRUE(result.status.success()) << result.status.debug();
#ifdef _WIN32
  const std::string case_record = "PLATFORM_TEST_CASE";
#else
  const std::string case_record = "PLATFORM_TEST_CASE=inherited";
#endif
  EXPECT_EQ(records(result.out),
            (std::vector<std::string>{"PLATFORM_TEST_GONE", "PLATFORM_TEST_BACK=again",
                                      "PLATFORM_TEST_STAYS=inherited",
                                      "PLATFORM_TEST_SET_THEN_GONE", case_record}));
}

TEST(CommandRun, MissingProgramIsASpawnError) {
  const auto dir = platform::TempDir::create();
  for (const std::string& program :
       {(dir.path() / "missing").string(), std::string("platform-test-no-such-program")}) {
    try {
      platform::Command(program).run();
      ADD_FAILURE() << "spawned " << program;
    } catch (const platform::SpawnError& e) {
      EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
#ifdef _WIN32
      // The message is the system's own text, which differs between Windows versions.
      EXPECT_EQ(e.debug().rfind("Os { code: 2, kind: NotFound, message: \"", 0), 0U) << e.debug();
#else
      EXPECT_EQ(e.debug(), R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
#endif
    }
  }
}

TEST(CommandRun, ProgramIsSearchedOnPathWhenItHasNoSlash) {
#ifdef _WIN32
  const platform::ProcessResult result = platform::Command("cmd").arg("/c").arg("exit").arg("7").run();
#else
  const platform::ProcessResult result = platform::Command("sh").arg("-c").arg("exit 7").run();
#endif
  ASSERT_TRUE(result.status.code.has_value()) << result.status.debug();
  EXPECT_EQ(*result.status.code, 7);
}

TEST(CommandRun, ConcurrentRunsFromManyThreadsKeepTheirOwnStreams) {
  constexpr int THREADS = 8;
  std::vector<std::string> outputs(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t, &outputs] {
      for (int round = 0; round < 5; ++round) {
        const std::string input(100000 + t * 1000 + round, static_cast<char>('a' + t));
        const platform::ProcessResult result = child("cat").input(input).run();
        if (result.out != input || !result.status.success()) return;
      }
      outputs[t] = "ok";
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(outputs[t], "ok") << "thread " << t;
}

using Clock = std::chrono::steady_clock;

// Whether `pid` has ended within `limit`.
bool ends_within(long long pid, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (platform_test::process_running(pid)) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A process the child leaves behind holding its output is waited for, however long it takes, and
// what it writes after the child has exited belongs to the run.
TEST(CommandRun, OutputIsReadToItsEndAfterTheChildExits) {
  const auto started = Clock::now();
  const auto result = child("spawn-late-writer").arg("2000").arg("written-late").run();
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1900));
  EXPECT_FALSE(result.timed_out);
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  EXPECT_EQ(result.err, "written-late");

  const auto held = child("spawn-sleeper").arg("3000").run();
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(4800));
  ASSERT_TRUE(held.status.success()) << held.status.debug();
  const long long sleeper = std::stoll(std::string(held.out.view()));
  EXPECT_TRUE(ends_within(sleeper, std::chrono::seconds(2))) << "process " << sleeper << " still runs";
}

// Merged output holds both streams in the order written; a run that ends with its child does not
// wait for a process the child left holding the pipes, and ends it; at a deadline the child is
// ended. Merged, the run that ends with its child reads on the calling thread alone: both ways.
TEST(CommandRun, MergedOutputAndARunThatEndsWithItsChild) {
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merged" : "apart");
    const auto command = [&](const char* mode) {
      platform::Command c = child(mode);
      if (merge) c.merge_output();
      return c;
    };
    const auto interleaved = command("interleave").end_with_child().run();
    EXPECT_EQ(interleaved.out, merge ? "out1 err1 out2" : "out1 out2");
    EXPECT_EQ(interleaved.err, merge ? "" : "err1 ");
    EXPECT_TRUE(interleaved.status.success()) << interleaved.status.debug();

    const auto started = Clock::now();
    const auto held = command("spawn-sleeper").arg("30000").end_with_child().run();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(held.timed_out);
    ASSERT_TRUE(held.status.success()) << held.status.debug();
    const long long sleeper = std::stoll(std::string(held.out.view()));
    EXPECT_TRUE(ends_within(sleeper, std::chrono::seconds(2))) << "process " << sleeper << " still runs";

    const auto hung = command("sleep").arg("30000").end_with_child().deadline(std::chrono::seconds(1)).run();
    EXPECT_TRUE(hung.timed_out);
    EXPECT_FALSE(hung.status.success());
  }
  const auto merged = child("interleave").merge_output().run();
  EXPECT_EQ(merged.out, "out1 err1 out2");
  EXPECT_EQ(merged.err, "");
}

// The deadline covers the child's exit and the end of its output: a child that never exits, and
// one whose leftover process holds the pipes, are ended at the deadline with all they started, and
// the result says so; a run within the deadline is not touched.
TEST(CommandDeadline, RunNotOverByTheDeadlineIsEndedAndTheResultSaysSo) {
  for (const char* mode : {"sleep", "spawn-sleeper"}) {
    SCOPED_TRACE(mode);
    const auto started = Clock::now();
    const auto result = child(mode).arg("30000").deadline(std::chrono::seconds(2)).run();
    const auto took = Clock::now() - started;
    EXPECT_TRUE(result.timed_out);
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(10));
    if (std::string_view(mode) == "sleep") {
      EXPECT_FALSE(result.status.success()) << result.status.debug();
    } else {
      const long long sleeper = std::stoll(std::string(result.out.view()));
      EXPECT_TRUE(ends_within(sleeper, std::chrono::seconds(2))) << "process " << sleeper << " still runs";
    }
  }
  const auto quick = child("sleep").arg("10").deadline(std::chrono::seconds(30)).run();
  EXPECT_FALSE(quick.timed_out);
  EXPECT_TRUE(quick.status.success()) << quick.status.debug();
}

// While the process refuses children (a stop is under way), a child is ended as soon as it has
// started; afterwards children run as usual.
TEST(Cleanup, RefusedChildIsEndedAtOnce) {
  platform::refuse_children(true);
  const auto started = Clock::now();
  const auto refused = child("sleep").arg("30000").run();
  platform::refuse_children(false);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(refused.status.success()) << refused.status.debug();
  EXPECT_TRUE(child("exit").arg("0").run().status.success());
}

// A live temporary directory is recorded: the clean-up of a stopped run removes it with its
// content however deep (also the kind made for a crash handler, which allocates nothing), and
// its owner ends quietly after that. A link inside is removed, never followed.
TEST(Cleanup, LiveTemporaryDirectoriesAreRemovedWithTheirContent) {
#ifdef _WIN32
  // Windows removes with its ordinary calls, which have no depth limit to probe; paths stay within
  // its classic length limit, and files are slow to make under Wine.
  constexpr int FILES = 300;
  constexpr int LEVELS = 20;
#else
  constexpr int FILES = 10000;
  constexpr int LEVELS = 200;
#endif
  // Not a TempDir, which the clean-up would remove as its own.
  const std::filesystem::path outside =
      std::filesystem::temp_directory_path() / ("cleanup-outside-" + std::to_string(platform::current_thread_id()));
  std::filesystem::create_directories(outside);
  test_support::write_file(outside / "kept", "not the run's");
  for (const auto remove : {&platform::remove_temp_dirs, &platform::remove_temp_dirs_in_signal}) {
    std::filesystem::path path;
    {
      const platform::TempDir dir = platform::TempDir::create(".cleanup-test");
      path = dir.path();
      std::filesystem::create_directories(dir.path() / "a" / "b");
      for (int i = 0; i < FILES; ++i) test_support::write_file(dir.path() / "a" / ("file" + std::to_string(i)), "x");
      test_support::write_file(dir.path() / "a" / "b" / "file", "x");
      std::filesystem::path deep = dir.path() / "deep";
      for (int level = 0; level < LEVELS; ++level) deep /= "level" + std::to_string(level);
      std::filesystem::create_directories(deep);
      test_support::write_file(deep / "bottom", "x");
      // Where the system makes no links (Wine), there is none to follow.
      std::error_code no_links;
      std::filesystem::create_directory_symlink(outside, dir.path() / "a" / "link", no_links);
      remove();
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(outside / "kept"));
  }
  std::filesystem::remove_all(outside);
}

}  // namespace
