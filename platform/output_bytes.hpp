#pragma once
// The bytes a child wrote on one stream, held once: the runner reads them straight into memory
// that this type then owns, so returning them copies nothing.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// Immutable bytes with shared ownership: copies share the same memory. Reads like a
// std::string_view of the bytes.
class OutputBytes {
 public:
  using size_type = std::size_t;
  static constexpr size_type npos = std::string_view::npos;

  OutputBytes() = default;
  // Takes the bytes of `text`.
  explicit OutputBytes(std::string text);
  // Adopts `size` bytes at `data`; `owner` keeps them alive and releases them with the last copy.
  // `give_back`, when given, returns the memory of whole pages in [begin, end) of them to the
  // system before the last copy ends (drop_front).
  OutputBytes(std::shared_ptr<const void> owner, const char* data, size_type size,
              void (*give_back)(const char* begin, const char* end) noexcept = nullptr)
      : owner_(std::move(owner)), data_(data), size_(size), give_back_(give_back) {}

  // Forgets the first `n` bytes (at most size()): the bytes then start after them. When no other
  // copy shares the bytes, the memory of the pages that held only forgotten bytes is given back
  // to the system as it goes, where the bytes' owner can (the runner's own memory on POSIX), so
  // that a reader that takes long bytes piece by piece holds only what it has not read yet.
  void drop_front(size_type n) noexcept;

  const char* data() const { return data_; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as the bytes
  std::string str() const { return std::string(view()); }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  char operator[](size_type i) const { return data_[i]; }

  size_type find(std::string_view what, size_type from = 0) const { return view().find(what, from); }
  size_type find(char what, size_type from = 0) const { return view().find(what, from); }
  size_type find_first_not_of(char what, size_type from = 0) const {
    return view().find_first_not_of(what, from);
  }
  size_type rfind(std::string_view what, size_type from = npos) const { return view().rfind(what, from); }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
  std::string_view substr(size_type pos, size_type n = npos) const { return view().substr(pos, n); }

  friend bool operator==(const OutputBytes& a, const OutputBytes& b) { return a.view() == b.view(); }
  friend bool operator==(const OutputBytes& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const OutputBytes& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const OutputBytes& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const OutputBytes& bytes) {
    return os << bytes.view();
  }

 private:
  std::shared_ptr<const void> owner_;
  const char* data_ = "";
  size_type size_ = 0;
  void (*give_back_)(const char* begin, const char* end) noexcept = nullptr;
  const char* given_back_to_ = nullptr;  // where the memory given back so far ends
};

}  // namespace platform
