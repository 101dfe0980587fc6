#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/arg_quote.hpp"
#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/process.hpp"
#include "platform/os/process_os.hpp"
#include "platform/os/process_win32.hpp"
#include "platform/os/win32_util.hpp"

namespace platform {
namespace {

constexpr DWORD READ_CHUNK = 256 * 1024;

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

[[noreturn]] void throw_spawn_error(const char* step) { throw SpawnError(last_error(), step); }

// A pipe whose ends no child inherits; the runner marks the child's end inheritable itself.
Pipe make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) throw_spawn_error("create pipe");
  return {UniqueHandle(read), UniqueHandle(write)};
}

void make_inheritable(const UniqueHandle& handle) {
  if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    throw_spawn_error("prepare spawn");
  }
}

// An inheritable copy of `handle` (a standard handle of this process), or none when it has none
// or it cannot be copied.
UniqueHandle inheritable_copy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return UniqueHandle();
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return UniqueHandle();
  }
  return UniqueHandle(copy);
}

// Reads `pipe` to its end into `out`. Bytes that cannot be kept leave `out` empty and `cut` set:
// after a read error other than the end of the pipe (or a cancel by stop_io) at once; when memory
// runs out, at the end of the stream, which is read on and dropped so that the child does not
// fail on a closed pipe.
void read_all(const UniqueHandle& pipe, OutputBytes& out, std::optional<OutputCut>& cut) noexcept {
  std::string bytes;
  std::size_t used = 0;
  bool full = false;  // no memory for more: the rest is read into `dropped`
  std::uint64_t dropped_size = 0;
  char dropped[64 * 1024];
  for (;;) {
    if (!full && bytes.size() - used < READ_CHUNK) {
      try {
        bytes.resize(std::max(bytes.size() * 2, used + READ_CHUNK));
      } catch (const std::bad_alloc&) {
        full = true;
      }
    }
    DWORD got = 0;
    const bool read = full ? ::ReadFile(pipe.get(), dropped, sizeof dropped, &got, nullptr)
                           : ::ReadFile(pipe.get(), bytes.data() + used, READ_CHUNK, &got, nullptr);
    if (read) {
      if (full) {
        dropped_size += got;
      } else {
        used += got;
      }
      continue;
    }
    const DWORD error = ::GetLastError();
    // ERROR_BROKEN_PIPE: the writer closed, the end of output; ERROR_OPERATION_ABORTED: stop_io.
    if (error != ERROR_BROKEN_PIPE && error != ERROR_OPERATION_ABORTED) {
      cut = OutputCut{std::error_code(static_cast<int>(error), std::system_category()), used};
      return;
    }
    if (dropped_size == 0) {
      try {
        bytes.resize(used);
        out = OutputBytes(std::move(bytes));
        return;
      } catch (const std::bad_alloc&) {
      }
    }
    cut = OutputCut{std::make_error_code(std::errc::not_enough_memory), used};
    return;
  }
}

// Writes `bytes` whole to `pipe`; stops quietly at the first error (the child ended without
// reading them all, or stop_io cancelled the write).
void write_all(const UniqueHandle& pipe, const std::string& bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 20));
    DWORD written = 0;
    if (!::WriteFile(pipe.get(), bytes.data() + done, chunk, &written, nullptr)) return;
    done += written;
  }
}

// A job object that ends every process in it when its last handle closes, so that nothing the
// child starts outlives the run, however the harness ends.
UniqueHandle make_job() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) throw_spawn_error("create job object");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    throw_spawn_error("create job object");
  }
  return job;
}

// A child in a job object of its own, with the runner's ends of its pipes.
class Win32Child final : public RunningChild {
 public:
  Win32Child(UniqueHandle process, UniqueHandle job, UniqueHandle in, UniqueHandle out, UniqueHandle err) noexcept
      : process_(std::move(process)),
        job_(std::move(job)),
        cleanup_slot_(cleanup::record_child(static_cast<cleanup::ChildHandle>(
            reinterpret_cast<std::intptr_t>(job_.get())))),
        in_(std::move(in)),
        out_(std::move(out)),
        err_(std::move(err)) {
    // A stop under way may have missed this child when it ended the recorded ones: end it now.
    if (refusing_children()) end_group();
  }
  ~Win32Child() override {
    end_group();
    cleanup::forget_child(cleanup_slot_);
  }
  Win32Child(const Win32Child&) = delete;
  Win32Child& operator=(const Win32Child&) = delete;

  bool wait_exit(std::optional<TimePoint> until) override {
    DWORD timeout = INFINITE;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
      timeout = static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INFINITE - 1));
    }
    return ::WaitForSingleObject(process_.get(), timeout) != WAIT_TIMEOUT;
  }
  void end_group() noexcept override { (void)::TerminateJobObject(job_.get(), 1); }
  void read(Stream stream, OutputBytes& out, std::optional<OutputCut>& cut) noexcept override {
    read_all(stream == Stream::out ? out_ : err_, out, cut);
  }
  void write_input(const std::string& bytes) noexcept override {
    write_all(in_, bytes);
    in_.reset();
  }
  void close_input() noexcept override { in_.reset(); }
  // Ending the job closes every pipe end its processes hold; a process that left the job (only
  // possible when it was started with the break-away flag) is the one case this cannot cover:
  // cancelling a synchronous read needs the reading thread's handle.
  void stop_io() noexcept override {
    (void)::CancelIoEx(out_.get(), nullptr);
    (void)::CancelIoEx(err_.get(), nullptr);
    (void)::CancelIoEx(in_.get(), nullptr);
  }
  ExitStatus reap() override {
    ExitStatus status;
    DWORD code = 0;
    if (::GetExitCodeProcess(process_.get(), &code)) status.code = static_cast<std::int32_t>(code);
    return status;
  }

 private:
  UniqueHandle process_;
  UniqueHandle job_;
  int cleanup_slot_;
  UniqueHandle in_;
  UniqueHandle out_;
  UniqueHandle err_;
};

}  // namespace

// The signals of the C runtime, which a process can only raise at itself.
std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGTERM: return "SIGTERM";
    case SIGBREAK: return "SIGBREAK";
    case SIGABRT:
    case SIGABRT_COMPAT: return "SIGABRT";
    default: return "";
  }
}

// ---- Shared with the watcher (process_win32.hpp) -------------------------------------------------

InheritList::InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  storage_ = std::make_unique<unsigned char[]>(size);
  list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
  if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) throw_spawn_error("prepare spawn");
  if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
    ::DeleteProcThreadAttributeList(list_);
    throw_spawn_error("prepare spawn");
  }
}

InheritList::~InheritList() { ::DeleteProcThreadAttributeList(list_); }

std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& overrides,
                               const std::vector<std::string>& removals) {
  std::vector<std::pair<std::wstring, std::wstring>> variables;
  for (const auto& [name, value] : merged_environment(overrides, removals)) {
    variables.emplace_back(to_wide(name), to_wide(value));
  }
  std::stable_sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
    return ::CompareStringOrdinal(a.first.data(), static_cast<int>(a.first.size()), b.first.data(),
                                  static_cast<int>(b.first.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& [name, value] : variables) {
    block.append(name).append(L"=").append(value).push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

ProcessResult Command::run() const {
  const CommandObservation observation(program_);
  // The watcher, when armed, runs before the first child does.
  cleanup::start_armed_watcher();
  const std::string line = windows_command_line(program_, args_);
  if (line.empty()) {
    throw SpawnError({ERROR_INVALID_NAME, std::system_category()}, "spawn " + program_);
  }
  std::wstring command_line = to_wide(line);
  std::wstring environment = environment_block(env_, unset_);

  Pipe in = make_pipe();
  make_inheritable(in.read);
  Pipe out;
  Pipe err;
  std::vector<HANDLE> inherited{in.read.get()};
  if (inherit_output_) {
    // The child's ends are inheritable copies of this process's own handles; a stream this
    // process lacks, the child lacks too.
    out.write = inheritable_copy(::GetStdHandle(STD_OUTPUT_HANDLE));
    err.write = inheritable_copy(::GetStdHandle(STD_ERROR_HANDLE));
  } else {
    out = make_pipe();
    err = make_pipe();
    make_inheritable(out.write);
    make_inheritable(err.write);
  }
  for (const UniqueHandle* end : {&out.write, &err.write}) {
    if (end->get() != nullptr) inherited.push_back(end->get());
  }

  UniqueHandle job = make_job();
  PROCESS_INFORMATION info{};
  {
    for (const std::intptr_t handle : shared_) inherited.push_back(reinterpret_cast<HANDLE>(handle));
    InheritList inherit(inherited);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in.read.get();
    startup.StartupInfo.hStdOutput = out.write.get();
    startup.StartupInfo.hStdError = merge_output_ && !inherit_output_ ? out.write.get() : err.write.get();
    startup.lpAttributeList = inherit.get();
    // No application name: the system finds the program from the command line's first word the
    // way a shell does (the current directory, the system directories, PATH; ".exe" added).
    // Suspended until it is in its job, so that nothing it starts can escape the job.
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED,
                          environment.data(), nullptr, &startup.StartupInfo, &info)) {
      throw SpawnError(last_error(), "spawn " + program_);
    }
  }
  UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    const std::error_code error = last_error();
    ::TerminateProcess(process.get(), 1);
    throw SpawnError(error, "spawn " + program_);
  }
  ::ResumeThread(thread.get());
  in.read.reset();
  out.write.reset();
  err.write.reset();
  Win32Child child(std::move(process), std::move(job), std::move(in.write), std::move(out.read),
                   std::move(err.read));
  if (inherit_output_) return drive_child_without_output(child, input_, deadline_);
  return drive_child(child, input_, deadline_, end_with_child_, merge_output_);
}

}  // namespace platform
