// A child for the fault tests; its first argument names what it does.
//   no-read N   N bytes 'o' to stdout and N bytes 'e' to stderr, then exits without reading stdin
//   flood N     N bytes to stdout: consecutive little-endian 64-bit word indices (0, 1, 2, ...),
//               so that a lost, repeated or reordered piece shows in the content
//   die SIG     "before the signal" to stdout and stderr, then ends by signal SIG
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) std::_Exit(3);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void flood(std::uint64_t bytes) {
  constexpr std::size_t WORDS = 128 * 1024;  // 1 MiB per write
  std::vector<std::uint64_t> words(WORDS);
  std::uint64_t next = 0;
  while (bytes > 0) {
    for (auto& word : words) word = next++;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, WORDS * 8));
    write_all(1, reinterpret_cast<const char*>(words.data()), size);
    bytes -= size;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string_view mode = argv[1];
  const std::uint64_t number = std::strtoull(argv[2], nullptr, 10);
  if (mode == "no-read") {
    const std::string out(64 * 1024, 'o'), err(64 * 1024, 'e');
    for (std::uint64_t left = number; left > 0;) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size()));
      write_all(1, out.data(), size);
      write_all(2, err.data(), size);
      left -= size;
    }
    return 0;
  }
  if (mode == "flood") {
    flood(number);
    return 0;
  }
  if (mode == "die") {
    constexpr std::string_view text = "before the signal";
    write_all(1, text.data(), text.size());
    write_all(2, text.data(), text.size());
    std::signal(static_cast<int>(number), SIG_DFL);
    ::kill(::getpid(), static_cast<int>(number));
    ::pause();
    return 4;
  }
  return 2;
}
