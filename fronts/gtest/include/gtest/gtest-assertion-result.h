#pragma once
// GoogleTest's header of this name, for a file that includes it directly:
// AssertionResult, AssertionSuccess and AssertionFailure, which gtest/gtest.h gives.

#include "gtest/gtest.h"
