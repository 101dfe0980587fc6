#pragma once
// gmock's header of this name, for a file that includes it directly: IsEmpty, IsTrue, IsFalse and
// the other matchers, given by gmock/gmock-matchers.h.

#include "gmock/gmock-matchers.h"
