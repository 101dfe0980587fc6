/*
 * Exercises run-length coding, the Adler-32 checksum and the delta templates. Not every check is
 * meant to hold: one test fails outright, and another declares the single failure it expects. The
 * define has to precede the doctest include to take effect.
 */
#define DOCTEST_CONFIG_SUPER_FAST_ASSERTS
#include <doctest/doctest.h>

#include <codec/codec.hpp>

#include <cstdint>
#include <tuple>

TEST_SUITE("rle" * doctest::description("run-length encoding")) {
  TEST_CASE("runs are counted") {
    CHECK_EQ(codec::rle_encode("aaab"), "3a1b");
    CHECK_EQ(codec::rle_encode(""), "");
    CHECK_NE(codec::rle_encode("ab"), "2a");
  }
  TEST_CASE("long runs are split at nine") {
    const std::string encoded = codec::rle_encode(std::string(20, 'x'));
    CHECK_EQ(encoded, "9x9x2x");
    CHECK_EQ(codec::rle_decode(encoded), std::string(20, 'x'));
  }
  TEST_CASE("a checksum tells texts apart") {
    CHECK_EQ(codec::adler32("Wikipedia"), 0x11E60398u);
    // Both texts have the same byte sum, so only the upper half, which depends on order, differs.
    CHECK_NE(codec::adler32("abc"), codec::adler32("acb"));
    CHECK_UNARY(codec::adler32("") == 1u);
    CHECK_UNARY_FALSE(codec::adler32("a") == 1u);
    WARN_GT(codec::adler32("a"), 0u);
    MESSAGE("adler32(\"a\") = " << codec::adler32("a"));
  }
}

// The deltas of these values are 1, 3, 5, 7, 9, and their running sum restores the input.
TEST_CASE_TEMPLATE_DEFINE("deltas undo", Int, deltas_undo) {
  const std::vector<Int> values = {1, 4, 9, 16, 25};
  const std::vector<Int> delta = codec::deltas(values);
  CHECK_EQ(delta[1], Int(3));
  CHECK(codec::undeltas(delta) == values);
}
TEST_CASE_TEMPLATE_INVOKE(deltas_undo, std::int32_t, std::int64_t);
TEST_CASE_TEMPLATE_APPLY(deltas_undo, std::tuple<std::uint16_t>);

// The sum of "abc" is 0x024d0127, one less than the value named here, so the check fails.
TEST_CASE("a checksum that is wrong on purpose" * doctest::test_suite("faults")) {
  const std::uint32_t sum = codec::adler32("abc");
  CHECK_MESSAGE(sum == 0x024d0128u, "the checksum of abc");
}

// Decoding "0b" appends 'b' zero times, so the second check supplies the one expected failure.
TEST_CASE("decoding with a broken counter" * doctest::expected_failures(1)) {
  CHECK_EQ(codec::rle_decode("3a"), "aaa");
  CHECK_EQ(codec::rle_decode("0b"), "b");
}
