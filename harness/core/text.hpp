#pragma once
// Text from captured bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace harness {

// `bytes` decoded as UTF-8 with every maximal invalid sequence replaced by one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends decode_utf8_lossy(bytes) to `out` without building it apart first: runs of valid bytes
// are copied whole.
void append_utf8_lossy(std::string& out, std::string_view bytes);

// Where a piece of `bytes` that starts at `from` may end at `limit` or a little before, so that
// decoding the pieces one by one gives what decoding the whole gives: never inside the sequence
// of one character (or of one invalid sequence). Greater than `from` whenever `limit` is.
std::size_t utf8_piece_end(std::string_view bytes, std::size_t from, std::size_t limit);

// The size of decode_utf8_lossy(bytes), found without building it (to reserve room for it).
std::size_t utf8_lossy_size(std::string_view bytes);

}  // namespace harness
