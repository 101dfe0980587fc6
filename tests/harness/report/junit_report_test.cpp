// The JUnit report: CDATA wrapping, class names, attribute escaping and the document per outcome,
// checked byte for byte and read back by a real XML parser.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "harness/core/text.hpp"
#include "harness/report/junit_text.hpp"
#include "harness/report/junit_writer.hpp"
#include "harness/report/xml_builder.hpp"
#include "harness/run/execution.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/report_checks.hpp"
#include "tests/support/synthetic.hpp"

namespace harness {
namespace {

using namespace std::chrono_literals;
using harness_test::named_entry;
using report_checks::xpath_string;

// Checks the JUnit report from its smallest parts up: character data and attributes from
// XmlBuilder, the class and name split, then whole documents from JunitReportWriter. The writer
// tests hand it results directly and end with run_finish, except the last, which lets run_tests
// drive it. Each gives the writer ownership of a StringStream and keeps a raw pointer to read it,
// so that pointer is good only while the writer lives. Expected bytes are spelled out or come from
// a golden file; checks through the XML parser are skipped on hosts without validators.
std::string cdata(std::string_view bytes) { return XmlBuilder().cdata(bytes).finish(); }

// Character data is written in one pass as if in five steps, in this order: "]]>" split over two
// sections, "<?" too, each line feed written between sections, every empty section between two
// line feeds dropped, and the whole enclosed in a section.
TEST(XmlCdata, ReadsAsTheFiveStepsInOrder) {
  // In "]]]>>" the match starts at the second bracket: one "]" goes before it, "]]>" becomes
  // "]]]]><![CDATA[>", and the last ">" follows, which gives five brackets in the first section.
  // In "]]\n>" the line feed parts the brackets from ">", so nothing is split there.
  const struct {
    std::string text;
    std::string wrapped;
  } cases[] = {
      {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
      {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
      {"", "<![CDATA[]]>"},
      {"line\n", "<![CDATA[line]]>&#xA;<![CDATA[]]>"},
      {"\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"]]]>>", "<![CDATA[]]]]]><![CDATA[>>]]>"},
      {"\n]]>\n<?\n\n", "<![CDATA[]]>&#xA;<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>&#xA;&#xA;<![CDATA[]]>"},
      {"]]\n>", "<![CDATA[]]]]>&#xA;<![CDATA[>]]>"},
      {"<<??]]]]>>", "<![CDATA[<<]]><![CDATA[??]]]]]]><![CDATA[>>]]>"},
      // Bytes that are not UTF-8 and characters XML does not allow become U+FFFD, which breaks a
      // "]]>" or "<?" it falls inside.
      {std::string("]]\xFF>\x01<\x1b?", 8), "<![CDATA[]]\xEF\xBF\xBD>\xEF\xBF\xBD<\xEF\xBF\xBD?]]>"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF \xC3\xA9\r\t", "<![CDATA[\xEF\xBF\xBD\xEF\xBF\xBD \xC3\xA9\r\t]]>"},
  };
  for (const auto& c : cases) EXPECT_EQ(cdata(c.text), c.wrapped) << c.text;
}

// The one pass against the steps done one after the other on the decoded text, over many short
// texts made of the characters that take part in them.
TEST(XmlCdata, OnePassMatchesTheStepsOneAfterAnother) {
  // Goes left to right and never looks again at what it has put in, so a replacement may contain
  // the text it replaces, as the one for "]]>" does. `from` must not be empty: the position would
  // never advance.
  const auto replace_all = [](std::string text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
      out.append(text, pos, hit - pos).append(to);
    }
    return out.append(text, pos);
  };
  // The reference the one pass is held to: one full scan per step, slow but easy to follow.
  // Decoding comes first, so that the later steps see U+FFFD where a bad byte stood and find no
  // sequence across it.
  const auto steps = [&](std::string_view bytes) {
    std::string text;
    for (const char c : decode_utf8_lossy(bytes)) {
      // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20; the
      // cast keeps the bytes of longer characters out of the control range.
      const auto byte = static_cast<unsigned char>(c);
      text += byte < 0x20 && c != '\t' && c != '\n' && c != '\r' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    // U+FFFE and U+FFFF are well-formed UTF-8, yet XML does not allow them, so they need replacing
    // apart from the decoding.
    text = replace_all(text, "\xEF\xBF\xBE", "\xEF\xBF\xBD");
    text = replace_all(text, "\xEF\xBF\xBF", "\xEF\xBF\xBD");
    // Has to come before the next two steps: both insert "]]>" to end a section, and this step
    // would split those too.
    text = replace_all(text, "]]>", "]]]]><![CDATA[>");
    text = replace_all(text, "<?", "<]]><![CDATA[?");
    // A reference is not recognised inside a CDATA section, so the section ends before it and a
    // new one starts after it.
    text = replace_all(text, "\n", "]]>&#xA;<![CDATA[");
    // Runs before the outer section is added, so empty sections at either end survive. "\n\n" is
    // "]]>&#xA;<![CDATA[]]>&#xA;<![CDATA[" here, loses the empty section in the middle, and ends
    // as "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>".
    text = replace_all(text, "<![CDATA[]]>", "");
    return "<![CDATA[" + text + "]]>";
  };
  // "ab\t\x7F" for the runs of bytes that go in as they are, which the one pass appends whole.
  const std::string_view pieces[] = {"]", ">", "<", "?", "\n", "a", "ab\t\x7F", "\xFF", "\x01", "\xC3", "\xA9", "\xEF\xBF\xBE"};
  // A fixed seed makes every run test the same texts, so a failure can be repeated. The arithmetic
  // wraps at 32 bits, which is well defined for an unsigned type.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    seed = seed * 1664525 + 1013904223;
    // The top four bits give 0 to 15 pieces, so the empty text is among the cases.
    for (std::uint32_t n = seed >> 28; n != 0; --n) {
      seed = seed * 1664525 + 1013904223;
      // Picks by the upper bits, because the low bits of such a generator repeat after a few
      // steps. "\xC3" followed by "\xA9" makes one valid character; either of them elsewhere is a
      // bad byte.
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    ASSERT_EQ(cdata(text), steps(text)) << testing::PrintToString(text);
    // The same text in two pieces, cut before an ASCII byte: what "]]>" or "<?" needs carries over.
    const std::size_t cut = text.empty() ? 0 : (seed >> 8) % text.size();
    // A byte below 0x80 is never inside a longer character, so neither piece ends in the middle of
    // one and the result can be compared with the whole text decoded at once. A cut at 0 divides
    // nothing whatever the first byte is; for an empty text, text[0] is the terminating null.
    if (static_cast<unsigned char>(text[cut]) < 0x80 || cut == 0) {
      const std::string_view pieces[] = {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)};
      ASSERT_EQ(XmlBuilder().cdata(pieces).finish(), steps(text)) << testing::PrintToString(text) << " cut at " << cut;
    }
  }
}

TEST(XmlCdata, AParserReadsTheOriginalTextBack) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  // These texts hold only characters XML allows, since others would come back as U+FFFD, and no
  // carriage return, which a parser reads as a line feed.
  for (const std::string text : {"a\nb", "]]>", "x]]>y\n]]]]>\n", "<?xml version=\"1.0\"?>\n<a>&amp;</a>",
                                  "\n\nlast\n\n", "tab\there \xC3\xA9"}) {
    const std::string document = "<r>" + cdata(text) + "</r>";
    ASSERT_TRUE(report_checks::well_formed_xml(document));
    EXPECT_EQ(xpath_string(document, "/r"), text) << document;
  }
}

// An integration name stays whole even with "::" in it. A unit name splits at its last "::", a doc
// example is trimmed and splits at its first " - ", and both take the class "root" when there is
// no separator.
TEST(SplitClassName, SplitsByTestKind) {
  const struct {
    TestKind kind;
    std::string_view name;
    const char* classname;
    const char* test;
  } cases[] = {
      {TestKind::integration, "stdin_body_accepted", "integration", "stdin_body_accepted"},
      {TestKind::integration, "a::b", "integration", "a::b"},
      {TestKind::unit, "parser::tests::rejects_empty", "parser::tests", "rejects_empty"},
      {TestKind::unit, "top_level", "root", "top_level"},
      {TestKind::doc_example, "  src/lib.rs - Parser::parse (line 12) ", "src/lib.rs", "Parser::parse (line 12)"},
      {TestKind::doc_example, "src/a - b.rs - f (line 1)", "src/a", "b.rs - f (line 1)"},
      {TestKind::doc_example, " no_separator ", "root", "no_separator"},
      {TestKind::unknown, "x::y", "unknown", "x::y"},
  };
  for (const auto& c : cases) {
    TestEntry entry;
    entry.name = c.name;
    entry.kind = c.kind;
    const ClassAndName split = split_class_name(entry);
    EXPECT_EQ(split.classname, c.classname) << c.name;
    EXPECT_EQ(split.name, c.test) << c.name;
  }
}

// Attribute values and text come back exactly: reserved characters and the white space an
// attribute would normalise as references, characters XML does not allow (and bytes that are not
// UTF-8) as U+FFFD.
TEST(XmlBuilder, EscapesReservedCharactersAndReplacesInvalidOnes) {
  const auto attribute = [](std::string_view value) {
    const std::string element = XmlBuilder().open("e").attribute("a", value).finish();
    // For the value x the element is <e a="x"/>, 10 characters, of which 10 - 6 - 3 = 1 is the
    // value.
    return element.substr(6, element.size() - 6 - 3);  // between <e a=" and "/>
  };
  EXPECT_EQ(attribute("a\"b&c<d>e\tf\ng\rh'i"), "a&quot;b&amp;c&lt;d&gt;e&#9;f&#10;g&#13;h'i");
  // The length is given because the text holds a null byte, at which a plain literal would end.
  // DEL is a character XML allows and stays.
  EXPECT_EQ(attribute(std::string("nul\x00 esc\x1b del\x7f", 14)), "nul\xEF\xBF\xBD esc\xEF\xBF\xBD del\x7f");
  EXPECT_EQ(attribute("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD \xC3\xA9 \xC3"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xC3\xA9 \xEF\xBF\xBD");
  EXPECT_EQ(XmlBuilder().open("s").text("a<b\"").finish(), "<s>a&lt;b&quot;</s>");
}

// Elements nest, an element with nothing in it is an empty-element tag, and finish() ends what
// is still open.
TEST(XmlBuilder, NestsAndEndsElements) {
  // The space goes before the ">" of the start tag of "a", after its attribute. "b" is closed
  // while empty and "d" is still open and empty at finish(); both become empty-element tags, and
  // finish() then ends "a" as well.
  EXPECT_EQ(XmlBuilder()
                .open("a")
                .attribute("n", std::uint64_t{3})
                .space_before_close()
                .open("b")
                .close()
                .open("c")
                .cdata("x")
                .close()
                .open("d")
                .finish(),
            "<a n=\"3\" ><b/><c><![CDATA[x]]></c><d/></a>");
}

constexpr const char* DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Feeds one run with every kind of outcome to a writer and returns its whole output.
std::string document_of_every_outcome(bool show_output, std::string* before_finish = nullptr) {
  auto stream = std::make_unique<StringStream>();
  // Taken before the move, after which the unique_ptr here is empty and the writer owns the
  // stream.
  StringStream* out = stream.get();
  JunitReportWriter writer(std::move(stream), show_output);
  RunTally tally;
  writer.run_start(7, std::nullopt);
  // The tally passed along with each result is still unfilled, so the counts in the document can
  // come only from the one given to run_finish.
  const auto result = [&](std::string_view name, TestOutcome outcome, std::optional<Duration> time,
                          std::string_view output) {
    writer.test_start(named_entry(name));
    writer.test_result(harness::FinishedTest{named_entry(name), outcome, time, std::string(output)}, tally);
  };
  result("quiet", TestOutcome::ok(), 1500ms, "");
  result("chatty", TestOutcome::ok(), std::nullopt, "hello\n");
  result("broken", TestOutcome::failed(), 2s, "");
  // A failed test's output is written whether or not show_output is set, while that of the passing
  // "chatty" depends on it.
  result("broken_loud", TestOutcome::failed(), 12us, "boom ]]> \xff\x01\n");
  result("should_panic", TestOutcome::failed_with_message("did not \"panic\" <&>\nat a.cpp:1"),
         std::nullopt, "");
  // The notice of a slow test adds no element: "slow" has a single testcase, from the result that
  // follows.
  writer.test_timeout(named_entry("slow"));
  // The output of a timed-out test does not reach the document.
  result("slow", TestOutcome::time_limit_exceeded(), 3s, "printed anyway\n");
  // An ignored test gets no testcase and shows only in the skipped count, so seven results make
  // six testcases.
  result("skipped", TestOutcome::ignored(), std::nullopt, "");
  if (before_finish) *before_finish = out->text();
  tally.total = 7;
  tally.passed = 2;
  tally.failed = 4;
  tally.ignored = 1;
  // False because the tally has failures: the three failed tests and the timeout.
  EXPECT_FALSE(writer.run_finish(tally, RunResults{}));
  return out->text();
}

std::string expected_document(bool show_output) {
  std::string chatty = show_output
      ? R"(<testcase classname="integration" name="chatty" time="0"><system-out><![CDATA[hello]]>&#xA;<![CDATA[]]></system-out></testcase>)"
      : R"(<testcase classname="integration" name="chatty" time="0"/>)";
  // The line with U+FFFD is an ordinary literal, since a raw one would keep \xEF as four
  // characters.
  return std::string(DECLARATION) +
         R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures="4" tests="7" skipped="1" >)"
         R"(<testcase classname="integration" name="quiet" time="1.5"/>)" +
         chatty +
         R"(<testcase classname="integration" name="broken" time="2"><failure type="assert"/></testcase>)"
         R"(<testcase classname="integration" name="broken_loud" time="0.000012"><failure type="assert"/>)"
         "<system-out><![CDATA[boom ]]]]><![CDATA[> \xEF\xBF\xBD\xEF\xBF\xBD]]>&#xA;<![CDATA[]]></system-out></testcase>"
         R"(<testcase classname="integration" name="should_panic" time="0">)"
         R"(<failure message="did not &quot;panic&quot; &lt;&amp;&gt;&#10;at a.cpp:1" type="assert"/></testcase>)"
         R"(<testcase classname="integration" name="slow" time="3"><failure type="timeout"/></testcase>)"
         "<system-out/><system-err/></testsuite></testsuites>\n";
}

TEST(JunitReportWriter, WritesThePiecesOfEveryOutcome) {
  for (const bool show_output : {false, true}) {
    std::string before_finish;
    const std::string document = document_of_every_outcome(show_output, &before_finish);
    // Results are held until run_finish, because the testsuite tag ahead of them carries the final
    // counts.
    EXPECT_EQ(before_finish, DECLARATION);
    EXPECT_EQ(document, expected_document(show_output)) << "show_output=" << show_output;
  }
}

TEST(JunitReportWriter, DocumentIsWellFormedAndReadsBackExactly) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  const std::string document = document_of_every_outcome(true);
  ASSERT_TRUE(report_checks::well_formed_xml(document));
  EXPECT_EQ(xpath_string(document, "count(//testcase)"), "6");
  EXPECT_EQ(xpath_string(document, "//testcase[@name='should_panic']/failure/@message"),
            "did not \"panic\" <&>\nat a.cpp:1");
  EXPECT_EQ(xpath_string(document, "//testcase[@name='broken_loud']/system-out"),
            "boom ]]> \xEF\xBF\xBD\xEF\xBF\xBD\n");
  EXPECT_EQ(xpath_string(document, "//testcase[@name='slow']/failure/@type"), "timeout");
  EXPECT_EQ(xpath_string(document, "count(//testcase[@name='slow']/system-out)"), "0");
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(document));
}

TEST(JunitReportWriter, AnyNameOrMessageKeepsTheDocumentWellFormed) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  const std::string name = "odd\"name\" & <tag>\tx\r\ny\x01z";
  auto stream = std::make_unique<StringStream>();
  StringStream* out = stream.get();
  JunitReportWriter writer(std::move(stream));
  RunTally tally;
  writer.run_start(1, std::nullopt);
  const TestEntry entry = named_entry(name, TestKind::unit);
  writer.test_result(harness::FinishedTest{entry, TestOutcome::failed_with_message("]]> & \x02"), std::nullopt, ""}, tally);
  tally.total = 1;
  tally.failed = 1;
  writer.run_finish(tally, RunResults{});
  ASSERT_TRUE(report_checks::well_formed_xml(out->text()));
  // Tab, carriage return and line feed survive only as references; written bare, a parser would
  // turn them into spaces.
  EXPECT_EQ(xpath_string(out->text(), "//testcase/@name"), "odd\"name\" & <tag>\tx\r\ny\xEF\xBF\xBDz");
  EXPECT_EQ(xpath_string(out->text(), "//testcase/@classname"), "root");
  EXPECT_EQ(xpath_string(out->text(), "//failure/@message"), "]]> & \xEF\xBF\xBD");
}

TEST(JunitReportWriter, ResultsAreDroppedOnceTheDocumentIsWritten) {
  auto stream = std::make_unique<StringStream>();
  StringStream* out = stream.get();
  JunitReportWriter writer(std::move(stream));
  RunTally tally;
  tally.total = 1;
  tally.passed = 1;
  writer.test_result(harness::FinishedTest{named_entry("once"), TestOutcome::ok(), std::nullopt, ""}, tally);
  EXPECT_TRUE(writer.run_finish(tally, RunResults{}));
  // Marks where the first document ends, so that the search below covers only what the second
  // run_finish adds.
  const std::size_t first = out->text().size();
  writer.run_finish(tally, RunResults{});
  EXPECT_EQ(out->text().substr(first).find("<testcase"), std::string::npos) << out->text();
}

// A test that skipped itself has its testcase; the reason is the skip's text, and a skip without
// one leaves the element empty.
TEST(JunitReportWriter, SkipAtRunTimeCarriesItsReason) {
  struct Case {
    std::string_view reason;
    const char* skipped;
  };
  for (const Case& c : {Case{"needs a network", "<skipped>needs a network</skipped>"}, Case{"", "<skipped/>"}}) {
    auto stream = std::make_unique<StringStream>();
    StringStream* out = stream.get();
    JunitReportWriter writer(std::move(stream));
    TestEntry entry = named_entry("skips");
    // The flag is separate from the text, so a skip with an empty reason can still be told as
    // having one.
    entry.has_ignore_message = true;
    entry.ignore_message = c.reason;
    FinishedTest finished{entry, TestOutcome::ignored(), std::nullopt, ""};
    // This sets a test that skipped itself apart from an ignored one, which has the same outcome
    // but gets no testcase.
    finished.skipped = true;
    writer.test_result(finished, RunTally{});
    RunTally tally;
    tally.total = 1;
    tally.ignored = 1;
    EXPECT_TRUE(writer.run_finish(tally, RunResults{}));
    EXPECT_NE(out->text().find(R"(<testcase classname="integration" name="skips" time="0">)" + std::string(c.skipped) +
                               "</testcase>"),
              std::string::npos)
        << out->text();
  }
}

// Prints both sequences that split a section, so the escaping is also exercised on output captured
// from a real run.
void prints_markup() { std::cout << "status <?ok?> ]]> done\n"; }
void prints_nothing() {}

const TestEntry PRINTING_TABLE[] = {
    {.name = "prints_markup", .kind = TestKind::integration, .body = test_body<&prints_markup>},
    {.name = "prints_nothing", .kind = TestKind::integration, .body = test_body<&prints_nothing>},
};

TEST(JunitReportWriter, ShowOutputRunKeepsPassingTestsOutput) {
  RunOptions options;
  options.show_output = true;
  auto stream = std::make_unique<StringStream>();
  StringStream* out = stream.get();
  // The setting goes to the writer as well as to the run, since the writer decides whether a
  // passing test's output is written.
  JunitReportWriter writer(std::move(stream), options.show_output);
  EXPECT_TRUE(run_tests(options, PRINTING_TABLE, writer, 1));
  EXPECT_TRUE(golden::matches("junit/show_output.xml", golden::mask(out->text(), golden::variable_parts())));
  // Placed after the golden comparison, which needs no validators and so runs on every host.
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  ASSERT_TRUE(report_checks::well_formed_xml(out->text()));
  EXPECT_EQ(xpath_string(out->text(), "//testcase[@name='prints_markup']/system-out"),
            "status <?ok?> ]]> done\n");
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(out->text()));
}

}  // namespace
}  // namespace harness
