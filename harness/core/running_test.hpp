#pragma once
// The test running on a thread, as the checks, contexts and threads of a test find it: its name,
// where its output goes, and the failures recorded without ending it.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "harness/core/outcome.hpp"
#include "harness/test_entry.hpp"
#include "harness/thread.hpp"

namespace harness {

struct CaptureBuffer;

namespace detail {

struct RunningTest {
  const TestEntry* entry = nullptr;
  CaptureBuffer* capture = nullptr;  // the test's capture buffer; nullptr when capture is off

  // Records a failure that did not end the test (an expect_*, a failure on a harness::thread):
  // the test fails when it ends, and the first one's message is kept for the should-panic rules.
  void record(std::string_view message);
  // The first recorded failure's message, or nothing when none was recorded.
  std::optional<std::string> first_failure() const;
  // Sets the property `name` (record_property), in the order first recorded.
  void set_property(std::string_view name, std::string_view value);
  // The properties set, taken: none are left.
  TestProperties take_properties();
  // How many failures were recorded.
  unsigned recorded() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> first_;
  TestProperties properties_;
  unsigned count_ = 0;
};

// Whether the calling thread is a harness::thread of a test (not the test's own thread).
bool on_harness_thread() noexcept;

// While alive, `test` is the calling thread's running test.
class RunningTestScope {
 public:
  explicit RunningTestScope(RunningTest& test) noexcept;
  ~RunningTestScope();
  RunningTestScope(const RunningTestScope&) = delete;
  RunningTestScope& operator=(const RunningTestScope&) = delete;

 private:
  RunningTest* previous_;
};

}  // namespace detail

// Destroys the objects of harness::shared<T>(), the last made first. Once the run is over.
void destroy_shared_objects();

// Interns `text` for the rest of the process: the view stays valid after its owner ends.
std::string_view intern(std::string text);

}  // namespace harness
