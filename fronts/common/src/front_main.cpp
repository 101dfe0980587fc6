// The fronts' entry: the command line translated, the tests chosen, and the harness's entry run
// over them.

#include <cstdlib>
#include <cctype>
#include <string>

#include "command_translation.hpp"
#include "harness/cli/gate.hpp"
#include "harness/front_entry.hpp"
#include "harness_front/engine.hpp"
#include "platform/system.hpp"

namespace harness::front {
namespace {

// What run_tests was asked, for the translation that the harness's entry calls back.
Dialect run_dialect = Dialect::catch2;
const std::vector<std::string>* run_extra = nullptr;
bool shown_only = false;

FrontRun translate(std::vector<std::string> arguments, TestTable declared) {
  if (run_extra != nullptr) arguments.insert(arguments.end(), run_extra->begin(), run_extra->end());
  std::variant<Translation, std::string> translated = translate_arguments(run_dialect, arguments);
  if (const auto* error = std::get_if<std::string>(&translated)) {
    // As the harness's own usage errors end the run.
    (void)platform::write_stderr("error: " + *error + "\n");
    std::exit(101);
  }
  Translation& translation = std::get<Translation>(translated);
  if (translation.gated) open_gate_for_executable();
  shown_only = translation.exits;
  if (translation.seed) set_random_seed(*translation.seed);

  // Copies, kept for the program's run: the harness's table views them.
  static std::vector<TestEntry> chosen;
  chosen.clear();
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
    const SpecSubject subject{entry.name, tags, entry.labels.empty() ? std::string_view() : entry.labels.front(),
                              entry.source_file, hidden};
    TestEntry copy = entry;
    if (run_dialect == Dialect::catch2) {
      if (!translation.spec.selects(subject)) continue;
      // A hidden test that a spec names runs; without a spec it shows as ignored.
      if (hidden && !translation.spec.filters.empty()) {
        copy.ignore = false;
        copy.has_ignore_message = false;
        copy.ignore_message = {};
      }
    } else {
      if (!translation.filters.selects(subject)) continue;
      if (translation.run_skipped && entry.ignore_message == SKIPPED) copy.ignore = false;
    }
    chosen.push_back(copy);
  }
  return FrontRun{std::move(translation.arguments), TestTable(chosen), std::move(translation.junit_file)};
}

}  // namespace

int run_tests(int argc, char** argv, Dialect dialect, const std::vector<std::string>& extra) {
  run_dialect = dialect;
  run_extra = &extra;
  return front_main(argc, argv, &translate);
}

bool only_shown() { return shown_only; }

}  // namespace harness::front
