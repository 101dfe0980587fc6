#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/backtrace.hpp"
#include "platform/backtrace_symbolizer.hpp"
#include "platform/os/backtrace_os.hpp"
#include "platform/os/win32_util.hpp"

namespace platform {
namespace {

// The executable's path for libbacktrace, which opens it with the C runtime's narrow open(): the
// short form where the file system keeps one, so that a name outside the ANSI code page still
// opens.
std::string executable_path(const std::wstring& path) {
  std::wstring short_path(MAX_PATH, L'\0');
  const DWORD length = ::GetShortPathNameW(path.c_str(), short_path.data(), MAX_PATH);
  const std::wstring& chosen = length != 0 && length < MAX_PATH ? short_path.substr(0, length) : path;
  const int size = ::WideCharToMultiByte(CP_ACP, 0, chosen.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, chosen.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  narrow.pop_back();
  return narrow;
}

// The image base the executable was linked for, from its file's PE header (0 if unreadable): the
// loader rewrites the header in memory when it places the image elsewhere.
std::uintptr_t linked_image_base(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS64 nt{};
  if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return 0;
  if (!in.seekg(dos.e_lfanew) || !in.read(reinterpret_cast<char*>(&nt), sizeof nt)) return 0;
  if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return 0;
  return static_cast<std::uintptr_t>(nt.OptionalHeader.ImageBase);
}

std::uintptr_t load_bias(HMODULE module, std::uintptr_t linked_base) {
  return linked_base == 0 ? 0 : reinterpret_cast<std::uintptr_t>(module) - linked_base;
}

struct Program {
  HMODULE module = ::GetModuleHandleW(nullptr);
  // Where the image lies relative to the base it was linked for. GCC 12's libbacktrace looks
  // addresses up as if the image lay at that base, which Windows' address space layout
  // randomisation need not keep.
  std::uintptr_t bias = 0;
  const Symbolizer symbolizer;

  explicit Program(const std::wstring& path)
      : bias(load_bias(module, linked_image_base(path))),
        // Never freed: libbacktrace keeps the name and opens the file when first asked.
        symbolizer((new std::string(executable_path(path)))->c_str()) {}
};

std::wstring module_path(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  return std::wstring(path, length);
}

const Program& program() {
  static const Program program(module_path(nullptr));
  return program;
}

}  // namespace

[[gnu::noinline]] std::size_t stack_addresses(void** addresses, std::size_t capacity, std::size_t skip) noexcept {
  // RtlCaptureStackBackTrace takes at most 62 frames in one call on older systems.
  constexpr std::size_t per_call = 62;
  std::size_t written = 0;
  auto from = static_cast<ULONG>(skip + 1);  // and stack_addresses itself
  while (written < capacity) {
    const auto wanted = static_cast<ULONG>(std::min(per_call, capacity - written));
    const USHORT count = ::CaptureStackBackTrace(from, wanted, addresses + written, nullptr);
    written += count;
    if (count < wanted) break;
    from += count;
  }
  return written;
}

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  std::vector<void*> addresses(max_frames);
  // One frame skipped: capture_stack itself.
  addresses.resize(stack_addresses(addresses.data(), addresses.size(), 1));
  return frames_at(addresses.data(), addresses.size(), max_frames);
}

std::vector<StackFrame> frames_at(void* const* addresses, std::size_t count, std::size_t max_frames) {
  const Program& executable = program();
  std::vector<StackFrame> frames;
  for (std::size_t i = 0; i < count && frames.size() < max_frames; ++i) {
    StackFrame located;
    located.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    HMODULE module = nullptr;
    // One byte back from the return address: inside the call, even when it ends a function.
    const std::uintptr_t call = located.address - 1;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(call), &module) != 0) {
      const std::wstring path = module_path(module);
      if (!path.empty()) located.module = from_wide(path);
      located.offset = located.address - reinterpret_cast<std::uintptr_t>(module);
    }
    // libbacktrace reads the executable only; the statically linked program holds all but the
    // system's frames.
    if (module != nullptr && module == executable.module) {
      executable.symbolizer.append_frames(call - executable.bias, located, frames);
    } else {
      frames.push_back(std::move(located));
    }
  }
  if (frames.size() > max_frames) frames.resize(max_frames);
  return frames;
}

}  // namespace platform
