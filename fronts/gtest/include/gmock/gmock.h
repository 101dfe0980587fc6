#pragma once
// gmock's header of GoogleTest's interface on the harness: GoogleTest's own interface and its
// matchers for EXPECT_THAT (gmock-matchers.h). Mocks (MOCK_METHOD, EXPECT_CALL) are not here:
// docs/coming-from-googletest.md says what a suite with mocks does.

#include "gmock/gmock-matchers.h"
#include "gtest/gtest.h"

// Besides gtest.h's (HARNESS_GTEST_LEAN_INCLUDES), what gmock's own header brings with it.
#ifndef HARNESS_GTEST_LEAN_INCLUDES
#include <algorithm>
#include <cmath>
#endif

namespace testing {

// gmock's own start: reads GoogleTest's flags as InitGoogleTest does (gmock's --gmock_* flags,
// which are about mocks, are not known here).
inline void InitGoogleMock(int* argc, char** argv) { InitGoogleTest(argc, argv); }
inline void InitGoogleMock() { InitGoogleTest(); }

}  // namespace testing

// Mocks are not mapped: a suite that declares or expects one stops compiling at that line, with
// the reason (docs/coming-from-googletest.md says what such a suite does).
#define GTEST_DETAIL_NO_MOCKS_(what)                                                                    \
  static_assert(false, what ": mocks are not part of the harness's GoogleTest front; build this file " \
                            "against GoogleTest's gmock (see docs/coming-from-googletest.md)")
#define MOCK_METHOD(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD")
#define EXPECT_CALL(...) GTEST_DETAIL_NO_MOCKS_("EXPECT_CALL")
#define ON_CALL(...) GTEST_DETAIL_NO_MOCKS_("ON_CALL")
#define MOCK_METHOD0(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD0")
#define MOCK_METHOD1(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD1")
#define MOCK_METHOD2(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD2")
#define MOCK_METHOD3(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD3")
#define MOCK_METHOD4(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD4")
#define MOCK_METHOD5(...) GTEST_DETAIL_NO_MOCKS_("MOCK_METHOD5")
#define MOCK_CONST_METHOD0(...) GTEST_DETAIL_NO_MOCKS_("MOCK_CONST_METHOD0")
#define MOCK_CONST_METHOD1(...) GTEST_DETAIL_NO_MOCKS_("MOCK_CONST_METHOD1")
#define MOCK_CONST_METHOD2(...) GTEST_DETAIL_NO_MOCKS_("MOCK_CONST_METHOD2")
#define MOCK_CONST_METHOD3(...) GTEST_DETAIL_NO_MOCKS_("MOCK_CONST_METHOD3")
