/*
 * Ties each thread to the test it runs and to its innermost context through thread-local pointers,
 * so checks, skips and properties find their test without being passed it. A helper thread enters
 * by run_on_test_thread, which installs the same RunningTest there; failures and properties from
 * several threads thus meet in one object, guarded by its mutex. Shared objects and interned texts
 * live in process-wide stores instead, each behind its own mutex.
 */
#include "harness/core/running_test.hpp"

#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "harness/check.hpp"
#include "harness/context.hpp"
#include "harness/current_test.hpp"
#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/shared.hpp"
#include "platform/stop_signals.hpp"

namespace harness {
namespace {

thread_local detail::RunningTest* tls_test = nullptr;
// Head of a list linked through `outer_`. Each thread starts with an empty one, so a helper
// thread's reports lack the contexts open on the thread that started it.
thread_local const context* tls_innermost = nullptr;
thread_local bool tls_helper_thread = false;

}  // namespace

namespace detail {

void RunningTest::record(std::string_view message) {
  std::lock_guard lock(mutex_);
  // After failures "a" and "b", `first_` holds "a" and the count is 2.
  if (!first_) first_.emplace(message);
  ++count_;
}

unsigned RunningTest::recorded() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::optional<std::string> RunningTest::first_failure() const {
  std::lock_guard lock(mutex_);
  return first_;
}

void RunningTest::set_property(std::string_view name, std::string_view value) {
  std::lock_guard lock(mutex_);
  // Overwriting in place keeps the first position: a=1, b=2, a=3 leaves a=3, b=2.
  for (auto& [held, set] : properties_) {
    if (held == name) {
      set = value;
      return;
    }
  }
  properties_.emplace_back(name, value);
}

TestProperties RunningTest::take_properties() {
  std::lock_guard lock(mutex_);
  return std::exchange(properties_, {});
}

// Saving the previous test lets scopes nest, provided they end in reverse order on the same
// thread.
RunningTestScope::RunningTestScope(RunningTest& test) noexcept : previous_(tls_test) { tls_test = &test; }

RunningTestScope::~RunningTestScope() { tls_test = previous_; }

RunningTest* running_test() noexcept { return tls_test; }

bool on_harness_thread() noexcept { return tls_helper_thread; }

void run_on_test_thread(RunningTest* test, void (*body)(void*), void* context) {
  if (test == nullptr) {
    // Started where no test runs: a plain thread, whose failures end the process.
    body(context);
    return;
  }
  platform::prepare_thread_for_crashes();
  // Nothing clears this flag, so the test's own thread must not come through here: Section would
  // then refuse it.
  tls_helper_thread = true;
  RunningTestScope scope(*test);
  const CaptureAttach attach(test->capture);
  set_report_thread_name(test->entry->name);
  // An exception leaving a thread's function would end the process. The handlers sit inside
  // `scope` and `attach`, so they still report with the test and its capture in place.
  try {
    body(context);
  } catch (TestFailure& failure) {
    // Its report is written: the failure is the test's.
    test->record(failure.message());
  } catch (TestSkipped&) {
    record_failure("harness::skip was called on a harness::thread; only the test's own thread can skip it");
  } catch (...) {
    const BodyEnd end = foreign_failure(*test->entry, std::current_exception());
    test->record(end.text ? end.text->str() : "a harness::thread threw a value of type `" + end.type_name + "`");
  }
}

// The objects of shared<T>(), in the order they were made.
std::mutex shared_mutex;
std::vector<std::pair<void*, void (*)(void*)>>& shared_objects() {
  static auto* objects = new std::vector<std::pair<void*, void (*)(void*)>>;  // used until the end
  return *objects;
}

void* shared_object(void*& made, void* (*make)(), void (*destroy)(void*)) {
  // Held while `make` runs, so threads racing for the first use get one object.
  std::lock_guard lock(shared_mutex);
  if (made == nullptr) {
    // A constructor that throws leaves `made` empty: the exception reaches the caller, and the
    // next use tries again.
    void* object = make();
    shared_objects().emplace_back(object, destroy);
    made = object;
  }
  return made;
}

}  // namespace detail

void destroy_shared_objects() {
  std::vector<std::pair<void*, void (*)(void*)>> objects;
  {
    std::lock_guard lock(detail::shared_mutex);
    // Swapping the list out lets the destroy functions run without the mutex.
    objects.swap(detail::shared_objects());
  }
  for (auto object = objects.rbegin(); object != objects.rend(); ++object) object->second(object->first);
}

std::string_view intern(std::string text) {
  static std::mutex mutex;
  static auto* texts = new std::deque<std::string>;  // never freed: views of it last for the run
  std::lock_guard lock(mutex);
  // A deque's emplace_back leaves existing strings where they are; a growing vector would move
  // them and break earlier views.
  return texts->emplace_back(std::move(text));
}

std::string_view current_test_name() {
  const detail::RunningTest* test = tls_test;
  return test != nullptr && test->entry != nullptr ? test->entry->name : std::string_view();
}

void skip(std::string reason) {
  if (tls_test == nullptr) fail("harness::skip was called where no test runs: " + reason);
  throw TestSkipped(std::move(reason));
}

void record_property(std::string_view name, std::string_view value) {
  if (tls_test == nullptr) {
    // The dereference below relies on `fail` not returning.
    fail("harness::record_property was called where no test runs: " + std::string(name) + "=" + std::string(value));
  }
  tls_test->set_property(name, value);
}

context::context(Line line) : line_(std::move(line.text)), outer_(tls_innermost) { tls_innermost = this; }

context::~context() { tls_innermost = outer_; }

std::string context::line_of(std::string_view name, const std::string& value) {
  std::string line = "with ";
  line.append(name).append(" = ").append(value);
  return line;
}

std::string context_lines() {
  std::vector<const context*> chain;
  for (const context* c = tls_innermost; c != nullptr; c = c->outer_) chain.push_back(c);
  std::string lines;
  // The chain runs from the innermost outwards, so it is reversed: "b" inside "a" gives "\na\nb",
  // and no context gives "".
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) lines.append("\n").append((*c)->line_);
  return lines;
}

}  // namespace harness
