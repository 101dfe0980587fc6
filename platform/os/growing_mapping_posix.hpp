#pragma once
// Memory that a child's output is read into on POSIX systems: anonymous pages from the system that
// grow in place.

#include <cstddef>

#include "platform/output_bytes.hpp"

namespace platform {

// Anonymous memory straight from the system that grows in place or moves without copying
// (the system remaps its pages): pages cost nothing until they are written, and the whole area
// goes back to the system with its last owner. Starts empty; not copyable.
class GrowingMapping {
 public:
  GrowingMapping() = default;
  GrowingMapping(const GrowingMapping&) = delete;
  GrowingMapping& operator=(const GrowingMapping&) = delete;
  ~GrowingMapping();

  // Where the next bytes go, and how many fit there before the next grow().
  char* free_space() { return data_ + used_; }
  std::size_t free_size() const { return capacity_ - used_; }
  // How many bytes are held; add_used counts `n` more written at free_space().
  std::size_t used() const { return used_; }
  void add_used(std::size_t n) { used_ += n; }

  // Makes room for more bytes: the first area is small, each next one twice the size. The bytes
  // held stay. Throws std::bad_alloc when the system gives no memory.
  void grow();

  // How far ahead back_ahead works: `near` before a read (at least a full pipe's worth), `far`
  // while the reader would wait anyway (the pipe is empty).
  enum class Ahead { near, far };
  // Once the mapping holds a large output, makes the free space ahead of it resident (within the
  // area) before a read goes there, so that the read itself takes no page fault. Changes no byte
  // that counts; before a large output it does nothing.
  void back_ahead(Ahead ahead) noexcept;

  // The bytes held, owned by the result from now on; the unused tail is given back and this
  // mapping is left empty. Throws std::bad_alloc when the result cannot be made.
  OutputBytes release() &&;

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t backed_ = 0;  // the first bytes of the area that back_ahead made resident
};

}  // namespace platform
