// Names that are not identifiers and labels: names of any text selected exactly, by substring and
// by --skip, and written in the pretty listing, the JSON events and the JUnit document (read back
// and validated); labels in the JSON listing only for a test that has them, the properties CTest
// is told of only when HARNESS_LIST_KINDS asks; labels checked when they are made.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness.hpp"
#include "harness/report/list_tests.hpp"
#include "harness/report/output.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::ProgramRun;

ProgramRun run(std::vector<std::string> args, test_support::EnvList env = {}) {
  args.insert(args.begin(), {"-Z", "unstable-options", "--color", "never"});
  env.insert(env.begin(), {{"BACKTRACE", "0"}});
  return test_support::run_program(NAMES_FIXTURE_EXE, args, env);
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The names of the tests that ended with `event` in a run's JSON events.
std::vector<std::string> names_with(const std::string& events, const std::string& event) {
  std::vector<std::string> names;
  for (const auto& line : report_checks::parse_json_lines(events)) {
    if (line.value("type", "") == "test" && line.value("event", "") == event) names.push_back(line.at("name"));
  }
  return names;
}

// Each odd name, given to --exact, runs that test alone; the listings and reports carry it as it
// is, and JUnit splits it on its last "::" only for a unit test, as for any name.
TEST(Names, AnyTextIsSelectedListedAndReported) {
  struct Case {
    std::string name;
    std::string junit;  // the testcase's attributes as the document writes them
  };
  const Case cases[] = {
      {"parses a dotted.name", R"(classname="unknown" name="parses a dotted.name")"},
      {"Suite.Name", R"(classname="root" name="Suite.Name")"},
      {"with spaces", R"(classname="unknown" name="with spaces")"},
      {"a/b", R"(classname="unknown" name="a/b")"},
      {"ns::case: with a colon", R"(classname="ns" name="case: with a colon")"},
      {"list[0] is ;first;", R"(classname="unknown" name="list[0] is ;first;")"},
      {R"(says "hi" & <bye>)", R"(classname="unknown" name="says &quot;hi&quot; &amp; &lt;bye&gt;")"},
      {"naïve café ✓", R"(classname="unknown" name="naïve café ✓")"},
  };
  const ProgramRun listing = run({"--list"});
  const ProgramRun json_listing = run({"--list", "--format", "json"});
  const ProgramRun junit = run({"--format", "junit", "--skip", "fails"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(junit.status, 0) << junit.out;
  std::vector<std::string> listed = {};
  for (const auto& line : report_checks::parse_json_lines(json_listing.out)) {
    if (line.value("event", "") != "discovered") continue;
    listed.push_back(line.at("name"));
    // The source position is the identifier's, after "HARNESS_TEST_NAMED(": `slash`, not "a/b".
    if (line.at("name") == "a/b") {
      EXPECT_EQ(line.at("start_col"), 20) << line.dump();
      EXPECT_EQ(line.at("end_col"), 25) << line.dump();
    }
  }
  for (const Case& c : cases) {
    const ProgramRun one = run({"--exact", c.name, "--format", "json"});
    EXPECT_EQ(one.status, 0) << c.name << "\n" << one.out << one.err;
    EXPECT_EQ(names_with(one.out, "ok"), std::vector<std::string>{c.name}) << one.out;
    EXPECT_TRUE(contains(one.out, R"("passed": 1, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 14)"))
        << one.out;

    const ProgramRun pretty = run({"--exact", c.name});
    EXPECT_TRUE(contains(pretty.out, "test " + c.name + " ... ok\n")) << pretty.out;
    EXPECT_TRUE(contains(listing.out, "\n" + c.name + ": test\n") || listing.out.starts_with(c.name + ": test\n"))
        << c.name << "\n" << listing.out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), c.name), 1) << c.name;
    EXPECT_TRUE(contains(junit.out, "<testcase " + c.junit + " time=\"")) << c.junit << "\n" << junit.out;
  }
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(json_listing.out));
  EXPECT_EQ(report_checks::xpath_string(junit.out, "count(//testcase)"), "14");
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(junit.out));
}

// A substring selects every name holding it, dots, slashes and spaces included; --skip takes them
// out the same way; --exact takes only the whole name. A failure report names the test as it is.
TEST(Names, FiltersAndFailuresTakeTheNameAsText) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {{"Suite.Name"}, {"Suite.Name", "Suite.Name.more"}},
      {{"--exact", "Suite.Name"}, {"Suite.Name"}},
      {{"e.N"}, {"Suite.Name", "Suite.Name.more"}},
      {{"a/b", "--skip", "fails"}, {"a/b"}},
      {{"Suite", "--skip", ".more"}, {"Suite.Name"}},
      {{"Suite.Name", "--skip", "Suite.Name", "--exact"}, {}},
      {{";first;"}, {"list[0] is ;first;"}},
      {{"café"}, {"naïve café ✓"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", "json"});
    const ProgramRun selected = run(args);
    EXPECT_EQ(selected.status, 0) << selected.out << selected.err;
    EXPECT_EQ(names_with(selected.out, "ok"), c.ran) << testing::PrintToString(c.args);
  }

  const ProgramRun failing = run({"--exact", "fails: a/b [x]"});
  EXPECT_EQ(failing.status, 101);
  EXPECT_TRUE(contains(failing.out, "test fails: a/b [x] ... FAILED\n")) << failing.out;
  EXPECT_TRUE(contains(failing.out, "---- fails: a/b [x] stdout ----\n")) << failing.out;
  EXPECT_TRUE(contains(failing.out, "failures:\n    fails: a/b [x]\n")) << failing.out;
}

// Labels are listed only for the tests that have them, in the order given, a later labels()
// replacing an earlier one, for every declaration macro; the properties CTest is told of come only
// with HARNESS_LIST_KINDS, and only for the tests that have them.
TEST(Names, LabelsAndTheCTestPropertiesInTheJsonListing) {
  const ProgramRun plain = run({"--list", "--format", "json"});
  const ProgramRun kinds = run({"--list", "--format", "json"}, {{"HARNESS_LIST_KINDS", "1"}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(kinds.status, 0) << kinds.err;
  const nlohmann::json no_labels = nlohmann::json::array();
  const std::vector<std::pair<std::string, nlohmann::json>> labelled = {
      {"each_labelled::0", {"table"}},      {"each_labelled::1", {"table"}},
      {"fixture_labelled", {"fixture"}},    {"many_options", {"db", "slow"}},
      {"parses a dotted.name", {"parser", "slow"}}, {"timed", {"isolated"}},
  };
  for (const auto& line : report_checks::parse_json_lines(plain.out)) {
    if (line.value("event", "") != "discovered") continue;
    const std::string name = line.at("name");
    nlohmann::json want = no_labels;
    for (const auto& [test, labels] : labelled) {
      if (test == name) want = labels;
    }
    EXPECT_EQ(line.contains("labels"), !want.empty()) << line.dump();
    if (!want.empty()) {
      EXPECT_EQ(line.at("labels"), want) << line.dump();
    }
    for (const char* member : {"kind", "exclusive", "serial", "timeout_ms", "retries"}) {
      EXPECT_FALSE(line.contains(member)) << line.dump();
    }
  }
  std::size_t checked = 0;
  for (const auto& line : report_checks::parse_json_lines(kinds.out)) {
    if (line.value("event", "") != "discovered") continue;
    const std::string name = line.at("name");
    if (name == "many_options") {
      EXPECT_EQ(line.at("kind"), "integration");
      EXPECT_EQ(line.at("exclusive"), "db");
      EXPECT_EQ(line.at("serial"), true);
      EXPECT_EQ(line.at("retries"), 2);
      EXPECT_FALSE(line.contains("timeout_ms"));
      ++checked;
    } else if (name == "timed") {
      EXPECT_EQ(line.at("timeout_ms"), 2500);
      for (const char* member : {"exclusive", "serial", "retries"}) EXPECT_FALSE(line.contains(member)) << line.dump();
      ++checked;
    } else {
      for (const char* member : {"exclusive", "serial", "timeout_ms", "retries"}) {
        EXPECT_FALSE(line.contains(member)) << line.dump();
      }
    }
  }
  EXPECT_EQ(checked, 2u);
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(plain.out));
  EXPECT_TRUE(report_checks::valid_json_events(kinds.out));
}

// A table of entries, as a front for another framework gives one, listed with the entries' own
// labels: the JSON array escapes each label, and a listing of tests without labels is as before.
TEST(Names, ListingOfATableWithLabels) {
  static constexpr std::string_view odd_labels[] = {"quote\"d", "back\\slash", "ünï", "a[b]"};
  static constexpr std::string_view one_label[] = {"one"};
  const harness::TestEntry table[] = {
      {.name = "Suite::odd labels", .body = [] { return 0; }, .labels = odd_labels},
      {.name = "one", .body = [] { return 0; }, .labels = one_label},
      {.name = "plain", .body = [] { return 0; }},
  };
  harness::RunOptions options;
  options.list = true;
  options.format = harness::ReportFormat::json;
  harness::StringStream out;
  harness::list_tests(options, table, out);
  const auto lines = report_checks::parse_json_lines(out.text());
  ASSERT_EQ(lines.size(), 5u) << out.text();
  EXPECT_EQ(lines[1].at("labels"), (nlohmann::json{"quote\"d", "back\\slash", "ünï", "a[b]"}));
  EXPECT_EQ(lines[2].at("labels"), nlohmann::json{"one"});
  EXPECT_FALSE(lines[3].contains("labels"));
  EXPECT_TRUE(contains(out.text(), R"("end_col": 0, "labels": ["one"] })")) << out.text();
}

// labels() takes 1 to 8 labels, each non-empty and without ';': at compile time a bad label stops
// the declaration (checked by the build's compile tests), at run time it throws.
TEST(Names, LabelsAreCheckedWhenMade) {
  constexpr harness::TestOption eight = harness::labels("1", "2", "3", "4", "5", "6", "7", "8");
  EXPECT_EQ(eight.label_count, 8u);
  EXPECT_EQ(eight.labels[7], "8");
  for (std::string_view bad : {std::string_view(""), std::string_view("a;b"), std::string_view(";")}) {
    EXPECT_THROW(harness::labels("fine", bad), std::invalid_argument) << bad;
  }
  EXPECT_EQ(harness::labels(std::string("made at run time")).labels[0], "made at run time");
}

}  // namespace
