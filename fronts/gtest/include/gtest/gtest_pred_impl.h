#pragma once
// GoogleTest's header of this name, for a file that includes it directly:
// EXPECT_PRED1..5 and EXPECT_PRED_FORMAT1..5, which gtest/gtest.h gives.

#include "gtest/gtest.h"
