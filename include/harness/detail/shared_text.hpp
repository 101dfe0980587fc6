#pragma once
// The text of a failure message as TestFailure holds it: in place, or shared without copying with
// the test's captured output when it is long. Not for use by tests themselves.

#include <string>
#include <utility>

namespace harness::detail {

struct SharedTextHolder;

// A text held in place, as a std::string holds it, until share() moves it into a holder that
// every copy made from then on shares; the holder goes with the last of them, on whichever thread
// that ends. A shared text never changes.
class SharedText {
 public:
  SharedText(std::string text = {}) noexcept : text_(std::move(text)) {}
  SharedText(const SharedText& other) : text_(other.text_), holder_(other.holder_) {
    if (holder_ != nullptr) retain();
  }
  SharedText(SharedText&& other) noexcept
      : text_(std::move(other.text_)), holder_(std::exchange(other.holder_, nullptr)) {}
  SharedText& operator=(SharedText other) noexcept {
    text_.swap(other.text_);
    std::swap(holder_, other.holder_);
    return *this;
  }
  ~SharedText() {
    if (holder_ != nullptr) release();
  }

  // Moves the text into a holder that the copies share. Throws std::bad_alloc, the text still in
  // place, when memory cannot hold the holder.
  void share();
  bool shared() const noexcept { return holder_ != nullptr; }
  const std::string& str() const noexcept { return holder_ != nullptr ? held() : text_; }
  // The text, moved out when it is in place or no other copy shares it, copied otherwise.
  std::string take() &&;

 private:
  void retain() const noexcept;
  void release() noexcept;
  const std::string& held() const noexcept;

  std::string text_;  // empty while shared
  SharedTextHolder* holder_ = nullptr;
};

}  // namespace harness::detail
