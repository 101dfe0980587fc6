#pragma once
// GoogleTest's header of this name, for a file that includes it directly:
// PrintToString, and PrintTo overloads used in failures, which gtest/gtest.h gives.

#include "gtest/gtest.h"
