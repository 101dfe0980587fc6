// Telling an empty directory, or one that holds only the named subdirectory, from one that holds
// anything else: what a test leaves in its scratch directory decides whether the next one gets it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DirectoryHoldsOnly, TellsTheNamedDirectoryFromAnythingElse) {
  const struct {
    const char* what;
    void (*make)(const fs::path& dir);
    bool holds_nothing;
    bool holds_only_tmp;
  } cases[] = {
      {"nothing", [](const fs::path&) {}, true, false},
      {"the directory", [](const fs::path& dir) { fs::create_directory(dir / "tmp"); }, false, true},
      {"a file of that name", [](const fs::path& dir) { std::ofstream(dir / "tmp") << "x"; }, false, false},
      {"another directory", [](const fs::path& dir) { fs::create_directory(dir / "temp"); }, false, false},
      {"the directory and a file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "tmp");
         std::ofstream(dir / ".hidden") << "x";
       },
       false, false},
#ifndef _WIN32
      {"a link to a directory in its place",
       [](const fs::path& dir) {
         fs::create_directory(dir.parent_path() / "elsewhere");
         fs::create_directory_symlink(dir.parent_path() / "elsewhere", dir / "tmp");
       },
       false, false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The directory looked at lies in another, where a link may point outside it.
    const platform::TempDir root = platform::TempDir::create();
    const fs::path dir = root.path() / "looked_at";
    fs::create_directory(dir);
    c.make(dir);
    EXPECT_EQ(platform::directory_holds_only(dir), c.holds_nothing);
    EXPECT_EQ(platform::directory_holds_only(dir, "tmp"), c.holds_only_tmp);
  }
  const platform::TempDir root = platform::TempDir::create();
  EXPECT_FALSE(platform::directory_holds_only(root.path() / "missing"));
}

}  // namespace
