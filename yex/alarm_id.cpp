/*
 * Decides whether a text may serve as an alarm id and words the reason if not. The checks run in a
 * fixed order and the first that fails gives the reason, so later checks can rely on earlier ones.
 */
#include "yex/alarm_id.hpp"

#include <array>
#include <cctype>

#include "yex/diagnostics.hpp"

namespace yex {
namespace {

bool is_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_id_char(char c) { return is_alnum(c) || c == '.' || c == '_' || c == '-'; }

// Only `a` is converted, so `b` must already be in upper case. The cast is needed because toupper
// is undefined for most negative values.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// Windows opens the device instead of a file for these names, whatever extension follows.
bool is_reserved_device_name(std::string_view id) {
  static constexpr std::array<std::string_view, 22> DEVICES = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Without a dot, find gives npos and the whole id is the stem. The id con.tar.gz has the stem
  // con and is refused; console differs in length from CON and passes.
  const std::string_view stem = id.substr(0, id.find('.'));
  for (std::string_view device : DEVICES) {
    if (equals_ignoring_case(stem, device)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> alarm_id_problem(std::string_view id) {
  const std::string shown = "invalid id " + quote_for_diagnostic(id) + ": ";
  if (id.empty()) return "invalid id '': the id is empty";
  if (id.size() > MAX_ALARM_ID_LENGTH) {
    return shown + "longer than " + std::to_string(MAX_ALARM_ID_LENGTH) + " characters";
  }
  for (char c : id) {
    if (!is_id_char(c)) return shown + "only A-Z a-z 0-9 . _ - are allowed";
  }
  // front() needs a non-empty id, which the first check guarantees.
  if (!is_alnum(id.front())) return shown + "must start with a letter or a digit";
  if (is_reserved_device_name(id)) return shown + "reserved as a device name on Windows";
  return std::nullopt;
}

}  // namespace yex
