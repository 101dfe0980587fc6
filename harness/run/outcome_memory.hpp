#pragma once
// How the outcome of a test run in a process of its own reaches the run: in memory that the run
// makes for the test and that the test's process maps before the test runs. The test may close
// every descriptor it has and the record still arrives; the run opens no path that the test could
// have put anything at, and reads no more than the memory holds.
//
// The memory holds the record's length in its first 8 bytes, then the record. The length is
// written after the record, so that a process that dies while writing leaves none.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/shared_memory.hpp"

namespace harness {

// The longest record the memory holds: far above any record a test writes (its failure message is
// most of it), far below what would strain the run's memory.
inline constexpr std::size_t OUTCOME_RECORD_LIMIT = std::size_t{64} << 20;

// The run's side: the memory for one test's record, to share with the process that runs the test
// (platform::Command::share).
class OutcomeMemory {
 public:
  // Makes the memory; no page of it is used until the record is written. Throws std::system_error.
  OutcomeMemory() : memory_(platform::SharedMemory::create(HEADER_BYTES + OUTCOME_RECORD_LIMIT)) {}

  const platform::SharedMemory& shared() const noexcept { return memory_; }
  // What the test's process gives OutcomeSlot to find the memory.
  std::string token() const { return memory_.token(); }
  // The record as the test's process left it: empty when it left none or a length the memory
  // cannot hold, however the rest was written. Throws std::bad_alloc.
  std::string take() const;

  static constexpr std::size_t HEADER_BYTES = 8;

 private:
  platform::SharedMemory memory_;
};

// The side of the test's process: the place of the record, mapped before the test runs so that
// what the test does to its descriptors cannot take it away.
class OutcomeSlot {
 public:
  // Maps the memory that `token` (OutcomeMemory::token) names. Throws std::system_error.
  explicit OutcomeSlot(std::string_view token) : mapping_(platform::SharedMapping::attach(token)) {}

  // Writes `record` whole, then its length. A record longer than OUTCOME_RECORD_LIMIT is left out,
  // which the run sees as no record. Returns false when the system refused the memory's pages.
  bool deliver(std::string_view record) noexcept;

 private:
  platform::SharedMapping mapping_;
};

}  // namespace harness
