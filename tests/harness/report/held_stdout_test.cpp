// Holding the report's standard output: bytes wait in memory until a flush sends them in one
// piece, in the order they were written, and never more than HELD_STDOUT_LIMIT wait.

#include <gtest/gtest.h>

#include <string>

#include "harness/report/output.hpp"

namespace {

using harness::HeldStdout;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(HeldStdout, HoldsWritesUntilAFlushSendsThemInOrder) {
  harness::StdoutStream out;
  HeldStdout held;
  CaptureStdout();
  out.write("test a ... ok\n");
  out.write("test b ... ");
  EXPECT_EQ(GetCapturedStdout(), "");
  CaptureStdout();
  held.flush();
  out.write("ok\n");
  EXPECT_EQ(GetCapturedStdout(), "test a ... ok\ntest b ... ");
  CaptureStdout();
  harness::flush_held_stdout();
  held.flush();  // nothing left: writes nothing
  EXPECT_EQ(GetCapturedStdout(), "ok\n");
}

TEST(HeldStdout, NeverHoldsMoreThanTheLimit) {
  harness::StdoutStream out;
  HeldStdout held;
  const std::string half(HeldStdout::HELD_STDOUT_LIMIT / 2 + 1, 'h');
  const std::string long_piece(HeldStdout::HELD_STDOUT_LIMIT, 'L');
  CaptureStdout();
  out.write("first ");
  out.write(half);
  out.write(half);  // would hold more than the limit: what was held goes out first
  EXPECT_EQ(GetCapturedStdout(), "first " + half);
  CaptureStdout();
  out.write(long_piece);  // too long to hold: goes out at once, after what is held
  EXPECT_EQ(GetCapturedStdout(), half + long_piece);
  CaptureStdout();
  held.flush();
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(HeldStdout, WhatIsStillHeldGoesOutWhenTheHoldEnds) {
  CaptureStdout();
  {
    HeldStdout held;
    harness::StdoutStream().write("left over\n");
  }
  harness::StdoutStream().write("written at once\n");
  EXPECT_EQ(GetCapturedStdout(), "left over\nwritten at once\n");
}

}  // namespace
