// Memory shared with a child: what the child writes reaches the parent, also after the child
// closed every descriptor; no child it is not shared with gets it; reads stay inside it; a token
// that names nothing is refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/shared_memory.hpp"
#include "tests/platform/child.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using platform_test::child;

std::string read_bytes(const platform::SharedMemory& memory, std::size_t offset, std::size_t count) {
  std::string bytes(count, '?');
  EXPECT_TRUE(memory.read(offset, bytes.data(), count));
  return bytes;
}

// The child maps the memory, writes, and the parent reads the bytes back; the rest is still zeros.
// The child may first close every descriptor it has (the mapping holds without them), or write
// at the memory's very end, past the part its view covers at first.
TEST(SharedMemory, WhatTheChildWritesReachesTheParent) {
  const std::string text = "written by the child";
  const std::size_t size = (std::size_t{4} << 20) + 5;
  for (const char* how : {"", "closed", "at-end"}) {
    SCOPED_TRACE(std::string("shared-write ") + how);
    const platform::SharedMemory memory = platform::SharedMemory::create(size);
    platform::Command command = child("shared-write");
    command.arg(memory.token()).arg(text).share(memory);
    if (*how != '\0') command.arg(how);
    const platform::ProcessResult result = command.run();
    EXPECT_EQ(result.status.code, 0) << result.err.view();
    const std::size_t at = std::string(how) == "at-end" ? size - text.size() : 0;
    EXPECT_EQ(read_bytes(memory, at, text.size()), text);
    EXPECT_EQ(read_bytes(memory, at == 0 ? text.size() : 0, 4), std::string(4, '\0'));
  }
}

// A child started without share() has nothing by the token's number, or something else there:
// the memory stays private to the child it was shared with.
TEST(SharedMemory, NoOtherChildGetsIt) {
  const platform::SharedMemory memory = platform::SharedMemory::create(4096);
  const platform::ProcessResult result = child("shared-write").arg(memory.token()).arg("x").run();
  EXPECT_EQ(result.status.code, 4) << result.err.view();
  EXPECT_NE(result.err.view().find("refused: map shared memory"), std::string::npos) << result.err.view();
  EXPECT_EQ(read_bytes(memory, 0, 1), std::string(1, '\0'));
}

// Reads inside the memory succeed up to its last byte; one byte past it, or an offset whose sum
// with the count wraps around, fails.
TEST(SharedMemory, ReadsStayInsideIt) {
  const platform::SharedMemory memory = platform::SharedMemory::create(8192);
  char buffer[16] = {};
  const struct {
    std::size_t offset;
    std::size_t count;
    bool inside;
  } cases[] = {
      {0, 16, true},  {8192 - 16, 16, true}, {8192, 0, true},        {8192 - 15, 16, false},
      {8192, 1, false}, {8193, 0, false},    {SIZE_MAX, 2, false},   {1, SIZE_MAX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.count));
    EXPECT_EQ(memory.read(c.offset, buffer, c.count), c.inside);
  }
}

// A token that is not one, or that names no memory of its size, is refused without anything
// mapped; the process's own descriptor by that number stays open.
TEST(SharedMemory, ATokenThatNamesNoMemoryIsRefused) {
  for (const char* bad : {"", "3", "3 ", " 3 4", "-1 4096", "3 0", "3 4096x", "+3 4096", "3  4096",
                          "99999999999999999999999 4096"}) {
    SCOPED_TRACE(std::string("token \"") + bad + "\"");
    try {
      (void)platform::SharedMapping::attach(bad);
      ADD_FAILURE() << "attached";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::invalid_argument);
    }
  }
  const platform::SharedMemory memory = platform::SharedMemory::create(4096);
  const std::string wrong_size = std::to_string(memory.native_handle()) + " 8192";
  EXPECT_THROW((void)platform::SharedMapping::attach(wrong_size), std::system_error);
#ifndef _WIN32
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_THROW((void)platform::SharedMapping::attach(std::to_string(fds[0]) + " 4096"), std::system_error);
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), 0) << "the pipe's descriptor was closed";
  ::close(fds[0]);
  ::close(fds[1]);
#endif
}

#ifndef _WIN32
// The memory's size is sealed: a child that found its descriptor could neither shrink it under
// the parent's reads nor grow it.
TEST(SharedMemory, ItsSizeCannotChange) {
  const platform::SharedMemory memory = platform::SharedMemory::create(4096);
  const int fd = static_cast<int>(memory.native_handle());
  EXPECT_NE(::ftruncate(fd, 0), 0);
  EXPECT_EQ(errno, EPERM);
  EXPECT_NE(::ftruncate(fd, 8192), 0);
  EXPECT_EQ(errno, EPERM);
  char last = '?';
  EXPECT_TRUE(memory.read(4095, &last, 1));
  EXPECT_EQ(last, '\0');
}
#endif

}  // namespace
