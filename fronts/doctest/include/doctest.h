#pragma once
// <doctest.h> on the harness: the doctest front (harness_front/doctest.hpp).

#include "harness_front/doctest.hpp"
