// The watcher on Windows: a process that outlives this one to remove its temporary directories when
// it dies without doing so itself (TerminateProcess, a crash no filter could report, an exit from
// inside a test). Its children need no watcher: each one's job object ends its processes when the
// last handle to the job closes, which the system does as this process dies.
//
// It is this same executable, started just before this process first starts a child or makes a
// temporary directory, in a console process group of its own (Ctrl+C does not reach it), with the
// variable HARNESS_WATCHER naming what it inherits: the clean-up record's file mapping, a handle
// that waits on this process, a goodbye event and a duplicate of standard error, each inherited
// alone. A normal end marks the record, sets the event and waits for the watcher to go. When this
// process ends without the mark, the watcher removes the recorded directories, writes one line
// naming how this process ended and the tasks that were running, and exits.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/process_win32.hpp"
#include "platform/os/temp_dir_os.hpp"
#include "platform/os/win32_util.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {

constexpr const char* WATCHER_VARIABLE = "HARNESS_WATCHER";
// The first word of the variable's value: a watcher of another protocol leaves at once.
constexpr const char* WATCHER_PROTOCOL = "1";
// How long a normal end waits for the watcher to go, and how long the watcher keeps trying to
// remove a directory that a dying child still holds open.
constexpr DWORD DISMISS_WAIT_MS = 1000;
constexpr int REMOVAL_TRIES = 40;
constexpr DWORD REMOVAL_PAUSE_MS = 50;

// This process's side, while a watcher runs.
HANDLE watcher_process = nullptr;
HANDLE goodbye_event = nullptr;

// An inheritable duplicate of `handle` with the same access, or nullptr.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

std::string handle_number(HANDLE handle) {
  return std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
}

// ---- The watcher -------------------------------------------------------------------------------

// Removes `path` with its content, trying again for a while: a child that its job has just ended
// may still hold a file open in it.
void remove_patiently(const wchar_t* path) {
  const std::filesystem::path dir(path);
  for (int attempt = 0; attempt < REMOVAL_TRIES; ++attempt) {
    cleanup::remove_dir_in_signal(path);
    std::error_code error;
    if (!std::filesystem::exists(dir, error) && !error) return;
    ::Sleep(REMOVAL_PAUSE_MS);
  }
}

[[noreturn]] void watch(HANDLE watched, HANDLE goodbye, HANDLE error_out, const std::string& label) {
  // Ctrl+C, Ctrl+Break and the console's closing are the run's to answer: the watcher waits on.
  (void)::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  const HANDLE waits[2] = {goodbye, watched};
  const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (woke == WAIT_OBJECT_0 || cleanup::ends_normally()) std::_Exit(0);
  if (woke != WAIT_OBJECT_0 + 1) std::_Exit(1);  // the handles were not what the protocol says

  DWORD code = 0;
  ExitStatus status;
  if (::GetExitCodeProcess(watched, &code)) status.code = static_cast<int>(code);
  std::string line = "error: the process " + ending_text(status) + " before it could clean up; " + label + ":";
  bool any = false;
  std::pair<std::string*, bool*> names{&line, &any};
  cleanup::visit_tasks(
      [](const char* name, void* context) {
        auto* target = static_cast<std::pair<std::string*, bool*>*>(context);
        target->first->append(*target->second ? ", " : " ").append(name);
        *target->second = true;
      },
      &names);
  if (!any) line += " none";
  line += "; what it left has been ended and removed\n";
  cleanup::visit_temp_dirs([](const wchar_t* path, void*) { remove_patiently(path); }, nullptr);
  if (error_out != nullptr) (void)write_whole(error_out, line);
  std::_Exit(0);
}

}  // namespace

void start_watcher(const char* running_label) noexcept {
  if (watcher_process != nullptr) return;
  try {
    cleanup::make_record();
    const HANDLE mapping = cleanup::shared_memory_mapping(cleanup::record_memory());
    if (mapping == nullptr) return;
    const std::filesystem::path exe = current_executable();
    if (exe.empty()) return;
    UniqueHandle goodbye(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (goodbye.get() == nullptr) return;
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                           SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
      return;
    }
    const UniqueHandle watched(self);
    const UniqueHandle shared(inheritable(mapping));
    const UniqueHandle event(inheritable(goodbye.get()));
    const UniqueHandle error_out(inheritable(::GetStdHandle(STD_ERROR_HANDLE)));
    if (shared.get() == nullptr || event.get() == nullptr) return;

    std::vector<HANDLE> handles = {shared.get(), watched.get(), event.get()};
    if (error_out.get() != nullptr) handles.push_back(error_out.get());
    const InheritList inherit(std::move(handles));
    const std::string value = std::string(WATCHER_PROTOCOL) + " " + handle_number(shared.get()) + " " +
                              handle_number(watched.get()) + " " + handle_number(event.get()) + " " +
                              handle_number(error_out.get()) + " " + running_label;
    std::wstring environment = environment_block({{WATCHER_VARIABLE, value}}, {});
    std::wstring command_line = L"\"" + exe.wstring() + L"\"";
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdError = error_out.get();
    startup.lpAttributeList = inherit.get();
    PROCESS_INFORMATION info{};
    const bool started = ::CreateProcessW(
        exe.c_str(), command_line.data(), nullptr, nullptr, TRUE,
        CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP, environment.data(),
        nullptr, &startup.StartupInfo, &info);
    if (!started) return;
    ::CloseHandle(info.hThread);
    watcher_process = info.hProcess;
    goodbye_event = goodbye.release();
  } catch (...) {
    // No watcher, as when the system refuses one: the run goes on without it.
  }
}

void dismiss_watcher() noexcept {
  cleanup::disarm_watcher();
  cleanup::mark_normal_end();
  const HANDLE process = watcher_process;
  if (process == nullptr) return;
  watcher_process = nullptr;
  (void)::SetEvent(goodbye_event);
  (void)::WaitForSingleObject(process, DISMISS_WAIT_MS);
  ::CloseHandle(process);
}

void run_if_watcher() noexcept {
  wchar_t value[512];
  const DWORD length =
      ::GetEnvironmentVariableW(to_wide(WATCHER_VARIABLE).c_str(), value, sizeof value / sizeof value[0]);
  if (length == 0 || length >= sizeof value / sizeof value[0]) return;
  // "<protocol> <mapping> <process> <event> <standard error> <label>"
  wchar_t* rest = value;
  const auto next_word = [&rest]() {
    wchar_t* word = rest;
    while (*rest != L'\0' && *rest != L' ') ++rest;
    if (*rest == L' ') *rest++ = L'\0';
    return word;
  };
  const auto next_handle = [&next_word]() {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(next_word(), nullptr, 10)));
  };
  if (next_word() != to_wide(WATCHER_PROTOCOL)) std::_Exit(1);
  const HANDLE mapping = next_handle();
  const HANDLE watched = next_handle();
  const HANDLE goodbye = next_handle();
  const HANDLE error_out = next_handle();
  if (!cleanup::attach_record(mapping)) std::_Exit(1);
  watch(watched, goodbye, error_out, from_wide(rest));
}

}  // namespace platform
