#include "harness/report/junit_text.hpp"

namespace harness {
namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

std::string trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

ClassAndName split_class_name(const TestEntry& entry) {
  const std::string_view name = entry.name;
  switch (entry.kind) {
    case TestKind::integration:
      return {"integration", std::string(name)};
    case TestKind::unit: {
      const std::size_t sep = name.rfind("::");
      if (sep == std::string_view::npos) return {std::string(TOP_LEVEL_CLASSNAME), std::string(name)};
      return {std::string(name.substr(0, sep)), std::string(name.substr(sep + 2))};
    }
    case TestKind::doc_example: {
      const std::size_t sep = name.find(" - ");
      if (sep == std::string_view::npos) return {std::string(TOP_LEVEL_CLASSNAME), trim(name)};
      return {trim(name.substr(0, sep)), trim(name.substr(sep + 3))};
    }
    case TestKind::unknown:
      break;
  }
  return {"unknown", std::string(name)};
}

std::string wrap_cdata(std::string_view text) {
  std::string out = replace_all(text, "]]>", "]]]]><![CDATA[>");
  out = replace_all(out, "<?", "<]]><![CDATA[?");
  out = replace_all(out, "\n", "]]>&#xA;<![CDATA[");
  out = replace_all(out, "<![CDATA[]]>", "");
  return "<![CDATA[" + out + "]]>";
}

std::string replace_invalid_xml_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      out += REPLACEMENT;
      continue;
    }
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8.
    if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      out += REPLACEMENT;
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string escape_xml_attribute(std::string_view text) {
  const std::string safe = replace_invalid_xml_chars(text);
  std::string out;
  out.reserve(safe.size());
  for (char c : safe) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace harness
