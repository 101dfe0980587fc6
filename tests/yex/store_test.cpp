// The store's operating-system layer called directly: publishing never replaces a file, leaves
// nothing behind, directories are created with their parents, and temporary files left by
// crashed writers are recognised and removed.
#include "yex/store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "yex/temporary_files.hpp"

namespace yex {
namespace {

namespace fs = std::filesystem;

TEST(PublishNewFile, PublishesExactBytesOnceAndNeverReplaces) {
  const platform::TempDir dir = platform::TempDir::create("yex-store-");
  // The explicit length of 15 keeps what follows the NUL: 10 bytes of JSON, three line-ending
  // bytes, the NUL and the x. Built from the bare literal, the string would stop after 13 bytes
  // and the test would no longer cover a NUL inside the content.
  const std::string first("{\"id\":\"a\"}\r\n\n\0x", 15);
  EXPECT_EQ(publish_new_file(dir.path(), "a.json", first).status, PublishStatus::published);
  EXPECT_EQ(test_support::read_file(dir.path() / "a.json"), first);

  // Different content this time, so an overwrite would show in the read below.
  const PublishResult again = publish_new_file(dir.path(), "a.json", "other");
  EXPECT_EQ(again.status, PublishStatus::already_exists) << again.error;
  EXPECT_EQ(test_support::read_file(dir.path() / "a.json"), first);
  // Neither call leaves its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PublishNewFile, MissingDirectoryFailsAndNamesTheTemporaryFile) {
  const platform::TempDir dir = platform::TempDir::create("yex-store-");
  // The directory is never created, so already the temporary file cannot be made. The message has
  // to hold both the failed step and the path.
  const PublishResult result = publish_new_file(dir.path() / "missing", "a.json", "x");
  EXPECT_EQ(result.status, PublishStatus::failed);
  EXPECT_NE(result.error.find("cannot create temporary file"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("missing"), std::string::npos) << result.error;
}

TEST(TemporaryName, WriterIsFoundInTemporaryNamesOnly) {
  EXPECT_EQ(temporary_name_writer(temporary_name("a.json", 4321)), 4321u);
  // This alarm name itself contains something shaped like a temporary suffix, so the writer has to
  // come from the last one: 7 here, not 1.
  EXPECT_EQ(temporary_name_writer(temporary_name("a.tmp-1-2-3.json", 7)), 7u);
  // A name counts only with a leading dot, a non-empty alarm name and exactly three numbers after
  // the marker. The 20-digit writer in the last row would still fit in 64 unsigned bits, yet it
  // has to be refused too.
  const struct {
    const char* name;
    std::optional<std::uint64_t> writer;
  } cases[] = {
      {".a.json.tmp-12-3-4", 12},
      {".a.tmp-9-9-9.json.tmp-12-3-4", 12},
      // Alarm files and names that only look alike are never taken for temporary files.
      {"a.json", std::nullopt},
      {"a.tmp-12-3-4", std::nullopt},
      {"a.json.tmp-12-3-4", std::nullopt},
      {".tmp-12-3-4", std::nullopt},
      {".a.json.tmp-12-3", std::nullopt},
      {".a.json.tmp-12-3-4-5", std::nullopt},
      {".a.json.tmp-12-3-4~", std::nullopt},
      {".a.json.tmp--3-4", std::nullopt},
      {".a.json.tmp-x-3-4", std::nullopt},
      {".a.json.tmp-12345678901234567890-3-4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_name_writer(c.name), c.writer) << c.name;
}

// No process has an id this large, on any system.
constexpr std::uint64_t NO_SUCH_PROCESS = 99999999999;

TEST(RemoveStaleTemporaries, RemovesOnlyOldTemporaryFilesOfWritersThatAreGone) {
  const platform::TempDir dir = platform::TempDir::create("yex-store-");
  const auto make = [&](const std::string& name, bool old) {
    test_support::write_file(dir.path() / name, "partial");
    if (old) {
      // Twice the threshold puts the file well past it, whatever value the constant has.
      fs::last_write_time(dir.path() / name,
                          fs::file_time_type::clock::now() - 2 * STALE_TEMPORARY_AGE);
    }
  };
  // The rest depends on this: if the id might belong to a running process, the old file would have
  // to be kept.
  ASSERT_FALSE(process_may_be_running(NO_SUCH_PROCESS));
  const std::string gone = temporary_name("a.json", NO_SUCH_PROCESS);
  const std::string young = temporary_name("b.json", NO_SUCH_PROCESS);
  const std::string directory = temporary_name("c.json", NO_SUCH_PROCESS);
  // Only the first file meets every condition: a temporary name, an absent writer and enough age.
  // The second differs from it in age alone.
  make(gone, true);
  make(young, false);
  // Age is not enough by itself: these two are old, but neither name yields a writer.
  make("d.json", true);
  make(".d.json.tmp-x", true);
  fs::create_directory(dir.path() / directory);

  remove_stale_temporaries(dir.path());

  // Directory iteration has no fixed order, so the names are compared as a set.
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{young, directory, "d.json", ".d.json.tmp-x"}));
  remove_stale_temporaries(dir.path() / "missing");  // nothing to do, nothing thrown
}

TEST(CreatePrivateDirectories, CreatesParentsAcceptsExistingAndRefusesAFileInTheWay) {
  const platform::TempDir dir = platform::TempDir::create("yex-store-");
  const fs::path nested = dir.path() / "kvr" / "alarms";
  EXPECT_EQ(create_private_directories(nested), std::nullopt);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(create_private_directories(nested), std::nullopt);  // already there

  test_support::write_file(dir.path() / "file", "x");
  // A regular file stands where a parent directory is needed, so nothing can be created below it.
  // The returned optional holds the error; an empty one means success.
  const std::optional<std::string> error = create_private_directories(dir.path() / "file" / "sub");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("cannot create directory"), std::string::npos) << *error;
}

TEST(ReadFile, ReadsUpToTheLimitAndReportsAMissingFile) {
  const platform::TempDir dir = platform::TempDir::create("yex-store-");
  test_support::write_file(dir.path() / "msg.txt", "0123456789");
  const Result<std::string> all = read_file(dir.path() / "msg.txt", 100);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(all.value(), "0123456789");
  // Reaching the limit is not an error: a limit of 4 gives the first four bytes and ok(), so ok()
  // alone does not tell a caller that it has the whole file.
  const Result<std::string> cut = read_file(dir.path() / "msg.txt", 4);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut.value(), "0123");
  EXPECT_FALSE(read_file(dir.path() / "absent.txt", 100).ok());
}

}  // namespace
}  // namespace yex
