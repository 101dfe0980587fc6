# libbacktrace, which names the frames of failure backtraces with file and line: the static
# library `nai_libbacktrace`, with its header `backtrace.h` alone on the include path.
#
# It reads the program's own symbol table and DWARF debug information, so functions with internal
# linkage (anonymous namespaces, `static`) are named as well as exported ones, and inlined calls
# show as frames of their own. It does so on both platforms: ELF on Linux, PE/COFF for the MinGW
# build, whose executables carry DWARF too. The alternatives measured here: GCC 12 as Debian ships
# it has no `-lstdc++_libbacktrace` (`<stacktrace>` is off in the native and the MinGW compiler
# alike); the debug help library reads DWARF only in Wine's version (DWARF 4 and older, without
# the anonymous namespace in names), not in Windows' own; libdw (elfutils) names and places
# frames as well on Linux, statically linked too, but has no Windows side.
#
# It is built from the sources in GCC's source archive (Debian package gcc-12-source) rather than
# taken from the copy GCC installs beside its libraries, because that copy finds no file or line
# for an address when one compilation unit's address range holds another's. Ordinary programs
# are like that: the linker keeps one copy of a template or inline function that several units
# define, inside the range of the unit it took it from, and points the other units' ranges at
# it. nested-unit-ranges.patch makes the lookup look further.
# config.h and backtrace-supported.h, which libbacktrace's configure script would write, are in
# cmake/libbacktrace/<platform>/.

set(NAI_GCC_SOURCE_ARCHIVE "/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz" CACHE FILEPATH
    "GCC's source archive (Debian package gcc-12-source), from which libbacktrace is built")
if(NOT EXISTS "${NAI_GCC_SOURCE_ARCHIVE}")
  message(FATAL_ERROR "${NAI_GCC_SOURCE_ARCHIVE} not found: install gcc-12-source "
                      "(tools/install_packages.sh)")
endif()
find_program(NAI_PATCH_EXE patch REQUIRED)

get_filename_component(nai_archive_name "${NAI_GCC_SOURCE_ARCHIVE}" NAME)
string(REGEX MATCH "^gcc-[0-9.]+" nai_gcc_top "${nai_archive_name}")
set(nai_libbacktrace_dir ${PROJECT_BINARY_DIR}/libbacktrace)
set(nai_gcc_tree ${nai_libbacktrace_dir}/src/${nai_gcc_top})

set(nai_libbacktrace_sources dwarf.c fileline.c posix.c sort.c state.c)
if(WIN32)
  set(nai_libbacktrace_platform mingw)
  list(APPEND nai_libbacktrace_sources pecoff.c alloc.c read.c)
else()
  set(nai_libbacktrace_platform linux)
  list(APPEND nai_libbacktrace_sources elf.c mmap.c mmapio.c)
endif()

if(NOT EXISTS ${nai_gcc_tree}/libbacktrace/.patched)
  # The archive is about 80 MB of xz: the few files needed are taken out once per build folder,
  # into a staging folder first so that an interrupted configure starts over.
  message(STATUS "Extracting libbacktrace from ${NAI_GCC_SOURCE_ARCHIVE}")
  set(nai_files backtrace.h internal.h alloc.c dwarf.c elf.c fileline.c mmap.c mmapio.c pecoff.c
      posix.c read.c sort.c state.c)
  list(TRANSFORM nai_files PREPEND ${nai_gcc_top}/libbacktrace/)
  # dwarf.c's headers from GCC's common include folder.
  foreach(header ansidecl.h dwarf2.def dwarf2.h filenames.h hashtab.h)
    list(APPEND nai_files ${nai_gcc_top}/include/${header})
  endforeach()
  set(nai_staging ${nai_libbacktrace_dir}/staging)
  file(REMOVE_RECURSE ${nai_staging} ${nai_libbacktrace_dir}/src)
  file(ARCHIVE_EXTRACT INPUT ${NAI_GCC_SOURCE_ARCHIVE} DESTINATION ${nai_staging} PATTERNS ${nai_files})
  execute_process(COMMAND ${NAI_PATCH_EXE} -p1 --quiet
                          -i ${PROJECT_SOURCE_DIR}/cmake/libbacktrace/nested-unit-ranges.patch
                  WORKING_DIRECTORY ${nai_staging}/${nai_gcc_top} RESULT_VARIABLE nai_patch_result)
  if(NOT nai_patch_result EQUAL 0)
    message(FATAL_ERROR "nested-unit-ranges.patch does not apply to ${NAI_GCC_SOURCE_ARCHIVE}")
  endif()
  file(TOUCH ${nai_staging}/${nai_gcc_top}/libbacktrace/.patched)
  file(RENAME ${nai_staging} ${nai_libbacktrace_dir}/src)
endif()

list(TRANSFORM nai_libbacktrace_sources PREPEND ${nai_gcc_tree}/libbacktrace/)
add_library(nai_libbacktrace STATIC ${nai_libbacktrace_sources})
target_include_directories(nai_libbacktrace PRIVATE
  ${PROJECT_SOURCE_DIR}/cmake/libbacktrace/${nai_libbacktrace_platform}
  ${nai_gcc_tree}/libbacktrace ${nai_gcc_tree}/include)
# Not this project's code: its warnings are not ours to fix, and the sanitizer builds check the
# project, not the library (whose reads of DWARF data are its own business).
target_compile_options(nai_libbacktrace PRIVATE -w -fno-sanitize=all)
# Optimised in every build: the first backtrace of a process reads and inflates megabytes of
# debug information (the program's, and the C library's where its debug package is installed).
target_compile_options(nai_libbacktrace PRIVATE -O2)
set_target_properties(nai_libbacktrace PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Only backtrace.h is public; it includes gstdint.h where neither glibc nor HAVE_STDINT_H says
# that <stdint.h> exists (MinGW).
set(nai_libbacktrace_include ${nai_libbacktrace_dir}/include)
configure_file(${nai_gcc_tree}/libbacktrace/backtrace.h ${nai_libbacktrace_include}/backtrace.h COPYONLY)
file(CONFIGURE OUTPUT ${nai_libbacktrace_include}/gstdint.h CONTENT "#include <stdint.h>\n")
target_include_directories(nai_libbacktrace INTERFACE $<BUILD_INTERFACE:${nai_libbacktrace_include}>)
set_target_properties(nai_libbacktrace PROPERTIES EXPORT_NAME backtrace)
