/*
 * Compares a text byte for byte with a stored golden file, and replaces the parts of a text that
 * vary between runs. A mismatch or an absent golden file leaves the actual text beside it, while a
 * match or an update removes that copy again. Masking is a separate step: matches() compares what
 * it is given, so variable text has to be masked before the call.
 */
#include "tests/support/golden.hpp"

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/support/files.hpp"

namespace golden {
namespace fs = std::filesystem;

namespace {

using test_support::read_file;

// Writes `text` to `path`, creating the folders on the way (a golden file may open a new one).
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  test_support::write_file(path, text);
}

}  // namespace

::testing::AssertionResult matches(const std::string& name, const std::string& actual) {
  const fs::path path = fs::path(GOLDEN_DIR) / name;
  fs::path actual_path = path;
  // Appends to the file name, where /= would add a path component: "a.txt" becomes "a.txt.actual".
  actual_path += ".actual";
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    write_file(path, actual);
    fs::remove(actual_path);
    return ::testing::AssertionSuccess();
  }
  if (!fs::exists(path)) {
    write_file(actual_path, actual);
    return ::testing::AssertionFailure()
           << "no golden file " << path << "; the output was written to " << actual_path
           << " (accept it with UPDATE_GOLDEN=1)";
  }
  const std::string expected = read_file(path);
  if (expected == actual) {
    fs::remove(actual_path);
    return ::testing::AssertionSuccess();
  }
  write_file(actual_path, actual);
  return ::testing::AssertionFailure()
         << "output differs from " << path << "; see " << actual_path << "\n--- expected ---\n"
         << expected << "\n--- actual ---\n" << actual;
}

std::string mask(std::string text, const std::vector<Mask>& masks) {
  // Each mask works on the result of the one before, so the order of the masks can matter.
  for (const Mask& m : masks) text = std::regex_replace(text, std::regex(m.pattern), m.replacement);
  return text;
}

const std::vector<Mask>& variable_parts() {
  static const std::vector<Mask> masks = {
      {R"(finished in [0-9]+\.[0-9]+s)", "finished in <TIME>"},
      {R"( <[0-9]+\.[0-9]{3}s>)", " <<EXEC>>"},
      {R"(thread '([^']*)' \([0-9]+\))", "thread '$1' (<TID>)"},
      {R"(/[^ \n"]*/\.tmp[A-Za-z0-9]{6})", "<TMP>"},
      {R"("exec_time": [0-9.]+)", R"("exec_time": <TIME>)"},
      {R"(time="[0-9.]+")", R"(time="<TIME>")"},
  };
  return masks;
}

}  // namespace golden
