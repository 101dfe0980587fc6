// The state a crashed image hands to the fresh one: it comes back as it went, and bytes it did not
// make are refused; the crash policy's values.

#include <gtest/gtest.h>

#include <string>

#include "harness/run/crash_handover.hpp"

namespace harness {
namespace {

// Checks that a Handover survives encode_handover followed by decode_handover, and that the
// decoder gives back nothing for bytes that are cut, extended, foreign or name tests outside the
// plan. One filled value feeds both handover tests; its test_count of 40 makes 39 the last valid
// id, which the refusal cases build on. A separate table drives read_crash_policy through accepted
// and refused values.
Handover sample() {
  Handover handover;
  handover.generation = 3;
  handover.test_count = 40;
  handover.seed = 0xFFFF'FFFF'FFFF'FFFFULL;
  handover.elapsed_ns = 1'234'567'890;
  handover.backtrace_note_written = true;
  HandedResult passed;
  passed.id = 0;
  passed.exec_ns = 0;
  HandedResult failed;
  failed.id = 39;
  failed.kind = TestOutcome::Kind::FailedWithMessage;
  failed.tries = 2;
  failed.message = "crashed the process: SIGSEGV";
  // The explicit length keeps the bytes after the embedded NUL. It counts the ten characters
  // written plus the literal's own terminator, so the string also ends in a NUL.
  failed.output = std::string("out\0put \xFF\n", 11);  // any bytes, a NUL among them
  failed.properties = {{"rows", "4"}, {"", std::string("\0", 1)}};  // in order; empty and odd bytes kept
  HandedResult skipped;
  skipped.id = 7;
  skipped.kind = TestOutcome::Kind::Ignored;
  skipped.skipped = true;
  skipped.has_ignore_message = true;
  skipped.ignore_message = "";  // a reason that is empty, not absent
  handover.results = {passed, failed, skipped};
  handover.starts_shown = {8, 9};
  handover.one_at_a_time = {10, 11, 12};
  return handover;
}

// Compares field by field with EXPECT, so one run reports all differing fields. A field added to
// HandedResult needs a line here, or its loss on the way goes unnoticed.
void expect_same(const HandedResult& a, const HandedResult& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.skipped, b.skipped);
  EXPECT_EQ(a.tries, b.tries);
  EXPECT_EQ(a.exec_ns, b.exec_ns);
  EXPECT_EQ(a.message, b.message);
  EXPECT_EQ(a.has_ignore_message, b.has_ignore_message);
  EXPECT_EQ(a.ignore_message, b.ignore_message);
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.properties, b.properties);
}

TEST(CrashHandover, ComesBackAsItWent) {
  for (Handover given : {sample(), Handover{}}) {
    const std::optional<Handover> back = decode_handover(encode_handover(given));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->generation, given.generation);
    EXPECT_EQ(back->test_count, given.test_count);
    EXPECT_EQ(back->seed, given.seed);
    EXPECT_EQ(back->elapsed_ns, given.elapsed_ns);
    EXPECT_EQ(back->backtrace_note_written, given.backtrace_note_written);
    // Stops here on a size mismatch, since the loop below indexes both vectors by the size of the
    // given one.
    ASSERT_EQ(back->results.size(), given.results.size());
    for (std::size_t i = 0; i < given.results.size(); ++i) expect_same(back->results[i], given.results[i]);
    EXPECT_EQ(back->starts_shown, given.starts_shown);
    EXPECT_EQ(back->one_at_a_time, given.one_at_a_time);
  }
  // A seed of 0 is a seed, not none.
  Handover zero_seed;
  zero_seed.seed = 0;
  EXPECT_EQ(decode_handover(encode_handover(zero_seed))->seed, std::optional<std::uint64_t>(0));
}

TEST(CrashHandover, RefusesBytesItDidNotMake) {
  const std::string bytes = encode_handover(sample());
  // Every cut short, one byte more, and another program's bytes.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(decode_handover(bytes.substr(0, size)).has_value()) << "cut at " << size;
  }
  EXPECT_FALSE(decode_handover(bytes + "x").has_value());
  EXPECT_FALSE(decode_handover("not a hand-over").has_value());
  // A test that is not in the plan.
  using Change = void (*)(Handover&);
  // Ids run from 0 to 39, so 40 is the first one outside the plan. The explicit Change conversions
  // give the three lambdas, each of its own type, one common element type for the list.
  for (const Change out_of_plan : {Change([](Handover& h) { h.results[1].id = 40; }),
                                   Change([](Handover& h) { h.starts_shown.push_back(40); }),
                                   Change([](Handover& h) { h.one_at_a_time.push_back(41); })}) {
    Handover wrong = sample();
    out_of_plan(wrong);
    EXPECT_FALSE(decode_handover(encode_handover(wrong)).has_value());
  }
}

TEST(CrashPolicy, ValuesReadAsDocumented) {
  const struct {
    const char* value;
    CrashPolicy policy;
    bool refused;
  } cases[] = {{nullptr, CrashPolicy::go_on, false}, {"", CrashPolicy::go_on, false},
               {"continue", CrashPolicy::go_on, false}, {"stop", CrashPolicy::stop, false},
               {"Stop", CrashPolicy::go_on, true},    {"stop ", CrashPolicy::go_on, true},
               {"1", CrashPolicy::go_on, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    const CrashPolicyRead read = read_crash_policy(c.value);
    EXPECT_EQ(read.error.has_value(), c.refused);
    if (c.refused) {
      // Building a string from c.value needs a non-null pointer; the nullptr row is not a refused
      // one and so does not get here.
      EXPECT_EQ(*read.error, "HARNESS_ON_CRASH is `" + std::string(c.value) + "`, should be `continue` or `stop`.");
    } else {
      EXPECT_EQ(read.policy, c.policy);
    }
  }
}

}  // namespace
}  // namespace harness
