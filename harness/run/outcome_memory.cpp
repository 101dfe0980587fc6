#include "harness/run/outcome_memory.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace harness {

std::string OutcomeMemory::take() const {
  std::uint64_t length = 0;
  if (!memory_.read(0, &length, sizeof length) || length == 0 || length > OUTCOME_RECORD_LIMIT) return {};
  std::string record(static_cast<std::size_t>(length), '\0');
  if (!memory_.read(HEADER_BYTES, record.data(), record.size())) return {};
  return record;
}

bool OutcomeSlot::deliver(std::string_view record) noexcept {
  if (record.size() > OUTCOME_RECORD_LIMIT) return true;
  unsigned char* memory = mapping_.writable(OutcomeMemory::HEADER_BYTES + record.size());
  if (memory == nullptr) return false;
  std::memcpy(memory + OutcomeMemory::HEADER_BYTES, record.data(), record.size());
  // Released after the bytes: a crash between the two leaves a length of 0, never a length over
  // bytes not yet there.
  std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(memory))
      .store(static_cast<std::uint64_t>(record.size()), std::memory_order_release);
  return true;
}

}  // namespace harness
