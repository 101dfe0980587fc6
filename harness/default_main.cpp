// The process entry of an executable whose tests are declared with HARNESS_TEST.

#include "harness/harness_main.hpp"

int main(int argc, char** argv) { harness::harness_main(argc, argv); }
