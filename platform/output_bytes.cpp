/*
 * Moves a non-empty string into shared ownership, taking the data pointer only after the move.
 */
#include "platform/output_bytes.hpp"

namespace platform {

OutputBytes::OutputBytes(std::string text) {
  if (text.empty()) return;
  auto held = std::make_shared<const std::string>(std::move(text));
  data_ = held->data();
  size_ = held->size();
  owner_ = std::move(held);
}

}  // namespace platform
