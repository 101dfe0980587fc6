#include "cli_run.hpp"

#include <new>
#include <utility>

#include "harness/core/text.hpp"
#include "platform/error.hpp"

namespace intake {

bool CliText::contains(std::string_view marker) const {
  // Searched in the bytes as they are: decoding changes only non-ASCII bytes, and turns each run of
  // them into a run of other non-ASCII bytes, so an ASCII marker is in the shown text exactly when
  // it is in the bytes.
  return bytes_.find(marker) != platform::OutputBytes::npos;
}

std::string operator+(std::string&& message, CliText&& text) {
  // Taken out of `text` so that the bytes are released when this returns.
  const CliText taken = std::exchange(text, CliText());
  if (taken.cut_) {
    const std::string after = " after " + std::to_string(taken.cut_->bytes_read) + " bytes";
    if (taken.cut_->error == std::errc::not_enough_memory) {
      return std::move(message) + "<not captured: out of memory" + after + ">";
    }
    return std::move(message) + "<not captured: read error" + after + ": " +
           platform::error_debug(taken.cut_->error) + ">";
  }
  const std::string_view bytes = taken.bytes_.view();
  try {
    message.reserve(message.size() + harness::utf8_lossy_size(bytes));
  } catch (const std::bad_alloc&) {
    return std::move(message) + "<not shown: out of memory for " + std::to_string(bytes.size()) + " bytes>";
  }
  harness::append_utf8_lossy(message, bytes);
  return std::move(message);
}

std::string operator+(const char* message, CliText&& text) { return std::string(message) + std::move(text); }

CliRun cli_run(platform::ProcessResult&& result) {
  // Exchanged, not moved from: the result is left holding no bytes.
  return CliRun{result.status, CliText(std::exchange(result.out, {}), result.out_cut),
                CliText(std::exchange(result.err, {}), result.err_cut)};
}

}  // namespace intake
