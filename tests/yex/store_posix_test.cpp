// The POSIX store layer under crashes: a writer killed between creating its file and publishing
// it leaves nothing behind where the file had no name, and a named temporary file that it leaves
// elsewhere is removed once the writer is gone and the file is old.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "yex/store.hpp"
#include "yex/store_posix.hpp"
#include "yex/temporary_files.hpp"
#include "yex_process.hpp"

namespace yex {
namespace {

namespace fs = std::filesystem;
using test_support::names_in;
using test_support::read_file;

// More than the file size limit of the writers below.
const std::string CONTENT(4096, 'x');

struct Writer {
  pid_t pid = -1;
  int status = 0;  // as waitpid gives it
};

// Runs `publish` in a child process that may write files of at most 16 bytes. Writing past the
// limit raises SIGXFSZ, which kills the child in the middle of writing, after its file was
// created and before it was published; with `survive_the_limit` the signal is ignored and the
// write fails with EFBIG instead. The child exits with what `publish` returns.
Writer run_with_small_file_limit(bool survive_the_limit, const std::function<int()>& publish) {
  Writer writer;
  writer.pid = ::fork();
  if (writer.pid == 0) {
    const rlimit no_core{0, 0};
    const rlimit small_files{16, 16};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &small_files);
    if (survive_the_limit) ::signal(SIGXFSZ, SIG_IGN);
    ::_exit(publish());
  }
  EXPECT_GT(writer.pid, 0) << "fork failed";
  if (writer.pid > 0) ::waitpid(writer.pid, &writer.status, 0);
  return writer;
}

bool killed_by_file_limit(const Writer& writer) {
  return WIFSIGNALED(writer.status) && WTERMSIG(writer.status) == SIGXFSZ;
}

bool supports_unnamed_files(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

using Publish = PublishResult (*)(const fs::path&, const std::string&, std::string_view);

// Both ways of publishing keep the same promises.
TEST(PublishPosix, BothWaysPublishPrivateExactBytesOnceAndNeverReplace) {
  for (const Publish publish : {&publish_new_file, &publish_through_named_file}) {
    const platform::TempDir dir = platform::TempDir::create("yex-test-");
    EXPECT_EQ(publish(dir.path(), "a.json", "first").status, PublishStatus::published);
    const PublishResult again = publish(dir.path(), "a.json", "second");
    EXPECT_EQ(again.status, PublishStatus::already_exists) << again.error;
    EXPECT_EQ(read_file(dir.path() / "a.json"), "first");
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "a.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.json"});
  }
}

TEST(PublishNewFile, WriterKilledOrFailingBeforePublicationLeavesNothing) {
  const platform::TempDir dir = platform::TempDir::create("yex-test-");
  if (!supports_unnamed_files(dir.path())) {
    GTEST_SKIP() << "the temporary directory's file system has no unnamed files (O_TMPFILE)";
  }
  const Writer killed = run_with_small_file_limit(false, [&] {
    publish_new_file(dir.path(), "a.json", CONTENT);
    return 0;
  });
  EXPECT_TRUE(killed_by_file_limit(killed)) << "wait status " << killed.status;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  const Writer failed = run_with_small_file_limit(true, [&] {
    const PublishResult result = publish_new_file(dir.path(), "a.json", CONTENT);
    return result.status == PublishStatus::failed &&
                   result.error.find("cannot write") != std::string::npos
               ? 0
               : 1;
  });
  EXPECT_TRUE(WIFEXITED(failed.status) && WEXITSTATUS(failed.status) == 0)
      << "wait status " << failed.status;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  EXPECT_EQ(publish_new_file(dir.path(), "a.json", CONTENT).status, PublishStatus::published);
  EXPECT_EQ(read_file(dir.path() / "a.json"), CONTENT);
}

TEST(PublishThroughNamedFile, FileOfAKilledWriterIsRemovedOnceOldButNotThatOfALiveOne) {
  const platform::TempDir dir = platform::TempDir::create("yex-test-");
  const Writer killed = run_with_small_file_limit(false, [&] {
    publish_through_named_file(dir.path(), "a.json", CONTENT);
    return 0;
  });
  ASSERT_TRUE(killed_by_file_limit(killed)) << "wait status " << killed.status;
  const std::vector<std::string> left = names_in(dir.path());
  ASSERT_EQ(left.size(), 1u);
  const fs::path leftover = dir.path() / left.front();
  EXPECT_EQ(temporary_name_writer(left.front()), static_cast<std::uint64_t>(killed.pid));

  // A file of this process, which is running, however old.
  const fs::path live =
      dir.path() / temporary_name("b.json", static_cast<std::uint64_t>(::getpid()));
  test_support::write_file(live, "partial");
  const auto long_ago = fs::file_time_type::clock::now() - 2 * STALE_TEMPORARY_AGE;
  fs::last_write_time(live, long_ago);

  remove_stale_temporaries(dir.path());
  EXPECT_TRUE(fs::exists(leftover)) << "removed while still recent";
  fs::last_write_time(leftover, long_ago);
  remove_stale_temporaries(dir.path());
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(live));
}

}  // namespace
}  // namespace yex
