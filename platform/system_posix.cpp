#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/system.hpp"
#include "platform/os/unique_fd_posix.hpp"
#include "platform/utf8.hpp"

extern char** environ;

namespace platform {
namespace {

#if defined(__x86_64__)
#define PLATFORM_TARGET_ARCH "X86_64"
#elif defined(__aarch64__)
#define PLATFORM_TARGET_ARCH "AARCH64"
#elif defined(__i386__)
#define PLATFORM_TARGET_ARCH "I686"
#else
#error "unknown target architecture: add its name for the runner variable"
#endif

#if defined(__linux__)
#define PLATFORM_TARGET_OS "UNKNOWN_LINUX_GNU"
#elif defined(__APPLE__)
#define PLATFORM_TARGET_OS "APPLE_DARWIN"
#else
#error "unknown target system: add its name for the runner variable"
#endif

// A thread's name as Linux keeps it, into `shown` with its terminating NUL: at most 15 bytes, cut
// before a NUL and before a partial UTF-8 sequence. Allocates nothing: a worker names itself for
// every test.
void shown_thread_name(std::string_view name, char (&shown)[16]) {
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  std::size_t cut = std::min<std::size_t>(name.size(), 15);
  if (cut < name.size()) {
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  std::memcpy(shown, name.data(), cut);
  shown[cut] = '\0';
}

// The working directory when the process started, or empty when it could not be read: read as
// the program is loaded, before any code of a test has run.
const std::filesystem::path& start_directory() {
  static const std::filesystem::path directory = [] {
    std::error_code unreadable;
    return std::filesystem::current_path(unreadable);
  }();
  return directory;
}
const std::filesystem::path& start_directory_read_at_load = start_directory();

}  // namespace

std::optional<std::string> get_env_bytes(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void unset_env(const std::string& name) { (void)::unsetenv(name.c_str()); }

// A value that is set but is not valid UTF-8 looks the same as an unset one here; get_env_bytes
// tells the two apart.
std::optional<std::string> get_env(const std::string& name) {
  std::optional<std::string> value = get_env_bytes(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::filesystem::path path_from_bytes(std::string_view bytes) { return std::filesystem::path(bytes); }

std::string path_bytes(const std::filesystem::path& path) { return path.native(); }

std::vector<std::pair<std::string, std::string>> environment() {
  std::vector<std::pair<std::string, std::string>> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The first '=' splits the entry, so "A=b=c" gives the name "A" and the value "b=c". An entry
    // without one is skipped.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

bool env_names_equal(std::string_view a, std::string_view b) { return a == b; }

std::filesystem::path current_executable() {
  std::error_code no_proc;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", no_proc);
  if (!no_proc) return exe;
  // Without /proc (a container that does not mount it): the path this process was started by,
  // which the kernel keeps for it. A shell's PATH search has already made it a path; a relative
  // one is taken from the working directory of the start, which a test may have changed since.
  const auto* started_by = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started_by == nullptr || *started_by == '\0') {
    throw std::filesystem::filesystem_error("read_symlink", "/proc/self/exe", no_proc);
  }
  const std::filesystem::path path(started_by);
  return path.is_absolute() ? path : start_directory() / path;
}

std::string_view executable_suffix() { return ""; }

std::string_view target_runner_variable() {
  return "TARGET_" PLATFORM_TARGET_ARCH "_" PLATFORM_TARGET_OS "_RUNNER";
}

std::uint64_t current_thread_id() {
  // The kernel's own thread number, the one that names the entries under /proc/self/task, so it
  // can be passed to the set_os_thread_name overload that takes an id.
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

void set_os_thread_name(std::string_view name) {
  char shown[16];
  shown_thread_name(name, shown);
  ::pthread_setname_np(::pthread_self(), shown);
}

void set_os_thread_name(std::uint64_t thread_id, const std::string& name) {
  // What pthread_setname_np does for a thread other than the caller.
  const std::string path = "/proc/self/task/" + std::to_string(thread_id) + "/comm";
  const UniqueFd comm(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!comm.valid()) return;
  char shown[16];
  shown_thread_name(name, shown);
  (void)!::write(comm.get(), shown, std::strlen(shown));
}

// A new thread starts with its creator's name (the kernel copies it): nothing to carry.
std::string name_for_new_thread() { return {}; }

unsigned processor_count() {
  // The standard lets this return 0 when the count is unknown. sysconf is asked next, and if it
  // fails too, the caller gets 0.
  const unsigned reported = std::thread::hardware_concurrency();
  if (reported != 0) return reported;
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

int current_processor() { return ::sched_getcpu(); }

void move_to_processor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) return;
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(processor, &allowed)) return;
  cpu_set_t there;
  CPU_ZERO(&there);
  CPU_SET(processor, &there);
  // The kernel moves the thread as the first call returns; the second leaves it where it is, as a
  // running thread is not moved away from its processor without a reason.
  if (::sched_setaffinity(0, sizeof there, &there) == 0) (void)::sched_setaffinity(0, sizeof allowed, &allowed);
}

// With the signal ignored, writing to a pipe whose reader has gone fails with EPIPE instead of
// ending the process, so the write functions can return the error.
void init_process() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::error_code write_stdout(std::string_view bytes) {
  const auto held = hold_standard_streams();
  return write_fd(STDOUT_FILENO, bytes);
}

std::error_code write_stderr(std::string_view bytes) {
  const auto held = hold_standard_streams();
  return write_fd(STDERR_FILENO, bytes);
}

}  // namespace platform

// A statically linked executable under valgrind: the C library's start-up places the main thread's
// static TLS block and thread control block in memory from the program break, which the kernel
// hands out zeroed and which the library never writes again; valgrind takes that memory as never
// written, and every later read of a thread-local variable (errno, malloc's cache, the harness's
// own) as a use of uninitialised memory. The block is declared written as soon as code of the
// executable runs (before its other constructors); what valgrind sees before that, in
// the start-up itself, tools/valgrind-static.supp suppresses. Outside valgrind, or in an
// executable linked with shared libraries (whose TLS valgrind follows), this does nothing.
#if defined(__linux__) && __has_include(<valgrind/memcheck.h>)
#include <elf.h>
#include <link.h>
#include <valgrind/memcheck.h>

namespace {

void declare_static_tls_written() {
  if (!RUNNING_ON_VALGRIND) return;
  const auto* headers = reinterpret_cast<const ElfW(Phdr)*>(::getauxval(AT_PHDR));
  const auto count = static_cast<std::size_t>(::getauxval(AT_PHNUM));
  if (headers == nullptr) return;
  std::size_t tls_size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (headers[i].p_type == PT_INTERP) return;  // the loader set up TLS: valgrind follows it
    if (headers[i].p_type == PT_TLS) {
      const std::size_t align = headers[i].p_align > 0 ? headers[i].p_align : 1;
      tls_size = (headers[i].p_memsz + align - 1) / align * align;
    }
  }
  // The block lies below the thread pointer on x86-64 and above it on AArch64, the control block
  // on the other side: the block's size and two pages on each side of the pointer cover both.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto pointer = reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
  const std::uintptr_t first = (pointer - tls_size - 2 * page) & ~(page - 1);
  const std::uintptr_t last = (pointer + tls_size + 2 * page) & ~(page - 1);
  (void)VALGRIND_MAKE_MEM_DEFINED(first, last - first);
}

// The first of the executable's constructors (101 is the first priority a program may use); not a
// .preinit_array entry, which a shared library may not carry.
[[gnu::constructor(101)]] void declare_static_tls_written_at_start() { declare_static_tls_written(); }

}  // namespace
#endif
