// The fronts' entry: the command line translated, the tests chosen, and the harness's entry run
// over them.

#include <cstdlib>
#include <unordered_map>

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

  std::unordered_map<std::string_view, const Declared*> fronts;
  for (const Declared* declared = Declared::first(); declared != nullptr; declared = declared->next()) {
    fronts.emplace(declared->entry().name, declared);
  }
  // Copies, kept for the program's run: the harness's table views them.
  static std::vector<TestEntry> chosen;
  chosen.clear();
  for (const TestEntry& entry : declared) {
    const auto found = fronts.find(entry.name);
    const Declared* front = found == fronts.end() ? nullptr : found->second;
    SpecSubject subject{entry.name, front != nullptr ? std::string_view(front->tags()) : std::string_view(),
                        front != nullptr ? front->group() : std::string_view(), entry.source_file,
                        front != nullptr && entry.ignore && run_dialect == Dialect::catch2};
    TestEntry copy = entry;
    if (run_dialect == Dialect::catch2) {
      if (!translation.spec.selects(subject)) continue;
      // A hidden test that a spec names runs; without a spec it shows as ignored.
      if (subject.hidden && !translation.spec.filters.empty()) {
        copy.ignore = false;
        copy.has_ignore_message = false;
        copy.ignore_message = {};
      }
    } else {
      if (!translation.filters.selects(subject)) continue;
      if (front != nullptr && translation.run_skipped) copy.ignore = false;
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
