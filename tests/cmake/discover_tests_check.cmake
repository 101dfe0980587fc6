# Runs the discovery script of harness_discover_tests against the discover fixture (a test of each
# kind, an ignored one, names with CMake's special characters, with ": ", non-ASCII, labels, a
# resource, a serial test, timeouts) and checks the CTest file it writes: one test per harness
# test, named with the prefix, run with --exact and the extra arguments, labelled by its kind and
# its own labels beside the LABELS of PROPERTIES, RESOURCE_LOCK, RUN_SERIAL and TIMEOUT from what
# the harness knows, merged with PROPERTIES, the ignored test disabled. Then ctest reads the file
# back (--show-only=json-v1) and every test's command runs exactly its test. Run with -D FIXTURE=<discover_fixture>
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

# `expected` with @LABELS_<kind>@ replaced by the set_tests_properties words of each kind, and
# @<test>@ by those of the tests with properties of their own.
function(check_written expected)
  file(READ "${ctest_file}" written)
  foreach(kind unit integration doc_example none labelled naive locked serial slow timed)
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
add_test([=[fixture.labelled]=] ${command} [=[labelled]=] ${extra})
set_tests_properties([=[fixture.labelled]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.labelled]=] PROPERTIES@LABELS_labelled@)
add_test([=[fixture.locked: cwd]=] ${command} [=[locked: cwd]=] ${extra})
set_tests_properties([=[fixture.locked: cwd]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.locked: cwd]=] PROPERTIES@LABELS_locked@)
add_test([=[fixture.naïve [x]=] ${command} [=[naïve [x]=] ${extra})
set_tests_properties([=[fixture.naïve [x]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.naïve [x]=] PROPERTIES@LABELS_naive@)
add_test([=[fixture.no_kind]=] ${command} [=[no_kind]=] ${extra})
set_tests_properties([=[fixture.no_kind]=] PROPERTIES ${skip})
@NO_KIND_PROPERTIES@add_test([=[fixture.odd;name[with]\\\"quotes\"]=] ${command} [=[odd;name[with]\\\"quotes\"]=] ${extra})
set_tests_properties([=[fixture.odd;name[with]\\\"quotes\"]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.odd;name[with]\\\"quotes\"]=] PROPERTIES@LABELS_unit@)
add_test([=[fixture.serial run]=] ${command} [=[serial run]=] ${extra})
set_tests_properties([=[fixture.serial run]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.serial run]=] PROPERTIES@LABELS_serial@)
add_test([=[fixture.slow one]=] ${command} [=[slow one]=] ${extra})
set_tests_properties([=[fixture.slow one]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.slow one]=] PROPERTIES@LABELS_slow@)
add_test([=[fixture.timed/out]=] ${command} [=[timed/out]=] ${extra})
set_tests_properties([=[fixture.timed/out]=] PROPERTIES ${skip})
set_tests_properties([=[fixture.timed/out]=] PROPERTIES@LABELS_timed@)
")


# PROPERTIES with LABELS of their own: the kind's label joins them, other properties stay.
discover("LABELS;slow;TIMEOUT;30")
foreach(kind unit integration doc_example)
  set(LABELS_${kind} " [=[LABELS]=] [=[slow;${kind}]=] [=[TIMEOUT]=] [=[30]=]")
endforeach()
# Labels are merged without repeats; a longer timeout of the harness's replaces TIMEOUT, a shorter
# one leaves it (2.5 s, tried twice: 5 s + 5 s margin = 10 s; 120 s: + 12 s).
set(given " [=[LABELS]=] [=[slow]=] [=[TIMEOUT]=] [=[30]=]")
set(LABELS_labelled " [=[LABELS]=] [=[slow;unit;parser]=] [=[TIMEOUT]=] [=[30]=]")
set(LABELS_naive " [=[LABELS]=] [=[slow;integration;ünï]=] [=[TIMEOUT]=] [=[30]=]")
set(LABELS_locked "${given} RESOURCE_LOCK [=[cwd]=]")
set(LABELS_serial "${given} RUN_SERIAL [=[TRUE]=]")
set(LABELS_slow " [=[LABELS]=] [=[slow]=] [=[TIMEOUT]=] [=[132]=]")
set(LABELS_timed "${given}")
string(REPLACE "@NO_KIND_PROPERTIES@"
       "set_tests_properties([=[fixture.no_kind]=] PROPERTIES [=[LABELS]=] [=[slow]=] [=[TIMEOUT]=] [=[30]=])\n"
       expected "${template}")
check_written("${expected}")

# Without PROPERTIES the kind is the only label, and a test without a kind gets no properties.
discover("")
foreach(kind unit integration doc_example)
  set(LABELS_${kind} " LABELS [=[${kind}]=]")
endforeach()
set(LABELS_labelled " LABELS [=[unit;parser;slow]=]")
set(LABELS_naive " LABELS [=[integration;ünï]=]")
set(LABELS_locked " RESOURCE_LOCK [=[cwd]=]")
set(LABELS_serial " RUN_SERIAL [=[TRUE]=]")
set(LABELS_slow " TIMEOUT [=[132]=]")
set(LABELS_timed " TIMEOUT [=[10]=]")
string(REPLACE "@NO_KIND_PROPERTIES@" "" expected "${template}")
check_written("${expected}")

# A RESOURCE_LOCK of PROPERTIES keeps its resources and gains the test's; RUN_SERIAL becomes TRUE
# for a serial test and stays as given for the others.
discover("RESOURCE_LOCK;db;RUN_SERIAL;FALSE")
file(READ "${ctest_file}" written)
foreach(want
    "set_tests_properties([=[fixture.locked: cwd]=] PROPERTIES [=[RESOURCE_LOCK]=] [=[db;cwd]=] [=[RUN_SERIAL]=] [=[FALSE]=])"
    "set_tests_properties([=[fixture.serial run]=] PROPERTIES [=[RESOURCE_LOCK]=] [=[db]=] [=[RUN_SERIAL]=] [=[TRUE]=])"
    "set_tests_properties([=[fixture.no_kind]=] PROPERTIES [=[RESOURCE_LOCK]=] [=[db]=] [=[RUN_SERIAL]=] [=[FALSE]=])")
  string(FIND "${written}" "${want}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "discovered tests lack\n${want}\nwritten:\n${written}")
  endif()
endforeach()
discover("")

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

# ctest reads the file back as it runs it: each test's name, command and properties as meant, and
# each command, run, runs exactly its one test.
set(ctest_dir "${WORK}/ctest")
file(MAKE_DIRECTORY "${ctest_dir}")
file(WRITE "${ctest_dir}/CTestTestfile.cmake" "include([==[${ctest_file}]==])\n")
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --show-only=json-v1 WORKING_DIRECTORY "${ctest_dir}"
                OUTPUT_VARIABLE shown RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed (${status}): ${shown}")
endif()
# The value of property `property` of the test at `index`, as JSON text; "" when it has none.
function(shown_property out_var index property)
  set(${out_var} "" PARENT_SCOPE)
  string(JSON count ERROR_VARIABLE none LENGTH "${shown}" tests ${index} properties)
  if(none OR count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${shown}" tests ${index} properties ${i} name)
    if(name STREQUAL property)
      string(JSON value GET "${shown}" tests ${index} properties ${i} value)
      set(${out_var} "${value}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
set(want_LABELS_fixture.labelled [=[["parser","slow","unit"]]=])  # ctest sorts labels
set(want_LABELS_fixture.naïve\ [x [=[["integration","\u00fcn\u00ef"]]=])  # as ctest writes it
set(want_RESOURCE_LOCK_fixture.locked:\ cwd [=[["cwd"]]=])
set(want_RUN_SERIAL_fixture.serial\ run "ON")
set(want_TIMEOUT_fixture.timed/out "10.0")  # seconds as ctest writes them
set(want_TIMEOUT_fixture.slow\ one "132.0")
string(JSON count LENGTH "${shown}" tests)
if(NOT count EQUAL 12)
  message(FATAL_ERROR "ctest shows ${count} tests, not 12: ${shown}")
endif()
math(EXPR last "${count} - 1")
set(checked 0)
foreach(index RANGE ${last})
  string(JSON test GET "${shown}" tests ${index} name)
  string(JSON name GET "${shown}" tests ${index} command 2)
  if(NOT "fixture.${name}" STREQUAL test)
    message(FATAL_ERROR "ctest's test `${test}` runs --exact `${name}`")
  endif()
  foreach(property LABELS RESOURCE_LOCK RUN_SERIAL TIMEOUT)
    if(DEFINED "want_${property}_${test}")
      shown_property(value ${index} ${property})
      string(REGEX REPLACE "[ \n]" "" value "${value}")
      if(NOT value STREQUAL "${want_${property}_${test}}")
        message(FATAL_ERROR "`${test}` has ${property} ${value}, not ${want_${property}_${test}}")
      endif()
      math(EXPR checked "${checked} + 1")
    endif()
  endforeach()
  shown_property(disabled ${index} DISABLED)
  if(disabled)
    continue()
  endif()
  # Word by word, not as a list, which a name's ';' or unpaired '[' would split or join.
  string(JSON words LENGTH "${shown}" tests ${index} command)
  if(NOT words EQUAL 6)
    message(FATAL_ERROR "`${test}` runs ${words} words, not 6")
  endif()
  foreach(word RANGE 5)
    string(JSON w${word} GET "${shown}" tests ${index} command ${word})
  endforeach()
  execute_process(COMMAND "${w0}" "${w1}" "${w2}" "${w3}" "${w4}" "${w5}" OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "test result: ok\\. 1 passed; 0 failed;")
    message(FATAL_ERROR "`${test}` did not run exactly its test (${status}):\n${out}")
  endif()
endforeach()
if(NOT checked EQUAL 6)
  message(FATAL_ERROR "${checked} of the 6 properties were found")
endif()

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
