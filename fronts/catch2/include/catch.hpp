#pragma once
// <catch.hpp> on the harness: Catch2 2's single header, the whole front (harness_front/catch2.hpp).

#include "harness_front/catch2.hpp"

// Catch2 2 names Approx at global scope too.
using Catch::Approx;
