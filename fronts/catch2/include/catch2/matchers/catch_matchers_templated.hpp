#pragma once
// <catch2/matchers/catch_matchers_templated.hpp> on the harness: Catch2's matchers on the harness's (harness_front/catch2_matchers.hpp, with the front).

#include "harness_front/catch2.hpp"
