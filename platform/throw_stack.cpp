// The stacks of exceptions as they are thrown (backtrace.hpp): __cxa_throw wrapped at link time.
//
// The wrap and the lookup agree on an exception by its object's address, the pointer __cxa_throw
// receives. A stack is kept from the throw until the exception object is destroyed: the wrap hands
// __cxa_throw a destructor of its own, which frees the exception's slot and then calls the
// object's real destructor. A slot therefore never outlives its exception, so another exception
// later placed at the same address (by a throw the wrap does not see) cannot be given its stack;
// and an exception rethrown, or handed to another thread by std::exception_ptr, keeps it.
#include <atomic>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "platform/backtrace.hpp"
#include "platform/os/backtrace_os.hpp"

namespace platform {
namespace {

// Frames kept per exception: a deeper stack loses its outer frames, below the test body.
constexpr std::size_t THROW_FRAMES = 64;
// Exceptions alive at once that keep their stacks (nested throws in destructors, exceptions held
// by std::exception_ptr); one thrown while all are taken keeps none.
constexpr std::size_t THROW_SLOTS = 32;

struct ThrowSlot {
  // The exception object the slot belongs to; nullptr when free, CLAIMED while the wrap fills it.
  std::atomic<void*> object{nullptr};
  void (*destroy)(void*) = nullptr;  // the object's own destructor, as __cxa_throw was given it
  std::size_t count = 0;
  // Zeroed by its initialiser, so that the slots are constant-initialised: no code writes their
  // pages at each start, which a test run in a process of its own pays per test.
  void* addresses[THROW_FRAMES]{};
};

ThrowSlot slots[THROW_SLOTS];
void* const CLAIMED = &slots;
std::atomic<bool> capturing{false};

[[maybe_unused]] void forget_stack(void* object) {
  void (*destroy)(void*) = nullptr;
  for (ThrowSlot& slot : slots) {
    if (slot.object.load(std::memory_order_acquire) != object) continue;
    destroy = slot.destroy;
    slot.object.store(nullptr, std::memory_order_release);
    break;
  }
  if (destroy != nullptr) destroy(object);
}

// The object an exception_ptr refers to. Both C++ runtimes of GCC and clang (libstdc++ and libc++)
// hold in it exactly the address of the thrown object, as __cxa_throw received it.
void* exception_object(const std::exception_ptr& error) {
  static_assert(sizeof(std::exception_ptr) == sizeof(void*), "an exception_ptr of another runtime");
  void* object = nullptr;
  std::memcpy(&object, static_cast<const void*>(&error), sizeof object);
  return object;
}

}  // namespace

#if defined(NAI_WRAPS_CXA_THROW)

bool thrown_stack_supported() noexcept { return true; }

void capture_thrown_stacks(bool on) noexcept {
  if (on) {
    // The first stack capture may load the unwinder's library; a throw should not be first.
    void* warm_up[1];
    (void)stack_addresses(warm_up, 1, 0);
  }
  capturing.store(on, std::memory_order_relaxed);
}

#else

bool thrown_stack_supported() noexcept { return false; }

void capture_thrown_stacks(bool) noexcept {}

#endif

std::optional<std::vector<StackFrame>> thrown_stack(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  void* const object = exception_object(error);
  for (const ThrowSlot& slot : slots) {
    // `error` keeps the exception, hence its slot, alive while the frames are read.
    if (slot.object.load(std::memory_order_acquire) == object) {
      std::vector<StackFrame> frames = frames_at(slot.addresses, slot.count, 128);
      // The capture's own frames are dropped by name: how many there are differs with the build
      // (a sanitizer's unwinder starts elsewhere than the system's).
      for (std::size_t i = 0; i < frames.size() && i < 4; ++i) {
        if (frames[i].function.starts_with("__wrap___cxa_throw")) {
          frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(i) + 1);
          break;
        }
      }
      return frames;
    }
  }
  return std::nullopt;
}

}  // namespace platform

#if defined(NAI_WRAPS_CXA_THROW)

// The names the linker's --wrap=__cxa_throw gives: every call of __cxa_throw in the executable
// reaches the first, which reaches the runtime's own through the second.
// Weak on ELF: an executable that links this file without the option (the platform library alone,
// not the harness) still links; nothing calls the wrap there.
#if defined(__ELF__)
#define NAI_WEAK_ON_ELF [[gnu::weak]]
#else
#define NAI_WEAK_ON_ELF
#endif
// Neither is declared [[noreturn]], though neither returns: so the compiler ends the wrap with a
// jump rather than a call, and the unwinder has no frame more to walk through for each throw.
extern "C" {
NAI_WEAK_ON_ELF void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
}

void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  using platform::slots;
  if (platform::capturing.load(std::memory_order_relaxed)) {
    for (platform::ThrowSlot& slot : slots) {
      void* free = nullptr;
      if (!slot.object.compare_exchange_strong(free, platform::CLAIMED, std::memory_order_acquire)) continue;
      slot.destroy = destroy;
      // This frame is kept here and dropped when the stack is read (thrown_stack).
      slot.count = platform::stack_addresses(slot.addresses, platform::THROW_FRAMES, 0);
      slot.object.store(object, std::memory_order_release);
      destroy = platform::forget_stack;
      break;
    }
  }
  __real___cxa_throw(object, type, destroy);
}

#endif
