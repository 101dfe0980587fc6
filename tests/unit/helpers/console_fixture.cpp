// A small suite for the terminal tests of the console report: one test passes, one fails, one is
// ignored. It takes the harness's own command line (run it with --test-threads 1 for a fixed
// order).


#include "harness/harness_main.hpp"
#include "harness/core/test_entry.hpp"

namespace {

void passes() {}
int fails() { return 1; }

const harness::TestEntry TESTS[] = {
    {.name = "fails", .kind = harness::TestKind::unit, .body = harness::test_body<&fails>},
    {.name = "ignored", .ignore = true, .has_ignore_message = true, .ignore_message = "not today",
     .kind = harness::TestKind::unit, .body = harness::test_body<&passes>},
    {.name = "passes", .kind = harness::TestKind::unit, .body = harness::test_body<&passes>},
};

}  // namespace

int main(int argc, char** argv) { harness::harness_main(argc, argv, TESTS); }
