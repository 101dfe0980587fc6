# `cmake --install`: the harness's headers, its libraries and the CMake package `harness`, so that
# another project writes
#     find_package(harness CONFIG REQUIRED)
#     target_link_libraries(my_tests PRIVATE harness::main)
#     harness_discover_tests(my_tests)
include(CMakePackageConfigHelpers)

set(NAI_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/harness)

# The static libraries of the package; beside them an object library (harness_unstable_options)
# and the header-only fronts (harness_catch2, harness_doctest).
set(NAI_INSTALLED_ARCHIVES harness harness_default_main harness_gtest harness_gtest_main harness_front_engine
                           harness_catch2_main harness_doctest_main platform nai_libbacktrace)
install(TARGETS ${NAI_INSTALLED_ARCHIVES} harness_unstable_options harness_catch2 harness_doctest
        EXPORT harnessTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/harness)
# The harness's own debug information stays out of the installed libraries: a project that links
# them reads and copies only its own (linking a 2,000-test executable took three times as long with
# it), and a debugger still finds the project's sources. NAI_INSTALL_DEBUG_INFO=ON keeps it, for
# stepping into the harness.
option(NAI_INSTALL_DEBUG_INFO "Install the harness's libraries with their debug information" OFF)
if(NOT NAI_INSTALL_DEBUG_INFO AND CMAKE_STRIP)
  set(nai_archive_names "")
  foreach(target IN LISTS NAI_INSTALLED_ARCHIVES)
    string(APPEND nai_archive_names " $<TARGET_FILE_NAME:${target}>")
  endforeach()
  install(CODE "
    set(libdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
    set(archives)
    foreach(name ${nai_archive_names})
      list(APPEND archives \"\${libdir}/\${name}\")
    endforeach()
    file(GLOB_RECURSE objects \"\${libdir}/harness/*${CMAKE_CXX_OUTPUT_EXTENSION}\")
    foreach(file IN LISTS archives objects)
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${file}\" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR \"cannot strip the debug information of \${file}\")
        endif()
      endif()
    endforeach()
  ")
endif()
# On ELF the harness, its platform layer and libbacktrace are installed as one relocatable object
# (`ld -r`) in libharness.a: a project's link then reads one member, in which the inline functions
# and templates that each source instantiated are already merged (4,400 sections in 90 members
# become 1,400 in one), instead of choosing among 90 members and merging their copies itself; the
# link of 2,000 tests took 0.9x the time. Nothing but the harness uses the platform layer (its
# headers are not installed), so libplatform.a and libnai_libbacktrace.a are left empty, for the
# targets that name them: a member of them pulled beside the one object would define its symbols
# twice.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND CMAKE_LINKER AND CMAKE_AR)
  install(CODE "
    set(libdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\")
    set(merged \"\${libdir}/harness-merged${CMAKE_CXX_OUTPUT_EXTENSION}\")
    execute_process(COMMAND \"${CMAKE_LINKER}\" -r -o \"\${merged}\" --whole-archive
                            \"\${libdir}/$<TARGET_FILE_NAME:harness>\" \"\${libdir}/$<TARGET_FILE_NAME:platform>\"
                            \"\${libdir}/$<TARGET_FILE_NAME:nai_libbacktrace>\"
                    RESULT_VARIABLE merged_status)
    if(NOT merged_status EQUAL 0)
      message(FATAL_ERROR \"cannot merge the harness's libraries into one object\")
    endif()
    foreach(name $<TARGET_FILE_NAME:harness> $<TARGET_FILE_NAME:platform> $<TARGET_FILE_NAME:nai_libbacktrace>)
      file(REMOVE \"\${libdir}/\${name}\")
    endforeach()
    execute_process(COMMAND \"${CMAKE_AR}\" qc \"\${libdir}/$<TARGET_FILE_NAME:platform>\")
    execute_process(COMMAND \"${CMAKE_AR}\" qc \"\${libdir}/$<TARGET_FILE_NAME:nai_libbacktrace>\")
    execute_process(COMMAND \"${CMAKE_AR}\" qcs \"\${libdir}/$<TARGET_FILE_NAME:harness>\" \"\${merged}\"
                    RESULT_VARIABLE archive_status)
    file(REMOVE \"\${merged}\")
    if(NOT archive_status EQUAL 0)
      message(FATAL_ERROR \"cannot archive the harness's merged object\")
    endif()
  ")
endif()
# Only the public face is installed: what a test author includes, <harness/...>.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/harness/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/harness
        FILES_MATCHING PATTERN "*.hpp")
# GoogleTest's interface, in a folder of its own: only what links harness::gtest has it on its path,
# so that it never hides a real GoogleTest installed beside it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/fronts/gtest/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/harness_gtest FILES_MATCHING PATTERN "*.h")
# The fronts' headers, each folder an include directory of its own: Catch2's and doctest's header
# names are the fronts' only for the executables that link harness::catch2 or harness::doctest.
foreach(front common catch2 doctest)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/fronts/${front}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/harness-fronts/${front}
          FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
endforeach()
install(EXPORT harnessTargets NAMESPACE harness:: DESTINATION ${NAI_PACKAGE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/harnessConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/harnessConfig.cmake
                              INSTALL_DESTINATION ${NAI_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/harnessConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/harnessConfig.cmake ${PROJECT_BINARY_DIR}/harnessConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/HarnessDiscoverTests.cmake
              ${PROJECT_SOURCE_DIR}/cmake/HarnessDiscoverTestsScript.cmake
        DESTINATION ${NAI_PACKAGE_DIR})
