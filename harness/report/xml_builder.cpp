#include "harness/report/xml_builder.hpp"

#include "harness/report/output.hpp"
#include "platform/utf8.hpp"

namespace harness {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
constexpr std::string_view OPEN_CDATA = "<![CDATA[";
constexpr std::string_view CLOSE_CDATA = "]]>";

// Whether the ASCII byte `c` may stand in an XML document: tab, line feed, carriage return and
// everything from the space up.
bool allowed_ascii(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

// Whether the well-formed sequence starting `text`, `length` bytes long, is U+FFFE or U+FFFF, the
// two characters above the ASCII range that XML does not allow.
bool is_noncharacter(std::string_view text, std::size_t length) {
  return length == 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBF && (static_cast<unsigned char>(text[2]) & 0xFE) == 0xBE;
}

// Calls `ascii(c)` for each ASCII byte of `bytes` that XML allows, and `other(piece)` for the rest
// in order: each well-formed multi-byte sequence XML allows as it is, and U+FFFD for each maximal
// invalid sequence and each character XML does not allow.
template <typename Ascii, typename Other>
void for_each_xml_char(std::string_view bytes, Ascii&& ascii, Other&& other) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      if (allowed_ascii(c)) {
        ascii(static_cast<char>(c));
      } else {
        other(REPLACEMENT);
      }
      ++i;
      continue;
    }
    const platform::Utf8Sequence sequence = platform::read_utf8_sequence(bytes.substr(i));
    const std::string_view piece = bytes.substr(i, sequence.length);
    other(sequence.valid && !is_noncharacter(piece, sequence.length) ? piece : REPLACEMENT);
    i += sequence.length;
  }
}

// `pieces` cut into parts of at most about `most` bytes, each part decoding as it does within the
// whole. A byte that is not a continuation byte (10xxxxxx) continues no sequence, so a cut before
// it is one; four continuation bytes in a row end every sequence begun before them, so a cut after
// them is one too.
std::vector<std::string_view> cut_into_parts(std::span<const std::string_view> pieces, std::size_t most) {
  std::vector<std::string_view> parts;
  for (std::string_view rest : pieces) {
    while (rest.size() > most) {
      std::size_t cut = most;
      for (std::size_t back = 0; back < 4; ++back) {
        if ((static_cast<unsigned char>(rest[most - back]) & 0xC0) != 0x80) {
          cut = most - back;
          break;
        }
      }
      parts.push_back(rest.substr(0, cut));
      rest.remove_prefix(cut);
    }
    if (!rest.empty()) parts.push_back(rest);
  }
  return parts;
}

void append_escaped(std::string& out, std::string_view value) {
  out.reserve(out.size() + value.size());
  for_each_xml_char(
      value,
      [&](char c) {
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
      },
      [&](std::string_view piece) { out += piece; });
}

}  // namespace

XmlBuilder& XmlBuilder::open(std::string_view name) {
  spill_when_full();
  end_start_tag();
  text_ += '<';
  text_ += name;
  open_.push_back(name);
  start_tag_open_ = true;
  return *this;
}

XmlBuilder& XmlBuilder::attribute(std::string_view key, std::string_view value) {
  text_ += ' ';
  text_ += key;
  text_ += "=\"";
  append_escaped(text_, value);
  text_ += '"';
  return *this;
}

XmlBuilder& XmlBuilder::attribute(std::string_view key, std::uint64_t value) {
  return attribute(key, std::to_string(value));
}

XmlBuilder& XmlBuilder::space_before_close() {
  text_ += ' ';
  return *this;
}

XmlBuilder& XmlBuilder::text(std::string_view value) {
  end_start_tag();
  append_escaped(text_, value);
  return *this;
}

XmlBuilder& XmlBuilder::cdata(std::string_view bytes) { return cdata(std::span<const std::string_view>(&bytes, 1)); }

XmlBuilder& XmlBuilder::cdata(std::span<const std::string_view> pieces) {
  end_start_tag();
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  // With a sink, long pieces are taken in parts, the text written between them, and room is made
  // for a part at a time.
  const bool in_parts = sink_ != nullptr && size > CDATA_PIECE_BYTES;
  text_.reserve(text_.size() + (in_parts ? CDATA_PIECE_BYTES : size) + OPEN_CDATA.size() + CLOSE_CDATA.size());
  text_ += OPEN_CDATA;
  // After a line feed the next section is opened only when something goes in it: two line feeds
  // in a row then make no empty section between them. One still open at the end is opened then.
  bool section_owed = false;
  // How many of the bytes just written are ']' (up to 2) or whether the last was '<': what the
  // next byte may complete into "]]>" or "<?".
  int brackets = 0;
  bool angle = false;
  const auto settle = [&] {
    if (section_owed) text_ += OPEN_CDATA;
    section_owed = false;
  };
  const auto ascii = [&](char c) {
    if (c == '\n') {
      if (!section_owed) text_ += CLOSE_CDATA;
      text_ += "&#xA;";
      section_owed = true;
      brackets = 0;
      angle = false;
      return;
    }
    settle();
    if (c == '>' && brackets == 2) {
      text_ += "]]><![CDATA[>";  // "]]>" with its '>' in a section of its own
    } else if (c == '?' && angle) {
      text_ += "]]><![CDATA[?";  // "<?" split over two sections
    } else {
      text_ += c;
    }
    const bool completed = (c == '>' && brackets == 2) || (c == '?' && angle);
    brackets = c == ']' ? (brackets < 2 ? brackets + 1 : 2) : 0;
    angle = c == '<';
    if (completed) {
      brackets = 0;
      angle = false;
    }
  };
  const auto other = [&](std::string_view piece) {
    settle();
    text_ += piece;
    brackets = 0;
    angle = false;
  };
  // Bytes that go in as they are and end any "]]>" or "<?" begun before them: printable ASCII but
  // for ']', '<', '>' and '?', and tab and carriage return. Most output is runs of them, appended
  // whole; what lies between two runs goes character by character. A run never cuts a multi-byte
  // sequence (its bytes are not ASCII), nor a maximal invalid one (which ends before any ASCII).
  static constexpr struct Plain {
    bool byte[256];
  } PLAIN = [] {
    Plain plain{};
    for (int c = 0x20; c < 0x80; ++c) plain.byte[c] = c != ']' && c != '<' && c != '>' && c != '?';
    plain.byte[static_cast<unsigned char>('\t')] = plain.byte[static_cast<unsigned char>('\r')] = true;
    return plain;
  }();
  const auto plain = [](char c) { return PLAIN.byte[static_cast<unsigned char>(c)]; };
  std::vector<std::string_view> parts;
  if (in_parts) {
    parts = cut_into_parts(pieces, CDATA_PIECE_BYTES);
    pieces = parts;
  }
  // Each piece ends at a character boundary; what a "]]>" or "<?" needs carries over the cut.
  for (const std::string_view bytes : pieces) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = at;
      while (end < bytes.size() && plain(bytes[end])) ++end;
      if (end > at) {
        settle();
        text_.append(bytes.data() + at, end - at);
        brackets = 0;
        angle = false;
        at = end;
      }
      while (end < bytes.size() && !plain(bytes[end])) ++end;
      for_each_xml_char(bytes.substr(at, end - at), ascii, other);
      at = end;
    }
    spill_when_full();
  }
  settle();
  text_ += CLOSE_CDATA;
  return *this;
}

XmlBuilder& XmlBuilder::raw(std::string_view xml) {
  end_start_tag();
  text_ += xml;
  return *this;
}

XmlBuilder& XmlBuilder::close() {
  spill_when_full();
  if (start_tag_open_) {
    text_ += "/>";
    start_tag_open_ = false;
  } else {
    text_ += "</";
    text_ += open_.back();
    text_ += '>';
  }
  open_.pop_back();
  return *this;
}

std::string XmlBuilder::finish() {
  while (!open_.empty()) close();
  if (sink_ != nullptr && !text_.empty()) {
    sink_->write(text_);
    text_.clear();
  }
  return std::move(text_);
}

void XmlBuilder::spill_when_full() {
  if (sink_ == nullptr || text_.size() < SPILL_BYTES) return;
  sink_->write(text_);
  text_.clear();
}

void XmlBuilder::end_start_tag() {
  if (!start_tag_open_) return;
  text_ += '>';
  start_tag_open_ = false;
}

}  // namespace harness
