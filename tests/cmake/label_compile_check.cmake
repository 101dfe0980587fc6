# Compiles tests/fixtures/label_compile_check.cpp with good and bad labels: a good label compiles,
# an empty one or one holding ';' stops the compile at the label's check. Run with
# -D COMPILER=<c++> -D INCLUDE=<include folder> -D SOURCE=<the file> -P.
cmake_minimum_required(VERSION 3.20)

function(compile label out_status out_error)
  execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only "-I${INCLUDE}" "-DLABEL=${label}" "${SOURCE}"
                  RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

compile([=["slow"]=] status error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a good label does not compile:\n${error}")
endif()
foreach(bad [=[""]=] [=["a;b"]=] [=[";"]=])
  compile("${bad}" status error)
  if(status EQUAL 0 OR NOT error MATCHES "refuse_label")
    message(FATAL_ERROR "the label ${bad} was not refused while compiling (${status}):\n${error}")
  endif()
endforeach()
message(STATUS "labels are checked while compiling")
