# Configures the project as the `suite` preset does (no tests, no benchmarks) with GoogleTest,
# Google Benchmark, nlohmann-json and Python made unfindable: a find_package(... REQUIRED) of any of
# them fails the configure. bats is no part of the build. Then checks that the build has yex and
# the suite and none of the test or benchmark executables.
# Run with -D ROOT=<source tree> -D WORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ROOT} -B ${WORK} -G Ninja -D NAI_BUILD_TESTS=OFF -D NAI_BUILD_BENCH=OFF
          -D CMAKE_DISABLE_FIND_PACKAGE_GTest=ON -D CMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          -D CMAKE_DISABLE_FIND_PACKAGE_Python3=ON -D CMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
          --no-warn-unused-cli
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring without tests and benchmarks failed (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target help
                RESULT_VARIABLE status OUTPUT_VARIABLE targets)
foreach(target yex new_alarm_intake)
  if(NOT targets MATCHES "(^|\n)${target}:")
    message(FATAL_ERROR "no target ${target} without tests and benchmarks:\n${targets}")
  endif()
endforeach()
foreach(target harness_tests report_tests stand_in_yex micro_bench)
  if(targets MATCHES "(^|\n)${target}:")
    message(FATAL_ERROR "the target ${target} is built without tests and benchmarks")
  endif()
endforeach()
message(STATUS "yex and the suite configure without the tests' and benchmarks' packages")
