#include "harness/report/output.hpp"

#include "harness/core/io_error.hpp"
#include "platform/system.hpp"

namespace harness {

void StdoutStream::write(std::string_view bytes) {
  if (auto ec = platform::write_stdout(bytes)) throw IoError(ec);
}

}  // namespace harness
