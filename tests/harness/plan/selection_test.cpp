// Which tests a run covers, the seeded order, the seed itself and the thread count.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <functional>
#include <random>
#include <regex>

#include "harness/plan/selection.hpp"
#include "harness/plan/siphash.hpp"
#include "tests/support/env_guard.hpp"

namespace {

using harness::IgnoredMode;
using harness::RunOptions;
using harness::ShouldPanicMode;
using harness::TestEntry;
using Names = std::vector<std::string>;

// The names of this suite's table, in its order.
const TestEntry SUITE[] = {
    {.name = "message_file_body_accepted"},
    {.name = "positional_mangled_body_rejected"},
    {.name = "stdin_body_accepted"},
};

// A table with every flag that selection looks at.
const TestEntry SYNTHETIC[] = {
    {.name = "alpha"},
    {.name = "alpha_ignored", .ignore = true, .has_ignore_message = true, .ignore_message = "slow"},
    {.name = "beta_panics", .should_panic = ShouldPanicMode::yes},
    {.name = "beta_panics_with", .should_panic = ShouldPanicMode::yes_with_message,
     .expected_panic_message = "boom"},
    {.name = "gamma_ignored_panics", .ignore = true, .should_panic = ShouldPanicMode::yes},
};

Names names(const std::vector<TestEntry>& tests) {
  Names out;
  for (const auto& t : tests) out.emplace_back(t.name);
  return out;
}

// options edits a default RunOptions, so a case spells out only the settings it is about.
struct SelectCase {
  const char* label;
  std::function<void(RunOptions&)> options;
  Names selected;
};

// Compares names in sequence, not as a set, so the order of the selection is checked along with
// its content.
void check_selection(std::span<const TestEntry> table, const std::vector<SelectCase>& cases) {
  for (const SelectCase& c : cases) {
    // Made anew for each case, so that no setting leaks from one case into the next.
    RunOptions options;
    c.options(options);
    EXPECT_EQ(names(harness::select_tests(options, table)), c.selected) << c.label;
  }
}

TEST(SelectTests, SuiteTable) {
  // Filters are alternatives: one match is enough, and the result keeps the table's order, not
  // that of the filters. A skip wins over a filter that matches the same test. exact demands the
  // whole name from both, so skip "accepted" drops nothing under it, while an empty filter without
  // exact is a substring of every name.
  check_selection(SUITE, {
      {"no filters", [](RunOptions&) {},
       {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"substring", [](RunOptions& o) { o.filters = {"body_accepted"}; },
       {"message_file_body_accepted", "stdin_body_accepted"}},
      {"substring under exact", [](RunOptions& o) { o.filters = {"body_accepted"}; o.exact = true; }, {}},
      {"exact whole name", [](RunOptions& o) { o.filters = {"stdin_body_accepted"}; o.exact = true; },
       {"stdin_body_accepted"}},
      {"any filter, table order", [](RunOptions& o) { o.filters = {"stdin", "rejected"}; },
       {"positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"case matters", [](RunOptions& o) { o.filters = {"STDIN"}; }, {}},
      {"empty filter matches all", [](RunOptions& o) { o.filters = {""}; },
       {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"skip", [](RunOptions& o) { o.skip = {"accepted"}; }, {"positional_mangled_body_rejected"}},
      {"skip under exact needs the whole name", [](RunOptions& o) { o.skip = {"accepted"}; o.exact = true; },
       {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"filter and skip both match: dropped",
       [](RunOptions& o) { o.filters = {"stdin", "message"}; o.skip = {"stdin"}; },
       {"message_file_body_accepted"}},
      {"only ignored: none flagged", [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; }, {}},
  });
}

TEST(SelectTests, SyntheticTableFlags) {
  // exclude_should_panic drops both panic modes, with and without a message. The conditions add
  // up: the filter "alpha" leaves alpha and alpha_ignored, and IgnoredMode::only then removes the
  // first.
  check_selection(SYNTHETIC, {
      {"exclude should panic", [](RunOptions& o) { o.exclude_should_panic = true; },
       {"alpha", "alpha_ignored"}},
      {"only ignored", [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; },
       {"alpha_ignored", "gamma_ignored_panics"}},
      {"only ignored without should-panic",
       [](RunOptions& o) { o.ignored_mode = IgnoredMode::only; o.exclude_should_panic = true; },
       {"alpha_ignored"}},
      {"filter then only ignored",
       [](RunOptions& o) { o.filters = {"alpha"}; o.ignored_mode = IgnoredMode::only; },
       {"alpha_ignored"}},
      {"include keeps everything", [](RunOptions& o) { o.ignored_mode = IgnoredMode::include; },
       {"alpha", "alpha_ignored", "beta_panics", "beta_panics_with", "gamma_ignored_panics"}},
  });
}

TEST(SelectTests, IgnoredModeDecidesTheIgnoreFlagOfTheSelection) {
  // Returns one flag per selected test, so the length of the result also shows how many tests were
  // kept.
  const auto ignore_flags = [](IgnoredMode mode) {
    RunOptions options;
    options.ignored_mode = mode;
    std::vector<bool> flags;
    for (const auto& t : harness::select_tests(options, SYNTHETIC)) flags.push_back(t.ignore);
    return flags;
  };
  // Normal mode keeps the ignored tests in the selection with their flag set, so they can still be
  // reported without being run.
  EXPECT_EQ(ignore_flags(IgnoredMode::normal), (std::vector<bool>{false, true, false, false, true}));
  EXPECT_EQ(ignore_flags(IgnoredMode::include), (std::vector<bool>{false, false, false, false, false}));
  // Only the two ignored tests remain, and their flags are cleared; left set, the tests asked for
  // would be passed over again.
  EXPECT_EQ(ignore_flags(IgnoredMode::only), (std::vector<bool>{false, false}));
  // Other fields travel unchanged.
  RunOptions options;
  options.ignored_mode = IgnoredMode::only;
  const auto selected = harness::select_tests(options, SYNTHETIC);
  // The message stays even though the flag it explained has been cleared.
  EXPECT_EQ(selected.front().ignore_message, "slow");
  EXPECT_EQ(selected.back().should_panic, ShouldPanicMode::yes);
}

TEST(ShuffleSelection, SeedOrdersOfTheSuite) {
  // These orders pin the link between a seed and its result: a change to the hash or to the
  // shuffle would make a seed noted from an earlier run replay a different order. Seed 12345
  // happens to leave the table as it was, which is a valid outcome.
  const struct {
    std::uint64_t seed;
    Names order;
  } cases[] = {
      {0, {"message_file_body_accepted", "stdin_body_accepted", "positional_mangled_body_rejected"}},
      {1, {"stdin_body_accepted", "message_file_body_accepted", "positional_mangled_body_rejected"}},
      {42, {"stdin_body_accepted", "positional_mangled_body_rejected", "message_file_body_accepted"}},
      {12345, {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}},
  };
  for (const auto& c : cases) {
    // shuffle_selection works in place, so each seed starts from a fresh copy in table order.
    std::vector<TestEntry> tests(std::begin(SUITE), std::end(SUITE));
    harness::shuffle_selection(c.seed, tests);
    EXPECT_EQ(names(tests), c.order) << "seed " << c.seed;
  }
}

TEST(ShuffleSelection, OneTestStaysAndNoTestIsFine) {
  // Covers both ends of the seed's range; sizes one and zero are where a loop counting down from
  // the last index could underflow.
  for (std::uint64_t seed : {0ULL, 1ULL, 42ULL, ~0ULL}) {
    std::vector<TestEntry> one = {SUITE[1]};
    harness::shuffle_selection(seed, one);
    EXPECT_EQ(names(one), Names{"positional_mangled_body_rejected"});
    std::vector<TestEntry> none;
    harness::shuffle_selection(seed, none);
    EXPECT_TRUE(none.empty());
  }
}

TEST(ShuffleSelection, IsAPermutationThatDependsOnSeedAndNames) {
  // A fixed generator seed, so a failing round comes back with the same sizes and shuffle seeds.
  std::mt19937_64 random(20240601);
  std::vector<std::string> storage;
  storage.reserve(4096);
  bool some_order_changed = false;
  for (int round = 0; round < 200; ++round) {
    // Sizes run from 0 to 39, so empty and one-element tables take part too.
    const std::size_t n = random() % 40;
    std::vector<TestEntry> tests;
    for (std::size_t i = 0; i < n; ++i) {
      storage.push_back("t" + std::to_string(round) + "_" + std::to_string(i));
      tests.push_back(TestEntry{.name = storage.back()});
    }
    const Names before = names(tests);
    const std::uint64_t seed = random();
    harness::shuffle_selection(seed, tests);
    Names after = names(tests);
    // A single round may rightly keep its order, for instance with fewer than two tests, so a
    // change is demanded only once over the 200 rounds.
    some_order_changed = some_order_changed || after != before;

    // The same seed and names in the same order give the same order again.
    std::vector<TestEntry> again;
    // The entries are rebuilt from the copied names, so equal orders mean the shuffle depends on
    // the text of the names and not on where they are stored.
    for (const auto& name : before) again.push_back(TestEntry{.name = name});
    harness::shuffle_selection(seed, again);
    EXPECT_EQ(names(again), after);

    // Sorting both lists takes the order out of the comparison: what is left shows that no test
    // was lost, added or repeated.
    std::sort(after.begin(), after.end());
    Names sorted_before = before;
    std::sort(sorted_before.begin(), sorted_before.end());
    ASSERT_EQ(after, sorted_before) << "round " << round;
  }
  EXPECT_TRUE(some_order_changed);
}

TEST(ChooseSeed, GivenSeedThenClockThenNone) {
  using namespace std::chrono;
  // The cast is explicit because the clock's tick may be coarser than a nanosecond, and such a
  // conversion is not done implicitly.
  const system_clock::time_point at(duration_cast<system_clock::duration>(seconds(1'700'000'000) + nanoseconds(123)));
  RunOptions options;
  // With neither shuffle nor a seed there is nothing to choose, and the table order stands.
  EXPECT_EQ(harness::choose_seed(options, at), std::nullopt);
  options.shuffle = true;
  // The clock seed is the time since the epoch in nanoseconds: 1'700'000'000 seconds times 10^9,
  // plus 123.
  EXPECT_EQ(harness::choose_seed(options, at), 1'700'000'000'000'000'123ULL);
  options.shuffle_seed = 9;
  EXPECT_EQ(harness::choose_seed(options, at), 9u);
  options.shuffle = false;
  // A given seed is enough by itself: it is returned even with shuffle off, and the clock plays no
  // part.
  EXPECT_EQ(harness::choose_seed(options, at), 9u);
}

TEST(ChooseSeedDeathTest, ClockBeforeTheEpochIsFatal) {
  // The threadsafe style starts the test executable again for the child process instead of
  // continuing from a plain fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunOptions options;
  options.shuffle = true;
  const std::chrono::system_clock::time_point before_epoch(-std::chrono::seconds(5));
  // Matched with std::regex: GoogleTest's own regular expressions on Windows have no brackets.
  static const std::regex report("\nthread '[^']*' \\([0-9]+\\) panicked at [^\n]*:[0-9]+:[0-9]+:\nFailed to get system time");
  // Both must hold: exit code 101 and a panic report on stderr with a thread name, a number in
  // parentheses and file:line:column, followed by the message.
  EXPECT_EXIT(harness::choose_seed(options, before_epoch), ::testing::ExitedWithCode(101),
              ::testing::Truly([](const std::string& err) { return std::regex_search(err, report); }));
}

TEST(ThreadCount, TestThreadsTakesALeadingPlus) {
  test_support::EnvGuard env;
  env.set("TEST_THREADS", "+3");
  EXPECT_EQ(harness::thread_count(), 3u);
  env.set("TEST_THREADS", "1");
  EXPECT_EQ(harness::thread_count(), 1u);
  env.unset("TEST_THREADS");
  // With the variable unset the count depends on the machine, so only the lower bound can be
  // checked.
  EXPECT_GE(harness::thread_count(), 1u);
}

// SipHash-2-4 reference: key 00..0f, message 00..0e (from the algorithm's paper).
TEST(SipHash, MatchesTheReferenceVectorAndIgnoresHowTheStreamIsSplit) {
  std::string message;
  // Fifteen bytes are one full 8-byte word and 7 left over, so the padding of the last block is
  // exercised as well.
  for (int i = 0; i < 15; ++i) message += static_cast<char>(i);
  // The key words are the key bytes read in little-endian order: bytes 00 to 07 become
  // 0x0706050403020100.
  harness::SipHasher<2, 4> reference(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
  reference.write(message);
  EXPECT_EQ(reference.finish(), 0xa129ca6149be45e5ULL);

  harness::SipHasher13 whole;
  whole.write("0123456789abcdefghij");
  // The bound is inclusive, so the first and the last cut make one of the two writes empty. The
  // cuts in between fall inside words as well as on the 8-byte borders at 8 and 16, which checks
  // the bytes buffered between writes.
  for (std::size_t cut = 0; cut <= 20; ++cut) {
    harness::SipHasher13 split;
    const std::string_view text = "0123456789abcdefghij";
    split.write(text.substr(0, cut));
    split.write(text.substr(cut));
    EXPECT_EQ(split.finish(), whole.finish()) << cut;
  }
  harness::SipHasher13 as_bytes;
  // write_u64 must act like writing the number's bytes with the lowest first, whatever the byte
  // order of the host; otherwise one seed would give different orders on different machines.
  as_bytes.write(std::string_view("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
  harness::SipHasher13 as_u64;
  as_u64.write_u64(0x0102030405060708ULL);
  EXPECT_EQ(as_u64.finish(), as_bytes.finish());
}

// A runner's name filter must match besides the command line's filters, exactly under --exact.
TEST(Selection, RunnersNameFilterNarrowsTheCommandLinesSelection) {
  struct Case {
    std::vector<std::string> filters;
    bool exact;
    std::string runner_filter;
    Names expected;
  };
  // The command line's filters are alternatives among themselves, but the runner's filter must
  // match in addition: "message" with the runner's "stdin" selects nothing, as no name contains
  // both. Under exact the runner's "stdin" fails too, because it is not a whole name.
  const Case cases[] = {
      {{}, false, "body", {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"}},
      {{}, false, "stdin", {"stdin_body_accepted"}},
      {{"message", "stdin"}, false, "accepted", {"message_file_body_accepted", "stdin_body_accepted"}},
      {{"message"}, false, "stdin", {}},
      {{}, true, "stdin", {}},
      {{}, true, "stdin_body_accepted", {"stdin_body_accepted"}},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.filters = c.filters;
    options.exact = c.exact;
    options.runner.name_filter = c.runner_filter;
    EXPECT_EQ(names(harness::select_tests(options, SUITE)), c.expected) << c.runner_filter;
  }
}

// A shard keeps every total-th test from its index on; all shards together keep each test once,
// and a total beyond the table (up to the largest 64-bit number) cannot wrap around.
TEST(Selection, ShardsPartitionTheSelection) {
  std::vector<TestEntry> table;
  std::vector<std::string> storage;
  // The strings are complete before the next loop refers to them. An entry holds only a view of
  // its name, and a later push_back could move the strings away from under it.
  for (int i = 0; i < 10; ++i) storage.push_back("t" + std::to_string(i));
  for (const std::string& name : storage) table.push_back({.name = name});
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t index, total;
    Names expected;
  };
  // Indexes count from 0, so shard 2 of 3 takes positions 2, 5 and 8. Shard 10 of 11 starts just
  // past the ten tests and is empty. With index 1 and the largest total, a step computed as 1 +
  // total would wrap to 0 and pick t0 by mistake; the expected result is t1 alone.
  const Case cases[] = {
      {0, 1, storage},
      {0, 3, {"t0", "t3", "t6", "t9"}},
      {2, 3, {"t2", "t5", "t8"}},
      {9, 10, {"t9"}},
      {5, 11, {"t5"}},
      {10, 11, {}},
      {1, huge, {"t1"}},
      {huge - 1, huge, {}},
  };
  for (const Case& c : cases) {
    // keep_shard removes entries in place, so each case needs its own copy of the full table.
    std::vector<TestEntry> tests = table;
    harness::keep_shard({.index = c.index, .total = c.total}, tests);
    EXPECT_EQ(names(tests), c.expected) << c.index << " of " << c.total;
  }
}

}  // namespace
