#pragma once
// Builds XML text: elements with their attributes, escaped text and CDATA sections, escaped inside
// the builder, so that a writer of a document says what goes where and never how it is escaped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

class OutputStream;

// Appends to one string. An element's start tag stays open for attributes until content, a child
// or its end comes; an element ended with nothing in it is written as an empty-element tag
// ("<name .../>").
//
// With a sink, the text is written as it is built: whenever the string holds SPILL_BYTES or more
// between two elements or two pieces of character data, it goes to the sink and the string starts
// again, so that a document with long outputs is never held whole. The bytes the sink gets are
// those the builder would have returned.
class XmlBuilder {
 public:
  // How much text a builder with a sink holds before it writes it.
  static constexpr std::size_t SPILL_BYTES = 64 * 1024;
  // How many bytes of character data are escaped between two looks at SPILL_BYTES.
  static constexpr std::size_t CDATA_PIECE_BYTES = 16 * 1024;

  // A builder that keeps its text until finish().
  XmlBuilder() = default;
  // A builder that writes its text to `sink` (which must outlive it) as it goes; its writes throw
  // what the sink's throw (IoError).
  explicit XmlBuilder(OutputStream& sink) : sink_(&sink) {}

  // Starts element `name` inside the current one.
  XmlBuilder& open(std::string_view name);
  // Adds an attribute to the element just opened; `value` (valid UTF-8) is escaped so that a reader
  // gets it back exactly: characters XML does not allow become U+FFFD, and `"`, `&`, `<`, `>`, tab,
  // line feed and carriage return become character references.
  XmlBuilder& attribute(std::string_view key, std::string_view value);
  XmlBuilder& attribute(std::string_view key, std::uint64_t value);
  // A space before the start tag's ">", as some readers of this document have always seen it.
  XmlBuilder& space_before_close();
  // Text content (valid UTF-8), escaped as attribute values are.
  XmlBuilder& text(std::string_view value);
  // `bytes` as character data: decoded as UTF-8 (each maximal invalid sequence becomes U+FFFD),
  // characters XML does not allow replaced by U+FFFD, and wrapped in CDATA sections, in one pass:
  // "]]>" is split over two sections ("]]]]><![CDATA[>"), "<?" too ("<]]><![CDATA[?"), and each
  // line feed is written as "&#xA;" between sections, with no empty section between two of them.
  XmlBuilder& cdata(std::string_view bytes);
  // The same over `pieces` in order, as if they were one string: each piece must start and end at
  // a character's boundary (a cut next to an ASCII byte is one).
  XmlBuilder& cdata(std::span<const std::string_view> pieces);
  // Text that is already XML, as it is (a declaration, for instance).
  XmlBuilder& raw(std::string_view xml);
  // Ends the innermost open element.
  XmlBuilder& close();
  // The text built so far, every open element ended; the builder is left empty. With a sink, the
  // text goes to the sink and the string returned is empty.
  std::string finish();

 private:
  void end_start_tag();
  // Writes the text to the sink when there is one and the text has reached SPILL_BYTES.
  void spill_when_full();

  OutputStream* sink_ = nullptr;
  std::string text_;
  std::vector<std::string_view> open_;  // the names of the open elements, innermost last
  bool start_tag_open_ = false;
};

}  // namespace harness
