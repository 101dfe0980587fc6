#pragma once
// <catch2/catch.hpp> on the harness: Catch2 2's single header as Debian installs it, the whole front.

#include "harness_front/catch2.hpp"

// Catch2 2 names Approx at global scope too.
using Catch::Approx;
