// GoogleTest's event listeners and the run's counts on the harness: the run's events, as its
// coordinating thread reports them, handed to the listeners a suite appended.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fronts/gtest/src/front_state.hpp"
#include "harness/core/report_writer.hpp"
#include "harness/core/test_registry.hpp"
#include "platform/system.hpp"

namespace testing {

// Turns the harness's run events into calls on a suite's listeners, and keeps the counts that
// UnitTest's getters return. run_about_to_start fills the totals from the declared table and hands
// out the one ListenerBridge, which then hears run_start, test_start, test_result and run_finish
// in each round. Where an event changes the counts, they are updated before the listeners are
// called, so a listener reads current numbers. TestSuite objects made in test_start last until the
// next round's run_start. Append and Release move ownership of listeners into and out of the list
// the bridge walks.
struct TestEventListeners::Appended {
  std::vector<std::unique_ptr<TestEventListener>> listeners;
};

namespace detail {
namespace {

// The run's counts, written by the coordinating thread and read by tests on any thread.
struct Counts {
  // This and the next two describe all declared tests, whether or not the run was handed them;
  // run_about_to_start sets them.
  std::atomic<int> total{0};
  std::atomic<int> suites{0};
  std::atomic<int> disabled{0};
  // From here on the counts belong to one round: run_start sets them anew. Each is atomic only by
  // itself, so several read together may come from different moments.
  std::atomic<int> to_run{0};
  std::atomic<int> suites_to_run{0};
  std::atomic<int> passed{0};
  std::atomic<int> failed{0};
  std::atomic<int> skipped{0};
};
Counts& counts() {
  static Counts made;
  return made;
}

// Cuts at the first dot: "Fast/Queue.Pops/3" gives "Fast/Queue". A name without a dot is returned
// whole, since substr takes npos as the rest of the text. The result views the caller's text.
std::string_view suite_of(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace

// The run's events as GoogleTest's listeners take them (TestEventListener's order).
struct ListenerBridge final : ::harness::ReportWriter {
  // At least 1; run_finish compares it with the rounds completed to find the last one.
  unsigned rounds = 1;
  // Zero-based during a round and raised at the end of run_finish, so it carries over from round
  // to round.
  int iteration = 0;
  std::vector<std::unique_ptr<TestSuite>> suites;  // this round's, in the order they started
  // The keys stay valid while `suites` grows, because each TestSuite is on the heap and only its
  // pointer moves.
  std::unordered_map<std::string_view, TestSuite*> by_name;  // views of the suites' own names
  TestSuite* last = nullptr;  // the suite found last: a run's tests come suite by suite

  // Null both when nothing was ever appended and when everything was released, so callers can skip
  // building a TestInfo that nobody would hear about.
  static std::vector<std::unique_ptr<TestEventListener>>* listeners() {
    TestEventListeners::Appended* appended = UnitTest::GetInstance()->listeners().appended_;
    return appended == nullptr || appended->listeners.empty() ? nullptr : &appended->listeners;
  }
  // Calls the listeners in the order they were appended. The printer_ and xml_generator_ slots are
  // not in this list and get no events from here.
  template <class Event>
  static void each(const Event& event) {
    if (std::vector<std::unique_ptr<TestEventListener>>* all = listeners()) {
      for (const std::unique_ptr<TestEventListener>& listener : *all) event(*listener);
    }
  }

  // Builds a new TestInfo for each event, so OnTestStart and OnTestEnd get different objects for
  // the same test. Each lasts only for its event, and a listener must not keep its address.
  static TestInfo info_of(const ::harness::TestEntry& entry) {
    TestInfo info;
    const std::size_t dot = entry.name.find('.');
    info.suite_ = std::string(suite_of(entry.name));
    info.name_ = dot == std::string_view::npos ? std::string() : std::string(entry.name.substr(dot + 1));
    if (const Parameter* parameter = parameter_of(entry.name)) {
      info.has_type_ = parameter->is_type;
      info.has_value_ = !parameter->is_type;
      info.param_ = parameter->text;
    }
    info.file_ = std::string(entry.source_file);
    info.line_ = static_cast<int>(entry.start_line);
    info.should_run_ = !disabled(entry.name);
    return info;
  }

  // Null means that no test of this suite has started in this round. A hit in the map also becomes
  // `last`, which spares the lookup for the tests that follow.
  TestSuite* suite_named(std::string_view name) {
    if (last != nullptr && last->name_ == name) return last;
    const auto found = by_name.find(name);
    if (found == by_name.end()) return nullptr;
    return last = found->second;
  }
  // A DISABLED_ test the run does not run (--gtest_also_run_disabled_tests runs them as any other):
  // ignored in the table the run was given, so only an ignored one is looked at.
  static bool is_disabled(const ::harness::TestEntry& entry) {
    return entry.ignore && !FLAGS_gtest_also_run_disabled_tests && disabled(entry.name);
  }

  void run_start(std::uint64_t test_count, std::optional<std::uint64_t>) override {
    // Begins with everything in the round, and test_start takes off each disabled test as it comes
    // up: 10 tests with 2 disabled go from 10 to 8.
    counts().to_run = static_cast<int>(test_count);
    counts().passed = 0;
    counts().failed = 0;
    counts().skipped = 0;
    counts().suites_to_run = 0;
    // The map and `last` go before the suites they point into, so neither is left referring to a
    // destroyed TestSuite.
    by_name.clear();
    last = nullptr;
    suites.clear();
    const UnitTest& unit = *UnitTest::GetInstance();
    // Sent in the first round only, while the iteration events below go out in every round.
    if (iteration == 0) each([&](TestEventListener& listener) { listener.OnTestProgramStart(unit); });
    each([&](TestEventListener& listener) {
      listener.OnTestIterationStart(unit, iteration);
      // Only announced: no environment is set up between these two calls.
      listener.OnEnvironmentsSetUpStart(unit);
      listener.OnEnvironmentsSetUpEnd(unit);
    });
  }

  void test_start(const ::harness::TestEntry& entry) override {
    if (is_disabled(entry)) {
      // Counted in the run's tests, not in GoogleTest's tests to run.
      --counts().to_run;
      if (listeners() == nullptr) return;
      const TestInfo info = info_of(entry);
      each([&](TestEventListener& listener) { listener.OnTestDisabled(info); });
      return;
    }
    TestSuite* suite = suite_named(suite_of(entry.name));
    // A suite starts with its first test that is not disabled. One with nothing but disabled tests
    // therefore gets no start or end event and is not in suites_to_run.
    if (suite == nullptr) {
      suite = suites.emplace_back(std::make_unique<TestSuite>()).get();
      suite->name_ = std::string(suite_of(entry.name));
      by_name.emplace(suite->name_, suite);
      last = suite;
      ++counts().suites_to_run;
      each([&](TestEventListener& listener) {
        // The same event under both of GoogleTest's names, so a listener that overrides either one
        // hears it.
        listener.OnTestSuiteStart(*suite);
        listener.OnTestCaseStart(*suite);
      });
    }
    ++suite->started_;
    if (listeners() == nullptr) return;
    const TestInfo info = info_of(entry);
    each([&](TestEventListener& listener) { listener.OnTestStart(info); });
  }

  void test_result(const ::harness::FinishedTest& finished, const ::harness::RunTally&) override {
    // Mirrors test_start: a disabled test has already been reported through OnTestDisabled and
    // must not enter the result counts as well.
    if (is_disabled(finished.entry)) return;
    const bool failed = finished.outcome.is_failure();
    // Failure is decided first, so each test lands in exactly one of failed, skipped and passed. A
    // test ignored for a reason other than being disabled counts as skipped.
    const bool skipped = !failed && finished.outcome.kind == ::harness::TestOutcome::Kind::Ignored;
    ++(failed ? counts().failed : skipped ? counts().skipped : counts().passed);
    if (TestSuite* suite = suite_named(suite_of(finished.entry.name))) {
      ++(failed ? suite->failed_ : skipped ? suite->skipped_ : suite->passed_);
    }
    if (listeners() == nullptr) return;
    const TestInfo info = info_of(finished.entry);
    info.result_.nonfatal_ = failed;
    info.result_.skipped_ = skipped;
    // Without a measured time, elapsed_ms_ keeps its initial value. The cast drops fractions, so
    // 1.9 ms is reported as 1.
    if (finished.exec_time) {
      info.result_.elapsed_ms_ =
          std::chrono::duration_cast<std::chrono::milliseconds>(*finished.exec_time).count();
    }
    each([&](TestEventListener& listener) { listener.OnTestEnd(info); });
  }

  bool run_finish(const ::harness::RunTally&, const ::harness::RunResults&) override {
    const UnitTest& unit = *UnitTest::GetInstance();
    // Suites all end here, in the order they started, and not after their own last test.
    for (const std::unique_ptr<TestSuite>& suite : suites) {
      each([&](TestEventListener& listener) {
        listener.OnTestSuiteEnd(*suite);
        listener.OnTestCaseEnd(*suite);
      });
    }
    each([&](TestEventListener& listener) {
      listener.OnEnvironmentsTearDownStart(unit);
      listener.OnEnvironmentsTearDownEnd(unit);
      listener.OnTestIterationEnd(unit, iteration);
    });
    ++iteration;
    // Checked after the increment: with 3 rounds, `iteration` becomes 3 at the end of the third,
    // and only then does the program end event go out.
    if (static_cast<unsigned>(iteration) == rounds) {
      each([&](TestEventListener& listener) { listener.OnTestProgramEnd(unit); });
    }
    return true;
  }
};

namespace {

ListenerBridge& bridge() {
  static ListenerBridge made;
  return made;
}

}  // namespace

::harness::ReportWriter& run_about_to_start(std::size_t handed, unsigned rounds) {
  const ::harness::TestTable declared = ::harness::declared_tests();
  // A set, because tests of one suite need not be neighbours in the table: A.x, B.y and A.z make 3
  // tests but 2 suites.
  std::set<std::string_view> suites;
  int disabled_tests = 0;
  for (const ::harness::TestEntry& entry : declared) {
    suites.insert(suite_of(entry.name));
    if (disabled(entry.name)) ++disabled_tests;
  }
  counts().total = static_cast<int>(declared.size());
  counts().suites = static_cast<int>(suites.size());
  counts().disabled = disabled_tests;
  counts().to_run = static_cast<int>(handed);
  // Zero is taken as one round; otherwise `iteration` would already be 1 at its first comparison
  // and OnTestProgramEnd would never be sent.
  bridge().rounds = rounds == 0 ? 1 : rounds;
  return bridge();
}

}  // namespace detail

// Both slots start with a listener that does nothing, so a suite that releases and deletes the
// default printer, as is common, gets a real object.
TestEventListeners::TestEventListeners()
    : printer_(new EmptyTestEventListener), xml_generator_(new EmptyTestEventListener) {}

// Must stay where Appended is a complete type, so that its unique_ptrs delete the listeners. Slots
// emptied by Release are null, which delete accepts.
TestEventListeners::~TestEventListeners() {
  delete appended_;
  delete printer_;
  delete xml_generator_;
}

// Takes ownership: the listener must come from new and not be deleted by the caller unless Release
// gives it back. Null is ignored.
void TestEventListeners::Append(TestEventListener* listener) {
  if (listener == nullptr) return;
  if (appended_ == nullptr) appended_ = new Appended;
  appended_->listeners.emplace_back(listener);
}

// Hands ownership back to the caller, who must then delete the listener. Returns null for null or
// for a listener not held here.
TestEventListener* TestEventListeners::Release(TestEventListener* listener) {
  if (listener == nullptr) return nullptr;
  for (TestEventListener** held : {&printer_, &xml_generator_}) {
    if (*held == listener) {
      *held = nullptr;
      return listener;
    }
  }
  if (appended_ == nullptr) return nullptr;
  for (auto it = appended_->listeners.begin(); it != appended_->listeners.end(); ++it) {
    if (it->get() == listener) {
      (void)it->release();
      // The unique_ptr has to let go before this erase, which would otherwise delete the listener
      // being returned.
      appended_->listeners.erase(it);
      return listener;
    }
  }
  return nullptr;
}

TestEventListeners& UnitTest::listeners() {
  static TestEventListeners made;
  return made;
}

int UnitTest::total_test_count() const { return detail::counts().total; }
int UnitTest::total_test_suite_count() const { return detail::counts().suites; }
int UnitTest::test_suite_to_run_count() const { return detail::counts().suites_to_run; }
int UnitTest::test_to_run_count() const { return detail::counts().to_run; }
int UnitTest::disabled_test_count() const { return detail::counts().disabled; }
int UnitTest::successful_test_count() const { return detail::counts().passed; }
int UnitTest::failed_test_count() const { return detail::counts().failed; }
int UnitTest::skipped_test_count() const { return detail::counts().skipped; }
// The seed is reported only for a shuffled run; otherwise it is 0, whatever the flag holds.
int UnitTest::random_seed() const { return FLAGS_gtest_shuffle ? FLAGS_gtest_random_seed : 0; }

const char* UnitTest::original_working_dir() const {
  // Read once, on the first call, which RUN_ALL_TESTS makes before any test runs.
  static const std::string folder = [] {
    // The error_code overload does not throw for a folder that cannot be read; the result is then
    // an empty string.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : platform::path_bytes(current);
  }();
  // The pointer stays valid because `folder` is static and never changed.
  return folder.c_str();
}

}  // namespace testing
