# Uses the harness from a project of its own (tests/consumer) in the two ways another project
# would: find_package after `cmake --install` of the build BUILD, and FetchContent (which adds the
# source tree ROOT with add_subdirectory). Each consumer builds, lists its tests through harness_discover_tests and runs
# them. As a subproject nothing but the harness and what it needs is built.
# Run with -D ROOT=<source tree> -D BUILD=<build tree> -D WORK=<scratch folder> -P.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(check_consumer dir)
  run(${CMAKE_COMMAND} --build ${dir})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N)
  foreach(name consumer.adds_two_numbers consumer.joins_text consumer.not_today)
    if(NOT out MATCHES "${name}")
      message(FATAL_ERROR "${name} not registered in ${dir}:\n${out}")
    endif()
  endforeach()
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} --output-on-failure)
  if(NOT out MATCHES "100% tests passed, 0 tests failed out of 2" OR NOT out MATCHES "Disabled")
    message(FATAL_ERROR "unexpected test run in ${dir}:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix)
foreach(header harness/harness.hpp harness/core/check.hpp platform/process.hpp)
  if(NOT EXISTS ${WORK}/prefix/include/${header})
    message(FATAL_ERROR "${header} not installed")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${ROOT}/tests/consumer -B ${WORK}/installed -G Ninja
    -D CMAKE_PREFIX_PATH=${WORK}/prefix -D CMAKE_BUILD_TYPE=Debug)
check_consumer(${WORK}/installed)

run(${CMAKE_COMMAND} -S ${ROOT}/tests/consumer -B ${WORK}/subproject -G Ninja
    -D HARNESS_USE=FetchContent -D HARNESS_SOURCE_DIR=${ROOT} -D CMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/subproject --target help)
foreach(target yex new_alarm_intake harness_tests micro_bench)
  if(out MATCHES "(^|\n)${target}:")
    message(FATAL_ERROR "the subproject build has the target ${target}")
  endif()
endforeach()
check_consumer(${WORK}/subproject)
message(STATUS "the harness works installed and as a subproject")
