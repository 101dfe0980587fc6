// codec's encodings.
#include "codec/codec.hpp"

namespace codec {
namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position in ALPHABET is the value: 'A' gives 0, 'a' 26 and '/' 63. '=' is not in it, so the
// decoder handles padding before calling this.
int sextet(char c) {
  const std::size_t at = ALPHABET.find(c);
  if (at == std::string_view::npos) throw std::invalid_argument(std::string("not base64: '") + c + "'");
  return static_cast<int>(at);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      chunk <<= 8;
      // The cast to unsigned char keeps a byte above 127 from being sign-extended over the bytes
      // already in chunk. Absent bytes stay zero, so the shifts still line up.
      if (k < n) chunk |= static_cast<unsigned char>(bytes[i + k]);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 characters and the rest is padding: "f" has n = 1 and becomes "Zg==".
      out += k <= n ? ALPHABET[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

std::string base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("base64 length not a multiple of 4");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t chunk = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      chunk <<= 6;
      if (text[i + k] == '=') {
        ++padding;
      } else {
        chunk |= static_cast<std::uint32_t>(sextet(text[i + k]));
      }
    }
    // Each '=' stands for one byte less: "Zg==" has padding 2 and yields one byte.
    for (int k = 0; k < 3 - padding; ++k) out += static_cast<char>((chunk >> (16 - 8 * k)) & 255);
  }
  return out;
}

std::string rle_encode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // A run stops at 9 so that its count stays a single digit.
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == text[i] && run < 9) ++run;
    out += static_cast<char>('0' + run);
    out += text[i];
    i += run;
  }
  return out;
}

std::string rle_decode(std::string_view text) {
  std::string out;
  // Testing i + 1 < size() avoids the unsigned wrap that size() - 1 would have on empty text.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.append(static_cast<std::size_t>(text[i] - '0'), text[i + 1]);
  return out;
}

std::uint32_t adler32(std::string_view bytes) {
  // Starting a at 1 makes the checksum of no bytes 1. For "a", both sums become 98, giving
  // 0x00620062.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

}  // namespace codec
