# harness_discover_tests(<target>
#                        [TEST_PREFIX <prefix>]
#                        [EXTRA_ARGS <arg>...]
#                        [PROPERTIES <name> <value>...]
#                        [SERIAL_TESTS <pattern>...]
#                        [DISCOVERY_TIMEOUT <seconds>]
#                        [DISCOVERY_MODE POST_BUILD|PRE_TEST])
#
# Makes every test of the harness executable <target> a CTest test of its own, named
# <prefix><test name> and run as `<target> --exact <test name> <extra args>`, whatever the name
# holds (spaces, ';', brackets, quotes, non-ASCII), with the label of its kind (`unit`,
# `integration` or `doc_example`; none for a test without a kind) and its own labels
# (harness::labels), so that `ctest -L integration` runs the integration tests. What the harness
# knows of a test CTest is told too: harness::exclusive("r") as RESOURCE_LOCK r, harness::serial
# as RUN_SERIAL TRUE, and harness::timeout(s) as a TIMEOUT that never ends the test before the
# harness does: s + max(5, s / 10) seconds rounded up, s counting every try of harness::retries.
# Ignored tests are registered as DISABLED.
# The tests are found right after each build (POST_BUILD, the default) or when ctest runs
# (PRE_TEST, for executables that cannot run at build time, e.g. under an emulator).
# PROPERTIES are set on every test found, as set_tests_properties takes them, merged with the
# test's own: the LABELS and RESOURCE_LOCK given there are kept and the test's added to them, a
# TIMEOUT given there is kept unless the test's is longer, RUN_SERIAL becomes TRUE for a serial
# test. The tests whose names match a SERIAL_TESTS pattern ('*' any run of characters, '?' any
# one, as GoogleTest's filters: "Suite.*") get RUN_SERIAL too, so that ctest -j never runs them
# beside another test. The variable HARNESS_DISCOVER_TESTS_DISCOVERY_MODE gives the mode when the
# call does not.
#
# Discovery reads the executable's JSON listing (`--list --format json -Z unstable-options`, with
# TOOLCHAIN_BOOTSTRAP=1) with the environment variable HARNESS_LIST_KINDS=1 set, which adds a
# "kind" member to each listed test, and "exclusive", "serial", "timeout_ms" and "retries" to
# those that have them ("labels" is listed for a test with labels either way). Set to anything
# but "0", HARNESS_LIST_KINDS does that for any JSON listing; unset, the listing is the ordinary
# one.


function(harness_discover_tests target)
  # Beside this file, wherever it was included from (this project, a parent project, a package).
  set(_HARNESS_DISCOVERY_SCRIPT "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/HarnessDiscoverTestsScript.cmake")
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;DISCOVERY_TIMEOUT;DISCOVERY_MODE"
                        "EXTRA_ARGS;PROPERTIES;SERIAL_TESTS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "harness_discover_tests: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_DISCOVERY_MODE)
    if(HARNESS_DISCOVER_TESTS_DISCOVERY_MODE)
      set(arg_DISCOVERY_MODE ${HARNESS_DISCOVER_TESTS_DISCOVERY_MODE})
    else()
      set(arg_DISCOVERY_MODE POST_BUILD)
    endif()
  endif()
  if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "harness_discover_tests: DISCOVERY_MODE is POST_BUILD or PRE_TEST, not ${arg_DISCOVERY_MODE}")
  endif()

  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_harness_tests.cmake")
  set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  # The discovery's settings, with the executable's path known only at generation time.
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}_harness_discovery_$<CONFIG>.cmake")
  file(GENERATE OUTPUT "${settings}" CONTENT
"set(HARNESS_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(HARNESS_EMULATOR [==[${emulator}]==])
set(HARNESS_TEST_PREFIX [==[${arg_TEST_PREFIX}]==])
set(HARNESS_EXTRA_ARGS [==[${arg_EXTRA_ARGS}]==])
set(HARNESS_PROPERTIES [==[${arg_PROPERTIES}]==])
set(HARNESS_SERIAL_TESTS [==[${arg_SERIAL_TESTS}]==])
set(HARNESS_TIMEOUT [==[${arg_DISCOVERY_TIMEOUT}]==])
set(HARNESS_CTEST_FILE [==[${ctest_file}]==])
set(HARNESS_SOURCE_DIR [==[${CMAKE_SOURCE_DIR}]==])
")

  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" -D "HARNESS_SETTINGS=${settings}" -P "${_HARNESS_DISCOVERY_SCRIPT}"
      VERBATIM)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_harness_include.cmake")
    file(WRITE "${include_file}"
"if(EXISTS [==[${ctest_file}]==])
  include([==[${ctest_file}]==])
else()
  add_test([==[${arg_TEST_PREFIX}${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  else()
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_harness_include.cmake")
    file(WRITE "${include_file}"
"set(HARNESS_CONFIG \"\${CTEST_CONFIGURATION_TYPE}\")
if(NOT HARNESS_CONFIG)
  set(HARNESS_CONFIG [==[${CMAKE_BUILD_TYPE}]==])
endif()
set(HARNESS_SETTINGS \"${CMAKE_CURRENT_BINARY_DIR}/${target}_harness_discovery_\${HARNESS_CONFIG}.cmake\")
include([==[${_HARNESS_DISCOVERY_SCRIPT}]==])
")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
