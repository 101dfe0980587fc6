#pragma once
// gmock's header of GoogleTest's interface on the harness: GoogleTest's own interface and its
// matchers for EXPECT_THAT (gmock-matchers.h). Mocks (MOCK_METHOD, EXPECT_CALL) are not here:
// docs/coming-from-googletest.md says what a suite with mocks does.

#include "gmock/gmock-matchers.h"
#include "gtest/gtest.h"

namespace testing {

// gmock's own start: reads GoogleTest's flags as InitGoogleTest does (gmock's --gmock_* flags,
// which are about mocks, are not known here).
inline void InitGoogleMock(int* argc, char** argv) { InitGoogleTest(argc, argv); }
inline void InitGoogleMock() { InitGoogleTest(); }

}  // namespace testing
