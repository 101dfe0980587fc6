#pragma once
// Text from captured bytes.

#include <string>
#include <string_view>

namespace harness {

// `bytes` decoded as UTF-8 with every maximal invalid sequence replaced by one U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace harness
