/*
 * Checks and trims an alarm's text on views, copying it only once accepted. The size limit applies
 * to the raw bytes and emptiness to what trimming leaves.
 */
#include "yex/body.hpp"

#include "yex/utf8.hpp"

namespace yex {

bool looks_msys_mangled(std::string_view body) {
  if (body.size() < 3) return false;
  const char drive = body[0];
  const bool is_letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return is_letter && body[1] == ':' && body[2] == '/';
}

Result<std::string> normalize_body(std::string_view raw) {
  if (raw.size() > MAX_BODY_BYTES) {
    return Result<std::string>::failure("body is too long (more than " +
                                        std::to_string(MAX_BODY_BYTES) + " bytes)");
  }
  if (!is_valid_utf8(raw)) return Result<std::string>::failure("body is not valid UTF-8");

  std::string_view text = raw;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // A CR goes only with the LF after it: "hi\r\n\n" becomes "hi", but "hi\r" keeps its CR.
  while (text.ends_with('\n')) {
    text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
  }
  // An empty view also gives npos, so "\n" is reported as empty and " \n" as white space.
  if (text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos) {
    return Result<std::string>::failure(text.empty() ? "body is empty"
                                                     : "body is empty (only white space)");
  }
  return Result<std::string>::success(std::string(text));
}

}  // namespace yex
