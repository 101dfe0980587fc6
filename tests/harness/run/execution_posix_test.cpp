// What the operating system shows of a run's threads (POSIX: read back with pthread_getname_np).

#include <pthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "harness/run/execution.hpp"
#include "tests/support/recording_writer.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using namespace std::chrono_literals;

std::string os_name_seen;

void sleeps_then_reads_its_os_name() {
  std::this_thread::sleep_for(200ms);
  char buffer[64] = {};
  pthread_getname_np(pthread_self(), buffer, sizeof buffer);
  os_name_seen = buffer;
}

// A test that takes its time shows under its own name (cut to 15 bytes), with or without tests
// announced ahead.
TEST(OsThreadNames, ATestThatTakesItsTimeShowsUnderItsName) {
  const harness::TestEntry table[] = {
      harness_test::make_entry("takes_its_time::slowly", harness::test_body<&sleeps_then_reads_its_os_name>)};
  for (const bool hides_starts : {false, true}) {
    for (const std::uint64_t threads : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(threads) + (hides_starts ? " threads, announced ahead" : " threads"));
      os_name_seen.clear();
      harness_test::RecordingWriter writer;
      writer.hides_starts = hides_starts;
      EXPECT_TRUE(harness::run_tests(harness::RunOptions{}, table, writer, threads));
      EXPECT_EQ(os_name_seen, "takes_its_time:");
    }
  }
}

}  // namespace
