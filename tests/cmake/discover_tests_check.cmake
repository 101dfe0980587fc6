# Runs the discovery script of harness_discover_tests against the console fixture (one passing, one
# failing, one ignored test) and checks the CTest file it writes: one test per harness test, named
# with the prefix, run with --exact and the extra arguments, the properties set, the ignored test
# disabled. Run with -D FIXTURE=<console_fixture> -D SCRIPT=<HarnessDiscoverTestsScript.cmake>
# -D WORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.20)

set(ctest_file "${WORK}/discovered.cmake")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/settings.cmake"
"set(HARNESS_EXECUTABLE [==[${FIXTURE}]==])
set(HARNESS_EMULATOR [==[]==])
set(HARNESS_TEST_PREFIX [==[fixture.]==])
set(HARNESS_EXTRA_ARGS [===[--test-threads;1;a]=]b]===])
set(HARNESS_PROPERTIES [==[LABELS;unit;TIMEOUT;30]==])
set(HARNESS_TIMEOUT [==[60]==])
set(HARNESS_CTEST_FILE [==[${ctest_file}]==])
")
execute_process(COMMAND "${CMAKE_COMMAND}" -D "HARNESS_SETTINGS=${WORK}/settings.cmake" -P "${SCRIPT}"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "discovery failed: ${error}")
endif()
file(READ "${ctest_file}" written)

set(expected
"add_test([=[fixture.fails]=] [=[${FIXTURE}]=] --exact [=[fails]=] [=[--test-threads]=] [=[1]=] [==[a]=]b]==])
set_tests_properties([=[fixture.fails]=] PROPERTIES [=[LABELS]=] [=[unit]=] [=[TIMEOUT]=] [=[30]=])
add_test([=[fixture.ignored]=] [=[${FIXTURE}]=] --exact [=[ignored]=] [=[--test-threads]=] [=[1]=] [==[a]=]b]==])
set_tests_properties([=[fixture.ignored]=] PROPERTIES [=[LABELS]=] [=[unit]=] [=[TIMEOUT]=] [=[30]=])
set_tests_properties([=[fixture.ignored]=] PROPERTIES DISABLED TRUE)
add_test([=[fixture.passes]=] [=[${FIXTURE}]=] --exact [=[passes]=] [=[--test-threads]=] [=[1]=] [==[a]=]b]==])
set_tests_properties([=[fixture.passes]=] PROPERTIES [=[LABELS]=] [=[unit]=] [=[TIMEOUT]=] [=[30]=])
")
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "discovered tests differ.\nwritten:\n${written}\nexpected:\n${expected}")
endif()

# An executable that cannot list its tests fails the discovery with its output.
file(WRITE "${WORK}/settings.cmake" "set(HARNESS_EXECUTABLE [==[${CMAKE_COMMAND}]==])
set(HARNESS_TIMEOUT 60)
set(HARNESS_CTEST_FILE [==[${ctest_file}]==])
")
execute_process(COMMAND "${CMAKE_COMMAND}" -D "HARNESS_SETTINGS=${WORK}/settings.cmake" -P "${SCRIPT}"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(status EQUAL 0 OR NOT error MATCHES "listing the tests of")
  message(FATAL_ERROR "a failed listing was not reported (status ${status}): ${error}")
endif()
message(STATUS "harness_discover_tests: discovered file as expected")
