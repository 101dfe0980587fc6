// Faults of the child process as the runner meets them: a child that ignores its input, one that
// floods its output, one that is killed. Nothing the child wrote may be lost.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "sanitized.hpp"

namespace {

using faults::SANITIZED;

platform::Command fault_child(const char* mode, std::uint64_t number) {
  return std::move(platform::Command(FAULT_CHILD_EXE).arg(mode).arg(std::to_string(number)));
}

// Peak resident size of this process so far, in bytes.
std::uint64_t peak_rss() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

TEST(ChildFaults, ChildThatExitsWithoutReadingItsInputLosesNoOutput) {
  // More input than a pipe holds, so the writer meets the closed pipe; SIGPIPE is at its default
  // in this process, so a write that raised it would end the test.
  constexpr std::uint64_t OUTPUT = 1024 * 1024 + 17;
  const platform::ProcessResult result =
      fault_child("no-read", OUTPUT).input(std::string(16 * 1024 * 1024, 'i')).run();
  EXPECT_TRUE(result.status.success()) << result.status.debug();
  EXPECT_EQ(result.out, std::string(OUTPUT, 'o'));
  EXPECT_EQ(result.err, std::string(OUTPUT, 'e'));
}

TEST(ChildFaults, OneGibibyteIsDrainedExactlyAndHeldOnce) {
  constexpr std::uint64_t BYTES = std::uint64_t{1} << 30;
  const std::uint64_t peak_before = peak_rss();
  const platform::ProcessResult result = fault_child("flood", BYTES).run();
  const std::uint64_t peak_after = peak_rss();
  ASSERT_TRUE(result.status.success()) << result.status.debug();
  ASSERT_EQ(result.out.size(), BYTES);
  EXPECT_EQ(result.err, "");
  // Each 8-byte word holds its own index: a piece lost, repeated or misplaced shifts every word
  // after it, so a sample of words finds it.
  const auto word_at = [&](std::uint64_t index) {
    std::uint64_t word = 0;
    std::memcpy(&word, result.out.data() + index * 8, 8);
    return word;
  };
  const std::uint64_t words = BYTES / 8;
  for (std::uint64_t i = 0; i < words; i += 4093) ASSERT_EQ(word_at(i), i) << "word " << i;
  ASSERT_EQ(word_at(words - 1), words - 1);
  // Held once: a doubling buffer or a second full copy would need at least half as much again.
  // A sanitizer's shadow memory grows with the output too, so the bound is judged only without one.
  if (!SANITIZED) {
    EXPECT_LT(peak_after - peak_before, BYTES + BYTES / 2)
        << "peak resident size grew by " << (peak_after - peak_before) / (1024 * 1024) << " MiB";
  }
}

TEST(ChildFaults, ChildKilledBySignalIsNeverSuccessAndKeepsWhatItWrote) {
  for (const int sig : {SIGKILL, SIGTERM, SIGPIPE, SIGABRT}) {
    const platform::ProcessResult result = fault_child("die", static_cast<std::uint64_t>(sig)).run();
    EXPECT_FALSE(result.status.success()) << sig;
    EXPECT_FALSE(result.status.code.has_value()) << sig;
    EXPECT_EQ(result.status.signal, sig);
    EXPECT_EQ(result.out, "before the signal") << sig;
    EXPECT_EQ(result.err, "before the signal") << sig;
    EXPECT_NE(result.status.debug().find("signal: " + std::to_string(sig) + ", SIG"), std::string::npos)
        << result.status.debug();
  }
}

}  // namespace
