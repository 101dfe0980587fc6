# Runs the discovery script of harness_discover_tests against the discover fixture (a test of each
# kind, an ignored one, a name with CMake's special characters) and checks the CTest file it
# writes: one test per harness test, named with the prefix, run with --exact and the extra
# arguments, labelled by its kind beside the LABELS of PROPERTIES, the other properties set, the
# ignored test disabled. Run with -D FIXTURE=<discover_fixture>
# -D SCRIPT=<HarnessDiscoverTestsScript.cmake> -D WORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.20)

set(ctest_file "${WORK}/discovered.cmake")
file(MAKE_DIRECTORY "${WORK}")

function(discover properties)
  file(WRITE "${WORK}/settings.cmake"
"set(HARNESS_EXECUTABLE [==[${FIXTURE}]==])
set(HARNESS_EMULATOR [==[]==])
set(HARNESS_TEST_PREFIX [==[fixture.]==])
set(HARNESS_EXTRA_ARGS [===[--test-threads;1;a]=]b]===])
set(HARNESS_PROPERTIES [==[${properties}]==])
set(HARNESS_TIMEOUT [==[60]==])
set(HARNESS_CTEST_FILE [==[${ctest_file}]==])
set(HARNESS_SOURCE_DIR [==[/src]==])
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -D "HARNESS_SETTINGS=${WORK}/settings.cmake" -P "${SCRIPT}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "discovery failed: ${error}")
  endif()
endfunction()

# `expected` with @LABELS_<kind>@ replaced by the set_tests_properties words of each kind.
function(check_written expected)
  file(READ "${ctest_file}" written)
  foreach(kind unit integration doc_example none)
    string(REPLACE "@LABELS_${kind}@" "${LABELS_${kind}}" expected "${expected}")
  endforeach()
  if(NOT written STREQUAL expected)
    message(FATAL_ERROR "discovered tests differ.\nwritten:\n${written}\nexpected:\n${expected}")
  endif()
endfunction()

set(command "[=[${FIXTURE}]=] --exact")
set(extra "[=[--test-threads]=] [=[1]=] [==[a]=]b]==]")
# Each test: a run-time skip shows as skipped; a test with a known place says where it is declared
# (relative places joined to the source folder).
set(skip "SKIP_REGULAR_EXPRESSION [==[test result: ok\\. 0 passed. 0 failed. 1 ignored.]==]")
set(template
"add_test([=[fixture.as_integration]=] ${command} [=[as_integration]=] ${extra})
set_tests_properties([=[fixture.as_integration]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.as_integration]=] PROPERTIES@LABELS_integration@)
add_test([=[fixture.as_unit]=] ${command} [=[as_unit]=] ${extra})
set_tests_properties([=[fixture.as_unit]=] PROPERTIES ${skip} DEF_SOURCE_LINE [=[/src/tests/fixtures/discover_fixture.cpp:12]=])
set_tests_properties([=[fixture.as_unit]=] PROPERTIES@LABELS_unit@)
add_test([=[fixture.doc - example]=] ${command} [=[doc - example]=] ${extra})
set_tests_properties([=[fixture.doc - example]=] PROPERTIES ${skip} DEF_SOURCE_LINE [=[/abs/example.cpp:3]=])
set_tests_properties([=[fixture.doc - example]=] PROPERTIES@LABELS_doc_example@)
add_test([=[fixture.ignored_integration]=] ${command} [=[ignored_integration]=] ${extra})
set_tests_properties([=[fixture.ignored_integration]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.ignored_integration]=] PROPERTIES@LABELS_integration@)
set_tests_properties([=[fixture.ignored_integration]=] PROPERTIES DISABLED TRUE)
add_test([=[fixture.no_kind]=] ${command} [=[no_kind]=] ${extra})
set_tests_properties([=[fixture.no_kind]=] PROPERTIES ${skip})
@NO_KIND_PROPERTIES@add_test([=[fixture.odd;name[with]\\\"quotes\"]=] ${command} [=[odd;name[with]\\\"quotes\"]=] ${extra})
set_tests_properties([=[fixture.odd;name[with]\\\"quotes\"]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.odd;name[with]\\\"quotes\"]=] PROPERTIES@LABELS_unit@)
")

# PROPERTIES with LABELS of their own: the kind's label joins them, other properties stay.
discover("LABELS;slow;TIMEOUT;30")
foreach(kind unit integration doc_example)
  set(LABELS_${kind} " [=[LABELS]=] [=[slow;${kind}]=] [=[TIMEOUT]=] [=[30]=]")
endforeach()
string(REPLACE "@NO_KIND_PROPERTIES@"
       "set_tests_properties([=[fixture.no_kind]=] PROPERTIES [=[LABELS]=] [=[slow]=] [=[TIMEOUT]=] [=[30]=])\n"
       expected "${template}")
check_written("${expected}")

# Without PROPERTIES the kind is the only label, and a test without a kind gets no properties.
discover("")
foreach(kind unit integration doc_example)
  set(LABELS_${kind} " LABELS [=[${kind}]=]")
endforeach()
string(REPLACE "@NO_KIND_PROPERTIES@" "" expected "${template}")
check_written("${expected}")

# Included as ctest includes it before a run (PRE_TEST), the script lists with variables of its
# own and leaves ctest's environment, which the tests inherit, as it was.
set(ENV{TOOLCHAIN_BOOTSTRAP} "as before")
unset(ENV{HARNESS_LIST_KINDS})
set(HARNESS_SETTINGS "${WORK}/settings.cmake")
include("${SCRIPT}")
if(NOT "$ENV{TOOLCHAIN_BOOTSTRAP}" STREQUAL "as before" OR DEFINED ENV{HARNESS_LIST_KINDS})
  message(FATAL_ERROR "discovery changed the environment: TOOLCHAIN_BOOTSTRAP=$ENV{TOOLCHAIN_BOOTSTRAP}"
                      " HARNESS_LIST_KINDS=$ENV{HARNESS_LIST_KINDS}")
endif()
check_written("${expected}")

# An executable that cannot list its tests fails the discovery with its output.
file(WRITE "${WORK}/settings.cmake" "set(HARNESS_EXECUTABLE [==[${CMAKE_COMMAND}]==])
set(HARNESS_TIMEOUT 60)
set(HARNESS_CTEST_FILE [==[${ctest_file}]==])
set(HARNESS_SOURCE_DIR [==[/src]==])
")
execute_process(COMMAND "${CMAKE_COMMAND}" -D "HARNESS_SETTINGS=${WORK}/settings.cmake" -P "${SCRIPT}"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(status EQUAL 0 OR NOT error MATCHES "listing the tests of")
  message(FATAL_ERROR "a failed listing was not reported (status ${status}): ${error}")
endif()
message(STATUS "harness_discover_tests: discovered file as expected")
