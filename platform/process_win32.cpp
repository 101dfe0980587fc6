#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

#include "platform/arg_quote.hpp"
#include "platform/process.hpp"
#include "platform/process_os.hpp"
#include "platform/win32_util.hpp"

namespace platform {
namespace {

constexpr DWORD kReadChunk = 256 * 1024;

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

// The attribute list naming exactly the handles the child inherits. Other threads may be starting
// children at the same moment with inheritable pipe ends of their own; without the list each
// child would inherit those too and hold the other children's pipes open.
class InheritList {
 public:
  explicit InheritList(std::array<HANDLE, 3> handles) : handles_(handles) {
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
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() { ::DeleteProcThreadAttributeList(list_); }

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::array<HANDLE, 3> handles_;  // the list points into this array until it is deleted
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// The environment block: "NAME=value" strings, each NUL-terminated, then one more NUL. Windows
// expects the names in case-insensitive order.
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

// Joins every started thread when its owner ends.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup() {
    for (std::size_t i = 0; i < count_; ++i) {
      if (threads_[i].joinable()) threads_[i].join();
    }
  }

  template <class F>
  void start(F&& body) {
    threads_[count_] = std::thread(std::forward<F>(body));
    ++count_;
  }

 private:
  std::array<std::thread, 3> threads_;
  std::size_t count_ = 0;
};

// Reads `pipe` to its end into `out`. Bytes that cannot be kept leave `out` empty and `cut` set:
// after a read error other than the end of the pipe at once; when memory runs out, at the end of
// the stream, which is read on and dropped so that the child does not fail on a closed pipe.
void read_all(const UniqueHandle& pipe, OutputBytes& out, std::optional<OutputCut>& cut) noexcept {
  std::string bytes;
  std::size_t used = 0;
  bool full = false;  // no memory for more: the rest is read into `dropped`
  std::uint64_t dropped_size = 0;
  char dropped[64 * 1024];
  for (;;) {
    if (!full && bytes.size() - used < kReadChunk) {
      try {
        bytes.resize(std::max(bytes.size() * 2, used + kReadChunk));
      } catch (const std::bad_alloc&) {
        full = true;
      }
    }
    DWORD got = 0;
    const bool read = full ? ::ReadFile(pipe.get(), dropped, sizeof dropped, &got, nullptr)
                           : ::ReadFile(pipe.get(), bytes.data() + used, kReadChunk, &got, nullptr);
    if (read) {
      if (full) {
        dropped_size += got;
      } else {
        used += got;
      }
      continue;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_BROKEN_PIPE) {  // ERROR_BROKEN_PIPE: the writer closed, the end of output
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
// reading them all).
void write_all(const UniqueHandle& pipe, const std::string& bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 20));
    DWORD written = 0;
    if (!::WriteFile(pipe.get(), bytes.data() + done, chunk, &written, nullptr)) return;
    done += written;
  }
}

}  // namespace

std::string_view signal_name(int) { return ""; }

ProcessResult Command::run() const {
  const std::string line = windows_command_line(program_, args_);
  if (line.empty()) {
    throw SpawnError({ERROR_INVALID_NAME, std::system_category()}, "spawn " + program_);
  }
  std::wstring command_line = to_wide(line);
  std::wstring environment = environment_block(env_, unset_);

  Pipe in = make_pipe();
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  make_inheritable(in.read);
  make_inheritable(out.write);
  make_inheritable(err.write);

  PROCESS_INFORMATION info{};
  {
    InheritList inherit({in.read.get(), out.write.get(), err.write.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in.read.get();
    startup.StartupInfo.hStdOutput = out.write.get();
    startup.StartupInfo.hStdError = err.write.get();
    startup.lpAttributeList = inherit.get();
    // No application name: the system finds the program from the command line's first word the
    // way a shell does (the current directory, the system directories, PATH; ".exe" added).
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                          environment.data(), nullptr, &startup.StartupInfo, &info)) {
      throw SpawnError(last_error(), "spawn " + program_);
    }
  }
  const UniqueHandle process(info.hProcess);
  const UniqueHandle thread(info.hThread);
  in.read.reset();
  out.write.reset();
  err.write.reset();

  ProcessResult result;
  {
    ThreadGroup threads;
    // Declared after `threads`: should a thread fail to start, these close first as the stack
    // unwinds, so the child sees end of input or a broken pipe and ends; then the started
    // threads are joined.
    UniqueHandle out_read = std::move(out.read);
    UniqueHandle err_read = std::move(err.read);
    UniqueHandle in_write = std::move(in.write);
    threads.start([pipe = std::move(out_read), &result] { read_all(pipe, result.out, result.out_cut); });
    threads.start([pipe = std::move(err_read), &result] { read_all(pipe, result.err, result.err_cut); });
    if (input_ && !input_->empty()) {
      threads.start([pipe = std::move(in_write), this] { write_all(pipe, *input_); });
    } else {
      in_write.reset();
    }
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.get(), &code)) result.status.code = static_cast<std::int32_t>(code);
  }
  return result;
}

}  // namespace platform
