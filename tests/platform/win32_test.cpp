// Windows-only behaviour of the platform layer: the environment's case rule, 32-bit exit codes and
// the signals they stand for, system errors, the temporary directory, read-only files, output files
// and thread names.
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.hpp"
#include "platform/error.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using platform_test::child;
using platform_test::records;

TEST(WindowsRun, AVariableDifferingOnlyInCaseIsReplacedNotDuplicated) {
  test_support::EnvGuard env;
  // Spelled unlike the HOME set on the command, so a case-sensitive merge would hand the child
  // both entries.
  env.set("hOmE", "C:\\old home");
  platform::Command command = child("print-env");
  command.env("HOME", "C:\\sandbox").env("USERPROFILE", "C:\\sandbox");
  const platform::ProcessResult result = command.run();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  std::vector<std::string> homes;
  std::vector<std::string> profiles;
  for (const std::string& entry : records(result.out)) {
    // The search starts at index 1 because Windows keeps hidden variables whose names begin with
    // an equals sign: "=C:=C:\dir" yields the name "=C:" instead of an empty one.
    const std::string name = entry.substr(0, entry.find('=', 1));
    if (platform::env_names_equal(name, "HOME")) homes.push_back(entry);
    if (platform::env_names_equal(name, "USERPROFILE")) profiles.push_back(entry);
  }
  // Comparing whole lists checks three things at once: one entry remains, it has the new value,
  // and its name is spelled as the command gave it.
  EXPECT_EQ(homes, std::vector<std::string>{"HOME=C:\\sandbox"});
  EXPECT_EQ(profiles, std::vector<std::string>{"USERPROFILE=C:\\sandbox"});
}

TEST(WindowsRun, ExitCodesKeepAll32Bits) {
  // The expected values are the same 32 bits read as signed: 0xC0000005 is 3221225477, and
  // subtracting 4294967296 gives -1073741819. The 256 case would come back as 0 if only the low
  // byte survived.
  const std::pair<std::string, std::int32_t> cases[] = {
      {"0xC0000005", -1073741819}, {"0x7FFFFFFF", 0x7FFFFFFF}, {"256", 256}, {"0xFFFFFFFF", -1}};
  for (const auto& [code, expected] : cases) {
    const platform::ProcessResult result = child("exit").arg(code).run();
    EXPECT_EQ(result.status.code, expected) << code;
    EXPECT_FALSE(result.status.success());
  }
}

// Windows has no signals: a process counts as dead of one when its exit code is what the system
// or the C runtime ends a process with for it, and an exception code reads as such.
TEST(WindowsRun, ExitCodesStandForTheSignalsTheyEndAProcessFor) {
  // Exit code 3 stands for several signals at once, so it matches SIGABRT, SIGTERM and SIGINT but
  // not SIGSEGV. The 22 row shows that an exit code equal to SIGABRT's own number does not count
  // as dying of it.
  const struct {
    DWORD code;
    int signal;
    bool died;
  } cases[] = {
      {3, SIGABRT, true},           {3, SIGTERM, true},           {3, SIGINT, true},
      {3, SIGSEGV, false},          {0xC000013A, SIGINT, true},   {0xC000013A, SIGABRT, false},
      {0xC0000005, SIGSEGV, true},  {0xC00000FD, SIGSEGV, true},  {0xC0000005, SIGABRT, false},
      {0xC000001D, SIGILL, true},   {0xC0000096, SIGILL, true},   {0xC0000094, SIGFPE, true},
      {0xC0000091, SIGFPE, true},   {0xC0000094, SIGILL, false},  {0, SIGABRT, false},
      {1, SIGTERM, false},          {22, SIGABRT, false},
  };
  for (const auto& c : cases) {
    const platform::ExitStatus status{static_cast<std::int32_t>(c.code), std::nullopt};
    EXPECT_EQ(platform::died_of(status, c.signal), c.died) << std::hex << c.code << " " << std::dec << c.signal;
  }
  EXPECT_EQ(platform::ending_text({static_cast<std::int32_t>(0xC0000005), std::nullopt}),
            "was ended by exception 0xC0000005");
  EXPECT_EQ(platform::ending_text({3, std::nullopt}), "exited with status 3");
  EXPECT_EQ(platform::signal_text(SIGABRT), "SIGABRT");
}

TEST(WindowsError, SystemErrorsShowTheirKindAndATrimmedMessage) {
  // Only the start of each text is fixed, because the message after it comes from the system and
  // varies with its language.
  const std::pair<int, std::string> cases[] = {
      {ERROR_FILE_NOT_FOUND, "Os { code: 2, kind: NotFound, message: \""},
      {ERROR_PATH_NOT_FOUND, "Os { code: 3, kind: NotFound, message: \""},
      {ERROR_ACCESS_DENIED, "Os { code: 5, kind: PermissionDenied, message: \""},
      {ERROR_ALREADY_EXISTS, "Os { code: 183, kind: AlreadyExists, message: \""},
      {ERROR_BROKEN_PIPE, "Os { code: 109, kind: BrokenPipe, message: \""},
  };
  for (const auto& [code, start] : cases) {
    const std::string debug = platform::error_debug({code, std::system_category()});
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(debug.rfind(start, 0), 0U) << debug;
    // System messages may end in a line break. The debug form would show a carriage return as a
    // backslash and an r, so those two characters are searched for.
    EXPECT_EQ(debug.find("\\r"), std::string::npos) << debug;
    EXPECT_GT(debug.size(), start.size() + 4) << "the system's message is missing: " << debug;
  }
}

TEST(WindowsTempDir, FollowsTmpWithoutTrailingSeparatorAndMadeAbsolute) {
  // Created before TMP is changed and declared before the guard, so it still exists while the
  // variable points into it and is removed last.
  const platform::TempDir scratch = platform::TempDir::create();
  test_support::EnvGuard env;
  const std::pair<std::string, fs::path> cases[] = {
      {scratch.path().string() + "\\", scratch.path()},
      {"relative\\dir", fs::current_path() / "relative" / "dir"},
  };
  for (const auto& [value, expected] : cases) {
    env.set("TMP", value);
    EXPECT_EQ(platform::system_temp_dir(), expected) << value;
  }
  env.set("TMP", scratch.path().string());
  // The comparison below takes five characters beyond the scratch path: one backslash and the four
  // of ".tmp". A doubled or missing separator would shift them.
  const platform::TempDir inside = platform::TempDir::create();
  // Joined with exactly one backslash.
  EXPECT_EQ(inside.path().string().substr(0, scratch.path().string().size() + 5),
            scratch.path().string() + "\\.tmp");
}

TEST(WindowsTempDir, RemovesReadOnlyFiles) {
  fs::path path;
  {
    const platform::TempDir dir = platform::TempDir::create();
    path = dir.path();
    fs::create_directories(path / "sub");
    for (const fs::path& file : {path / "top.txt", path / "sub" / "deep.txt"}) {
      test_support::write_file(file, "locked");
      // Windows refuses an ordinary delete of a file with this attribute, so removal has to cope
      // with it, both at the top level and in a subdirectory.
      ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
  }
  EXPECT_FALSE(fs::exists(path));
}

// An output file's handle stays out of child processes, and its UTF-8 name reaches the system
// intact (not read in the ANSI code page).
TEST(WindowsFile, OutputFileIsNotInheritableAndKeepsItsName) {
  const platform::TempDir dir = platform::TempDir::create(".file");
  // u8string gives UTF-8 whatever the active code page, so the directory part and the appended
  // name share one encoding.
  const std::u8string base = dir.path().u8string();
  const std::string path = std::string(base.begin(), base.end()) + "\\caf\xc3\xa9.log";
  std::error_code error;
  const platform::UniqueFile file = platform::create_output_file(path, error);
  ASSERT_TRUE(file) << error.message();
  // The wide name is looked up independently of the UTF-8 path. Had the bytes C3 A9 been read in
  // code page 1252, the file would be called "cafÃ©.log" and this check would fail.
  EXPECT_TRUE(fs::exists(dir.path() / L"caf\u00e9.log"));
  DWORD flags = 0;
  // The inherit flag belongs to the system handle, so the C stream is unwrapped to a descriptor
  // and then to that handle.
  ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file.get()))), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

TEST(WindowsSystem, ThreadNameReachesTheSystem) {
  using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time because older Windows versions lack the function, and a direct import
  // would keep the test program from starting there.
  const auto get_description = reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) GTEST_SKIP() << "this system keeps no thread names";
  platform::set_os_thread_name("worker caf\xc3\xa9");
  // The call allocates this buffer, and the caller has to release it with LocalFree.
  PWSTR name = nullptr;
  ASSERT_TRUE(SUCCEEDED(get_description(::GetCurrentThread(), &name)));
  EXPECT_EQ(std::wstring(name), L"worker caf\u00e9");
  ::LocalFree(name);
}

TEST(WindowsSystem, AnotherThreadIsNamedByItsId) {
  using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get_description = reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) GTEST_SKIP() << "this system keeps no thread names";
  // A manual-reset event that starts unsignalled. The thread below waits on it, which keeps it
  // alive while it is named and its name is read back.
  const HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(stop, nullptr);
  DWORD id = 0;
  const HANDLE thread = ::CreateThread(
      nullptr, 0, [](void* event) -> DWORD { return ::WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
      stop, 0, &id);
  ASSERT_NE(thread, nullptr);
  platform::set_os_thread_name(id, "other caf\xc3\xa9");
  PWSTR name = nullptr;
  // EXPECT rather than ASSERT: a failure must not return early, or the thread would stay blocked
  // and its handles open. The null check serves the same path, where no name was delivered.
  EXPECT_TRUE(SUCCEEDED(get_description(thread, &name)));
  if (name != nullptr) {
    EXPECT_EQ(std::wstring(name), L"other caf\u00e9");
  }
  ::LocalFree(name);
  ::SetEvent(stop);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  ::CloseHandle(stop);
}

TEST(WindowsSystem, PlatformFacts) {
  EXPECT_EQ(platform::executable_suffix(), ".exe");
  // This value holds only for a 64-bit x86 build with the MSVC toolchain; another Windows target
  // needs its own expectation.
  EXPECT_EQ(platform::target_runner_variable(), "TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER");
  // Tied to the name of the test executable, so renaming that build target means changing this
  // line.
  EXPECT_EQ(platform::current_executable().filename(), "platform_tests.exe");
  EXPECT_GT(platform::processor_count(), 0U);
  EXPECT_TRUE(platform::env_names_equal("Path", "PATH"));
  // A name that is merely a prefix of another is not equal to it.
  EXPECT_FALSE(platform::env_names_equal("PATH", "PATHS"));
}

}  // namespace
