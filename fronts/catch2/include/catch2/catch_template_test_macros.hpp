#pragma once
// <catch2/catch_template_test_macros.hpp> on the harness: part of the Catch2 front, which is one header (harness_front/catch2.hpp).

#include "harness_front/catch2.hpp"
