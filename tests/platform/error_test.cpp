#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/utf8.hpp"

namespace {

struct ErrnoCase {
  int code;
  const char* expected;
};

// errno values and the C library's texts for them: POSIX systems. Windows system errors are
// covered by the Windows tests.
#ifndef _WIN32
TEST(ErrorDebug, ErrnoErrorsShowCodeKindAndMessage) {
  const ErrnoCase cases[] = {
      {ENOENT, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EACCES, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {EPERM, R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
      {EEXIST, R"(Os { code: 17, kind: AlreadyExists, message: "File exists" })"},
      {EPIPE, R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
      {ENOSPC, R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
      {EISDIR, R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
      {ENOTDIR, R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })"},
      {EAGAIN, R"(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" })"},
      {E2BIG, R"(Os { code: 7, kind: ArgumentListTooLong, message: "Argument list too long" })"},
      {ENOEXEC, R"(Os { code: 8, kind: Uncategorized, message: "Exec format error" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::error_debug({c.code, std::system_category()}), c.expected) << c.code;
    // The generic category carries errno values too and reads the same.
    EXPECT_EQ(platform::error_debug({c.code, std::generic_category()}), c.expected) << c.code;
  }
}
#endif

class QuotingCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "quoting"; }
  std::string message(int) const override { return "bad \"input\"\n"; }
};

TEST(ErrorDebug, OtherCategoriesAreCustomWithQuotedMessage) {
  static const QuotingCategory category;
  EXPECT_EQ(platform::error_debug({5, category}),
            R"(Custom { kind: Other, error: "bad \"input\"\n" })");
}

TEST(DebugQuote, EscapesLikeADebugLiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {R"(C:\dir\file)", R"("C:\\dir\\file")"},
      {std::string("t\tn\nr\rz\0end", 11), R"("t\tn\nr\rz\0end")"},
      {"\x1b[0m\x7f", R"("\u{1b}[0m\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},                       // C1 control
      {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80\""},
      {"a\xff" "b", R"("a\xFFb")"},                      // invalid byte
      {"\xe2\x9c", R"("\xE2\x9C")"},                     // truncated sequence
      {"\xc0\x80", R"("\xC0\x80")"},                     // overlong NUL
      {"\xed\xa0\x80", R"("\xED\xA0\x80")"},             // surrogate
      {"'", R"("'")"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(platform::debug_quote(input), expected) << expected;
  }
}

TEST(Utf8, ValidatesWellFormedSequencesOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"ascii", true},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // stray continuation
      {"\xc3", false},              // truncated
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xbf\xbf", false},      // surrogate
      {"\xfe", false},
  };
  for (const auto& [input, valid] : cases) {
    EXPECT_EQ(platform::is_valid_utf8(input), valid) << platform::debug_quote(input);
  }
}

// An ill-formed start reads as its maximal subpart: the bytes up to the first one that cannot
// continue the sequence, which lossy decoding replaces with one U+FFFD.
TEST(Utf8, ReadsTheMaximalSubpartOfAnIllFormedSequence) {
  const struct {
    std::string bytes;
    std::size_t length;
    bool valid;
  } cases[] = {
      {"A\x80", 1, true},
      {"\xf0\x9f\x98\x80!", 4, true},
      {"\xe0\xa0\x80", 3, true},      // U+0800, the first three-byte value
      {"\xf0\x9f\x98" "A", 3, false},  // cut short by ASCII
      {"\xe2\x82", 2, false},          // cut short by the end
      {"\xe0\x9f\x80", 1, false},      // overlong: the second byte is already out of range
      {"\xed\xa0\x80", 1, false},      // surrogate
      {"\xf4\x90\x80\x80", 1, false},  // above U+10FFFF
      {"\xf4\x8f\xbf\x41", 3, false},
      {"\xc1\xbf", 1, false},          // a lead byte that is never valid
      {"\x80", 1, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    const platform::Utf8Sequence sequence = platform::read_utf8_sequence(c.bytes);
    EXPECT_EQ(sequence.length, c.length) << platform::debug_quote(c.bytes);
    EXPECT_EQ(sequence.valid, c.valid) << platform::debug_quote(c.bytes);
    EXPECT_EQ(platform::utf8_sequence_length(c.bytes), c.valid ? c.length : 0) << platform::debug_quote(c.bytes);
  }
}

TEST(ExitStatusDebug, ShowsCodeOrSignal) {
  const std::pair<platform::ExitStatus, std::string> cases[] = {
      {{0, std::nullopt}, "ExitStatus(ExitStatus(0))"},
      {{1, std::nullopt}, "ExitStatus(ExitStatus(1))"},
      {{101, std::nullopt}, "ExitStatus(ExitStatus(101))"},
      {{-1073741819, std::nullopt}, "ExitStatus(ExitStatus(-1073741819))"},
#ifndef _WIN32  // Windows has no signal names: a child there always ends with a code
      {{std::nullopt, 9}, "ExitStatus(ExitStatus(signal: 9, SIGKILL))"},
      {{std::nullopt, 15}, "ExitStatus(ExitStatus(signal: 15, SIGTERM))"},
      {{std::nullopt, 6}, "ExitStatus(ExitStatus(signal: 6, SIGABRT))"},
#endif
      {{std::nullopt, 200}, "ExitStatus(ExitStatus(signal: 200))"},
  };
  for (const auto& [status, expected] : cases) EXPECT_EQ(status.debug(), expected);
}

TEST(ExitStatusDebug, OnlyExitCodeZeroIsSuccess) {
  EXPECT_TRUE((platform::ExitStatus{0, std::nullopt}.success()));
  EXPECT_FALSE((platform::ExitStatus{1, std::nullopt}.success()));
  EXPECT_FALSE((platform::ExitStatus{std::nullopt, 9}.success()));
}

}  // namespace
