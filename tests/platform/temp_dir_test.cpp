/*
 * Exercises the self-deleting scratch directory against the real file system: its name and
 * permissions, its removal with content, ownership across moves, and the two ways creation fails.
 * The later tests change TMPDIR or TEST_TMPDIR and check which root new directories land under.
 * Scope does much of the work: a directory should vanish when its owner's block closes, so paths
 * are copied out beforehand and checked afterwards.
 */
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <optional>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/temp_dir.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

// The 62 characters a generated name may contain. The exhaustion test creates one directory per
// character, so this set has to cover the generator's alphabet; a character absent here would
// leave an extra free name.
constexpr std::string_view NAME_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

TEST(TempDir, FreshOwnerOnlyDirectoryWithTheExpectedName) {
  const platform::TempDir dir = platform::TempDir::create();
  EXPECT_EQ(dir.path().parent_path(), platform::scratch_root());
  EXPECT_TRUE(std::regex_match(dir.path().filename().string(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")))
      << dir.path();
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(dir.path().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: 0700
  // means access for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700U);
#endif
}

TEST(TempDir, IsRemovedWithItsContent) {
  // Declared outside the block because the path must outlive the owner whose destructor is being
  // tested.
  fs::path path;
  {
    const platform::TempDir dir = platform::TempDir::create("prefix-", 10);
    path = dir.path();
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("prefix-[A-Za-z0-9]{10}")));
    fs::create_directories(path / "a" / "b");
    test_support::write_file(path / "a" / "b" / "file.txt", "content");
    test_support::write_file(path / "top.txt", "content");
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, MoveTransfersOwnershipAndLeavesTheSourceEmpty) {
  platform::TempDir first = platform::TempDir::create();
  const fs::path first_path = first.path();
  platform::TempDir second(std::move(first));
  EXPECT_TRUE(first.path().empty());
  EXPECT_EQ(second.path(), first_path);
  // The move must not delete anything: the directory is still there, now owned by second alone.
  EXPECT_TRUE(fs::is_directory(first_path));

  platform::TempDir third = platform::TempDir::create();
  const fs::path third_path = third.path();
  third = std::move(second);  // the directory third owned goes; the moved one stays
  EXPECT_FALSE(fs::exists(third_path));
  EXPECT_TRUE(second.path().empty());
  EXPECT_EQ(third.path(), first_path);
  EXPECT_TRUE(fs::is_directory(first_path));
  { platform::TempDir ended(std::move(third)); }
  EXPECT_FALSE(fs::exists(first_path));
}

TEST(TempDir, FindsTheLastFreeNameAndFailsWhenEveryNameIsTaken) {
  const platform::TempDir parent = platform::TempDir::create();
#ifdef _WIN32
  // Names differing only in case are one name here: "xa" would take "xA" too.
  const std::set<std::string> free_names = {"xA", "xa"};
#else
  // With a one-character suffix there are 62 possible names, of which the loop below takes 61.
  const std::set<std::string> free_names = {"xA"};
#endif
  for (char c : NAME_CHARS) {
    const std::string name = std::string("x") + c;
    if (free_names.count(name) == 0) fs::create_directory(parent.path() / name);
  }
  {
    const platform::TempDir last = platform::TempDir::create_in(parent.path(), "x", 1);
    EXPECT_EQ(free_names.count(last.path().filename().string()), 1U) << last.path();
  }
  // Leaving the block above removed the directory held by last, so xA can be created again. With
  // it, all 62 names exist and the next attempt has nowhere to go.
  fs::create_directory(parent.path() / "xA");
  try {
    platform::TempDir::create_in(parent.path(), "x", 1);
    ADD_FAILURE() << "created a directory although every name existed";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
    // When names run out the error carries the parent directory, whereas a failed creation carries
    // the full path it tried, as CreationErrorNamesThePathTried checks.
    EXPECT_EQ(e.path1(), parent.path());
    EXPECT_NE(std::string(e.what()).find("too many temporary files exist"), std::string::npos)
        << e.what();
  }
}

TEST(TempDir, CreationErrorNamesThePathTried) {
  const platform::TempDir parent = platform::TempDir::create();
  const fs::path missing = parent.path() / "missing";
  try {
    platform::TempDir::create_in(missing);
    ADD_FAILURE() << "created a directory under a missing parent";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(e.path1().parent_path(), missing);
    EXPECT_TRUE(std::regex_match(e.path1().filename().string(), std::regex(R"(\.tmp[A-Za-z0-9]{6})")));
  }
}

#ifndef _WIN32  // Windows: see the Windows tests
TEST(SystemTempDir, FollowsTmpdirMadeAbsolute) {
  const std::pair<std::optional<std::string>, fs::path> cases[] = {
      {std::nullopt, "/tmp"},
      {"", "/tmp"},
      {"/var/somewhere", "/var/somewhere"},
      {"relative/dir", fs::current_path() / "relative/dir"},
  };
  for (const auto& [value, expected] : cases) {
    test_support::EnvGuard env;
    env.set("TMPDIR", value);
    EXPECT_EQ(platform::system_temp_dir(), expected) << value.value_or("(unset)");
  }
}

#endif

// A test runner's TEST_TMPDIR, made absolute, takes the place of the system's temporary directory
// for scratch directories; unset or empty, it changes nothing.
TEST(ScratchRoot, FollowsTestTmpdirWhenARunnerSetsIt) {
  const platform::TempDir runner_dir = platform::TempDir::create(".runner");
  const std::string relative = "relative-scratch";
  // The expected paths are computed here, before the loop first sets TEST_TMPDIR.
  const std::pair<std::optional<std::string>, fs::path> cases[] = {
      {std::nullopt, platform::system_temp_dir()},
      {"", platform::system_temp_dir()},
      {runner_dir.path().string(), runner_dir.path()},
      {relative, fs::current_path() / relative},
  };
  for (const auto& [value, expected] : cases) {
    test_support::EnvGuard env;
    env.set("TEST_TMPDIR", value);
    EXPECT_EQ(platform::scratch_root(), expected) << value.value_or("(unset)");
  }
  // Declared after runner_dir and before inside, so destruction runs in reverse: inside goes
  // first, then the guard, and the enclosing runner directory last.
  test_support::EnvGuard env;
  env.set("TEST_TMPDIR", runner_dir.path().string());
  const platform::TempDir inside = platform::TempDir::create();
  EXPECT_EQ(inside.path().parent_path(), runner_dir.path());
}

}  // namespace
