#pragma once
// Sections of a test: one body, several paths through it, each run on its own.
//
//     HARNESS_TEST(parses_lines) {
//       Parser parser;                              // shared set-up: runs on every run
//       HARNESS_SECTION("empty input") { harness::check_eq(parser.parse("").size(), 0u); }
//       HARNESS_SECTION("one line") {
//         HARNESS_SECTION("with a line feed") { ... }
//         HARNESS_SECTION("without one") { ... }
//       }
//     }
//
// HARNESS_SECTION(name) { block }: the test's body runs once for each leaf section (a section with
// no sections inside), in the order they are written. On each run the first leaf not run yet is
// entered with the sections around it; every other section is passed over; code outside any section
// runs every time. The runs are on the test's thread, in the same test: one capture, one outcome,
// one entry in every report; a HARNESS_TEST_F fixture is made fresh for each run. The test passes
// only if every run passes.
//
// While a section runs, failure reports carry the line `with section "{name}"` among the context
// lines (context.hpp), one per level, outermost first.
//
// - A fatal failure (check_*, fail) or an exception inside a section ends that run: the test fails,
//   and the sections not run yet still run, each on a run of its own. The report of an exception
//   that escapes names the sections it left. After a failure in the last
//   section written, one more run may pass through the shared code alone, finding that no section
//   follows.
// - A fatal failure or an exception outside every section, before any section of that run was
//   entered, ends the test: no further run. The same holds inside a section for its own sections.
// - harness::skip() ends the test: skipped if no earlier run failed, else failed.
// - A section is known by its name and where it is written: two sections of one name on different
//   lines are two sections; a section met again in the same run (in a loop) is passed over.
// - Outside a test a section's block runs once, as a plain block. On a harness::thread a section
//   fails the test (sections belong to the test's own thread).
// - retries(n) runs the whole test, every section, again; isolated runs every section in the one
//   process of the test; with should_panic the first failure decides, as without sections.

#include <optional>
#include <string_view>

#include "harness/context.hpp"
#include "harness/source_location.hpp"

namespace harness::detail {

struct SectionNode;

// One HARNESS_SECTION as a run meets it; alive for the section's block. Use the macro.
class Section {
 public:
  // Enters the section when this run is the one for it, else passes it over. Throws TestFailure
  // on a harness::thread.
  Section(std::string_view name, SourceLocation at = SourceLocation::current());
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // Whether the section's block runs on this run.
  explicit operator bool() const noexcept { return entered_; }

 private:
  SectionNode* node_ = nullptr;  // nullptr when passed over, or outside a test
  int exceptions_ = 0;           // uncaught exceptions on entry: more on exit means a failure
  bool entered_ = false;
  std::optional<context> line_;
};

}  // namespace harness::detail

#define HARNESS_DETAIL_SECTION_CAT2(a, b) a##b
#define HARNESS_DETAIL_SECTION_CAT(a, b) HARNESS_DETAIL_SECTION_CAT2(a, b)

// HARNESS_SECTION(name) { block }: see the top of this file. `name` is any text (a string view).
#define HARNESS_SECTION(name) \
  if (const ::harness::detail::Section HARNESS_DETAIL_SECTION_CAT(harness_section_, __LINE__){(name)})
