#pragma once
// An output stream that forwards to a stream owned elsewhere.

#include "harness/report/output.hpp"

namespace harness {

// Lets a writer that owns its output write to a stream its caller keeps (a StringStream in
// tests, for instance). `target` must outlive this stream.
class BorrowedStream final : public OutputStream {
 public:
  explicit BorrowedStream(OutputStream& target) : target_(target) {}
  void write(std::string_view bytes) override { target_.write(bytes); }

 private:
  OutputStream& target_;
};

}  // namespace harness
