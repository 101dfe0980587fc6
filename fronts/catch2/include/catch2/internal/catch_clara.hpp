#pragma once
// <catch2/internal/catch_clara.hpp> on the harness: Catch::Clara, the parser of a project's own options.

#include "harness_front/catch2_clara.hpp"
