#pragma once
// GoogleTest's header of this name, for a file that includes it directly: the matchers of
// EXPECT_THAT, which gmock/gmock-matchers.h gives.

#include "gmock/gmock-matchers.h"
#include "gtest/gtest.h"
