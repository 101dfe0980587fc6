#pragma once
// <catch2/catch_session.hpp> on the harness: part of the Catch2 front, which is one header (harness_front/catch2.hpp).

#include "harness_front/catch2.hpp"
#include "harness_front/catch2_clara.hpp"
