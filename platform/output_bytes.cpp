#include "platform/output_bytes.hpp"

namespace platform {

OutputBytes::OutputBytes(std::string text) {
  if (text.empty()) return;
  auto held = std::make_shared<const std::string>(std::move(text));
  data_ = held->data();
  size_ = held->size();
  owner_ = std::move(held);
}

void OutputBytes::drop_front(size_type n) noexcept {
  if (n > size_) n = size_;
  data_ += n;
  size_ -= n;
  // A count of one is exact: no other copy exists, and none can be made but from this one.
  if (give_back_ == nullptr || owner_.use_count() != 1) return;
  if (given_back_to_ == nullptr) given_back_to_ = static_cast<const char*>(owner_.get());
  if (data_ > given_back_to_) {
    give_back_(given_back_to_, data_);
    given_back_to_ = data_;
  }
}

}  // namespace platform
