// Per-thread capture: what a test's thread writes lands in that thread's buffer only, a capture
// starts empty however often the thread captured before, a run that stops finds by thread id
// what a test still running has captured so far, and a long failure message is shared with the
// failure instead of copied.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "harness/check.hpp"
#include "harness/core/capture.hpp"
#include "platform/system.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using harness_test::Gate;

TEST(Capture, ThreadsCaptureSideBySideEachItsOwnOutput) {
  harness::install_capture_streams();
  std::string outputs[2];
  Gate both_writing;
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 3; ++round) {
        harness::CaptureScope capture;
        std::cout << "out " << t << " round " << round << "\n";
        if (round == 1 && t == 1) both_writing.open();
        if (round == 1 && t == 0) {
          EXPECT_TRUE(both_writing.wait());
        }
        std::cerr << "err " << t << "\n";
        outputs[t] = capture.finish().str();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(outputs[0], "out 0 round 2\nerr 0\n");
  EXPECT_EQ(outputs[1], "out 1 round 2\nerr 1\n");
}

TEST(Capture, WhatARunningTestCapturedSoFarIsFoundByItsThreadId) {
  harness::install_capture_streams();
  Gate written;
  Gate copied;
  Gate finished;
  Gate may_end;
  std::uint64_t thread_id = 0;
  std::thread test([&] {
    thread_id = platform::current_thread_id();
    {
      harness::CaptureScope earlier;
      std::cout << "from an earlier test\n";
    }
    {
      harness::CaptureScope capture;
      std::cout << "so far";
      written.open();
      EXPECT_TRUE(copied.wait());
      std::cout << " and more";
      EXPECT_EQ(capture.finish(), "so far and more");
    }
    finished.open();
    EXPECT_TRUE(may_end.wait());
  });
  ASSERT_TRUE(written.wait());
  EXPECT_EQ(harness::captured_so_far(thread_id), std::optional<std::string>("so far"));
  copied.open();
  ASSERT_TRUE(finished.wait());
  EXPECT_EQ(harness::captured_so_far(thread_id), std::nullopt) << "the capture has ended";
  may_end.open();
  test.join();
  EXPECT_EQ(harness::captured_so_far(thread_id), std::nullopt) << "the thread has ended";
  EXPECT_EQ(harness::captured_so_far(platform::current_thread_id()), std::nullopt);
}

TEST(Capture, ALongFailureMessageIsHeldOnceByTheFailureAndTheCapture) {
  harness::install_capture_streams();
  const std::string text(100 * 1024, 'm');
  std::string message = text;
  const void* const held = message.data();
  const auto at = [](std::string_view bytes) { return static_cast<const void*>(bytes.data()); };
  harness::CaptureScope capture;
  std::cout << "before the failure\n";
  std::optional<harness::TestFailure> failure;
  try {
    harness::fail(std::move(message));
  } catch (harness::TestFailure& thrown) {
    failure.emplace(std::move(thrown));
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(at(failure->message()), held);
  // A run that stops now copies what the test captured so far: the message is shared, not copied.
  const std::optional<harness::CapturedOutput> so_far = harness::captured_so_far(platform::current_thread_id());
  ASSERT_TRUE(so_far);
  EXPECT_EQ(at(so_far->pieces()[1]), held);
  std::cout << "after the failure\n";
  const harness::CapturedOutput output = capture.finish();
  EXPECT_EQ(at(output.pieces()[1]), held);
  EXPECT_EQ(output.pieces()[0].substr(0, 19), "before the failure\n");
  EXPECT_TRUE(output.pieces()[2].ends_with("\nafter the failure\n"));

  // Taken from the failure while the output still shares it, the message is copied: the output
  // keeps its bytes.
  const std::string taken = std::move(*failure).take_message();
  EXPECT_NE(at(taken), held);
  EXPECT_EQ(taken, text);
  failure.reset();
  EXPECT_EQ(at(output.pieces()[1]), held);
  EXPECT_TRUE(output.pieces()[1] == text);
}

}  // namespace
