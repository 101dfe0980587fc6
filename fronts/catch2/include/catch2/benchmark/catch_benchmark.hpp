#pragma once
// <catch2/benchmark/catch_benchmark.hpp> on the harness: BENCHMARK, run once as a section (harness_front/catch2.hpp).

#include "harness_front/catch2.hpp"
