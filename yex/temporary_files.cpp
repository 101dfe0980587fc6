#include "yex/temporary_files.hpp"

#include <atomic>
#include <mutex>
#include <random>
#include <system_error>
#include <type_traits>

#include "yex/store.hpp"

namespace yex {
namespace {

constexpr std::string_view MARKER = ".tmp-";

// Consumes the decimal digits at the front of `text`; nothing when there are none or too many.
std::optional<std::uint64_t> take_number(std::string_view& text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    if (digits == 19) return std::nullopt;  // longer than any process id or counter
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

// The file name of `path` when it is all ASCII, as every temporary name is, else nothing.
// Converting other names to narrow text could throw on Windows, where they are UTF-16.
std::optional<std::string> ascii_file_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  std::string text;
  using Unit = std::make_unsigned_t<std::filesystem::path::value_type>;
  for (const std::filesystem::path::value_type c : name.native()) {
    if (static_cast<Unit>(c) >= 0x80) return std::nullopt;
    text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

std::string temporary_name(const std::string& name, std::uint64_t pid) {
  static std::atomic<unsigned> counter{0};
  static std::mutex random_mutex;
  static std::mt19937_64 random{std::random_device{}()};
  std::uint64_t bits = 0;
  {
    const std::lock_guard<std::mutex> lock(random_mutex);
    bits = random() % 1000000007;
  }
  return "." + name + std::string(MARKER) + std::to_string(pid) + "-" +
         std::to_string(counter++) + "-" + std::to_string(bits);
}

std::optional<std::uint64_t> temporary_name_writer(std::string_view file_name) {
  // The last marker starts the suffix: an alarm name may itself hold ".tmp-", but never after it
  // the suffix's three numbers, since every alarm name ends in ".json".
  const std::size_t marker = file_name.rfind(MARKER);
  if (file_name.empty() || file_name.front() != '.' || marker == std::string_view::npos ||
      marker == 0) {
    return std::nullopt;
  }
  std::string_view suffix = file_name.substr(marker + MARKER.size());
  const std::optional<std::uint64_t> pid = take_number(suffix);
  for (int field = 0; field < 2; ++field) {
    if (!pid || suffix.empty() || suffix.front() != '-') return std::nullopt;
    suffix.remove_prefix(1);
    if (!take_number(suffix)) return std::nullopt;
  }
  if (!suffix.empty()) return std::nullopt;
  return pid;
}

void remove_stale_temporaries(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // Every error is skipped without a word: this only tidies up after other processes, and the
  // caller's own work does not depend on it.
  std::error_code listing_error;
  std::error_code ignored;
  const fs::file_time_type now = fs::file_time_type::clock::now();
  for (fs::directory_iterator entry(dir, listing_error), end; !listing_error && entry != end;
       entry.increment(listing_error)) {
    const fs::path& path = entry->path();
    const std::optional<std::string> name = ascii_file_name(path);
    const std::optional<std::uint64_t> writer = name ? temporary_name_writer(*name) : std::nullopt;
    if (!writer || process_may_be_running(*writer)) continue;
    if (!fs::is_regular_file(fs::symlink_status(path, ignored))) continue;
    const fs::file_time_type written = fs::last_write_time(path, ignored);
    if (written == fs::file_time_type::min() || now - written < STALE_TEMPORARY_AGE) continue;
    fs::remove(path, ignored);
  }
}

}  // namespace yex
