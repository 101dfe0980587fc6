// The fronts' entry: the command line translated, the tests chosen, and the harness's front_run
// over them.

#include <cctype>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "command_translation.hpp"
#include "harness/cli/gate.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/core/section_runs.hpp"
#include "harness/core/test_registry.hpp"
#include "harness_front/checks.hpp"
#include "harness/front_main.hpp"
#include "harness_front/engine.hpp"
#include "platform/system.hpp"

namespace harness::front {
namespace {

// Whether the last run only showed the help or a listing.
bool shown_only = false;

// The JUnit file of --out, which takes the place of the runner's.
std::optional<std::string> junit_file;

void give_junit_file(RunnerRequests& runner) {
  if (junit_file) runner.junit_file = junit_file;
}

// A test whose escaping exceptions a translator may name.
struct TranslatedTest {
  void (*function)();
  std::string file;
  unsigned line;
};

// Filled before the run, read by its workers.
std::vector<TranslatedTest>& translated_tests() {
  static std::vector<TranslatedTest> tests;
  return tests;
}

// Runs translated test `index`: an exception that escapes it and that a translator knows fails
// the test with the translator's text, as Catch2 and doctest report it; any other goes on to the
// harness, which reports it as ever.
void run_translated(std::size_t index) {
  const TranslatedTest& test = translated_tests()[index];
  try {
    test.function();
  } catch (...) {
    std::string text;
    if (!translate_current_exception(text)) throw;
    // With the sections it was thrown in, which were left as it escaped, as the harness shows them.
    fail("unexpected exception of type " + exception_type_name(std::current_exception()) + ": " + text +
             detail::take_left_section_lines(),
         SourceLocation{test.file.c_str(), test.line, 1});
  }
}

}  // namespace

std::vector<std::string> command_line(int argc, char* const* argv) {
  return platform::utf8_arguments(argc, const_cast<char**>(argv));
}

void refuse_project_option(const std::string& message) { (void)platform::write_stderr("error: " + message + "\n"); }

int run_tests(int argc, char** argv, Dialect dialect, const std::vector<std::string>& extra) {
  return run_tests(platform::utf8_arguments(argc, argv), argc, argv, dialect, extra);
}

int run_tests(std::vector<std::string> arguments, int argc, char** argv, Dialect dialect,
              const std::vector<std::string>& extra) {
  const TestTable all = declared_tests();
  // Ordered first, so that two tests of one name end the process whatever the selection.
  static const std::vector<const TestEntry*> ordered =
      strictly_ordered(all) ? std::vector<const TestEntry*>() : ordered_tests(all);
  const TestTable declared = ordered.empty() ? all : TestTable(ordered);
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  std::variant<Translation, std::string> translated = translate_arguments(dialect, arguments);
  if (const auto* error = std::get_if<std::string>(&translated)) {
    // As the harness's own usage errors end the run.
    (void)platform::write_stderr("error: " + *error + "\n");
    std::exit(101);
  }
  Translation& translation = std::get<Translation>(translated);
  if (translation.gated) open_gate_for_executable();
  shown_only = translation.exits;
  if (translation.seed) set_random_seed(*translation.seed);
  set_section_filter(std::move(translation.sections));

  // Copies, kept for the program's run: the harness's table views them.
  static std::vector<TestEntry> chosen;
  chosen.clear();
  translated_tests().clear();
  std::string tags;
  for (const TestEntry& entry : declared) {
    // What a selection reads of a test is in its entry: the tags or the suite are its labels, a
    // hidden Catch2 test is ignored as hidden.
    tags.clear();
    for (std::string_view label : entry.labels) {
      for (char c : label) tags.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      tags.push_back('\n');
    }
    const bool hidden = entry.ignore && entry.ignore_message == HIDDEN;
    if (hidden) tags.append(".\n");
    const SelectionSubject subject{entry.name, tags, entry.labels.empty() ? std::string_view() : entry.labels.front(),
                              entry.source_file, hidden};
    TestEntry copy = entry;
    if (dialect == Dialect::catch2) {
      if (!translation.selection.selects(subject)) continue;
      // A hidden test that a selection names runs; without a selection it shows as ignored.
      if (hidden && !translation.selection.filters.empty()) {
        copy.ignore = false;
        copy.has_ignore_message = false;
        copy.ignore_message = {};
      }
    } else {
      if (!translation.filters.selects(subject)) continue;
      if (translation.run_skipped && entry.ignore_message == SKIPPED) copy.ignore = false;
    }
    if (has_translators() && copy.function != nullptr && copy.row_function == nullptr && copy.body == nullptr) {
      // The test's own function through one that translates, the index of the test its row.
      translated_tests().push_back({copy.function, std::string(copy.source_file), copy.start_line});
      copy.row_function = &run_translated;
      copy.row = translated_tests().size() - 1;
    }
    chosen.push_back(copy);
  }
  junit_file = std::move(translation.junit_file);
  const int status = front_run(argc, argv, translation.arguments, TestTable(chosen), &give_junit_file);
  return translation.exit_zero ? 0 : status;
}

bool only_shown() { return shown_only; }

}  // namespace harness::front
