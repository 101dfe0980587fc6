#include "harness/detail/shared_text.hpp"

#include <atomic>

namespace harness::detail {

struct SharedTextHolder {
  explicit SharedTextHolder(std::string held) noexcept : text(std::move(held)) {}
  std::string text;  // changed only by the last copy, as it takes the text away
  std::atomic<long> count{1};
};

void SharedText::share() {
  if (holder_ != nullptr) return;
  holder_ = new SharedTextHolder(std::move(text_));
  text_.clear();
}

std::string SharedText::take() && {
  if (holder_ == nullptr) return std::move(text_);
  SharedTextHolder* holder = std::exchange(holder_, nullptr);
  // The last copy may give the text away: no other can read it any more. The count stays at one
  // then, since no copy can be made from a holder nothing else refers to.
  std::string text = holder->count.load(std::memory_order_acquire) == 1
                         ? std::move(holder->text)
                         : holder->text;
  if (holder->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete holder;
  return text;
}

void SharedText::retain() const noexcept { holder_->count.fetch_add(1, std::memory_order_relaxed); }

void SharedText::release() noexcept {
  if (holder_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete holder_;
  holder_ = nullptr;
}

const std::string& SharedText::held() const noexcept { return holder_->text; }

}  // namespace harness::detail
