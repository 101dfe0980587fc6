# Uses the harness from the project in examples/ in the two ways another project would:
# find_package after `cmake --install` of the build BUILD, and FetchContent (which adds the source
# tree ROOT with add_subdirectory). Each way builds the examples, lists their tests through
# harness_discover_tests, runs each by name and by its kind's label through ctest, and runs the
# ignored one to read its failure report. A scratch project then shows that two tests of one name
# stop the executable before it runs anything. As a subproject nothing but the harness and what
# it needs is built.
# Run with -D ROOT=<source tree> -D BUILD=<build tree> -D WORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)

# Runs the command and sets `out`, `err` and `status` in the caller; a status other than 0 fails
# the check unless the first argument is ANY_STATUS.
function(run)
  set(command ${ARGN})
  set(any_status FALSE)
  if(ARGV0 STREQUAL "ANY_STATUS")
    list(POP_FRONT command)
    set(any_status TRUE)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 AND NOT any_status)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

function(expect text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for ${regex} in:\n${text}")
  endif()
endfunction()

# The position "file:line:column" of the first line of `file` (under `dir`) that holds `text`, the
# column being where `text` starts.
function(position_of out_var dir file text)
  file(STRINGS "${dir}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(FIND "${line}" "${text}" at)
    if(at GREATER -1)
      math(EXPR column "${at} + 1")
      set(${out_var} "${file}:${number}:${column}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${text} not found in ${dir}/${file}")
endfunction()

set(EXAMPLES ${ROOT}/examples)
set(PASSING joins_parsed_values joins_words parses_each::plain parses_each::zero parses_minutes
            parses_on_a_thread runs_alone schedule_adds_up
            # shapes_test.cpp: typed tests, tables of a map and of a function, sections, a free name
            "default_is_empty::std::string" "default_is_empty::std::vector<int>" parts_match
            refuses_an_empty_separator "split.keeps trailing parts" splits_counted::one
            splits_counted::three splits_edges splits_in_two "splits_with::by --" "splits_with::by ::")
set(SKIPPED needs_a_clock_server)
set(IGNORED shows_a_failure_report::typo)

function(check_examples dir)
  run(${CMAKE_COMMAND} --build ${dir} --parallel 2)

  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N)
  foreach(name IN LISTS PASSING SKIPPED)
    expect("${out}" "example\\.${name}\n" "${name} not registered in ${dir}")
  endforeach()
  expect("${out}" "example\\.${IGNORED} \\(Disabled\\)\n" "${IGNORED} not registered as disabled in ${dir}")
  expect("${out}" "Total Tests: 21\n" "tests registered in ${dir}")

  foreach(name IN LISTS PASSING)
    run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} --output-on-failure -R "^example\\.${name}$")
    expect("${out}" "100% tests passed, 0 tests failed out of 1\n" "example.${name} in ${dir}")
  endforeach()
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -R "^example\\.${SKIPPED}$")
  expect("${out}" "example\\.${SKIPPED} [.]*[*]*Skipped" "the test that skips itself in ${dir}")
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -R "^example\\.${IGNORED}$")
  expect("${out}" "example\\.${IGNORED} [.]*[*]*Not Run \\(Disabled\\)" "the ignored test in ${dir}")

  # Labels by kind; an ignored test keeps its kind's label too, but is disabled.
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N -L "^integration$")
  expect("${out}" "example\\.joins_parsed_values\n.*example\\.needs_a_clock_server\n+Total Tests: 2\n"
         "-L integration in ${dir}")
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N --print-labels)
  expect("${out}" "All Labels:\n +fast\n +integration\n +split\n +unit\n*$" "labels of ${dir}")
  # A test's own labels beside its kind; a lock and a test that runs alone, as CTest sees them.
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N -L "^split$")
  expect("${out}" "example\\.split\\.keeps trailing parts\n.*example\\.splits_in_two\n+Total Tests: 2\n"
         "-L split in ${dir}")
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} --show-only=json-v1)
  string(JSON count LENGTH "${out}" tests)
  set(locked "")
  set(alone "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${out}" tests ${i} name)
    string(JSON properties GET "${out}" tests ${i} properties)
    string(JSON properties_count LENGTH "${properties}")
    math(EXPR last_property "${properties_count} - 1")
    foreach(j RANGE ${last_property})
      string(JSON key GET "${properties}" ${j} name)
      string(JSON value GET "${properties}" ${j} value)
      if(key STREQUAL "RESOURCE_LOCK" AND value MATCHES "clock server")
        list(APPEND locked "${name}")
      elseif(key STREQUAL "RUN_SERIAL" AND value)
        list(APPEND alone "${name}")
      endif()
    endforeach()
  endforeach()
  if(NOT locked STREQUAL "example.needs_a_clock_server" OR NOT alone STREQUAL "example.runs_alone")
    message(FATAL_ERROR "RESOURCE_LOCK on [${locked}], RUN_SERIAL on [${alone}] in ${dir}")
  endif()

  # Each test says where it is declared, for an IDE: DEF_SOURCE_LINE in the tests CTest reads (this
  # CTest's json-v1 shows only the properties it knows itself).
  file(READ ${dir}/example_tests_harness_tests.cmake discovered)
  position_of(declared ${EXAMPLES} example_test.cpp "HARNESS_TEST_F(Schedule, schedule_adds_up")
  string(REGEX REPLACE ":[0-9]+$" "" declared "${declared}")
  expect("${discovered}" "example\\.schedule_adds_up]=] PROPERTIES [^\n]* DEF_SOURCE_LINE \\[=\\[[^]]*examples/${declared}]=]\\)"
         "DEF_SOURCE_LINE in ${dir}")

  # The build opens the unstable options: JSON without -Z.
  run(${dir}/example_tests --list --format json)
  expect("${out}" "\"name\": \"schedule_adds_up\"" "the JSON listing of ${dir}")

  # The failing row's report: the check's own place in the project's file, its values, message and
  # context.
  run(ANY_STATUS ${dir}/example_tests --ignored --exact ${IGNORED})
  if(NOT status EQUAL 101)
    message(FATAL_ERROR "the failing example ended with ${status}, not 101:\n${out}\n${err}")
  endif()
  # The column is that of the call's opening parenthesis (GCC) or of its first character (clang).
  set(check "harness::expect_eq(parse_minutes(c.text), c.minutes, \"minutes of the text\")")
  position_of(start ${EXAMPLES} example_test.cpp "${check}")
  position_of(parenthesis ${EXAMPLES} example_test.cpp "(parse_minutes(c.text), c.minutes, \"minutes of the text\")")
  string(REPLACE "." "\\." start "${start}")
  string(REPLACE "." "\\." parenthesis "${parenthesis}")
  expect("${out}" "thread '${IGNORED}' \\([0-9]+\\) panicked at (${start}|${parenthesis}):\nexpect_eq failed: actual == expected\n  actual: 90\nexpected: 19\nminutes of the text\nwith text = \"90m\"\n"
         "the failure's place, values, message and context")
  expect("${out}" "test result: FAILED\\. 0 passed; 1 failed; 0 ignored" "the failing example's summary")

  # A backtrace names the project's files relative to its root, as the failure's place does, while
  # the debug information keeps the real paths (a debugger finds the sources).
  set(ENV{BACKTRACE} 1)
  run(ANY_STATUS ${dir}/example_tests --ignored --exact ${IGNORED})
  unset(ENV{BACKTRACE})
  expect("${out}" "\n +at example_test\\.cpp:[0-9]+\n" "a backtrace frame relative to the project's root in ${dir}")
  if(out MATCHES "at ${EXAMPLES}")
    message(FATAL_ERROR "a backtrace frame names the project's absolute path in ${dir}:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
foreach(header harness/harness.hpp harness/check.hpp harness/thread.hpp harness/detail/declare.hpp)
  if(NOT EXISTS ${WORK}/prefix/include/${header})
    message(FATAL_ERROR "${header} not installed")
  endif()
endforeach()
# Only the public face: no internals of the harness, no platform layer.
foreach(internal harness/core harness/run platform)
  if(EXISTS ${WORK}/prefix/include/${internal})
    message(FATAL_ERROR "${internal} is installed")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${WORK}/installed -G Ninja
    -D CMAKE_PREFIX_PATH=${WORK}/prefix -D CMAKE_BUILD_TYPE=Debug)
check_examples(${WORK}/installed)

# Two files that declare a test of the same name: the executable refuses with status 101 and both
# places, before the run's header and before any test body.
file(WRITE ${WORK}/duplicate/CMakeLists.txt
"cmake_minimum_required(VERSION 3.25)
project(duplicate_tests LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(harness CONFIG REQUIRED)
add_executable(duplicate_tests first.cpp second.cpp)
target_link_libraries(duplicate_tests PRIVATE harness::main)
")
foreach(file first second)
  file(WRITE ${WORK}/duplicate/${file}.cpp
"#include <harness/harness.hpp>
#include <cstdio>

namespace {

HARNESS_TEST(${file}_only) { std::puts(\"BODY RAN\"); }
HARNESS_TEST(same_name) { std::puts(\"BODY RAN\"); }

}  // namespace
")
endforeach()
run(${CMAKE_COMMAND} -S ${WORK}/duplicate -B ${WORK}/duplicate/build -G Ninja
    -D CMAKE_PREFIX_PATH=${WORK}/prefix -D CMAKE_BUILD_TYPE=)
run(${CMAKE_COMMAND} --build ${WORK}/duplicate/build --parallel 2)
run(ANY_STATUS ${WORK}/duplicate/build/duplicate_tests)
position_of(first ${WORK}/duplicate first.cpp "same_name")
position_of(second ${WORK}/duplicate second.cpp "same_name")
# The two places in either order: which declaration the linker puts first is its choice.
set(message "error: two tests are named `same_name`: ")
if(NOT status EQUAL 101 OR out MATCHES "running|BODY RAN" OR err MATCHES "BODY RAN"
   OR NOT (err STREQUAL "${message}${first} and ${second}\n" OR err STREQUAL "${message}${second} and ${first}\n"))
  message(FATAL_ERROR "two tests of one name were not refused (${status}):\n${out}\n${err}")
endif()

# A GoogleTest file, unchanged, on the installed package: harness::gtest_main for GTest::gtest_main
# and harness_discover_tests for gtest_discover_tests.
file(WRITE ${WORK}/gtest_suite/CMakeLists.txt
"cmake_minimum_required(VERSION 3.25)
project(gtest_suite LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(harness CONFIG REQUIRED)
enable_testing()
add_executable(gtest_suite suite_test.cpp)
target_link_libraries(gtest_suite PRIVATE harness::gtest_main)
harness_discover_tests(gtest_suite)
")
file(WRITE ${WORK}/gtest_suite/suite_test.cpp
"#include <gtest/gtest.h>

TEST(Arithmetic, Adds) { EXPECT_EQ(1 + 1, 2); }
TEST(Arithmetic, Fails) { int sum = 1 + 1; EXPECT_EQ(sum, 3); }
")
run(${CMAKE_COMMAND} -S ${WORK}/gtest_suite -B ${WORK}/gtest_suite/build -G Ninja
    -D CMAKE_PREFIX_PATH=${WORK}/prefix -D CMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/gtest_suite/build --parallel 2)
run(${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/gtest_suite/build -R "^Arithmetic[.]Adds$")
expect("${out}" "1 tests passed|100% tests passed" "the discovered GoogleTest test passes")
run(ANY_STATUS ${WORK}/gtest_suite/build/gtest_suite --gtest_filter=Arithmetic.Fails)
expect("${out}" "Expected equality of these values:\n  sum\n    Which is: 2\n  3\n" "a GoogleTest failure report")

run(${CMAKE_COMMAND} -S ${EXAMPLES} -B ${WORK}/subproject -G Ninja
    -D HARNESS_USE=FetchContent -D HARNESS_SOURCE_DIR=${ROOT} -D CMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/subproject --target help)
foreach(target yex new_alarm_intake harness_tests micro_bench)
  if(out MATCHES "(^|\n)${target}:")
    message(FATAL_ERROR "the subproject build has the target ${target}")
  endif()
endforeach()
check_examples(${WORK}/subproject)
message(STATUS "the harness works installed and as a subproject")
