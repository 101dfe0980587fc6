#include "harness/core/text.hpp"

namespace harness {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Calls `emit` with the decoded text of `bytes` in pieces, in order: runs of valid bytes as they
// are, and one U+FFFD for each maximal invalid sequence.
template <typename Emit>
void decode_pieces(std::string_view bytes, Emit&& emit) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t run = 0;  // start of the valid bytes not yet emitted
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte; the narrower ranges
    // exclude overlong forms, surrogates and code points above U+10FFFF.
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    // Consume the longest valid prefix; an incomplete or broken sequence becomes one U+FFFD.
    std::size_t j = i + 1;
    bool complete = len != 0;
    for (std::size_t k = 1; k < len; ++k, ++j) {
      const unsigned char lower = (k == 1) ? lo : 0x80;
      const unsigned char upper = (k == 1) ? hi : 0xBF;
      if (j >= n || s[j] < lower || s[j] > upper) {
        complete = false;
        break;
      }
    }
    if (!complete) {
      emit(bytes.substr(run, i - run));
      emit(REPLACEMENT);
      run = j;
    }
    i = j;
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

std::size_t utf8_lossy_size(std::string_view bytes) {
  std::size_t size = 0;
  decode_pieces(bytes, [&](std::string_view piece) { size += piece.size(); });
  return size;
}

}  // namespace harness
