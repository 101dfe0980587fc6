// The stacks kept for exceptions as they are thrown (platform/backtrace.hpp), in an executable
// linked with the harness's wrap of __cxa_throw: which exception a stack belongs to through
// rethrows, copies, nested throws and threads, how long it is kept, and when none is kept.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/backtrace.hpp"

namespace {

// Capture on for the test's length.
class Capturing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::thrown_stack_supported()) GTEST_SKIP() << "this build keeps no thrown stacks";
    platform::capture_thrown_stacks(true);
  }
  void TearDown() override { platform::capture_thrown_stacks(false); }
};

[[gnu::noinline]] void throw_here() { throw std::runtime_error("here"); }

[[gnu::noinline]] void rethrow_caught() {
  try {
    throw_here();
  } catch (const std::runtime_error&) {
    throw;
  }
}

[[gnu::noinline]] void throw_a_copy() {
  try {
    throw_here();
  } catch (const std::runtime_error& error) {
    throw error;  // NOLINT: a new exception, on purpose
  }
}

std::exception_ptr caught(void (*call)()) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The name of the innermost frame of the stack kept for `error`, or "<none>".
std::string thrower(const std::exception_ptr& error) {
  const std::optional<std::vector<platform::StackFrame>> frames = platform::thrown_stack(error);
  if (!frames) return "<none>";
  if (frames->empty()) return "<empty>";
  return frames->front().function;
}

TEST_F(Capturing, StackStartsAtTheThrowAndFollowsTheExceptionNotTheLastThrow) {
  EXPECT_EQ(thrower(caught(throw_here)), "(anonymous namespace)::throw_here()");
  // `throw;` rethrows the same exception; `throw error;` throws a new one from where it stands.
  EXPECT_EQ(thrower(caught(rethrow_caught)), "(anonymous namespace)::throw_here()");
  EXPECT_EQ(thrower(caught(throw_a_copy)), "(anonymous namespace)::throw_a_copy()");
  // Held while other exceptions come and go, and read on another thread.
  const std::exception_ptr held = caught(throw_here);
  for (int i = 0; i < 100; ++i) (void)caught(throw_a_copy);
  std::string elsewhere;
  std::thread([&] { elsewhere = thrower(held); }).join();
  EXPECT_EQ(elsewhere, "(anonymous namespace)::throw_here()");
  EXPECT_EQ(thrower(nullptr), "<none>");
  // Made without a throw: nothing to keep.
  EXPECT_EQ(thrower(std::make_exception_ptr(std::runtime_error("made"))), "<none>");
}

struct ThrowsWhileUnwinding {
  ~ThrowsWhileUnwinding() {
    try {
      throw std::logic_error("inner");
    } catch (const std::logic_error&) {
    }
  }
};

[[gnu::noinline]] void throw_past_a_destructor() {
  const ThrowsWhileUnwinding guard;
  throw_here();
}

TEST_F(Capturing, ANestedThrowInADestructorKeepsTheOuterStack) {
  EXPECT_EQ(thrower(caught(throw_past_a_destructor)), "(anonymous namespace)::throw_here()");
}

// A stack lives as long as its exception: once it is destroyed, an exception thrown unseen (here:
// with capture off) is not given it, even at the same address; a full table keeps no more.
TEST_F(Capturing, AStackEndsWithItsExceptionAndAFullTableKeepsNone) {
  (void)caught(throw_here);
  platform::capture_thrown_stacks(false);
  EXPECT_EQ(thrower(caught(throw_here)), "<none>");
  platform::capture_thrown_stacks(true);

  std::vector<std::exception_ptr> alive;
  for (int i = 0; i < 40; ++i) alive.push_back(caught(throw_here));
  EXPECT_EQ(thrower(alive.front()), "(anonymous namespace)::throw_here()");
  EXPECT_EQ(thrower(alive.back()), "<none>");
  alive.clear();
  EXPECT_EQ(thrower(caught(throw_here)), "(anonymous namespace)::throw_here()") << "slots freed with their exceptions";
}

}  // namespace
