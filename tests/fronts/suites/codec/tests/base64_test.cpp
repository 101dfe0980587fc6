/*
 * Checks codec's base64 functions against known pairs, on refused input and by round trips over
 * every byte value. The define has to come before the doctest include, which reads it. Every test
 * between the suite's BEGIN and END belongs to "base64".
 */
#define DOCTEST_CONFIG_SUPER_FAST_ASSERTS
#include <doctest/doctest.h>

#include <codec/codec.hpp>

TEST_SUITE_BEGIN("base64");

TEST_CASE("encodes the RFC 4648 vectors") {
  struct Vector {
    const char* plain;
    const char* encoded;
  };
  const Vector vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Vector& v : vectors) {
    CAPTURE(v.plain);
    CHECK_EQ(codec::base64_encode(v.plain), v.encoded);
    CHECK_EQ(codec::base64_decode(v.encoded), v.plain);
  }
}

TEST_CASE("decoding refuses what is not base64") {
  CHECK_THROWS_AS(codec::base64_decode("abc"), std::invalid_argument);
  // Four characters pass the length test, so the refusal comes from the alphabet lookup at '$',
  // before '=' is reached.
  CHECK_THROWS_WITH(codec::base64_decode("ab$="), "not base64: '$'");
  CHECK_NOTHROW(codec::base64_decode("YQ=="));
}

TEST_CASE("binary bytes survive a round trip") {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  SUBCASE("whole") { CHECK(codec::base64_decode(codec::base64_encode(bytes)) == bytes); }
  SUBCASE("every prefix") {
    // Lengths 0 to 15 cover empty input and each remainder modulo 3, hence each amount of padding.
    for (std::size_t n = 0; n < 16; ++n) {
      INFO("the first " << n << " bytes");
      REQUIRE_EQ(codec::base64_decode(codec::base64_encode(bytes.substr(0, n))), bytes.substr(0, n));
    }
  }
}

TEST_SUITE_END();
