// The checks suite's own main: a listener that prints a line per failed test and a summary, and
// the default printer wrapped in one that forwards every event to it.
#include <cstdio>

#include "gtest/gtest.h"

namespace {

// Adds a second listener beside the wrapped default printer, so each event goes to both. Main
// takes the default printer out of the listener list, hands it to a forwarding object and appends
// that, then appends the summary. The summary keeps one running count that it raises as each test
// ends and prints when the program ends. Nothing resets that count, so it spans the whole program
// and not one iteration.
class FailureSummary : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& info) override {
    ++ended_;
    if (info.result()->Failed()) std::printf("listener: %s.%s failed\n", info.test_suite_name(), info.name());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& run) override {
    std::printf("listener: %d tests ended, %d failed\n", ended_, run.failed_test_count());
  }

 private:
  int ended_ = 0;
};

// Forwards each event to the printer it wraps, as projects do to add to what it prints.
class ForwardingPrinter : public ::testing::TestEventListener {
 public:
  explicit ForwardingPrinter(::testing::TestEventListener* inner) : inner_(inner) {}
  // Release gave up ownership of the inner printer, so it has to be deleted here.
  ~ForwardingPrinter() override { delete inner_; }
  void OnTestProgramStart(const ::testing::UnitTest& run) override { inner_->OnTestProgramStart(run); }
  void OnTestIterationStart(const ::testing::UnitTest& run, int i) override { inner_->OnTestIterationStart(run, i); }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest& run) override { inner_->OnEnvironmentsSetUpStart(run); }
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& run) override { inner_->OnEnvironmentsSetUpEnd(run); }
  void OnTestSuiteStart(const ::testing::TestSuite& suite) override { inner_->OnTestSuiteStart(suite); }
  void OnTestStart(const ::testing::TestInfo& info) override { inner_->OnTestStart(info); }
  void OnTestPartResult(const ::testing::TestPartResult& part) override { inner_->OnTestPartResult(part); }
  void OnTestEnd(const ::testing::TestInfo& info) override { inner_->OnTestEnd(info); }
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override { inner_->OnTestSuiteEnd(suite); }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest& run) override {
    inner_->OnEnvironmentsTearDownStart(run);
  }
  void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& run) override { inner_->OnEnvironmentsTearDownEnd(run); }
  void OnTestIterationEnd(const ::testing::UnitTest& run, int i) override { inner_->OnTestIterationEnd(run, i); }
  void OnTestProgramEnd(const ::testing::UnitTest& run) override { inner_->OnTestProgramEnd(run); }

 private:
  ::testing::TestEventListener* inner_;
};

}  // namespace

// InitGoogleTest comes first so that GoogleTest's flags are parsed before the listeners and the
// run depend on them.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  // Release takes the default printer off the list, so its output comes only through the wrapper
  // and is not printed twice. Append then takes ownership of the wrapper.
  listeners.Append(new ForwardingPrinter(listeners.Release(listeners.default_result_printer())));
  listeners.Append(new FailureSummary);
  // Both listeners must be appended by now to see the run from its first event.
  return RUN_ALL_TESTS();
}
