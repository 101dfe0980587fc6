// Typed tests and table tests of every shape, run end to end in the shapes fixture: each type and
// each row a test of its own, listed at its declaration, selected by its exact name, reported on
// its own, with a fresh fixture; rows from any range and from a function called once; labels from
// label_of both ways, a map's key, a name or the index; an alias's types by their type_name.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "harness/type_name.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Runs the shapes fixture with `args`, the unstable options opened, no backtraces and no colour.
ProgramRun run(std::vector<std::string> args) {
  args.insert(args.begin(), {"-Z", "unstable-options", "--color", "never"});
  return test_support::run_program(SHAPES_FIXTURE_EXE, args, {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"BACKTRACE", "0"}});
}

std::vector<std::string> source_lines() {
  std::ifstream file(SHAPES_FIXTURE_SOURCE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Every type and row is listed by its own name, whatever text its label holds, at the place where
// its declaration writes the declared name: the listed columns hold that name in the source.
TEST(TypedAndTable, ListedByNameAtTheDeclaration) {
  const ProgramRun listing = run({"--list", "--format", "json"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::vector<std::string> lines = source_lines();
  ASSERT_FALSE(lines.empty()) << SHAPES_FIXTURE_SOURCE;
  std::vector<std::string> names;
  for (const auto& event : report_checks::parse_json_lines(listing.out)) {
    if (event.value("event", "") != "discovered") continue;
    const std::string name = event.at("name").get<std::string>();
    names.push_back(name);
    EXPECT_EQ(event.at("source_path"), "tests/fixtures/shapes_fixture.cpp") << name;
    const auto line = event.at("start_line").get<std::size_t>();
    const auto start = event.at("start_col").get<std::size_t>();
    const auto end = event.at("end_col").get<std::size_t>();
    ASSERT_TRUE(line >= 1 && line <= lines.size() && start >= 1 && end > start) << event.dump();
    EXPECT_EQ(lines[line - 1].substr(start - 1, end - start), name.substr(0, name.find("::"))) << event.dump();
  }
  const std::string unsigned_char(harness::type_name<unsigned char>());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "codes_row::-1", "codes_row::200",                      // a map's number keys
                       "counts_row::0", "counts_row::1", "counts_row::2",      // a view, by index
                       "delays_row::1s", "delays_row::30s",                    // harness::label_of
                       "deposits_row::large", "deposits_row::small",           // a fixture per row
                       "doubles_row::two", "doubles_row::zero",                // a C array
                       "halves_row::ten", "halves_row::with space",            // a std::array
                       "ignored_types::int",                                   // a typed test's options
                       "limited_row::max speed", "limited_row::min.depth",     // a fixture's options
                       "limits_row::max speed", "limits_row::min.depth",       // a map's text keys
                       "numbers::int", "numbers::" + unsigned_char,            // an alias: type_name
                       "odd_types::const char*", "odd_types::std::pair<int, char>",
                       "own_process::int", "own_process::long",                // isolated
                       "points_row::x=1 y=2", "points_row::x=3 y=4",           // label_of by ADL
                       "pushes::int", "pushes::std::string",                   // a fixture per type
                       "refuses_long::int", "refuses_long::long",
                       "sorts::int", "sorts::long", "sorts::std::string",      // as written
                       "squares_row::four", "squares_row::one", "squares_row::three",  // a function's
                       "words_row::0", "words_row::1",                         // a std::set
                   }));
}

// A typed test's and a table test's options hold for each of their tests.
TEST(TypedAndTable, OptionsHoldForEachTypeAndRow) {
  const ProgramRun listing = run({"--list", "--format", "json", "ignored_types", "limited_row"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::size_t ignored = 0;
  for (const auto& event : report_checks::parse_json_lines(listing.out)) {
    if (event.value("event", "") != "discovered") continue;
    EXPECT_EQ(event.at("ignore"), true) << event.dump();
    EXPECT_TRUE(event.at("ignore_message") == "not yet" || event.at("ignore_message") == "limits are not checked")
        << event.dump();
    const bool typed = event.at("name").get<std::string>().starts_with("ignored_types");
    EXPECT_EQ(event.at("labels"), typed ? nlohmann::json({"typed"}) : nlohmann::json({"rows", "fixture"}))
        << event.dump();
    ++ignored;
  }
  EXPECT_EQ(ignored, 3u);
}

// --exact takes one type's or one row's name as it is, spaces, dots, colons and all.
TEST(TypedAndTable, ExactSelectsOneTypeOrRow) {
  const std::string names[] = {"sorts::std::string", "halves_row::with space", "limits_row::min.depth",
                               "odd_types::std::pair<int, char>", "points_row::x=3 y=4", "delays_row::30s"};
  for (const std::string& name : names) {
    const ProgramRun one = run({"--exact", name, "--format", "json"});
    EXPECT_EQ(one.status, 0) << name << "\n" << one.out << one.err;
    EXPECT_TRUE(contains(one.out, R"({ "type": "test", "name": ")" + name + R"(", "event": "ok" })"))
        << name << "\n" << one.out;
    EXPECT_TRUE(contains(one.out, R"("passed": 1, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 37)"))
        << name << "\n" << one.out;
  }
}

// The types of one typed test pass and fail each on its own, and the failing one's report is its
// own, read whole.
TEST(TypedAndTable, EachTypeIsReportedOnItsOwn) {
  const ProgramRun json = run({"refuses_long", "--format", "json"});
  EXPECT_EQ(json.status, 101) << json.out;
  EXPECT_TRUE(contains(json.out, R"({ "type": "test", "name": "refuses_long::int", "event": "ok" })")) << json.out;
  EXPECT_TRUE(contains(json.out, R"({ "type": "test", "name": "refuses_long::long", "event": "failed")")) << json.out;
  EXPECT_TRUE(contains(json.out, R"("passed": 1, "failed": 1,)")) << json.out;

  const ProgramRun console = run({"--test-threads", "1", "refuses_long"});
  EXPECT_EQ(console.status, 101) << console.out;
  EXPECT_TRUE(golden::matches("console/typed_failure.txt", golden::mask(console.out, golden::variable_parts())));
}

// A type's test run in a process of its own is found there by its name.
TEST(TypedAndTable, AnIsolatedTypeRunsInItsOwnProcess) {
  const ProgramRun isolated = run({"--exact", "own_process::long", "--show-output"});
  EXPECT_EQ(isolated.status, 0) << isolated.out << isolated.err;
  EXPECT_TRUE(contains(isolated.out, "test own_process::long ... ok\n")) << isolated.out;
  EXPECT_TRUE(contains(isolated.out, "a process for " + std::to_string(sizeof(long)) + " bytes\n")) << isolated.out;
  EXPECT_TRUE(contains(isolated.out, "test result: ok. 1 passed;")) << isolated.out;
}

// Each run of a typed or table test with a fixture has a fresh one: the bodies check that they
// start from the fixture's first state, and every run makes one.
TEST(TypedAndTable, AFreshFixtureForEachTypeAndRow) {
  const ProgramRun rows = run({"--test-threads", "1", "--show-output", "deposits_row"});
  EXPECT_EQ(rows.status, 0) << rows.out;
  EXPECT_TRUE(contains(rows.out, "test result: ok. 2 passed;")) << rows.out;
  EXPECT_TRUE(contains(rows.out, "account opened, 1 so far\n")) << rows.out;
  EXPECT_TRUE(contains(rows.out, "account opened, 2 so far\n")) << rows.out;

  const ProgramRun types = run({"--test-threads", "1", "--show-output", "pushes"});
  EXPECT_EQ(types.status, 0) << types.out;
  EXPECT_TRUE(contains(types.out, "test result: ok. 2 passed;")) << types.out;
  EXPECT_EQ(occurrences(types.out, "stack made, 1 so far\n"), 2u) << types.out;  // one Stack<T> per type
}

// Rows made by a function are made once in a process, however many rows run, on however many
// threads, and once for a listing; each row checks the count in its process too. (A test run in a
// process of its own reads the table there as well, hence the runs without own_process.)
TEST(TypedAndTable, RowsOfAFunctionAreMadeOnce) {
  const ProgramRun all = run({"--test-threads", "4"});
  EXPECT_EQ(all.status, 101) << all.out;  // refuses_long::long
  EXPECT_TRUE(contains(all.out, "test result: FAILED. 34 passed; 1 failed; 3 ignored;")) << all.out;

  const ProgramRun squares = run({"--test-threads", "4", "squares_row"});
  EXPECT_EQ(squares.status, 0) << squares.out;
  EXPECT_TRUE(contains(squares.out, "test result: ok. 3 passed;")) << squares.out;
  EXPECT_EQ(occurrences(squares.err, "rows made"), 1u) << squares.err;

  const ProgramRun listing = run({"--list"});
  EXPECT_EQ(occurrences(listing.err, "rows made"), 1u) << listing.err;
}

// Two types of one typed test that name the same test stop the executable before anything runs.
TEST(TypedAndTable, ATypeListedTwiceRunsNothing) {
  const ProgramRun twice = test_support::run_program(DUPLICATE_TYPES_FIXTURE_EXE, {});
  EXPECT_EQ(twice.status, 101);
  EXPECT_TRUE(contains(twice.err, "error: two tests are named `twice::int`: "
                                  "tests/fixtures/duplicate_types_fixture.cpp:8:20 and "
                                  "tests/fixtures/duplicate_types_fixture.cpp:8:20"))
      << twice.err;
  EXPECT_FALSE(contains(twice.out, "BODY RAN")) << twice.out;
}

}  // namespace
