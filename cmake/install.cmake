# `cmake --install`: the harness's headers, its libraries and the CMake package `harness`, so that
# another project writes
#     find_package(harness CONFIG REQUIRED)
#     target_link_libraries(my_tests PRIVATE harness::main)
#     harness_discover_tests(my_tests)
include(CMakePackageConfigHelpers)

set(NAI_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/harness)

install(TARGETS harness harness_default_main harness_unstable_options harness_gtest harness_gtest_main platform
                nai_libbacktrace harness_front_engine harness_catch2 harness_catch2_main harness_doctest
                harness_doctest_main
        EXPORT harnessTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/harness)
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
