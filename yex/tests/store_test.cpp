// The store's operating-system layer called directly: publishing never replaces a file, leaves
// nothing behind, and directories are created with their parents.
#include "yex/store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace yex {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed when the test ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    // Two random numbers make a clash with another run's directory unlikely; create_directory
    // would accept an existing one without an error.
    path_ = fs::temp_directory_path() / ("yex-store-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directory(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode keeps "\r\n" as written on Windows too. A file that cannot be opened reads as empty.
std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PublishNewFile, PublishesExactBytesOnceAndNeverReplaces) {
  const ScratchDir dir;
  // 10 bytes of JSON, three line-end characters, a NUL and 'x' make 15. The length must be given,
  // or the string would stop at the NUL; the mixed line ends would show any newline translation.
  const std::string first("{\"id\":\"a\"}\r\n\n\0x", 15);
  EXPECT_EQ(publish_new_file(dir.path(), "a.json", first).status, PublishStatus::published);
  EXPECT_EQ(content_of(dir.path() / "a.json"), first);

  const PublishResult again = publish_new_file(dir.path(), "a.json", "other");
  EXPECT_EQ(again.status, PublishStatus::already_exists) << again.error;
  EXPECT_EQ(content_of(dir.path() / "a.json"), first);
  // Neither call leaves its temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(PublishNewFile, MissingDirectoryFailsAndNamesTheTemporaryFile) {
  const ScratchDir dir;
  // Publishing does not create the directory, so making the temporary file is the first step that
  // can fail.
  const PublishResult result = publish_new_file(dir.path() / "missing", "a.json", "x");
  EXPECT_EQ(result.status, PublishStatus::failed);
  EXPECT_NE(result.error.find("cannot create temporary file"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("missing"), std::string::npos) << result.error;
}

TEST(CreatePrivateDirectories, CreatesParentsAcceptsExistingAndRefusesAFileInTheWay) {
  const ScratchDir dir;
  const fs::path nested = dir.path() / "kvr" / "alarms";
  EXPECT_EQ(create_private_directories(nested), std::nullopt);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(create_private_directories(nested), std::nullopt);  // already there

  // The unnamed stream closes at the end of the statement, so the file is complete before the next
  // line uses it as a parent directory.
  std::ofstream(dir.path() / "file") << "x";
  const std::optional<std::string> error = create_private_directories(dir.path() / "file" / "sub");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("cannot create directory"), std::string::npos) << *error;
}

TEST(ReadFile, ReadsUpToTheLimitAndReportsAMissingFile) {
  const ScratchDir dir;
  std::ofstream(dir.path() / "msg.txt", std::ios::binary) << "0123456789";
  const Result<std::string> all = read_file(dir.path() / "msg.txt", 100);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(all.value(), "0123456789");
  // Reaching the limit is a success with the first 4 bytes, not an error, so a caller cannot tell
  // from ok() that the file was longer.
  const Result<std::string> cut = read_file(dir.path() / "msg.txt", 4);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut.value(), "0123");
  EXPECT_FALSE(read_file(dir.path() / "absent.txt", 100).ok());
}

}  // namespace
}  // namespace yex
