#pragma once
// The table of every test declared in the executable, in name order and without duplicates.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "harness/detail/declare.hpp"
#include "harness/test_table.hpp"

namespace harness {

namespace detail {

// The entries of a table or typed test: `declared` once per label, named
// "{declared name}::{label}", each calling `run` with its index. Interned for the program's run.
std::span<const TestEntry> interned_rows(const TestEntry& declared, std::vector<std::string> labels,
                                         void (*run)(std::size_t));

}  // namespace detail

// Every test declared in the executable, in the order the linker placed them (usually one run in
// name order per file). On ELF the table views the section's entries where they are; elsewhere a
// table of pointers built on the first call and kept for the program's run. Ends the process with
// status 101 if the section does not hold whole entries.
TestTable declared_tests();

// Whether the names of `table` ascend strictly: such a table needs neither sorting nor a check for
// duplicates.
bool strictly_ordered(TestTable table);

// The tests of `table` in ascending byte order of their names. Two tests of the same name end the
// process with status 101 and a message naming both places, before anything runs.
std::vector<const TestEntry*> ordered_tests(TestTable table);
// ordered_tests in place.
void order_tests(std::vector<const TestEntry*>& tests);

// The first two tests of `ordered` (sorted by name) that share a name, or nulls.
std::pair<const TestEntry*, const TestEntry*> first_duplicate(std::span<const TestEntry* const> ordered);

// "two tests are named `x`: tests/a.cpp:3:14 and tests/b.cpp:9:14", for the "error: ..." line.
std::string duplicate_message(const TestEntry& first, const TestEntry& second);

}  // namespace harness
