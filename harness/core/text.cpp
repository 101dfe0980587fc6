#include "harness/core/text.hpp"

#include "platform/utf8.hpp"

namespace harness {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Calls `emit` with the decoded text of `bytes` in pieces, in order: runs of valid bytes as they
// are, and one U+FFFD for each maximal invalid sequence.
template <typename Emit>
void decode_pieces(std::string_view bytes, Emit&& emit) {
  const std::size_t n = bytes.size();
  std::size_t run = 0;  // start of the valid bytes not yet emitted
  std::size_t i = 0;
  while (i < n) {
    // ASCII, most of what tests print, needs no look at the table.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const platform::Utf8Sequence sequence = platform::read_utf8_sequence(bytes.substr(i));
    if (!sequence.valid) {
      emit(bytes.substr(run, i - run));
      emit(REPLACEMENT);
      run = i + sequence.length;
    }
    i += sequence.length;
  }
  emit(bytes.substr(run, n - run));
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_utf8_lossy(out, bytes);
  return out;
}

void append_utf8_lossy(std::string& out, std::string_view bytes) {
  decode_pieces(bytes, [&](std::string_view piece) { out.append(piece); });
}

std::size_t utf8_piece_end(std::string_view bytes, std::size_t from, std::size_t limit) {
  if (limit >= bytes.size()) return bytes.size();
  // A sequence starts at a byte that is not a continuation byte (10xxxxxx) and holds at most three
  // of them: cut before the start of the one that `limit` falls in. Past three continuation bytes
  // in a row, the bytes at `limit` belong to no sequence and the cut may fall there.
  for (std::size_t back = 0; back < 4 && limit - back > from; ++back) {
    if ((static_cast<unsigned char>(bytes[limit - back]) & 0xC0) != 0x80) return limit - back;
  }
  return limit;
}

std::size_t utf8_lossy_size(std::string_view bytes) {
  std::size_t size = 0;
  decode_pieces(bytes, [&](std::string_view piece) { size += piece.size(); });
  return size;
}

}  // namespace harness
