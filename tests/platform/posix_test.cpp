// POSIX-only behaviour of the platform layer: signals, exec failures, descriptors, output files,
// the memory output is read into, thread names.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "platform/file.hpp"
#include "platform/os/growing_mapping_posix.hpp"
#include "platform/process.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"
#include "platform/os/unique_fd_posix.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/files.hpp"

namespace {

using platform_test::child;
using platform_test::records;

// Once a process declares its normal end, no interrupt is lost to it: one sent before is handed
// back to end the process by, and one sent after ends the process at once by its signal, though
// the watcher thread has gone. SIGALRM ends a process that waits instead.
TEST(PosixStopRequests, NoInterruptIsLostToTheNormalEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto watch = [] {
    ::alarm(10);
    // The handler takes the request and does nothing with it: only the close can end the process.
    platform::watch_stop_requests([](const platform::StopRequest&) { return platform::StopTaken::yes; });
  };
  // The threads of this process (a sanitizer's runtime may have one of its own).
  const auto thread_count = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
  };
  EXPECT_EXIT(
      {
        watch();
        const auto watching = thread_count();
        if (platform::close_stop_requests()) std::_Exit(3);
        // The watcher thread ends: the signal cannot go to it.
        while (thread_count() >= watching) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(::getpid(), SIGINT);
        for (;;) ::pause();
      },
      ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EXIT(
      {
        watch();
        ::kill(::getpid(), SIGTERM);
        if (const std::optional<platform::StopRequest> first = platform::close_stop_requests()) {
          platform::end_by_request(*first);
        }
        for (;;) ::pause();
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(PosixRun, ChildKilledBySignalReportsTheSignal) {
  const std::pair<int, std::string> cases[] = {
      {SIGKILL, "ExitStatus(ExitStatus(signal: 9, SIGKILL))"},
      {SIGTERM, "ExitStatus(ExitStatus(signal: 15, SIGTERM))"},
  };
  for (const auto& [sig, debug] : cases) {
    const platform::ProcessResult result = child("kill-self").arg(std::to_string(sig)).run();
    EXPECT_FALSE(result.status.success());
    EXPECT_FALSE(result.status.code.has_value());
    EXPECT_EQ(result.status.signal, sig);
    EXPECT_EQ(result.status.debug(), debug);
  }
}

TEST(PosixRun, UnrunnableProgramsAreSpawnErrors) {
  const auto dir = platform::TempDir::create();
  const auto plain = dir.path() / "plain.txt";
  test_support::write_file(plain, "not a program\n");
  const auto garbage = dir.path() / "garbage";
  test_support::write_file(garbage, "\x7f" "ELF nonsense");
  std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
  struct Case {
    std::filesystem::path program;
    std::string debug_start;
  };
  const Case cases[] = {
      {dir.path(), "Os { code: 13, kind: PermissionDenied, "},  // a directory
      {plain, "Os { code: 13, kind: PermissionDenied, "},       // not executable
      {garbage, "Os { code: 8, kind: Uncategorized, "},          // no executable format
  };
  for (const auto& c : cases) {
    try {
      platform::Command(c.program.string()).run();
      ADD_FAILURE() << "spawned " << c.program;
    } catch (const platform::SpawnError& e) {
      EXPECT_EQ(e.debug().rfind(c.debug_start, 0), 0U) << e.debug();
    }
  }
}

// A bare name goes through PATH as execvp goes: past a directory without the program or with one
// that cannot run, to the first that runs; a program found but never runnable is a permission
// error, one found nowhere a missing file.
TEST(PosixRun, BareNameIsLookedForOnPathInOrder) {
  const auto dir = platform::TempDir::create();
  const auto no_run = dir.path() / "no_run";
  const auto runs = dir.path() / "runs";
  const auto empty = dir.path() / "empty";
  for (const auto& d : {no_run, runs, empty}) std::filesystem::create_directory(d);
  test_support::write_file(no_run / "prog", "#!/bin/sh\nexit 4\n");
  test_support::write_file(runs / "prog", "#!/bin/sh\nexit 5\n");
  std::filesystem::permissions(runs / "prog", std::filesystem::perms::owner_all);
  struct Case {
    std::string path;
    int code;             // the program's exit status, or -1 for a spawn error
    std::string error;    // the start of the error's debug text
  };
  const Case cases[] = {
      {empty.string() + ":" + no_run.string() + ":" + runs.string(), 5, ""},
      {runs.string() + ":" + no_run.string(), 5, ""},
      {empty.string() + ":" + no_run.string(), -1, "Os { code: 13, kind: PermissionDenied, "},
      {empty.string(), -1, "Os { code: 2, kind: NotFound, "},
  };
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ::setenv("PATH", c.path.c_str(), 1);
    try {
      const platform::ProcessResult result = platform::Command("prog").run();
      EXPECT_EQ(result.status.code, std::optional<int>(c.code)) << result.status.debug();
    } catch (const platform::SpawnError& e) {
      EXPECT_EQ(c.code, -1);
      EXPECT_EQ(e.debug().rfind(c.error, 0), 0U) << e.debug();
    }
  }
  ::setenv("PATH", saved.c_str(), 1);
}

TEST(PosixRun, ChildStartsWithDefaultSigpipeAndEmptyMaskWhateverTheParentHas) {
  platform::init_process();  // the parent ignores SIGPIPE from here on
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t previous;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  const platform::ProcessResult result = child("signal-state").run();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  std::signal(SIGPIPE, SIG_DFL);
  EXPECT_EQ(result.out, "pipe=default mask=empty");
}

// Descriptors this process would pass to any child: open and not close-on-exec.
std::set<std::string> inheritable_fds() {
  std::set<std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(dir)) continue;
    if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) fds.insert(entry->d_name);
  }
  closedir(dir);
  return fds;
}

// Whether this build runs under a sanitizer.
constexpr bool SANITIZED =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// A descriptor a child may find that is not the runner's doing. The sanitizers' runtime probes
// whether memory is readable by writing it into a pipe that it opens without close-on-exec and
// closes at once (IsAccessibleMemoryRange, which UBSan's checks of dynamic types call): a child
// spawned meanwhile inherits one or both ends. Under a sanitizer a pipe is therefore tolerated;
// every other descriptor, and in a plain build every descriptor, is a leak.
bool tolerated(const std::string& target) { return SANITIZED && target.rfind("pipe:[", 0) == 0; }

TEST(PosixRun, NoDescriptorLeaksIntoConcurrentlySpawnedChildren) {
  const std::set<std::string> inherited = inheritable_fds();
  constexpr int THREADS = 6;
  std::vector<std::string> problems(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t, &problems, &inherited] {
      for (int round = 0; round < 10; ++round) {
        // Half the threads keep pipes open a while so the others spawn meanwhile.
        const platform::ProcessResult result =
            t % 2 == 0 ? child("list-fds").run() : child("cat").input(std::string(200000, 'c')).run();
        if (t % 2 != 0) continue;
        for (const std::string& fd_and_target : records(result.out)) {
          const std::size_t equals = fd_and_target.find('=');
          const std::string fd = fd_and_target.substr(0, equals);
          const std::string target = equals == std::string::npos ? "" : fd_and_target.substr(equals + 1);
          if (inherited.count(fd) == 0 && !tolerated(target)) problems[t] += " " + fd_and_target;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) EXPECT_EQ(problems[t], "") << "leaked descriptors";
}

// The open of an output file never waits for a FIFO's reader, yet the descriptor it gives blocks
// as usual (a write to a full FIFO waits rather than failing with EAGAIN) and closes on exec.
TEST(PosixFile, OutputFileIsBlockingAndClosedOnExec) {
  const platform::TempDir dir = platform::TempDir::create(".file");
  const std::string fifo = (dir.path() / "out.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const platform::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());
  for (const std::string& path : {(dir.path() / "out.log").string(), fifo}) {
    std::error_code error;
    const platform::UniqueFile file = platform::create_output_file(path, error);
    ASSERT_TRUE(file) << path << ": " << error.message();
    const int fd = ::fileno(file.get());
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << path;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << path;
  }
}

// Bytes written across several grows (each of which may move the area) all come out, in order.
TEST(PosixGrowingMapping, KeepsEveryByteAcrossGrowsAndHandsThemOver) {
  EXPECT_TRUE(platform::GrowingMapping().release().empty());
  platform::GrowingMapping mapping;
  std::string expected;
  while (expected.size() < 600 * 1024) {
    if (mapping.free_size() == 0) mapping.grow();
    // Odd-sized pieces, so that a grow falls inside a run of written bytes.
    const std::size_t n = std::min<std::size_t>(mapping.free_size(), 4093);
    for (std::size_t i = 0; i < n; ++i) mapping.free_space()[i] = static_cast<char>((expected.size() + i) % 251);
    expected.append(mapping.free_space(), n);
    mapping.add_used(n);
  }
  EXPECT_EQ(mapping.used(), expected.size());
  const platform::OutputBytes bytes = std::move(mapping).release();
  EXPECT_TRUE(bytes.view() == expected);
}

// Memory made resident ahead of a large output, near and far, between pieces and across grows,
// leaves every byte written as it was and the free space still empty; released and used again,
// the mapping starts over.
TEST(PosixGrowingMapping, BackingAheadKeepsTheBytesAndTheFreeSpaceEmpty) {
  platform::GrowingMapping mapping;
  for (int use = 0; use < 2; ++use) {
    std::string expected;
    for (int piece = 0; expected.size() < 6 * 1024 * 1024; ++piece) {
      mapping.back_ahead(piece % 3 == 0 ? platform::GrowingMapping::Ahead::far : platform::GrowingMapping::Ahead::near);
      if (mapping.free_size() == 0) mapping.grow();
      const std::size_t n = std::min<std::size_t>(mapping.free_size(), 65521);
      ASSERT_EQ(std::string_view(mapping.free_space(), n).find_first_not_of('\0'), std::string_view::npos)
          << "free space at " << expected.size() << " is not empty";
      for (std::size_t i = 0; i < n; ++i) mapping.free_space()[i] = static_cast<char>(1 + (expected.size() + i) % 251);
      expected.append(mapping.free_space(), n);
      mapping.add_used(n);
    }
    const platform::OutputBytes bytes = std::move(mapping).release();
    EXPECT_TRUE(bytes.view() == expected) << "use " << use;
    EXPECT_EQ(mapping.used(), 0u);
  }
}

// Bytes dropped from the front: what is left reads the same at every step; while a copy shares
// the bytes nothing is given back (the copy still reads them all), and once none does, the pages
// that held only dropped bytes leave memory.
TEST(PosixGrowingMapping, DropFrontGivesBackWhatWasDroppedOnlyWhenNotShared) {
  platform::GrowingMapping mapping;
  std::string expected;
  while (expected.size() < 1024 * 1024) {
    if (mapping.free_size() == 0) mapping.grow();
    const std::size_t n = mapping.free_size();
    for (std::size_t i = 0; i < n; ++i) mapping.free_space()[i] = static_cast<char>(1 + (expected.size() + i) % 251);
    expected.append(mapping.free_space(), n);
    mapping.add_used(n);
  }
  platform::OutputBytes bytes = std::move(mapping).release();
  const char* start = bytes.data();
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  {
    const platform::OutputBytes copy = bytes;
    bytes.drop_front(512 * 1024);
    EXPECT_TRUE(copy.view() == expected);
    EXPECT_TRUE(bytes.view() == std::string_view(expected).substr(512 * 1024));
  }
  bytes.drop_front(100);
  EXPECT_TRUE(bytes.view() == std::string_view(expected).substr(512 * 1024 + 100));
  std::vector<unsigned char> resident(512 * 1024 / page);
  ASSERT_EQ(::mincore(const_cast<char*>(start), 512 * 1024, resident.data()), 0);
  EXPECT_TRUE(std::none_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; }));
  bytes.drop_front(bytes.size() + 1);
  EXPECT_TRUE(bytes.empty());
}

TEST(PosixSystem, ThreadNameIsCutToFifteenBytesOnACharacterBoundary) {
  const std::pair<std::string, std::string> cases[] = {
      {"short", "short"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"abcdefghijklmn\xc3\xa9", "abcdefghijklmn"},  // é would straddle byte 15
      {"abcdefghijklm\xc3\xa9xyz", "abcdefghijklm\xc3\xa9"},
  };
  for (const auto& [name, shown] : cases) {
    std::string seen;
    std::thread([&, name = name] {
      platform::set_os_thread_name(name);
      char buffer[64] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      seen = buffer;
    }).join();
    EXPECT_EQ(seen, shown);
  }
}

TEST(PosixSystem, AnotherThreadIsNamedByItsId) {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t id = 0;
  bool named = false;
  std::string seen;
  std::thread other([&] {
    std::unique_lock lock(mutex);
    id = platform::current_thread_id();
    changed.notify_all();
    changed.wait(lock, [&] { return named; });
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    seen = buffer;
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return id != 0; });
    platform::set_os_thread_name(id, "abcdefghijklm\xc3\xa9xyz");
    named = true;
  }
  changed.notify_all();
  other.join();
  EXPECT_EQ(seen, "abcdefghijklm\xc3\xa9");
}

TEST(PosixSystem, ThreadIdIsTheKernelId) {
  EXPECT_EQ(platform::current_thread_id(), static_cast<std::uint64_t>(getpid()));
  std::uint64_t other = 0;
  std::thread([&] { other = platform::current_thread_id(); }).join();
  EXPECT_NE(other, 0U);
  EXPECT_NE(other, platform::current_thread_id());
}

TEST(PosixSystem, WriteStdoutWritesEverythingAndReportsErrors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  platform::UniqueFd read_end(fds[0]);
  platform::UniqueFd write_end(fds[1]);
  platform::UniqueFd saved(dup(STDOUT_FILENO));
  ASSERT_TRUE(saved.valid());
  const std::string bytes = std::string("line\n\0binary", 12);
  dup2(write_end.get(), STDOUT_FILENO);
  const std::error_code written = platform::write_stdout(bytes);
  dup2(read_end.get(), STDOUT_FILENO);  // a read-only descriptor: writing fails
  const std::error_code failed = platform::write_stdout("x");
  dup2(saved.get(), STDOUT_FILENO);
  write_end.reset();
  std::string got(64, '\0');
  got.resize(static_cast<std::size_t>(read(read_end.get(), got.data(), got.size())));
  EXPECT_FALSE(written) << written.message();
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(failed, std::errc::bad_file_descriptor);
}

TEST(PosixSystem, PlatformFacts) {
  EXPECT_EQ(platform::executable_suffix(), "");
#if defined(__x86_64__) && defined(__linux__)
  EXPECT_EQ(platform::target_runner_variable(), "TARGET_X86_64_UNKNOWN_LINUX_GNU_RUNNER");
#endif
  const std::filesystem::path exe = platform::current_executable();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe.filename(), "platform_tests");
  EXPECT_GT(platform::processor_count(), 0U);
}

TEST(PosixSystem, EnvironmentValuesMustBeUtf8ToBeRead) {
  test_support::EnvGuard env;
  env.set("PLATFORM_TEST_BYTES", "caf\xe9").set("PLATFORM_TEST_TEXT", "caf\xc3\xa9").set("PLATFORM_TEST_EMPTY", "");
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_BYTES"), std::nullopt);
  // Set all the same: the environment as stored holds its bytes unchanged.
  const auto variables = platform::environment();
  const std::pair<std::string, std::string> stored{"PLATFORM_TEST_BYTES", "caf\xe9"};
  EXPECT_NE(std::find(variables.begin(), variables.end(), stored), variables.end());
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_TEXT"), "caf\xc3\xa9");
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_EMPTY"), "");
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_UNSET"), std::nullopt);
  EXPECT_FALSE(platform::env_names_equal("Path", "PATH"));
}

}  // namespace
