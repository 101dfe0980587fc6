#include "cli_run.hpp"

#include <algorithm>
#include <new>
#include <optional>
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

namespace {

// What `text` shows in place of its bytes when the runner could not keep them, or nothing.
std::optional<std::string> missing_text(const std::optional<platform::OutputCut>& cut) {
  if (!cut) return std::nullopt;
  const std::string after = " after " + std::to_string(cut->bytes_read) + " bytes";
  if (cut->error == std::errc::not_enough_memory) return "<not captured: out of memory" + after + ">";
  return "<not captured: read error" + after + ": " + platform::error_debug(cut->error) + ">";
}

// Decoded a megabyte at a time, the memory of what is decoded given back between pieces.
constexpr std::size_t DECODED_PIECE = std::size_t{1} << 20;

}  // namespace

CliMessage operator+(CliMessage&& message, std::string_view text) {
  message.pieces_.push_back({std::string(text), {}});
  return std::move(message);
}

CliMessage operator+(CliMessage&& message, CliText&& text) {
  // Taken out of `text`: the message holds the bytes from now on, and releases them as it joins.
  message.pieces_.push_back({{}, std::exchange(text, CliText())});
  return std::move(message);
}

CliMessage operator+(std::string&& message, CliText&& text) { return CliMessage(std::move(message)) + std::move(text); }

CliMessage operator+(const char* message, CliText&& text) { return CliMessage(message) + std::move(text); }

CliMessage::operator std::string() && {
  std::size_t size = 0;
  for (Piece& piece : pieces_) {
    if (std::optional<std::string> missing = missing_text(piece.stream.cut_)) {
      piece.text = std::move(*missing);
      piece.stream = CliText();
    }
    size += piece.stream.bytes_.empty() ? piece.text.size() : harness::utf8_lossy_size(piece.stream.bytes_.view());
  }
  std::string joined;
  bool reserved = true;
  try {
    joined.reserve(size);
  } catch (const std::bad_alloc&) {
    reserved = false;
  }
  for (Piece& piece : pieces_) {
    platform::OutputBytes& bytes = piece.stream.bytes_;
    if (bytes.empty()) {
      joined += piece.text;
    } else if (!reserved) {
      joined += "<not shown: out of memory for " + std::to_string(bytes.size()) + " bytes>";
    } else {
      while (!bytes.empty()) {
        const std::string_view view = bytes.view();
        const std::size_t end = harness::utf8_piece_end(view, 0, std::min(view.size(), DECODED_PIECE));
        harness::append_utf8_lossy(joined, view.substr(0, end));
        bytes.drop_front(end);
      }
    }
    piece = Piece();  // what is joined is released at once
  }
  return joined;
}

CliRun cli_run(platform::ProcessResult&& result) {
  // Exchanged, not moved from: the result is left holding no bytes.
  return CliRun{result.status, CliText(std::exchange(result.out, {}), result.out_cut),
                CliText(std::exchange(result.err, {}), result.err_cut)};
}

}  // namespace intake
